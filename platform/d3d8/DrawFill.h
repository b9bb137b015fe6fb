#pragma once
// What decides which pixels of the target a draw fills, besides its
// triangles: the depth test and depth writes, the stencil test and what it
// writes, the colour channels written, and the scissor rectangle the draw
// is cut to. The back end sets GL from it, and the frame benchmark's
// recording keeps it, so that the replay fills what the frame filled.
#include <d3d8.h>

#include "platform/d3d8/DeviceState.h"

namespace d3d8 {

struct DrawFill {
  bool depthTest = false;
  DWORD depthFunction = D3DCMP_LESSEQUAL;
  bool depthWrite = false;
  bool stencilTest = false;
  DWORD stencilFunction = D3DCMP_ALWAYS;
  DWORD stencilRef = 0;
  DWORD stencilMask = 0xFFFFFFFF;       // read
  DWORD stencilWriteMask = 0xFFFFFFFF;
  DWORD stencilFail = D3DSTENCILOP_KEEP, stencilDepthFail = D3DSTENCILOP_KEEP, stencilPass = D3DSTENCILOP_KEEP;
  DWORD colourWrites = 0;  // D3DCOLORWRITEENABLE_ bits
  bool scissorTest = false;
  D3DRECT scissor{};  // pixels of the target, rows from the top
};

// Blending that keeps the destination as it is (ZERO, ONE, added): the
// draw writes no colour at all.
bool BlendKeepsDestination(const DWORD* renderStates);

// The fill of a draw in the state s. Pre-transformed vertices are cut to
// the viewport; limit, if given, cuts the draw to a rectangle of the target.
DrawFill FillOf(const DeviceState& s, bool pretransformed, const D3DRECT* limit);

}  // namespace d3d8
