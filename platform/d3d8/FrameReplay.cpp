#include "platform/d3d8/FrameReplay.h"

#include <cstddef>

#include "platform/d3d8/GlFixedFunction.h"

namespace d3d8 {

void FrameReplay::Upload(const std::vector<const RecordedFrame*>& frames) {
  using Vertex = RecordedFrame::Vertex;
  std::map<uint64_t, Buffers> kept;
  for (const RecordedFrame* frame : frames) {
    if (kept.count(frame->stamp)) continue;
    auto held = uploaded_.find(frame->stamp);
    if (held != uploaded_.end()) {
      kept.insert(*held);
      uploaded_.erase(held);
      continue;
    }
    Buffers buffers;
    gl_.GenBuffers(1, &buffers.vertices);
    gl_.GenBuffers(1, &buffers.indices);
    gl_.BindBuffer(GL_ARRAY_BUFFER, buffers.vertices);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame->vertices.size() * sizeof(Vertex)),
                   frame->vertices.data(), GL_STATIC_DRAW);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame->indices.size() * sizeof(uint32_t)),
                   frame->indices.data(), GL_STATIC_DRAW);
    kept[frame->stamp] = buffers;
    ++uploads_;
  }
  for (const auto& [stamp, buffers] : uploaded_) {
    gl_.DeleteBuffers(1, &buffers.vertices);
    gl_.DeleteBuffers(1, &buffers.indices);
  }
  uploaded_.swap(kept);
  // The bindings above went round the state cache.
  state_.ForgetAll();
}

bool FrameReplay::Draw(const RecordedFrame& frame, UINT width, UINT height, int units, GLuint target) {
  using Vertex = RecordedFrame::Vertex;
  auto held = uploaded_.find(frame.stamp);
  if (held == uploaded_.end()) return false;
  const Buffers& buffers = held->second;
  // The simplest state a frame needs, for the whole frame: vertex colours,
  // nothing textured, lit, fogged or blended. Only the fill changes from
  // draw to draw, through the state cache.
  state_.ForgetAll();
  glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glDepthRange(0.0, 1.0);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_COLOR_SUM);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (int i = units - 1; i >= 0; --i) {
    gl_.ActiveTexture(GL_TEXTURE0 + i);
    gl_.ClientActiveTexture(GL_TEXTURE0 + i);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
  gl_.BindBuffer(GL_ARRAY_BUFFER, buffers.vertices);
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(4, GL_FLOAT, sizeof(Vertex), BufferOffset(offsetof(Vertex, clip)));
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex), BufferOffset(offsetof(Vertex, colour)));

  auto clearStencil = [&](const RecordedFrame::StencilClear& clear) {
    state_.Enable(GlStateCache::kScissorTest, GL_SCISSOR_TEST, true);
    state_.ScissorTopDown(clear.area, height);
    if (state_.Differs(GlStateCache::kClearStencil, clear.value)) glClearStencil(static_cast<GLint>(clear.value));
    state_.StencilMask(0xFFFFFFFF);
    glClear(GL_STENCIL_BUFFER_BIT);
  };
  auto clear = frame.stencilClears.begin();
  for (size_t i = 0; i < frame.draws.size(); ++i) {
    for (; clear != frame.stencilClears.end() && clear->beforeDraw <= i; ++clear) clearStencil(*clear);
    const RecordedFrame::Draw& draw = frame.draws[i];
    if (!draw.indexCount) continue;
    ApplyFill(state_, draw.fill, height);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.indexCount), GL_UNSIGNED_INT,
                   BufferOffset(draw.firstIndex * sizeof(uint32_t)));
  }
  for (; clear != frame.stencilClears.end(); ++clear) clearStencil(*clear);
  // Everything above went round the state cache.
  state_.ForgetAll();
  state_.Differs(GlStateCache::kFramebuffer, target);
  return true;
}

}  // namespace d3d8
