// The thread's message queue: posted messages and the messages made from SDL
// events, in arrival order; WM_QUIT once the queue is empty; WM_PAINT for a
// window that was exposed, when nothing else is waiting. The layer is the
// only reader of SDL's event queue.
#include "HangupSignal.h"
#include "PointerHold.h"
#include "SdlMessages.h"
#include "Win32Internal.h"
#include "win_sdl.h"
#include "mmsystem.h"

#include <SDL2/SDL.h>

#include <deque>

namespace win32 {

namespace {

// A message plus any characters made from the text input that followed it; characters stay empty
// except on such a key-down, until TranslateMessage queues them.
struct QueuedMessage {
  MSG msg;
  std::vector<TranslatedMessage> characters;  // WM_CHARs TranslateMessage makes of a key-down
};

// Pending messages, a posted quit, the keyboard as GetKeyState sees it, the held mouse buttons and
// the last cursor position in screen coordinates.
struct QueueState {
  std::deque<QueuedMessage> queue;
  bool quitPosted = false;
  int quitCode = 0;
  DWORD lastTime = 0;
  // The message last removed, for TranslateMessage.
  bool haveLast = false;
  QueuedMessage last = {};
  // For each virtual key, bit 0x80 is set while the key is down and bit 0x01 flips on each fresh
  // press.
  BYTE keys[256] = {};
  Uint32 buttonsHeld = 0;
  bool cursorKnown = false;
  POINT cursor = {0, 0};
};

// Allocated once and never freed, so the state is never destroyed, even during static destruction.
QueueState& State() {
  static QueueState* state = new QueueState();
  return *state;
}

// Builds the modifiers from keys already taken from the queue, not from SDL's live state. A held
// right key reports as the left flag.
Uint16 KeyModsFromState() {
  Uint16 mods = 0;
  if (State().keys[VK_SHIFT] & 0x80) mods |= KMOD_LSHIFT;
  if (State().keys[VK_CONTROL] & 0x80) mods |= KMOD_LCTRL;
  if (State().keys[VK_MENU] & 0x80) mods |= KMOD_LALT;
  return mods;
}

// An event that names an SDL window goes to that window, or nowhere if the window is no longer
// known.
HWND TargetOf(const SDL_Event& event) {
  Uint32 id = 0;
  switch (event.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: id = event.key.windowID; break;
    case SDL_TEXTINPUT: id = event.text.windowID; break;
    case SDL_MOUSEMOTION: id = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: id = event.button.windowID; break;
    case SDL_MOUSEWHEEL: id = event.wheel.windowID; break;
    case SDL_WINDOWEVENT: id = event.window.windowID; break;
    default: break;
  }
  if (id != 0) {
    Window* window = LookupWindowBySdlId(id);
    return window ? window->handle : nullptr;
  }
  // Events without a window (synthetic ones, keys with no focus window) go
  // to the focus window, else to the first top-level SDL window.
  if (HWND focus = GetFocus()) return focus;
  for (HWND handle : TopLevelWindows())
    if (GetSdlWindow(handle)) return handle;
  return nullptr;
}

// Stamps each message with the current time and the last known cursor position.
void Append(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  QueuedMessage entry = {};
  entry.msg.hwnd = window;
  entry.msg.message = message;
  entry.msg.wParam = wParam;
  entry.msg.lParam = lParam;
  entry.msg.time = timeGetTime();
  entry.msg.pt = State().cursor;
  State().queue.push_back(entry);
}

void Route(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    // A request to end the program: every top-level window is asked to close.
    for (HWND handle : TopLevelWindows())
      if (GetSdlWindow(handle)) Append(handle, WM_CLOSE, 0, 0);
    return;
  }
  HWND target = TargetOf(event);
  Window* window = LookupWindow(target);
  if (!window) return;
  // The context carries what the translation needs but cannot find in the event: the client origin
  // and size on screen, plus the buttons and modifiers held before this event.
  EventContext context;
  context.doubleClicks = ClassWantsDoubleClicks(*window);
  const RECT client = ClientScreenRect(*window);
  context.clientScreenX = client.left;
  context.clientScreenY = client.top;
  context.clientWidth = client.right - client.left;
  context.clientHeight = client.bottom - client.top;
  context.buttonsHeld = State().buttonsHeld;
  context.keyMods = KeyModsFromState();
  context.modeShown = WindowModeMapping(*window, &context.mode);
  const bool mouseEvent = event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                          event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
  if (mouseEvent && HeldPointer(target, &context.pointer)) {
    context.pointerHeld = true;
    context.pointerBounds = HeldPointerBounds(*window);
  }
  // Buttons are updated after the context copied them, so a button's own down message sees the
  // state from before it.
  if (event.type == SDL_MOUSEBUTTONDOWN) State().buttonsHeld |= SDL_BUTTON(event.button.button);
  if (event.type == SDL_MOUSEBUTTONUP) State().buttonsHeld &= ~SDL_BUTTON(event.button.button);
  if (event.type == SDL_MOUSEMOTION) {
    POINT at = ClientPointOf(event.motion.x, event.motion.y, context);
    if (context.pointerHeld) {
      // While the pointer is held, touch-made motion leaves it at the held point; other motion
      // computes the next held point and moves the pointer there.
      at = event.motion.which == SDL_TOUCH_MOUSEID ? context.pointer : HeldPointerAfter(event.motion, context);
      MoveHeldPointer(at);
    }
    // Kept in screen coordinates: the client origin plus the client point.
    NoteCursorPosition(client.left + at.x, client.top + at.y);
  }
  if (event.type == SDL_WINDOWEVENT) {
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) NoteFocus(target, true);
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) NoteFocus(target, false);
  }

  std::vector<TranslatedMessage> messages = MessagesForSdlEvent(event, context);
  if (event.type == SDL_TEXTINPUT) {
    // The characters belong to the key-down just before them, if it is still
    // waiting; TranslateMessage posts them.
    auto& queue = State().queue;
    // Attaches only to a key-down for the same window that has no characters yet; otherwise the
    // characters are queued as ordinary messages below.
    if (!queue.empty() && queue.back().msg.hwnd == target && queue.back().characters.empty() &&
        (queue.back().msg.message == WM_KEYDOWN || queue.back().msg.message == WM_SYSKEYDOWN)) {
      queue.back().characters = messages;
      return;
    }
  }
  // If the queue already ends with WM_ENTERSIZEMOVE, WM_SIZE and WM_EXITSIZEMOVE for this window,
  // only the middle message's lParam changes. It becomes the lParam of the second new message, so
  // repeated resizes leave a single sequence.
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_RESIZED && messages.size() == 3) {
    // A drag reports many sizes: while the last drag still waits in the
    // queue, it takes the newest size instead of adding another reset.
    auto& queue = State().queue;
    const size_t n = queue.size();
    if (n >= 3 && queue[n - 3].msg.hwnd == target && queue[n - 3].msg.message == WM_ENTERSIZEMOVE &&
        queue[n - 2].msg.hwnd == target && queue[n - 2].msg.message == WM_SIZE && queue[n - 1].msg.hwnd == target &&
        queue[n - 1].msg.message == WM_EXITSIZEMOVE) {
      queue[n - 2].msg.lParam = messages[1].lParam;
      return;
    }
  }
  for (const TranslatedMessage& message : messages) {
    // Paint is never queued: the window is marked invalid, and Take produces WM_PAINT once nothing
    // else matches.
    if (message.message == WM_PAINT) {
      InvalidateRect(target, nullptr, FALSE);
      continue;
    }
    // WM_SETCURSOR names the window under the cursor.
    const WPARAM wParam = message.message == WM_SETCURSOR ? reinterpret_cast<WPARAM>(target) : message.wParam;
    Append(target, message.message, wParam, message.lParam);
  }
}

