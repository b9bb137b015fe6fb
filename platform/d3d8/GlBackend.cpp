#include "platform/d3d8/GlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/d3d8/DrawBounds.h"
#include "platform/d3d8/DrawFill.h"
#include "platform/d3d8/FrameRecorder.h"
#include "platform/d3d8/FrameReplay.h"
#include "platform/d3d8/GlBuffers.h"
#include "platform/d3d8/GlContext.h"
#include "platform/d3d8/GlFixedFunction.h"
#include "platform/d3d8/GlFunctions.h"
#include "platform/d3d8/GlStateCache.h"
#include "platform/d3d8/GlStateTables.h"
#include "platform/d3d8/GlTextureStages.h"
#include "platform/d3d8/GlTextures.h"
#include "platform/d3d8/GlVertexArrays.h"
#include "platform/d3d8/StencilExtent.h"

namespace d3d8 {

namespace {

// Mesa's software rasteriser starts on what was drawn only once it is
// flushed; handing it the frame in parts of about this many vertices (or
// indices) lets it draw while the rest of the frame is built. On two cores
// this took about a tenth off the game's frame.
constexpr UINT kFlushAfterPositions = 24000;

class GlBackend final : public RenderBackend {
 public:
  GlBackend(SDL_Window* window, SDL_GLContext context, std::function<bool()> windowAlive)
      : context_(window, context, std::move(windowAlive), state_, gl_) {}

  bool Initialise() {
    if (!context_.MakeCurrent()) return false;
    if (!gl_.LoadAll()) return false;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Direct3D's colours are read as they lie in the vertices, as BGRA bytes.
    if (!extensions || (!std::strstr(extensions, "GL_ARB_vertex_array_bgra") &&
                        !std::strstr(extensions, "GL_EXT_vertex_array_bgra")))
      return false;
    radialFog_ = std::strstr(extensions, "GL_NV_fog_distance") != nullptr;
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    units_ = std::min<int>(units, kStageCount);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize_ = static_cast<UINT>(size);
    context_.Initialise();
    GLint lights = kMaxLights;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    maxLights_ = std::min<int>(lights, kMaxLights);
    textures_.Initialise();
    if (gl_.ProvokingVertex) gl_.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    state_.ForgetAll();
    return true;
  }

  bool ResizeBackBuffer(UINT width, UINT height, bool windowMayHoldIt) override {
    return context_.ResizeBackBuffer(width, height, windowMayHoldIt);
  }

  void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
             DWORD stencil) override;
  void Draw(const DrawCall& call) override;
  bool ReadBackBuffer(std::vector<uint32_t>& argb) override { return context_.ReadBackBuffer(argb); }

  void Present(const RECT* source, const RECT* dest) override {
    if (context_.Present(source, dest)) positionsSinceFlush_ = 0;
  }

  void DeleteTexture(unsigned name) override {
    if (context_.MakeCurrent()) textures_.Delete(name);
  }

  bool ReadTextureLevel(unsigned name, UINT level, UINT width, UINT height, void* bgra) override {
    if (!name || !context_.MakeCurrent()) return false;
    return textures_.ReadLevel(name, level, width, height, bgra);
  }

  void DeleteBuffer(unsigned name) override {
    if (context_.MakeCurrent()) buffers_.Delete(name);
  }

  UINT MaxTextureSize() override { return maxTextureSize_; }

  void UploadReplay(const std::vector<const RecordedFrame*>& frames) override {
    if (context_.MakeCurrent()) replay_.Upload(frames);
  }

  bool Replay(const RecordedFrame& frame) override {
    if (!context_.BindTarget() ||
        !replay_.Draw(frame, context_.Width(), context_.Height(), units_, context_.Target()))
      return false;
    // The replay wrote the stencil where the extent does not know it.
    context_.Stencil().Forget(context_.Width(), context_.Height());
    return true;
  }

  uint64_t ReplayUploads() const override { return replay_.Uploads(); }

