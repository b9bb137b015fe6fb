#include "PointerHold.h"

#include "Win32Internal.h"
#include "win_sdl.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace win32 {

namespace {

struct HoldState {
  std::optional<bool> forced;
  bool warpIgnored = false;
  HWND window = nullptr;
  POINT pointer = {0, 0};
};

HoldState& State() {
  static HoldState* state = new HoldState();
  return *state;
}

}  // namespace

bool VideoDriverRefusesWarp(const char* driver) {
  // A Wayland client cannot place the pointer; SDL only pretends to while
  // it is in relative mode.
  return driver && std::strcmp(driver, "wayland") == 0;
}

bool WarpWasIgnored(POINT before, POINT target, POINT after) {
  const bool askedToMove = before.x != target.x || before.y != target.y;
  const bool stayed = after.x == before.x && after.y == before.y;
  return askedToMove && stayed;
}

bool PointerWarpRefused() {
  const HoldState& state = State();
  if (state.forced) return *state.forced;
  if (state.warpIgnored) return true;
  return SDL_WasInit(SDL_INIT_VIDEO) && VideoDriverRefusesWarp(SDL_GetCurrentVideoDriver());
}

void NoteWarpIgnored() { State().warpIgnored = true; }

void OverridePointerWarpRefused(std::optional<bool> refused) { State().forced = refused; }

bool HoldPointer(HWND window, POINT client) {
  HoldState& state = State();
  SDL_Window* sdl = GetSdlWindow(window);
  if (!sdl) return false;
  if (state.window != window) {
    // A pointer confined to a rectangle cannot also be locked (Wayland);
    // the virtual pointer keeps to the clip rectangle by itself.
    SDL_SetWindowMouseRect(sdl, nullptr);
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return false;
    state.window = window;
  }
  state.pointer = client;
  return true;
}

bool HeldPointer(HWND window, POINT* client) {
  const HoldState& state = State();
  if (!window || state.window != window) return false;
  if (client) *client = state.pointer;
  return true;
}

void MoveHeldPointer(POINT client) { State().pointer = client; }

void ReleasePointer() {
  HoldState& state = State();
  if (!state.window) return;
  // In relative mode a warp only tells SDL where the pointer is to
  // reappear; the menus then find it where the virtual one was.
  if (SDL_Window* sdl = GetSdlWindow(state.window)) {
    const Window* window = LookupWindow(state.window);
    const POINT pixel = window ? ClientToWindowPixels(*window, state.pointer) : state.pointer;
    SDL_WarpMouseInWindow(sdl, pixel.x, pixel.y);
  }
  SDL_SetRelativeMouseMode(SDL_FALSE);
  state.window = nullptr;
}

void ForgetPointerHold(HWND window) {
  HoldState& state = State();
  if (!window || state.window != window) return;
  SDL_SetRelativeMouseMode(SDL_FALSE);
  state.window = nullptr;
}

}  // namespace win32
