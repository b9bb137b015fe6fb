#pragma once
// The OpenGL 2.1 fixed-function back end. The back buffer is a framebuffer
// object of the size the presentation parameters ask for; Present scales it
// onto the window. Where the window's own buffers have that size and may
// serve instead, frames are drawn straight into them and Present only swaps.
// Draws read vertex and index buffer objects; GL state is sent only where
// it changed.
#include <functional>
#include <memory>

#include "platform/d3d8/RenderBackend.h"

struct SDL_Window;

namespace d3d8 {

// Creates a GL context on the window; null when GL or the functions the back
// end needs are unavailable. windowAlive tells whether the window still
// exists: once it is destroyed the back end makes no more GL calls.
std::unique_ptr<RenderBackend> CreateGlBackend(SDL_Window* window, std::function<bool()> windowAlive);

}  // namespace d3d8