// A pending hang-up is routed as SDL_QUIT before SDL's own events, so its close requests come
// before anything waiting in SDL.
void Pump() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event event;
  if (TakeHangup()) {
    event = {};
    event.type = SDL_QUIT;
    Route(event);
  }
  while (SDL_PollEvent(&event)) Route(event);
}

// A null window matches every window, and a range of 0 to 0 matches every message.
bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window && msg.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

void UpdateKeyState(const MSG& msg) {
  BYTE* keys = State().keys;
  const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
  if (!down && !up) return;
  // Only the low byte of wParam names the key, which keeps the index inside the 256-entry table.
  const UINT vk = static_cast<UINT>(msg.wParam & 0xFF);
  auto set = [&](UINT key) {
    if (down) {
      // An auto-repeat key-down, arriving while the key is already down, leaves the toggle alone.
      if (!(keys[key] & 0x80)) keys[key] ^= 0x01;  // toggled on each new press
      keys[key] |= 0x80;
    } else {
      keys[key] &= static_cast<BYTE>(~0x80);
    }
  };
  set(vk);
  // The scan code and the extended flag tell left from right.
  const int scancode = static_cast<int>((msg.lParam >> 16) & 0xFF);
  const bool extended = (msg.lParam & (1 << 24)) != 0;
  // Scan code 0x36 is the right Shift key. Left and right Control and Alt share scan codes, so the
  // extended bit marks the right ones.
  if (vk == VK_SHIFT) set(scancode == 0x36 ? VK_RSHIFT : VK_LSHIFT);
  if (vk == VK_CONTROL) set(extended ? VK_RCONTROL : VK_LCONTROL);
  if (vk == VK_MENU) set(extended ? VK_RMENU : VK_LMENU);
}

