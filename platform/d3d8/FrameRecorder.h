#pragma once
// For the frame benchmark only: the triangles of the draws a device makes
// while a recorder is attached, already in clip space, so that the same
// geometry can be replayed through plain GL with no state changes between
// draws (the floor the rasteriser allows for that frame). Triangles the
// draw's culling would drop are left out; everything else of the draw
// (lighting, blending, stencil) is not kept.
#include <d3d8.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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
  };
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // triangles into vertices
  std::vector<Draw> draws;
  uint64_t stamp = 0;  // changes with every draw recorded

  void Clear();
};

class FrameRecorder {
 public:
  void Record(const DrawCall& call);
  RecordedFrame frame;
};

}  // namespace d3d8
