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
class FrameRecorder;
struct RecordedFrame;
class VertexBuffer;
class IndexBuffer;

// Where a draw's vertices come from: a vertex buffer (which the back end
// keeps in a GL buffer object) or caller memory that lives for the call.
// Vertex i (an index value, or a position in a non-indexed draw) starts at
// byte (base + i) * stride.
struct VertexSource {
  VertexBuffer* buffer = nullptr;
  const uint8_t* memory = nullptr;
  UINT stride = 0;
  UINT base = 0;
};

// Where an indexed draw's indices come from, in either kind of storage.
struct IndexSource {
  IndexBuffer* buffer = nullptr;
  const uint8_t* memory = nullptr;
  UINT size = 2;    // bytes per index
  UINT start = 0;   // first index read
  UINT count = 0;
};

struct DrawCall {
  const DeviceState* state = nullptr;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  const FvfLayout* layout = nullptr;
  VertexSource vertices;
  // The vertices the draw reads: [first, first + count). A non-indexed
  // draw draws them in order; an indexed draw's indices lie among them.
  UINT first = 0;
  UINT count = 0;
  const IndexSource* indices = nullptr;  // null: draw the vertices in order
  int blendCount = 0;                    // world matrices blended on the processor (0: none)
  Texture* textures[kStageCount] = {};   // the textures of the stages, if any
  UINT targetWidth = 0;
  UINT targetHeight = 0;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // (Re)creates the back buffer and depth/stencil buffer at this size.
  // windowMayHoldIt: the back buffer's contents need not outlive a Present
  // and it has no alpha channel, so the window's own buffers may serve as
  // the back buffer whenever they have its size. Their depth and stencil
  // buffers are others than the back buffer object's: a frame that moves
  // from one to the other starts with those contents undefined, so frames
  // clear depth and stencil before they test them, as the game's do.
  virtual bool ResizeBackBuffer(UINT width, UINT height, bool windowMayHoldIt) = 0;
  virtual void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                     float z, DWORD stencil) = 0;
  virtual void Draw(const DrawCall& call) = 0;
  // The back buffer as ARGB pixels, top row first.
  virtual bool ReadBackBuffer(std::vector<uint32_t>& argb) = 0;
  // Shows the back buffer, scaled to the window.
  virtual void Present(const RECT* source, const RECT* dest) = 0;
  virtual void DeleteTexture(unsigned name) = 0;
  // One level of a GL texture as rows of 32-bit BGRA pixels, first row
  // first; false when it cannot be read.
  virtual bool ReadTextureLevel(unsigned name, UINT level, UINT width, UINT height, void* bgra) = 0;
  virtual void DeleteBuffer(unsigned name) = 0;
  virtual UINT MaxTextureSize() = 0;
  // For the frame benchmark: while a recorder is attached, the back end
  // records each draw as it draws it and each clear of the stencil
  // (FrameRecorder.h); null detaches it.
  void SetFrameRecorder(FrameRecorder* recorder) { recorder_ = recorder; }
  // For the frame benchmark: puts these recorded frames' geometry in buffer
  // objects of their own, once, and lets go of any other frame's
  // (FrameReplay.h).
  virtual void UploadReplay(const std::vector<const RecordedFrame*>& frames) {}
  // For the frame benchmark: draws an uploaded recorded frame into the back
  // buffer, one GL draw per recorded draw, changing between draws only the
  // state that decides which pixels they fill. False when it drew nothing
  // because the frame was not uploaded.
  virtual bool Replay(const RecordedFrame& frame) { return false; }
  // For the frame benchmark: how many recorded frames' geometry has gone to GL.
  virtual uint64_t ReplayUploads() const { return 0; }

 protected:
  FrameRecorder* recorder_ = nullptr;
};

}  // namespace d3d8