// Takes the first matching queued message, then a posted WM_QUIT, which ignores both filters, then
// a pending paint. Without remove, everything stays in place.
bool Take(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  auto& queue = State().queue;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!Matches(it->msg, window, filterMin, filterMax)) continue;
    *msg = it->msg;
    if (remove) {
      // The removed message is kept whole, characters included, for TranslateMessage; its time is
      // what GetMessageTime returns. The key table changes only here, when a key message is
      // removed.
      State().last = *it;
      State().haveLast = true;
      State().lastTime = it->msg.time;
      UpdateKeyState(it->msg);
      queue.erase(it);
    }
    return true;
  }
  if (State().quitPosted) {
    *msg = {};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(State().quitCode);
    msg->time = timeGetTime();
    msg->pt = State().cursor;
    if (remove) State().quitPosted = false;
    return true;
  }
  // Paint is offered only when no range is given or the range includes WM_PAINT.
  if (filterMin == 0 && filterMax == 0 ? true : (WM_PAINT >= filterMin && WM_PAINT <= filterMax)) {
    if (HWND painted = PendingPaint(window)) {
      *msg = {};
      msg->hwnd = painted;
      msg->message = WM_PAINT;
      msg->time = timeGetTime();
      msg->pt = State().cursor;
      // Delivered once per exposure, whether or not the window validates.
      if (remove) ValidateRect(painted, nullptr);
      return true;
    }
  }
  return false;
}

}  // namespace

// Also forgets the window's message as the last one taken, so TranslateMessage cannot queue its
// characters afterwards.
void ForgetQueuedMessages(HWND window) {
  auto& queue = State().queue;
  for (auto it = queue.begin(); it != queue.end();) it = it->msg.hwnd == window ? queue.erase(it) : it + 1;
  if (State().haveLast && State().last.msg.hwnd == window) State().haveLast = false;
}

void NoteCursorPosition(int x, int y) {
  State().cursorKnown = true;
  State().cursor = {x, y};
}

bool KnownCursorPosition(POINT* point) {
  if (!State().cursorKnown) return false;
  *point = State().cursor;
  return true;
}

}  // namespace win32

