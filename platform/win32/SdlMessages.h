#pragma once
// The translation of one SDL event into the window messages Windows would
// deliver for it. Pure: everything it needs comes in with the event.
#include "ModeMapping.h"
#include "win_window.h"

#include <SDL2/SDL_events.h>

#include <vector>

namespace win32 {

struct TranslatedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct EventContext {
  bool doubleClicks = false;   // the window's class has CS_DBLCLKS
  int clientScreenX = 0;       // screen position of the client area's origin
  int clientScreenY = 0;
  int clientWidth = 0;         // the client area's size, for WM_SIZE
  int clientHeight = 0;
  Uint32 buttonsHeld = 0;      // SDL_BUTTON masks held before the event
  Uint16 keyMods = 0;          // SDL_Keymod held at the event (for mouse messages)
  // The window's pointer is held in relative mode: motion moves the virtual
  // pointer by its xrel/yrel within pointerBounds, and every mouse message
  // carries the virtual pointer (client coordinates) instead of SDL's.
  bool pointerHeld = false;
  POINT pointer = {0, 0};
  RECT pointerBounds = {0, 0, 0, 0};
  // The window shows a display mode: the event's pixels are the window's,
  // the messages' the mode's.
  bool modeShown = false;
  ModeMapping mode;
};

// Windows virtual-key code of a key, 0 when Windows has none for it.
// Letters by their symbol (the keyboard layout decides, as on Windows),
// digits and punctuation by their position.
UINT VirtualKeyForSdlKey(SDL_Keycode symbol, SDL_Scancode scancode);

// Messages in delivery order; empty when the event means nothing to a window.
// SDL_TEXTINPUT gives one WM_CHAR per character (wParam the code point).
std::vector<TranslatedMessage> MessagesForSdlEvent(const SDL_Event& event, const EventContext& context);

// The point nearest to p inside bounds (right and bottom exclusive); p
// itself when bounds is empty.
POINT KeepPointerWithin(POINT p, const RECT& bounds);

// Where a held pointer is after a motion event; it stays put when its
// bounds are empty.
POINT HeldPointerAfter(const SDL_MouseMotionEvent& motion, const EventContext& context);

// The client point of a pointer position an event gives in window pixels.
POINT ClientPointOf(int x, int y, const EventContext& context);

// Key-state flags (MK_*) for mouse messages.
WPARAM MouseKeyFlags(Uint32 buttons, Uint16 keyMods);

}  // namespace win32
