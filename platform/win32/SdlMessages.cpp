/*
 * Turns one SDL event into the Windows messages a window procedure would get for it, returned as
 * (message, wParam, lParam) triples in the order they should be handled. MessagesForSdlEvent is
 * the entry point: it picks a helper by event type for keys, typed text, window changes or mouse
 * input, and returns an empty list for anything else. The translation keeps no state of its own.
 * What it must know about the window (client size and screen origin, pointer position and bounds,
 * held buttons and modifiers, whether a mode is shown or the pointer is held) comes in through
 * EventContext, which the caller fills before each call. Keys are mapped twice: to a virtual key
 * for wParam and to a PC scan code for lParam.
 */
#include "SdlMessages.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace win32 {

namespace {

// Pairs a physical SDL scancode with the virtual key it gives, for keys whose code depends on
// position rather than on the layout's labels.
struct ScancodeKey {
  SDL_Scancode scancode;
  UINT vk;
};

// Keys whose code follows their position (US layout names).
const ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_1, '1'}, {SDL_SCANCODE_2, '2'}, {SDL_SCANCODE_3, '3'}, {SDL_SCANCODE_4, '4'},
    {SDL_SCANCODE_5, '5'}, {SDL_SCANCODE_6, '6'}, {SDL_SCANCODE_7, '7'}, {SDL_SCANCODE_8, '8'},
    {SDL_SCANCODE_9, '9'}, {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_RETURN, VK_RETURN}, {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE}, {SDL_SCANCODE_BACKSPACE, VK_BACK}, {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5}, {SDL_SCANCODE_NONUSHASH, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, VK_OEM_3}, {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD}, {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL}, {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL}, {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT}, {SDL_SCANCODE_HOME, VK_HOME}, {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE}, {SDL_SCANCODE_END, VK_END}, {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT}, {SDL_SCANCODE_LEFT, VK_LEFT}, {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP}, {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0}, {SDL_SCANCODE_KP_1, VK_NUMPAD1}, {SDL_SCANCODE_KP_2, VK_NUMPAD2},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3}, {SDL_SCANCODE_KP_4, VK_NUMPAD4}, {SDL_SCANCODE_KP_5, VK_NUMPAD5},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6}, {SDL_SCANCODE_KP_7, VK_NUMPAD7}, {SDL_SCANCODE_KP_8, VK_NUMPAD8},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9},
    {SDL_SCANCODE_APPLICATION, VK_APPS}, {SDL_SCANCODE_HELP, VK_HELP}, {SDL_SCANCODE_SELECT, VK_SELECT},
    {SDL_SCANCODE_EXECUTE, VK_EXECUTE},
    {SDL_SCANCODE_LCTRL, VK_CONTROL}, {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT}, {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, VK_MENU}, {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, VK_LWIN}, {SDL_SCANCODE_RGUI, VK_RWIN},
};

