// The system cursor: the display counter of ShowCursor, the cursor shape of
// SetCursor, the position in screen coordinates and the clip rectangle.
// SDL has one cursor for all windows; the layer sets it only when what it
// shows changes, so that a cursor the Direct3D layer installs stays put.
// Where warps are refused, or the window shows a mode scaled, the pointer of
// a window the cursor is clipped to is held in relative mode (PointerHold.h).
#include "PointerHold.h"
#include "SdlMessages.h"
#include "Win32Internal.h"
#include "win_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>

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

// Moves the pointer to a client point of the window. SDL's confinement to
// a rectangle (X11) refuses warps, so the rectangle is lifted for the jump.
void WarpInside(const Window& window, POINT client) {
  const SDL_Rect* confined = SDL_GetWindowMouseRect(window.sdl);
  const SDL_Rect confinement = confined ? *confined : SDL_Rect{};
  if (confined) SDL_SetWindowMouseRect(window.sdl, nullptr);
  const POINT pixel = ClientToWindowPixels(window, client);
  SDL_WarpMouseInWindow(window.sdl, pixel.x, pixel.y);
  if (confined) SDL_SetWindowMouseRect(window.sdl, &confinement);
}

// The pointer as the desktop has it now, not as the last event said.
POINT GlobalPointer() {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  return {x, y};
}

// The screen in screen coordinates: a shown mode's pixels, else every
// display of the desktop. No cursor position lies outside it.
RECT ScreenRect() {
  if (const Window* shown = ModeWindow()) return {0, 0, shown->modeWidth, shown->modeHeight};
  RECT screen = {0, 0, 0, 0};
  bool any = false;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect display;
    if (SDL_GetDisplayBounds(i, &display) != 0 || display.w <= 0 || display.h <= 0) continue;
    const RECT r = {display.x, display.y, display.x + display.w, display.y + display.h};
    if (!any) {
      screen = r;
      any = true;
      continue;
    }
    screen.left = std::min(screen.left, r.left);
    screen.top = std::min(screen.top, r.top);
    screen.right = std::max(screen.right, r.right);
    screen.bottom = std::max(screen.bottom, r.bottom);
  }
  return screen;
}

// The window shows a display mode on a picture of another size.
bool ShowsScaledMode(const Window& window) {
  ModeMapping mapping;
  if (!WindowModeMapping(window, &mapping)) return false;
  return mapping.picture.right - mapping.picture.left != mapping.modeWidth ||
         mapping.picture.bottom - mapping.picture.top != mapping.modeHeight;
}

}  // namespace

RECT HeldPointerBounds(const Window& window) {
  const RECT client = ClientScreenRect(window);
  const RECT area = {0, 0, client.right - client.left, client.bottom - client.top};
  const CursorState& state = State();
  if (!state.clipped) return area;
  RECT bounds;
  bounds.left = (state.clip.left > client.left ? state.clip.left : client.left) - client.left;
  bounds.top = (state.clip.top > client.top ? state.clip.top : client.top) - client.top;
  bounds.right = (state.clip.right < client.right ? state.clip.right : client.right) - client.left;
  bounds.bottom = (state.clip.bottom < client.bottom ? state.clip.bottom : client.bottom) - client.top;
  // A clip rectangle beside the window leaves it the whole client area.
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return area;
  return bounds;
}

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
  *point = DesktopToScreen(GlobalPointer());
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  CursorState& state = State();
  if (!EnsureVideo()) return FALSE;
  // Like every cursor movement, a warp stays on the screen and inside the
  // clip rectangle (which lies on the screen): a point beyond it is not
  // where a warp could take the pointer, and no evidence of warps refused.
  const POINT kept = KeepPointerWithin({x, y}, state.clipped ? state.clip : ScreenRect());
  x = kept.x;
  y = kept.y;
  Window* window = WindowAt(x, y);
  if (!window) {
    const POINT desktop = ScreenToDesktop({x, y});
    if (SDL_WarpMouseGlobal(desktop.x, desktop.y) != 0) return FALSE;
    NoteCursorPosition(x, y);
    return TRUE;
  }
  const RECT client = ClientScreenRect(*window);
  const POINT inClient = {x - client.left, y - client.top};
  // A pointer kept in a mode shown scaled is held too: measured in the
  // desktop's pixels and mapped down, a mouse look would turn slower than
  // after a real mode change and lose single steps to rounding. Relative
  // motion gives one mode pixel per pixel of motion.
  if (state.clipped && ShowsScaledMode(*window) && HoldPointer(window->handle, inClient)) {
    NoteCursorPosition(x, y);
    return TRUE;
  }
  if (!HeldPointer(window->handle, nullptr) && !PointerWarpRefused()) {
    const POINT target = ClientToDesktop(*window, inClient);
    const POINT before = GlobalPointer();
    WarpInside(*window, inClient);
    if (!WarpWasIgnored(before, target, GlobalPointer())) {
      NoteCursorPosition(x, y);
      return TRUE;
    }
    NoteWarpIgnored();
  }
  // Warps are refused. A program that keeps the cursor in the window gets a
  // held pointer; otherwise the pointer stays where the desktop has it.
  if (!state.clipped || !HoldPointer(window->handle, inClient)) return FALSE;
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
  for (HWND handle : TopLevelWindows())
    if (SDL_Window* sdl = GetSdlWindow(handle)) SDL_SetWindowMouseRect(sdl, nullptr);
  if (!rect) {
    // The program lets go of the pointer: the menus get the real one back.
    ReleasePointer();
    state.clipped = false;
    return TRUE;
  }
  if (rect->right <= rect->left || rect->bottom <= rect->top) return FALSE;
  state.clipped = true;
  state.clip = *rect;
  // The cursor cannot leave the screen: the rectangle is the part of it on
  // the screen, as GetClipCursor then reports (a window larger than the
  // screen keeps the cursor on its visible part).
  const RECT screen = EnsureVideo() ? ScreenRect() : RECT{0, 0, 0, 0};
  const RECT onScreen = {std::max(rect->left, screen.left), std::max(rect->top, screen.top),
                         std::min(rect->right, screen.right), std::min(rect->bottom, screen.bottom)};
  if (onScreen.right > onScreen.left && onScreen.bottom > onScreen.top) state.clip = onScreen;
  rect = &state.clip;
  // SDL confines the pointer to a rectangle of one window: the window under
  // the rectangle's centre, within its client area.
  Window* window = WindowAt((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2);
  if (!window) return TRUE;
  const RECT client = ClientScreenRect(*window);
  POINT held;
  if (HeldPointer(window->handle, &held)) {
    // Locked, not confined: the held pointer keeps to the new rectangle.
    const POINT kept = KeepPointerWithin(held, HeldPointerBounds(*window));
    MoveHeldPointer(kept);
    NoteCursorPosition(client.left + kept.x, client.top + kept.y);
    return TRUE;
  }
  RECT inClient;
  inClient.left = (rect->left > client.left ? rect->left : client.left) - client.left;
  inClient.top = (rect->top > client.top ? rect->top : client.top) - client.top;
  inClient.right = (rect->right < client.right ? rect->right : client.right) - client.left;
  inClient.bottom = (rect->bottom < client.bottom ? rect->bottom : client.bottom) - client.top;
  if (inClient.right <= inClient.left || inClient.bottom <= inClient.top) return TRUE;
  // SDL confines in the window's pixels: a shown mode's part of the picture.
  ModeMapping mapping;
  const RECT pixels = WindowModeMapping(*window, &mapping) ? ModeRectToWindow(mapping, inClient) : inClient;
  const SDL_Rect confine = {pixels.left, pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top};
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
