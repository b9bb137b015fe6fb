#include "platform/d3d8/GlContext.h"

#include <cstring>

#include "platform/d3d8/ServerDrawableSize.h"

namespace d3d8 {

GlContext::~GlContext() {
  // The context's objects go with it; a destroyed window cannot be made current.
  if (MakeCurrent()) SDL_GL_MakeCurrent(window_, nullptr);
  else if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(context_);
}

bool GlContext::MakeCurrent() {
  if (!windowAlive_()) return false;
  if (SDL_GL_GetCurrentContext() != context_ && SDL_GL_MakeCurrent(window_, context_) != 0) return false;
  return true;
}

void GlContext::Initialise() {
  // The window's buffers can stand in for the back buffer only with the
  // same colour, depth and stencil precision and no multisampling.
  int red = 0, green = 0, blue = 0, depthBits = 0, stencilBits = 0, sampleBuffers = 0, doubleBuffered = 0;
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits);
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &sampleBuffers);
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered);
  windowBuffersFit_ = red == 8 && green == 8 && blue == 8 && depthBits == 24 && stencilBits == 8 &&
                      sampleBuffers == 0 && doubleBuffered;
}

bool GlContext::ResizeBackBuffer(UINT width, UINT height, bool windowMayHoldIt) {
  if (!MakeCurrent()) return false;
  windowMayHold_ = windowMayHoldIt;
  direct_ = false;
  frameOpen_ = false;
  ClearGlErrors();
  if (!framebuffer_) {
    gl_.GenFramebuffers(1, &framebuffer_);
    gl_.GenRenderbuffers(1, &colour_);
    gl_.GenRenderbuffers(1, &depth_);
  }
  gl_.BindRenderbuffer(GL_RENDERBUFFER, colour_);
  gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, depth_);
  gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  state_.BindFramebuffer(framebuffer_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  width_ = width;
  height_ = height;
  stencil_.Forget(width, height);
  return gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
}

bool GlContext::BindTarget() {
  if (!MakeCurrent()) return false;
  if (!frameOpen_) OpenFrame();
  state_.BindFramebuffer(Target());
  return true;
}

// At a frame's first drawing: the window's buffers serve as the back
// buffer when the server has had the window at the back buffer's size
// since the last frame began. The driver takes the size of the window's
// buffers from the server at the first drawing after each swap, that is
// just after this question, so it finds that same size; a window still
// being resized keeps the frame in the back buffer object, which Present
// then scales onto whatever size the window has.
void GlContext::OpenFrame() {
  frameOpen_ = true;
  const bool wasDirect = direct_;
  int width = -1, height = -1;
  bool known = windowMayHold_ && windowBuffersFit_ && ServerDrawableSize(window_, width, height);
  if (!known) width = height = -1;
  direct_ = known && swapped_ && width == static_cast<int>(width_) && height == static_cast<int>(height_) &&
            width == lastServerWidth_ && height == lastServerHeight_;
  lastServerWidth_ = width;
  lastServerHeight_ = height;
  // The window's stencil buffer is another than the back buffer object's.
  if (direct_ != wasDirect) stencil_.Forget(width_, height_);
}

bool GlContext::ReadBackBuffer(std::vector<uint32_t>& argb) {
  if (!framebuffer_ || !BindTarget()) return false;
  ClearGlErrors();
  std::vector<uint32_t> rows(static_cast<size_t>(width_) * height_);
  glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  argb.resize(rows.size());
  for (UINT y = 0; y < height_; ++y)
    std::memcpy(&argb[static_cast<size_t>(y) * width_], &rows[static_cast<size_t>(height_ - 1 - y) * width_],
                width_ * 4);
  return glGetError() == GL_NO_ERROR;
}

bool GlContext::Present(const RECT* source, const RECT* dest) {
  if (!MakeCurrent()) return false;
  int windowWidth = 0, windowHeight = 0;
  SDL_GL_GetDrawableSize(window_, &windowWidth, &windowHeight);
  RECT s = source ? *source : RECT{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
  RECT d = dest ? *dest : RECT{0, 0, windowWidth, windowHeight};
  frameOpen_ = false;
  swapped_ = true;
  state_.Enable(GlStateCache::kScissorTest, GL_SCISSOR_TEST, false);
  state_.ColourMask(true, true, true, true);
  state_.Forget(GlStateCache::kFramebuffer);
  if (direct_) {
    const RECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    auto same = [](const RECT& a, const RECT& b) {
      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    if (same(s, whole) && same(d, whole)) {
      SDL_GL_SwapWindow(window_);
      return true;
    }
    // Only part of the frame, or scaled: it goes through the back buffer object.
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    gl_.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  if (d.left > 0 || d.top > 0 || d.right < windowWidth || d.bottom < windowHeight) {
    glClearColor(0, 0, 0, 1);  // the bars beside a picture of another shape
    glClear(GL_COLOR_BUFFER_BIT);
    state_.Forget(GlStateCache::kClearColour);
  }
  // Rectangles are top-down; GL's rows run bottom-up.
  bool sameSize = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
  gl_.BlitFramebuffer(s.left, height_ - s.bottom, s.right, height_ - s.top, d.left, windowHeight - d.bottom,
                      d.right, windowHeight - d.top, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(window_);
  return true;
}

}  // namespace d3d8