// Packs x into the low 16 bits and y into the high 16 bits as signed values, so -5 is stored as
// 0xFFFB and a receiver reading the half as SHORT gets -5 back; coordinates beyond ±32767 are cut
// to 16 bits.
LPARAM PointParam(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// PC keyboard (set 1) scan code of a key, with the extended-key flag.
struct PcScanCode {
  BYTE code;
  bool extended;
};

// Letters are looked up by their offset from A. Digits and F1 to F10 run in order, so
// SDL_SCANCODE_0, nine places after 1, gives 0x02 + 9 = 0x0B. Keypad keys share codes with the
// navigation keys and differ only in the extended flag. Any key not listed gets code 0, not
// extended.
PcScanCode PcScanCodeOf(SDL_Scancode scancode) {
  static const BYTE kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return {kLetters[scancode - SDL_SCANCODE_A], false};
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
    return {static_cast<BYTE>(0x02 + (scancode - SDL_SCANCODE_1)), false};
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
    return {static_cast<BYTE>(0x3B + (scancode - SDL_SCANCODE_F1)), false};
  switch (scancode) {
    case SDL_SCANCODE_RETURN: return {0x1C, false};
    case SDL_SCANCODE_ESCAPE: return {0x01, false};
    case SDL_SCANCODE_BACKSPACE: return {0x0E, false};
    case SDL_SCANCODE_TAB: return {0x0F, false};
    case SDL_SCANCODE_SPACE: return {0x39, false};
    case SDL_SCANCODE_MINUS: return {0x0C, false};
    case SDL_SCANCODE_EQUALS: return {0x0D, false};
    case SDL_SCANCODE_LEFTBRACKET: return {0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {0x1B, false};
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH: return {0x2B, false};
    case SDL_SCANCODE_SEMICOLON: return {0x27, false};
    case SDL_SCANCODE_APOSTROPHE: return {0x28, false};
    case SDL_SCANCODE_GRAVE: return {0x29, false};
    case SDL_SCANCODE_COMMA: return {0x33, false};
    case SDL_SCANCODE_PERIOD: return {0x34, false};
    case SDL_SCANCODE_SLASH: return {0x35, false};
    case SDL_SCANCODE_CAPSLOCK: return {0x3A, false};
    case SDL_SCANCODE_F11: return {0x57, false};
    case SDL_SCANCODE_F12: return {0x58, false};
    case SDL_SCANCODE_PRINTSCREEN: return {0x37, true};
    case SDL_SCANCODE_SCROLLLOCK: return {0x46, false};
    case SDL_SCANCODE_PAUSE: return {0x45, false};
    case SDL_SCANCODE_INSERT: return {0x52, true};
    case SDL_SCANCODE_HOME: return {0x47, true};
    case SDL_SCANCODE_PAGEUP: return {0x49, true};
    case SDL_SCANCODE_DELETE: return {0x53, true};
    case SDL_SCANCODE_END: return {0x4F, true};
    case SDL_SCANCODE_PAGEDOWN: return {0x51, true};
    case SDL_SCANCODE_RIGHT: return {0x4D, true};
    case SDL_SCANCODE_LEFT: return {0x4B, true};
    case SDL_SCANCODE_DOWN: return {0x50, true};
    case SDL_SCANCODE_UP: return {0x48, true};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {0x45, true};
    case SDL_SCANCODE_KP_DIVIDE: return {0x35, true};
    case SDL_SCANCODE_KP_MULTIPLY: return {0x37, false};
    case SDL_SCANCODE_KP_MINUS: return {0x4A, false};
    case SDL_SCANCODE_KP_PLUS: return {0x4E, false};
    case SDL_SCANCODE_KP_ENTER: return {0x1C, true};
    case SDL_SCANCODE_KP_1: return {0x4F, false};
    case SDL_SCANCODE_KP_2: return {0x50, false};
    case SDL_SCANCODE_KP_3: return {0x51, false};
    case SDL_SCANCODE_KP_4: return {0x4B, false};
    case SDL_SCANCODE_KP_5: return {0x4C, false};
    case SDL_SCANCODE_KP_6: return {0x4D, false};
    case SDL_SCANCODE_KP_7: return {0x47, false};
    case SDL_SCANCODE_KP_8: return {0x48, false};
    case SDL_SCANCODE_KP_9: return {0x49, false};
    case SDL_SCANCODE_KP_0: return {0x52, false};
    case SDL_SCANCODE_KP_PERIOD: return {0x53, false};
    case SDL_SCANCODE_NONUSBACKSLASH: return {0x56, false};
    case SDL_SCANCODE_APPLICATION: return {0x5D, true};
    case SDL_SCANCODE_LCTRL: return {0x1D, false};
    case SDL_SCANCODE_LSHIFT: return {0x2A, false};
    case SDL_SCANCODE_LALT: return {0x38, false};
    case SDL_SCANCODE_LGUI: return {0x5B, true};
    case SDL_SCANCODE_RCTRL: return {0x1D, true};
    case SDL_SCANCODE_RSHIFT: return {0x36, false};
    case SDL_SCANCODE_RALT: return {0x38, true};
    case SDL_SCANCODE_RGUI: return {0x5C, true};
    default: return {0, false};
  }
}

// Keys with no virtual key produce no message. The lParam follows the Windows layout: repeat count
// 1 in bits 0-15, scan code in 16-23, extended flag in 24, Alt in 29, previous state in 30 (set on
// release and auto-repeat), transition in 31 (set on release). A fresh press of Left arrow gives 1
// | 0x4B << 16 | 1 << 24 = 0x014B0001.
void AddKeyMessages(const SDL_KeyboardEvent& key, std::vector<TranslatedMessage>& out) {
  const UINT vk = VirtualKeyForSdlKey(key.keysym.sym, key.keysym.scancode);
  if (vk == 0) return;
  const bool down = key.type == SDL_KEYDOWN;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  // Alt combinations and F10 are system keys, as on Windows; a key released
  // after Alt was let go is an ordinary key.
  const bool system = vk == VK_F10 || alt || (down && vk == VK_MENU);
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  DWORD flags = 1;  // repeat count
  const PcScanCode scan = PcScanCodeOf(key.keysym.scancode);
  flags |= static_cast<DWORD>(scan.code) << 16;
  if (scan.extended) flags |= 1u << 24;
  if (alt) flags |= 1u << 29;
  if (!down || key.repeat) flags |= 1u << 30;
  if (!down) flags |= 1u << 31;
  out.push_back({message, vk, static_cast<LPARAM>(flags)});
}

// Decodes UTF-8 text; a malformed sequence yields U+FFFD and resynchronises.
void AddCharMessages(const char* text, std::vector<TranslatedMessage>& out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  // strnlen bounds the scan to SDL's fixed text buffer, so an unterminated buffer is not read past
  // its end.
  const unsigned char* end = p + strnlen(text, SDL_TEXTINPUTEVENT_TEXT_SIZE);
  while (p < end) {
    unsigned c = *p;
    // The lead byte sets how many continuation bytes follow: below 0x80 none, 110xxxxx one,
    // 1110xxxx two, 11110xxx three. Anything else, such as a stray continuation byte, is invalid
    // and gives one U+FFFD. For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    unsigned code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    ++p;
    bool ok = extra >= 0;
    for (int i = 0; ok && i < extra; ++i) {
      // A byte that is not a continuation is left unread, so the next pass decodes it as a new
      // lead byte. This is how decoding gets back in step after an error.
      if (p >= end || (*p & 0xC0) != 0x80) { ok = false; break; }
      code = (code << 6) | (*p++ & 0x3F);
    }
    out.push_back({WM_CHAR, ok ? static_cast<WPARAM>(code) : static_cast<WPARAM>(0xFFFD), 1});
  }
}

// Sizes come from the context's client size, not from the event. The one exception is a resize
// made by the user while no mode is shown, which reports the event's new size. Focus gain sends
// WM_ACTIVATEAPP, WM_ACTIVATE, then WM_SETFOCUS. Focus loss sends the deactivation first and
// WM_KILLFOCUS last.
void AddWindowEventMessages(const SDL_WindowEvent& window, const EventContext& context,
                            std::vector<TranslatedMessage>& out) {
  const LPARAM size = PointParam(context.clientWidth, context.clientHeight);
  switch (window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      out.push_back({WM_SIZE, SIZE_RESTORED, size});
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      out.push_back({WM_SIZE, SIZE_MAXIMIZED, size});
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      out.push_back({WM_SIZE, SIZE_MINIMIZED, 0});
      break;
    case SDL_WINDOWEVENT_RESIZED:
      // A size the user gave the window. Changes the program makes itself
      // (SetWindowPos, fullscreen) send their WM_SIZE at the call.
      out.push_back({WM_ENTERSIZEMOVE, 0, 0});
      // A window showing a mode keeps the mode's size.
      out.push_back({WM_SIZE, SIZE_RESTORED, context.modeShown ? size : PointParam(window.data1, window.data2)});
      out.push_back({WM_EXITSIZEMOVE, 0, 0});
      break;
    case SDL_WINDOWEVENT_MOVED:
      out.push_back({WM_MOVE, 0, PointParam(window.data1, window.data2)});
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      out.push_back({WM_PAINT, 0, 0});
      break;
    case SDL_WINDOWEVENT_CLOSE:
      out.push_back({WM_CLOSE, 0, 0});
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      out.push_back({WM_ACTIVATEAPP, TRUE, 0});
      out.push_back({WM_ACTIVATE, WA_ACTIVE, 0});
      out.push_back({WM_SETFOCUS, 0, 0});
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      out.push_back({WM_ACTIVATE, WA_INACTIVE, 0});
      out.push_back({WM_ACTIVATEAPP, FALSE, 0});
      out.push_back({WM_KILLFOCUS, 0, 0});
      break;
    default:
      break;
  }
}

}  // namespace

// Tests run in a fixed order. Letters are matched by symbol, so they follow the keyboard layout. F
// keys and the table keys are matched by position. Next come letters by scancode, for layouts
// whose symbols are not Latin letters, and digits by symbol. Last come events that carry only a
// symbol. Returns 0 when nothing matches, and AddKeyMessages then drops the event.
UINT VirtualKeyForSdlKey(SDL_Keycode symbol, SDL_Scancode scancode) {
  if (symbol >= SDLK_a && symbol <= SDLK_z) return static_cast<UINT>('A' + (symbol - SDLK_a));
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return static_cast<UINT>(VK_F1 + (scancode - SDL_SCANCODE_F1));
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
    return static_cast<UINT>(VK_F13 + (scancode - SDL_SCANCODE_F13));
  for (const ScancodeKey& key : kScancodeKeys)
    if (key.scancode == scancode) return key.vk;
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return static_cast<UINT>('A' + (scancode - SDL_SCANCODE_A));
  // Synthetic events may carry only a symbol.
  if (symbol >= SDLK_0 && symbol <= SDLK_9) return static_cast<UINT>('0' + (symbol - SDLK_0));
  if (scancode == SDL_SCANCODE_UNKNOWN) {
    // A symbol with the scancode mask set holds a scancode, so the mask is stripped and the lookup
    // retried on that scancode. The retry passes SDLK_UNKNOWN, which has no mask bit, so it
    // recurses at most once.
    if (symbol & SDLK_SCANCODE_MASK)
      return VirtualKeyForSdlKey(SDLK_UNKNOWN, static_cast<SDL_Scancode>(symbol & ~SDLK_SCANCODE_MASK));
    switch (symbol) {
      case SDLK_RETURN: return VK_RETURN;
      case SDLK_ESCAPE: return VK_ESCAPE;
      case SDLK_BACKSPACE: return VK_BACK;
      case SDLK_TAB: return VK_TAB;
      case SDLK_SPACE: return VK_SPACE;
      case SDLK_DELETE: return VK_DELETE;
      default: break;
    }
  }
  return 0;
}

// Right and bottom are exclusive. With bounds 0,0,640,480 a point at x = 700 becomes 639. An empty
// or inverted rectangle leaves the point unchanged.
POINT KeepPointerWithin(POINT p, const RECT& bounds) {
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return p;
  if (p.x < bounds.left) p.x = bounds.left;
  if (p.x >= bounds.right) p.x = bounds.right - 1;
  if (p.y < bounds.top) p.y = bounds.top;
  if (p.y >= bounds.bottom) p.y = bounds.bottom - 1;
  return p;
}

POINT HeldPointerAfter(const SDL_MouseMotionEvent& motion, const EventContext& context) {
  const RECT& bounds = context.pointerBounds;
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return context.pointer;
  // A wild delta must not wrap around.
  auto step = [](LONG from, Sint32 by) {
    // The sum is done in 64 bits and clamped to the 32-bit range, so a huge delta stops at the
    // limit instead of overflowing LONG.
    return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(from) + by, INT32_MIN, INT32_MAX));
  };
  return KeepPointerWithin({step(context.pointer.x, motion.xrel), step(context.pointer.y, motion.yrel)}, bounds);
}

