#pragma once
// The size of a window's drawing area as the display server has it now.
// The GL driver sizes the window's own buffers by the same answer when it
// next asks (after each buffer swap), so a caller that asks first knows the
// size those buffers will have.
struct SDL_Window;

namespace d3d8 {

// False where the server cannot be asked (a window not on X11).
bool ServerDrawableSize(SDL_Window* window, int& width, int& height);

}  // namespace d3d8
