#pragma once
// The OpenGL 2.1 fixed-function back end. The back buffer is a framebuffer
// object of the size the presentation parameters ask for; Present scales it
// onto the window.
#include <memory>

#include "platform/d3d8/RenderBackend.h"

struct SDL_Window;

namespace d3d8 {

// Creates a GL context on the window; null when GL or the functions the back
// end needs are unavailable.
std::unique_ptr<RenderBackend> CreateGlBackend(SDL_Window* window);

}  // namespace d3d8
