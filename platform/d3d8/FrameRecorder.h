#pragma once
// For the frame benchmark only: what GL is asked to draw while a recorder
// is attached to the back end, so that the same work can be replayed
// through plain GL (the floor the rasteriser allows for that frame). Each
// draw as drawn: after the back end has cut it to where its stencil test
// can pass (a draw that can pass nowhere is not drawn and not kept), its
// triangles already in clip space, with the depth, stencil, colour-write
// and scissor state that decides which pixels it fills (DrawFill.h); and
// each clear of the stencil, with the area cleared. Triangles the draw's
// culling would drop are left out. Not kept: texturing, lighting, fog,
// blending and alpha testing, and clears of colour and depth (the caller
// clears before it replays).
#include <d3d8.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d8/DrawFill.h"
#include "platform/d3d8/RenderBackend.h"

namespace d3d8 {

struct RecordedFrame {
  struct Vertex {
    float clip[4];
    D3DCOLOR colour;  // the diffuse colour, white without one
    float u, v;       // the first coordinate set, 0 without one
  };
  struct Draw {
    size_t firstIndex;
    size_t indexCount;
    DrawFill fill;
  };
  // A clear of the stencil (with or without colour and depth), made before
  // draws[beforeDraw].
  struct StencilClear {
    size_t beforeDraw;
    D3DRECT area;  // pixels of the target, rows from the top
    DWORD value;
  };
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // triangles into vertices
  std::vector<Draw> draws;
  std::vector<StencilClear> stencilClears;
  uint64_t stamp = 0;  // changes with everything recorded and with every Clear

  void Clear();
};

class FrameRecorder {
 public:
  void Record(const DrawCall& call, const DrawFill& fill);
  void RecordStencilClear(const D3DRECT& area, DWORD value);
  RecordedFrame frame;
};

}  // namespace d3d8
