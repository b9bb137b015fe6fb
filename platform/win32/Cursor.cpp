// The system cursor: the display counter of ShowCursor, the cursor shape of
// SetCursor, the position in screen coordinates and the clip rectangle.
// SDL has one cursor for all windows; the layer sets it only when what it
// shows changes, so that a cursor the Direct3D layer installs stays put.
#include "Win32Internal.h"
#include "win_sdl.h"

#include <SDL2/SDL.h>

namespace win32 {

namespace {

struct CursorState {
  int displayCount = 0;  // a mouse is installed: the cursor starts shown
  bool cursorChosen = false;
  HCURSOR cursor = nullptr;
  bool applied = false;
  bool appliedVisible = false;
  HCURSOR appliedCursor = nullptr;
  bool clipped = false;
  RECT clip = {0, 0, 0, 0};
};

CursorState& State() {
  static CursorState* state = new CursorState();
  return *state;
}

HCURSOR CurrentCursor() {
  if (!State().cursorChosen) {
    State().cursorChosen = true;
    State().cursor = LoadCursorA(nullptr, IDC_ARROW);
  }
  return State().cursor;
}

// The SDL window whose client area holds the point, preferring the focus.
Window* WindowAt(int x, int y) {
  Window* found = nullptr;
  for (HWND handle : TopLevelWindows()) {
    Window* window = LookupWindow(handle);
    if (!window || !window->sdl) continue;
    const RECT r = ClientScreenRect(*window);
    if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) continue;
    if (!found || handle == GetFocus()) found = window;
  }
  return found;
}

}  // namespace

void ApplyCursorVisibility(bool force) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  CursorState& state = State();
  if (force) state.applied = false;
  HCURSOR cursor = CurrentCursor();
  const bool visible = state.displayCount >= 0 && cursor != nullptr;
  if (state.applied && state.appliedVisible == visible && (!visible || state.appliedCursor == cursor)) return;
  state.applied = true;
  state.appliedVisible = visible;
  state.appliedCursor = cursor;
  if (!visible) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  if (IconImage* image = FindIcon(cursor)) {
    if (!image->sdlCursor) {
      if (SDL_Surface* surface = IconToSurface(*image)) {
        image->sdlCursor = SDL_CreateColorCursor(surface, image->hotspotX, image->hotspotY);
        SDL_FreeSurface(surface);
      }
    }
    if (image->sdlCursor) SDL_SetCursor(image->sdlCursor);
  }
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace win32

using namespace win32;

void RestoreSystemCursor() { ApplyCursorVisibility(true); }

int ShowCursor(BOOL show) {
  State().displayCount += show ? 1 : -1;
  ApplyCursorVisibility();
  return State().displayCount;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = CurrentCursor();
  if (cursor && !FindIcon(cursor)) return previous;  // not a cursor: nothing changes
  State().cursor = cursor;
  ApplyCursorVisibility();
  return previous;
}

HCURSOR GetCursor() { return CurrentCursor(); }

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  if (KnownCursorPosition(point)) return TRUE;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    *point = {0, 0};
    return TRUE;
  }
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  *point = {x, y};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  CursorState& state = State();
  if (state.clipped) {
    // Like every cursor movement, a warp stays inside the clip rectangle.
    if (x < state.clip.left) x = state.clip.left;
    if (x >= state.clip.right) x = state.clip.right - 1;
    if (y < state.clip.top) y = state.clip.top;
    if (y >= state.clip.bottom) y = state.clip.bottom - 1;
  }
  if (!EnsureVideo()) return FALSE;
  if (Window* window = WindowAt(x, y)) {
    const RECT client = ClientScreenRect(*window);
    SDL_WarpMouseInWindow(window->sdl, x - client.left, y - client.top);
  } else if (SDL_WarpMouseGlobal(x, y) != 0) {
    return FALSE;
  }
  NoteCursorPosition(x, y);
  return TRUE;
}

BOOL ClientToScreen(HWND handle, LPPOINT point) {
  Window* window = LookupWindow(handle);
  if (!window || !point) return FALSE;
  const RECT client = ClientScreenRect(*window);
  point->x += client.left;
  point->y += client.top;
  return TRUE;
}

BOOL ScreenToClient(HWND handle, LPPOINT point) {
  Window* window = LookupWindow(handle);
  if (!window || !point) return FALSE;
  const RECT client = ClientScreenRect(*window);
  point->x -= client.left;
  point->y -= client.top;
  return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
  CursorState& state = State();
  if (!rect) {
    for (HWND handle : TopLevelWindows())
      if (SDL_Window* sdl = GetSdlWindow(handle)) {
        SDL_SetWindowMouseRect(sdl, nullptr);
        SDL_SetWindowMouseGrab(sdl, SDL_FALSE);
      }
    state.clipped = false;
    return TRUE;
  }
  if (rect->right <= rect->left || rect->bottom <= rect->top) return FALSE;
  state.clipped = true;
  state.clip = *rect;
  // SDL confines the pointer to a rectangle of one window: the window under
  // the rectangle's centre, within its client area.
  Window* window = WindowAt((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2);
  for (HWND handle : TopLevelWindows()) {
    SDL_Window* sdl = GetSdlWindow(handle);
    if (!sdl || (window && sdl == window->sdl)) continue;
    SDL_SetWindowMouseRect(sdl, nullptr);
    SDL_SetWindowMouseGrab(sdl, SDL_FALSE);
  }
  if (!window) return TRUE;
  const RECT client = ClientScreenRect(*window);
  if (rect->left <= client.left && rect->top <= client.top && rect->right >= client.right &&
      rect->bottom >= client.bottom) {
    // The whole client area: a grab of the window confines the pointer to
    // it. (SDL's rectangle confinement on X11 also stops pointer warps from
    // taking effect, which the mouse look relies on.)
    SDL_SetWindowMouseRect(window->sdl, nullptr);
    SDL_SetWindowMouseGrab(window->sdl, SDL_TRUE);
    return TRUE;
  }
  SDL_SetWindowMouseGrab(window->sdl, SDL_FALSE);
  SDL_Rect confine;
  confine.x = (rect->left > client.left ? rect->left : client.left) - client.left;
  confine.y = (rect->top > client.top ? rect->top : client.top) - client.top;
  const int right = (rect->right < client.right ? rect->right : client.right) - client.left;
  const int bottom = (rect->bottom < client.bottom ? rect->bottom : client.bottom) - client.top;
  confine.w = right - confine.x;
  confine.h = bottom - confine.y;
  if (confine.w > 0 && confine.h > 0) SDL_SetWindowMouseRect(window->sdl, &confine);
  return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  if (State().clipped) {
    *rect = State().clip;
  } else {
    *rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return TRUE;
}
