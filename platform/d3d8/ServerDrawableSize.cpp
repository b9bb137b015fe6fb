/*
 * Reads an SDL window's size straight from the X server; without the X11 video driver it always
 * answers false.
 */
#include "platform/d3d8/ServerDrawableSize.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace d3d8 {

bool ServerDrawableSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  // Width and height are written only after this query succeeds, so every false return leaves them
  // as the caller passed them.
  if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth)) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
#else
  (void)window;
  (void)width;
  (void)height;
  return false;
#endif
}

}  // namespace d3d8