 private:
  GlFunctions gl_;
  GlStateCache state_{gl_};
  GlContext context_;
  GlTextures textures_{state_};
  GlBuffers buffers_{state_, gl_};
  FrameReplay replay_{state_, gl_};
  int units_ = 1;
  int maxLights_ = kMaxLights;
  UINT maxTextureSize_ = 2048;
  bool radialFog_ = false;
  bool unitUsed_[kStageCount] = {};  // the texture units the current draw uses
  UINT positionsSinceFlush_ = 0;
};

void GlBackend::Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                      float z, DWORD stencil) {
  if (!context_.BindTarget()) return;
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    GLfloat c[4];
    ColourOf(color, c);
    if (state_.Differs(GlStateCache::kClearColour, c)) glClearColor(c[0], c[1], c[2], c[3]);
    state_.ColourMask(true, true, true, true);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    if (state_.Differs(GlStateCache::kClearDepth, z)) glClearDepth(z);
    state_.DepthMask(true);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    if (state_.Differs(GlStateCache::kClearStencil, stencil)) glClearStencil(static_cast<GLint>(stencil));
    state_.StencilMask(0xFFFFFFFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // Direct3D clears the viewport only, and within it the given rectangles.
  const D3DVIEWPORT8& vp = state.viewport;
  D3DRECT area{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
               static_cast<LONG>(vp.Y + vp.Height)};
  state_.Enable(GlStateCache::kScissorTest, GL_SCISSOR_TEST, true);
  StencilExtent& extent = context_.Stencil();
  const UINT height = context_.Height();
  const bool clearsStencil = (flags & D3DCLEAR_STENCIL) != 0;
  if (count == 0 || !rects) {
    // The stencil alone needs clearing only where it may differ from the value.
    const D3DRECT part = flags == D3DCLEAR_STENCIL ? extent.ClearArea(area, stencil) : area;
    if (!IsEmpty(part)) {
      state_.ScissorTopDown(part, height);
      glClear(mask);
      if (clearsStencil && recorder_) recorder_->RecordStencilClear(part, stencil);
    }
    if (clearsStencil) extent.Cleared(area, stencil);
  } else {
    for (DWORD i = 0; i < count; ++i) {
      const D3DRECT r = Intersection(area, rects[i]);
      if (IsEmpty(r)) continue;
      state_.ScissorTopDown(r, height);
      glClear(mask);
      if (clearsStencil) {
        extent.Cleared(r, stencil);
        if (recorder_) recorder_->RecordStencilClear(r, stencil);
      }
    }
  }
}

void GlBackend::Draw(const DrawCall& call) {
  using S = GlStateCache;
  if (call.count == 0 || !context_.BindTarget()) return;
  const DeviceState& s = *call.state;
  const FvfLayout& layout = *call.layout;
  bool pretransformed = layout.pretransformed;
  const UINT width = context_.Width(), height = context_.Height();

  // Where the stencil test cannot pass, the draw changes nothing: it is
  // kept to where it can. What it may write to the stencil is noted.
  D3DRECT stencilLimit;
  bool limited = false;
  if (s.renderStates[D3DRS_STENCILENABLE]) {
    const DWORD* rs = s.renderStates;
    StencilExtent& extent = context_.Stencil();
    const D3DRECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    stencilLimit = extent.TestArea(rs[D3DRS_STENCILFUNC], rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK],
                                   rs[D3DRS_STENCILFAIL]);
    if (IsEmpty(stencilLimit)) return;
    limited = !Contains(stencilLimit, whole);
    const bool writes = (rs[D3DRS_STENCILWRITEMASK] & 0xFF) != 0 &&
                        (rs[D3DRS_STENCILFAIL] != D3DSTENCILOP_KEEP || rs[D3DRS_STENCILZFAIL] != D3DSTENCILOP_KEEP ||
                         rs[D3DRS_STENCILPASS] != D3DSTENCILOP_KEEP);
    if (writes) extent.Written(Intersection(DrawBounds(call), stencilLimit));
  }

  ResolvedDraw r;
  if (!buffers_.ResolveVertices(call, r)) return;
  buffers_.ResolveIndices(call, r);

  const DrawFill fill = FillOf(s, pretransformed, limited ? &stencilLimit : nullptr);
  ApplyRenderStates(state_, gl_, s, fill, pretransformed, width, height);
  bool lighting = !pretransformed && s.renderStates[D3DRS_LIGHTING];
  if (lighting) {
    ApplyLighting(state_, s, layout, maxLights_);
  } else {
    state_.Enable(S::kLighting, GL_LIGHTING, false);
    state_.Enable(S::kColourMaterial, GL_COLOR_MATERIAL, false);
  }
  ApplyFog(state_, s, pretransformed, radialFog_);

  if (pretransformed) {
    state_.LoadMatrix(S::kProjection, GL_PROJECTION, IdentityMatrix());
    state_.LoadMatrix(S::kModelView, GL_MODELVIEW, IdentityMatrix());
  } else {
    state_.LoadMatrix(S::kProjection, GL_PROJECTION, GlProjection(s.projection));
    state_.LoadMatrix(S::kModelView, GL_MODELVIEW,
                      call.blendCount > 0 ? GlView(s.view) : MultiplyMatrices(s.world[0], GlView(s.view)));
  }

  ApplyTextureStages(state_, textures_, call, units_, unitUsed_);
  bool colourSum = !lighting && s.renderStates[D3DRS_SPECULARENABLE] && layout.specularOffset >= 0 &&
                   gl_.SecondaryColorPointer;
  SetVertexArrays(state_, gl_, call, r, lighting, colourSum, units_, unitUsed_);

  if (recorder_) recorder_->Record(call, fill);
  GLenum mode = PrimitiveMode(call.type);
  if (call.indices) {
    state_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.indexBuffer);
    gl_.DrawRangeElements(mode, r.first, r.first + call.count - 1, static_cast<GLsizei>(call.indices->count),
                          r.indexType, BufferOffset(r.indexOffset));
  } else {
    glDrawArrays(mode, static_cast<GLint>(r.first), static_cast<GLsizei>(call.count));
  }

  positionsSinceFlush_ += call.indices ? call.indices->count : call.count;
  if (positionsSinceFlush_ >= kFlushAfterPositions) {
    glFlush();
    positionsSinceFlush_ = 0;
  }

  // GL leaves its current values undefined for the arrays a draw read, and
  // vertex colours that feed the material change it.
  if (layout.diffuseOffset >= 0) state_.Forget(S::kCurrentColour);
  if (lighting) state_.Forget(S::kCurrentNormal);
  state_.Forget(S::kUnitCurrentCoord, kStageCount);
  if (lighting && layout.diffuseOffset >= 0) {
    state_.Forget(S::kMaterialDiffuse);
    state_.Forget(S::kMaterialAmbient);
  }
}

}  // namespace

std::unique_ptr<RenderBackend> CreateGlBackend(SDL_Window* window, std::function<bool()> windowAlive) {
  if (!window || !windowAlive) return nullptr;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return nullptr;
  auto backend = std::make_unique<GlBackend>(window, context, std::move(windowAlive));
  if (!backend->Initialise()) return nullptr;
  return backend;
}

}  // namespace d3d8
