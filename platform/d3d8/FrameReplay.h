#pragma once
// For the frame benchmark only: a recorded frame (FrameRecorder.h) drawn
// again through plain GL, its geometry uploaded once per recording, one GL
// draw per recorded draw and no state changes between them.
#include <d3d8.h>

#include <cstdint>

#include "platform/d3d8/FrameRecorder.h"
#include "platform/d3d8/GlStateCache.h"

namespace d3d8 {

class FrameReplay {
 public:
  FrameReplay(GlStateCache& state, const GlFunctions& gl) : state_(state), gl_(gl) {}

  // Into the bound target of the given size, which has `units` texture
  // units; target is the framebuffer bound, for the state cache.
  void Draw(const RecordedFrame& frame, UINT width, UINT height, int units, GLuint target);

 private:
  GlStateCache& state_;
  const GlFunctions& gl_;
  GLuint vertices_ = 0, indices_ = 0;
  uint64_t stamp_ = 0;
};

}  // namespace d3d8
