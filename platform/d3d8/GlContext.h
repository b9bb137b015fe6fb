#pragma once
// The GL context on the game's window, the back buffer frames are drawn
// into, and Present. The back buffer is a framebuffer object of the size
// the presentation parameters ask for, blitted onto the window; where the
// window's own buffers have that size and may serve instead, frames are
// drawn straight into them and Present only swaps.
#include <d3d8.h>

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d8/GlStateCache.h"
#include "platform/d3d8/StencilExtent.h"

namespace d3d8 {

class GlContext {
 public:
  // Takes the context made on the window; windowAlive tells whether the
  // window still exists: once it is destroyed no more GL calls are made.
  GlContext(SDL_Window* window, SDL_GLContext context, std::function<bool()> windowAlive, GlStateCache& state,
            const GlFunctions& gl)
      : window_(window), context_(context), windowAlive_(std::move(windowAlive)), state_(state), gl_(gl) {}
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // False when the window is gone or the context cannot be made current.
  bool MakeCurrent();
  // Once current: whether the window's buffers could stand in for the back buffer.
  void Initialise();

  bool ResizeBackBuffer(UINT width, UINT height, bool windowMayHoldIt);
  // Makes the context current and binds the buffer this frame is drawn into.
  bool BindTarget();
  // Where this frame is drawn: the window's own buffers or the back buffer object.
  GLuint Target() const { return direct_ ? 0 : framebuffer_; }
  bool ReadBackBuffer(std::vector<uint32_t>& argb);
  // False when nothing could be presented.
  bool Present(const RECT* source, const RECT* dest);

  UINT Width() const { return width_; }
  UINT Height() const { return height_; }
  // Of the buffer frames are drawn into.
  StencilExtent& Stencil() { return stencil_; }

 private:
  void OpenFrame();

  SDL_Window* window_;
  SDL_GLContext context_;
  std::function<bool()> windowAlive_;
  GlStateCache& state_;
  const GlFunctions& gl_;
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
  UINT width_ = 0, height_ = 0;
  // Drawing straight into the window's buffers (see OpenFrame).
  bool windowBuffersFit_ = false;  // the window's colour, depth, stencil and sampling match the back buffer's
  bool windowMayHold_ = false;     // the presentation parameters allow it
  bool direct_ = false;            // this frame is drawn into the window's buffers
  bool frameOpen_ = false;         // drawing has begun since the last Present
  bool swapped_ = false;           // the driver has sized the window's buffers since the context was made
  int lastServerWidth_ = -1, lastServerHeight_ = -1;
  StencilExtent stencil_;
};

}  // namespace d3d8
