#pragma once
// For the frame benchmark only: recorded frames (FrameRecorder.h) drawn
// again through plain GL, one GL draw per recorded draw and no state
// changes between them. Each frame's geometry goes to GL once, into buffers
// of its own, before any frame is drawn, so that drawing a frame uploads
// nothing.
#include <d3d8.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/d3d8/FrameRecorder.h"
#include "platform/d3d8/GlStateCache.h"

namespace d3d8 {

class FrameReplay {
 public:
  FrameReplay(GlStateCache& state, const GlFunctions& gl) : state_(state), gl_(gl) {}

  // Puts these frames' geometry in GL, each frame in buffers of its own,
  // and lets go of every other frame's.
  void Upload(const std::vector<const RecordedFrame*>& frames);
  // Draws a frame as it was uploaded, into the bound target of the given
  // size, which has `units` texture units; target is the framebuffer bound,
  // for the state cache. False, drawing nothing, when the frame was not
  // uploaded or has been recorded into since.
  bool Draw(const RecordedFrame& frame, UINT width, UINT height, int units, GLuint target);
  // How many frames' geometry has gone to GL.
  uint64_t Uploads() const { return uploads_; }

 private:
  struct Buffers {
    GLuint vertices = 0, indices = 0;
  };

  GlStateCache& state_;
  const GlFunctions& gl_;
  std::map<uint64_t, Buffers> uploaded_;  // by the frame's stamp
  uint64_t uploads_ = 0;
};

}  // namespace d3d8