using namespace win32;

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  Pump();
  return Take(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if (window && !IsWindow(window)) return -1;
  for (;;) {
    Pump();
    // WM_QUIT gives FALSE, which ends the caller's loop.
    if (Take(msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    // Nothing can arrive without SDL's event queue: waiting would never end.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return -1;
    // Blocks inside SDL until any event arrives, without removing it, and the next pump turns it
    // into messages. The hang-up waker's event also ends this wait.
    if (!SDL_WaitEvent(nullptr)) return -1;
  }
}

BOOL WaitMessage() {
  for (;;) {
    Pump();
    // Returns as soon as Take could deliver something; returns FALSE only when SDL cannot wait.
    if (!State().queue.empty() || State().quitPosted || PendingPaint(nullptr)) return TRUE;
    if (!SDL_WasInit(SDL_INIT_EVENTS) || !SDL_WaitEvent(nullptr)) return FALSE;
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  const UINT message = msg->message;
  if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN && message != WM_KEYUP && message != WM_SYSKEYUP)
    return FALSE;
  QueueState& state = State();
  // Characters are queued only for the very key-down last removed, matched on window, message and
  // both parameters. They are queued only once, because they are cleared afterwards.
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && state.haveLast && state.last.msg.hwnd == msg->hwnd &&
      state.last.msg.message == message && state.last.msg.wParam == msg->wParam &&
      state.last.msg.lParam == msg->lParam && !state.last.characters.empty()) {
    // The characters come next, before anything else waiting.
    const UINT charMessage = message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    std::vector<QueuedMessage> characters;
    for (const TranslatedMessage& character : state.last.characters) {
      QueuedMessage entry = {};
      entry.msg = *msg;
      entry.msg.message = charMessage;
      entry.msg.wParam = character.wParam;
      characters.push_back(entry);
    }
    // Inserted at the front in their original order, so they are the next messages taken; each one
    // keeps the key-down's window, time and cursor point.
    state.queue.insert(state.queue.begin(), characters.begin(), characters.end());
    state.last.characters.clear();
  }
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  Window* window = LookupWindow(msg->hwnd);
  if (!window || !window->proc) return 0;
  return window->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  // A destroyed (or never created) window takes nothing, as on Windows.
  Window* window = LookupWindow(handle);
  if (!window || !window->proc) return 0;
  return window->proc(handle, message, wParam, lParam);
}

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null handle is allowed; its message has no window, and DispatchMessageA then ignores it.
  if (handle && !IsWindow(handle)) return FALSE;
  Append(handle, message, wParam, lParam);
  return TRUE;
}

// Only sets a flag, so the quit is delivered after every queued message, and a second call
// replaces the exit code.
void PostQuitMessage(int exitCode) {
  State().quitPosted = true;
  State().quitCode = exitCode;
}

DWORD GetMessageTime() { return State().lastTime; }

// Mouse buttons take their down state from the held SDL buttons, but their toggle bit still comes
// from the table. Shift down with its toggle set returns 0x8001.
SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  const Uint32 buttons = State().buttonsHeld;
  bool down = (State().keys[virtualKey] & 0x80) != 0;
  if (virtualKey == VK_LBUTTON) down = (buttons & SDL_BUTTON_LMASK) != 0;
  if (virtualKey == VK_RBUTTON) down = (buttons & SDL_BUTTON_RMASK) != 0;
  if (virtualKey == VK_MBUTTON) down = (buttons & SDL_BUTTON_MMASK) != 0;
  return static_cast<SHORT>((down ? 0x8000 : 0) | (State().keys[virtualKey] & 0x01));
}

// Keeps only the down bit of the state built from removed messages; the live keyboard is never
// read.
SHORT GetAsyncKeyState(int virtualKey) {
  return static_cast<SHORT>(GetKeyState(virtualKey) & 0x8000);
}
