#pragma once
// The narrow interface between the device's state logic and the GL drawing
// code. The device keeps Direct3D's state; a back end turns it into pixels.
#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/VertexPipeline.h"

namespace d3d8 {

class Texture;

struct DrawCall {
  const DeviceState* state = nullptr;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  const FvfLayout* layout = nullptr;
  const std::vector<GlVertex>* vertices = nullptr;
  const std::vector<uint32_t>* indices = nullptr;  // null: draw the vertices in order
  bool worldSpace = false;                          // positions already blended into world space
  Texture* textures[kStageCount] = {};              // the textures of the stages, if any
  UINT targetWidth = 0;
  UINT targetHeight = 0;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // (Re)creates the back buffer and depth/stencil buffer at this size.
  virtual bool ResizeBackBuffer(UINT width, UINT height) = 0;
  virtual void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                     float z, DWORD stencil) = 0;
  virtual void Draw(const DrawCall& call) = 0;
  // The back buffer as ARGB pixels, top row first.
  virtual bool ReadBackBuffer(std::vector<uint32_t>& argb) = 0;
  // Shows the back buffer, scaled to the window.
  virtual void Present(const RECT* source, const RECT* dest) = 0;
  virtual void DeleteTexture(unsigned name) = 0;
  virtual UINT MaxTextureSize() = 0;
};

}  // namespace d3d8