// When a mode is shown, window pixels are mapped into the mode's coordinates by WindowToMode.
// Otherwise window coordinates are used as client coordinates unchanged.
POINT ClientPointOf(int x, int y, const EventContext& context) {
  return context.modeShown ? WindowToMode(context.mode, {x, y}) : POINT{x, y};
}

// KMOD_SHIFT and KMOD_CTRL cover both the left and the right key, so either one sets the flag.
WPARAM MouseKeyFlags(Uint32 buttons, Uint16 keyMods) {
  WPARAM flags = 0;
  if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
  if (keyMods & KMOD_SHIFT) flags |= MK_SHIFT;
  if (keyMods & KMOD_CTRL) flags |= MK_CONTROL;
  return flags;
}

std::vector<TranslatedMessage> MessagesForSdlEvent(const SDL_Event& event, const EventContext& context) {
  std::vector<TranslatedMessage> out;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      AddKeyMessages(event.key, out);
      break;
    case SDL_TEXTINPUT:
      AddCharMessages(event.text.text, out);
      break;
    case SDL_MOUSEMOTION: {
      // Mouse events that SDL makes from touch input are ignored.
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      const POINT at = context.pointerHeld ? HeldPointerAfter(event.motion, context)
                                           : ClientPointOf(event.motion.x, event.motion.y, context);
      // Each move is preceded by WM_SETCURSOR with HTCLIENT and WM_MOUSEMOVE, so the window can
      // choose its cursor before the move arrives.
      out.push_back({WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)});
      out.push_back({WM_MOUSEMOVE, MouseKeyFlags(context.buttonsHeld, context.keyMods), PointParam(at.x, at.y)});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      UINT base;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: base = WM_LBUTTONDOWN; break;
        case SDL_BUTTON_RIGHT: base = WM_RBUTTONDOWN; break;
        case SDL_BUTTON_MIDDLE: base = WM_MBUTTONDOWN; break;
        default: return out;
      }
      // buttonsHeld is the state before this event. The changed button is applied to it so the
      // flags show the state after the event: pressing left with nothing held reports MK_LBUTTON,
      // and releasing it reports none.
      Uint32 buttons = context.buttonsHeld;
      const Uint32 mask = SDL_BUTTON(event.button.button);
      buttons = down ? (buttons | mask) : (buttons & ~mask);
      // The button messages come as DOWN, UP, DBLCLK in a row, so base + 1 is the release and base
      // + 2 the double click. A double click is sent only when the context allows it and the click
      // count is even: 2 and 4 are double clicks, 3 is a plain press.
      UINT message = base;
      if (!down) message = base + 1;
      else if (context.doubleClicks && event.button.clicks >= 2 && event.button.clicks % 2 == 0)
        message = base + 2;
      const POINT at = context.pointerHeld ? context.pointer : ClientPointOf(event.button.x, event.button.y, context);
      out.push_back({message, MouseKeyFlags(buttons, context.keyMods), PointParam(at.x, at.y)});
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
      // A flipped wheel reports inverted values, so negating gives a consistent direction. Each
      // notch is WHEEL_DELTA: y = -2 gives -240, stored as a signed 16-bit value in wParam's high
      // word, with the key flags in the low word.
      int notches = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) break;
      const int delta = notches * WHEEL_DELTA;
      const WPARAM flags = MouseKeyFlags(context.buttonsHeld, context.keyMods);
      const POINT at =
          context.pointerHeld ? context.pointer : ClientPointOf(event.wheel.mouseX, event.wheel.mouseY, context);
      // Wheel messages carry the pointer in screen coordinates.
      out.push_back({WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<WORD>(static_cast<SHORT>(delta))),
                     PointParam(context.clientScreenX + at.x, context.clientScreenY + at.y)});
      break;
    }
    case SDL_WINDOWEVENT:
      AddWindowEventMessages(event.window, context, out);
      break;
    // A quit request reaches the program as the same WM_CLOSE that closing the window sends.
    case SDL_QUIT:
      out.push_back({WM_CLOSE, 0, 0});
      break;
    default:
      break;
  }
  return out;
}

}  // namespace win32
