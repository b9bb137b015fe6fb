// The Win32 layer's pieces that need no display: the SDL-event-to-message
// table, window-frame arithmetic, the list box, cursor bitmaps, message
// boxes, clocks and the registry.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/win32/PointerHold.h"
#include "platform/win32/SdlMessages.h"
#include "platform/win32/win_sdl.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

using win32::EventContext;
using win32::MessagesForSdlEvent;
using win32::TranslatedMessage;

namespace {

// The state is pressed for SDL_KEYDOWN and released otherwise, and mods become the keysym
// modifiers that decide the Alt rows below.
SDL_Event Key(Uint32 type, SDL_Keycode symbol, SDL_Scancode scancode, Uint16 mods = 0) {
  SDL_Event event = {};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = symbol;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mods;
  return event;
}

SDL_Event Motion(int x, int y) {
  SDL_Event event = {};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

// A motion in relative mode: SDL's own position means nothing then.
SDL_Event RelativeMotion(int xrel, int yrel) {
  // Motion(5, 5) only fills the absolute fields. The held rows expect the stored pointer plus xrel
  // and yrel, never (5, 5).
  SDL_Event event = Motion(5, 5);
  event.motion.xrel = xrel;
  event.motion.yrel = yrel;
  return event;
}

SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint8 clicks = 1) {
  SDL_Event event = {};
  event.type = type;
  event.button.button = button;
  event.button.x = x;
  event.button.y = y;
  event.button.clicks = clicks;
  return event;
}

// The pointer is at window point (10, 20), so with Context's client origin at screen (100, 50) the
// expected lParam is (110, 70).
SDL_Event Wheel(int notches, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
  SDL_Event event = {};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = notches;
  event.wheel.direction = direction;
  event.wheel.mouseX = 10;
  event.wheel.mouseY = 20;
  return event;
}

SDL_Event WindowEvent(Uint8 which, int data1 = 0, int data2 = 0) {
  SDL_Event event = {};
  event.type = SDL_WINDOWEVENT;
  event.window.event = which;
  event.window.data1 = data1;
  event.window.data2 = data2;
  return event;
}

SDL_Event Text(const char* text) {
  SDL_Event event = {};
  event.type = SDL_TEXTINPUT;
  // Copies one byte less than the array, and because the event starts zeroed the last byte stays a
  // terminator even for long text.
  std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
  return event;
}

// One table entry: the event, the window state it is translated against, and the exact messages
// expected, in order.
struct Row {
  const char* name;
  SDL_Event event;
  EventContext context;
  std::vector<TranslatedMessage> expected;
};

// The client area sits at screen (100, 50) and is 640 by 499. buttons is an SDL button mask and
// mods an SDL modifier set; both feed the flags in mouse wParams.
EventContext Context(bool doubleClicks = false, Uint32 buttons = 0, Uint16 mods = 0) {
  EventContext context;
  context.doubleClicks = doubleClicks;
  context.clientScreenX = 100;
  context.clientScreenY = 50;
  context.clientWidth = 640;
  context.clientHeight = 499;
  context.buttonsHeld = buttons;
  context.keyMods = mods;
  return context;
}

// The window's pointer held at a client point, moving within bounds.
EventContext Held(POINT pointer, RECT bounds = {0, 0, 640, 499}) {
  EventContext context = Context();
  context.pointerHeld = true;
  context.pointer = pointer;
  context.pointerBounds = bounds;
  return context;
}

const LPARAM kDownFlags = 1;                                   // repeat 1
const LPARAM kUpFlags = 1 | (1 << 30) | (LPARAM)(1u << 31);    // previous state, transition
// PC scan codes, as Windows reports them.
LPARAM Scan(int code, bool extended = false) { return ((LPARAM)code << 16) | (extended ? 1 << 24 : 0); }

}  // namespace

// The window-event rows show these results. Hidden reports SIZE_MINIMIZED, and restored reports
// the context's 640 by 499. A user resize is bracketed by WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE,
// while a program-made size change and pointer entry give nothing. Focus changes give three
// messages, and their first two swap order between gain and loss.
TEST(Win32SdlMessageTable, EachEventGivesTheMessagesWindowsDelivers) {
  // A key lParam holds repeat count 1 and the scan code in bits 16 to 23, plus bit 24 for keypad
  // Enter and bit 29 when Alt is held; releases add bits 30 and 31. Letters come from the symbol
  // and digits from the scancode. Alt or F10 turn the message into the SYS variant, and an unknown
  // scancode leaves only the flags. The two text bytes after 'a' give a single WM_CHAR of 0xE9.
  const Row rows[] = {
      {"letter key up", Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A), Context(),
       {{WM_KEYUP, 'A', kUpFlags | Scan(0x1E)}}},
      {"letter follows the layout", Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_Q), Context(),
       {{WM_KEYUP, 'A', kUpFlags | Scan(0x10)}}},
      {"digit by position, any layout", Key(SDL_KEYUP, '&', SDL_SCANCODE_1), Context(),
       {{WM_KEYUP, '1', kUpFlags | Scan(0x02)}}},
      {"F5 down", Key(SDL_KEYDOWN, SDLK_F5, SDL_SCANCODE_F5), Context(),
       {{WM_KEYDOWN, VK_F5, kDownFlags | Scan(0x3F)}}},
      {"Escape up", Key(SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), Context(),
       {{WM_KEYUP, VK_ESCAPE, kUpFlags | Scan(0x01)}}},
      {"keypad Enter is Return", Key(SDL_KEYUP, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), Context(),
       {{WM_KEYUP, VK_RETURN, kUpFlags | Scan(0x1C, true)}}},
      {"keypad 3", Key(SDL_KEYUP, SDLK_KP_3, SDL_SCANCODE_KP_3), Context(),
       {{WM_KEYUP, VK_NUMPAD3, kUpFlags | Scan(0x51)}}},
      {"Backspace", Key(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE), Context(),
       {{WM_KEYDOWN, VK_BACK, kDownFlags | Scan(0x0E)}}},
      {"Alt down is a system key", Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT), Context(),
       {{WM_SYSKEYDOWN, VK_MENU, kDownFlags | Scan(0x38) | (1 << 29)}}},
      {"Alt+X down", Key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LALT), Context(),
       {{WM_SYSKEYDOWN, 'X', kDownFlags | Scan(0x2D) | (1 << 29)}}},
      {"key released under Alt is no WM_KEYUP", Key(SDL_KEYUP, SDLK_1, SDL_SCANCODE_1, KMOD_RALT), Context(),
       {{WM_SYSKEYUP, '1', kUpFlags | Scan(0x02) | (1 << 29)}}},
      {"F10 is a system key", Key(SDL_KEYUP, SDLK_F10, SDL_SCANCODE_F10), Context(),
       {{WM_SYSKEYUP, VK_F10, kUpFlags | Scan(0x44)}}},
      {"synthetic key with only a symbol", Key(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_UNKNOWN), Context(),
       {{WM_KEYUP, VK_RETURN, kUpFlags}}},
      {"text gives characters", Text("a\xC3\xA9"), Context(), {{WM_CHAR, 'a', 1}, {WM_CHAR, 0xE9, 1}}},
      {"motion in client coordinates", Motion(320, 249), Context(false, SDL_BUTTON_LMASK),
       {{WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)}, {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(320, 249)}}},
      {"left press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6), Context(),
       {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)}}},
      {"left release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 6), Context(false, SDL_BUTTON_LMASK),
       {{WM_LBUTTONUP, 0, MAKELPARAM(5, 6)}}},
      {"no double clicks without CS_DBLCLKS", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6, 2), Context(),
       {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)}}},
      {"double click with CS_DBLCLKS", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6, 2), Context(true),
       {{WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 6)}}},
      {"right press with shift", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 7, 8), Context(false, 0, KMOD_LSHIFT),
       {{WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(7, 8)}}},
      {"wheel notch away: +120, screen position", Wheel(1), Context(),
       {{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(110, 70)}}},
      {"wheel two notches towards, right held", Wheel(-2), Context(false, SDL_BUTTON_RMASK),
       {{WM_MOUSEWHEEL, MAKEWPARAM(MK_RBUTTON, (WORD)(SHORT)-240), MAKELPARAM(110, 70)}}},
      {"flipped wheel", Wheel(1, SDL_MOUSEWHEEL_FLIPPED), Context(),
       {{WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(SHORT)-120), MAKELPARAM(110, 70)}}},
      {"held: motion moves the virtual pointer by the relative motion", RelativeMotion(30, -20), Held({320, 249}),
       {{WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)}, {WM_MOUSEMOVE, 0, MAKELPARAM(350, 229)}}},
      {"held: stops at the client area's right and top edges", RelativeMotion(1000, -1000), Held({320, 249}),
       {{WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)}, {WM_MOUSEMOVE, 0, MAKELPARAM(639, 0)}}},
      {"held: stops at the clip rectangle", RelativeMotion(-500, 500), Held({150, 100}, {100, 50, 200, 150}),
       {{WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)}, {WM_MOUSEMOVE, 0, MAKELPARAM(100, 149)}}},
      {"held: a wild delta does not wrap around", RelativeMotion(INT_MAX, INT_MIN), Held({320, 249}),
       {{WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)}, {WM_MOUSEMOVE, 0, MAKELPARAM(639, 0)}}},
      {"held in no area: the pointer stays", RelativeMotion(30, 30), Held({7, 9}, {0, 0, 0, 0}),
       {{WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)}, {WM_MOUSEMOVE, 0, MAKELPARAM(7, 9)}}},
      {"held: a click at the virtual pointer", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6), Held({320, 249}),
       {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(320, 249)}}},
      {"held: the wheel at the virtual pointer, on the screen", Wheel(1), Held({320, 249}),
       {{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(420, 299)}}},
      {"minimised", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), Context(), {{WM_SIZE, SIZE_MINIMIZED, 0}}},
      {"hidden", WindowEvent(SDL_WINDOWEVENT_HIDDEN), Context(), {{WM_SIZE, SIZE_MINIMIZED, 0}}},
      {"restored", WindowEvent(SDL_WINDOWEVENT_RESTORED), Context(), {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 499)}}},
      {"resized by the user: a balanced drag", WindowEvent(SDL_WINDOWEVENT_RESIZED, 800, 600), Context(),
       {{WM_ENTERSIZEMOVE, 0, 0}, {WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)}, {WM_EXITSIZEMOVE, 0, 0}}},
      {"size change by the program itself", WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), Context(), {}},
      {"exposed", WindowEvent(SDL_WINDOWEVENT_EXPOSED), Context(), {{WM_PAINT, 0, 0}}},
      {"close request", WindowEvent(SDL_WINDOWEVENT_CLOSE), Context(), {{WM_CLOSE, 0, 0}}},
      {"focus gained", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), Context(),
       {{WM_ACTIVATEAPP, TRUE, 0}, {WM_ACTIVATE, WA_ACTIVE, 0}, {WM_SETFOCUS, 0, 0}}},
      {"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), Context(),
       {{WM_ACTIVATE, WA_INACTIVE, 0}, {WM_ACTIVATEAPP, FALSE, 0}, {WM_KILLFOCUS, 0, 0}}},
      {"pointer enters: nothing", WindowEvent(SDL_WINDOWEVENT_ENTER), Context(), {}},
  };
  // Mouse rows: wParam gains the pressed button and shift along with the held mask, and a release
  // drops its own button to give 0. Two clicks become a DBLCLK only when doubleClicks is set. The
  // wheel puts notches times 120 in the high word, negated when flipped, so -2 gives -240.
  for (const Row& row : rows) {
    // SCOPED_TRACE tags every failure inside this iteration with the row's name.
    SCOPED_TRACE(row.name);
    // Held rows move the stored pointer by the delta: (320, 249) plus (30, -20) gives (350, 229).
    // The result is clamped to the bounds, so +1000 stops at 639 and -1000 at 0, and INT_MAX
    // cannot wrap. The clip case gives 150-500 as 100 and 100+500 as 149. An empty rectangle
    // leaves (7, 9), and clicks and wheel use the pointer, adding (100, 50) for the screen.
    const std::vector<TranslatedMessage> actual = MessagesForSdlEvent(row.event, row.context);
    // ASSERT_EQ ends the whole test at the first row whose message count is wrong, so the loop
    // below never indexes past either list.
    ASSERT_EQ(actual.size(), row.expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
      EXPECT_EQ(actual[i].message, row.expected[i].message) << "message " << i;
      EXPECT_EQ(actual[i].wParam, row.expected[i].wParam) << "message " << i;
      EXPECT_EQ(actual[i].lParam, row.expected[i].lParam) << "message " << i;
    }
  }
}

TEST(Win32SdlMessageTable, MalformedTextStaysInsideTheEvent) {
  // A lead byte at the end of the text must not read past it.
  SDL_Event event = Text("ab\xE2\x82");
  // Three messages, one for each plain byte and a final 0xFFFD for the cut-off sequence.
  const auto messages = MessagesForSdlEvent(event, Context());
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2].wParam, 0xFFFDu);
}

TEST(Win32PointerWarp, RefusedByTheDriverOrSeenToBeIgnored) {
  EXPECT_TRUE(win32::VideoDriverRefusesWarp("wayland"));
  // Every other name, the empty one included, and a null name count as not refusing.
  for (const char* driver : {"x11", "KMSDRM", "offscreen", "dummy", ""}) EXPECT_FALSE(win32::VideoDriverRefusesWarp(driver));
  EXPECT_FALSE(win32::VideoDriverRefusesWarp(nullptr));

  struct Case {
    const char* name;
    POINT before, target, after;
    bool ignored;
  } cases[] = {
      {"the pointer went there", {10, 10}, {320, 249}, {320, 249}, false},
      {"the pointer did not move", {10, 10}, {320, 249}, {10, 10}, true},
      {"only one axis asked to change and stayed", {320, 10}, {320, 249}, {320, 10}, true},
      {"already there: nothing to see", {320, 249}, {320, 249}, {320, 249}, false},
      {"the user moved it meanwhile", {10, 10}, {320, 249}, {14, 9}, false},
  };
  // Per the table, a warp counts as ignored only when the target differed from the start and the
  // pointer is found exactly where it started. A pointer that reached the target, was already
  // there or moved elsewhere is not ignored.
  for (const Case& c : cases) EXPECT_EQ(win32::WarpWasIgnored(c.before, c.target, c.after), c.ignored) << c.name;
}

// Each expected rectangle is the 640 by 480 client grown by its frame. The game's style adds 4 at
// the sides, and 4 + 19 + 19 = 42 on top with a menu or 4 + 19 = 23 without. Caption with system
// menu adds 3 and 3 + 19 = 22, a plain border adds 1, and a borderless popup is unchanged.
TEST(Win32WindowFrame, AdjustWindowRectAddsTheClassicFrame) {
  struct Case {
    DWORD style;
    BOOL menu;
    RECT expected;
  } cases[] = {
      // The game's window: sizing frame 4, caption 19, and the menu bar of 19.
      {0x10CE0000, TRUE, {-4, -42, 644, 484}},
      {0x10CE0000, FALSE, {-4, -23, 644, 484}},
      {WS_POPUP | WS_SYSMENU | WS_VISIBLE, FALSE, {0, 0, 640, 480}},
      {WS_CAPTION | WS_SYSMENU, FALSE, {-3, -22, 643, 483}},
      {WS_POPUP | WS_BORDER, FALSE, {-1, -1, 641, 481}},
  };
  for (const Case& c : cases) {
    RECT rect = {0, 0, 640, 480};
    ASSERT_TRUE(AdjustWindowRect(&rect, c.style, c.menu));
    EXPECT_EQ(rect.left, c.expected.left) << std::hex << c.style;
    EXPECT_EQ(rect.top, c.expected.top) << std::hex << c.style;
    EXPECT_EQ(rect.right, c.expected.right) << std::hex << c.style;
    EXPECT_EQ(rect.bottom, c.expected.bottom) << std::hex << c.style;
  }
  // WS_EX_CLIENTEDGE alone adds 2 on each side of a 10 by 10 client, so left becomes -2 and bottom
  // 12.
  RECT edged = {0, 0, 10, 10};
  AdjustWindowRectEx(&edged, WS_POPUP, FALSE, WS_EX_CLIENTEDGE);
  EXPECT_EQ(edged.left, -2);
  EXPECT_EQ(edged.bottom, 12);
  // This is the menu-bar height that the game-window row's 42 relies on.
  EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 19);
}

// Exercises the list box purely through messages, each answering with its documented return value.
TEST(Win32ListBox, KeepsItsLines) {
  HWND list = CreateWindowExA(0, "listbox", "ZLog Window",
                              WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | LBS_NOSEL | LBS_HASSTRINGS, 0, 0,
                              800, 128, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetSdlWindow(list), nullptr);  // no window of its own on screen
  // LB_ADDSTRING returns the new line's index, so three adds give 0, 1 and 2 in order.
  EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "first"), 0);
  EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "second line"), 1);
  EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "third"), 2);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
  // The length leaves out the terminator: "second line" is 11 characters.
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 1, 0), 11);
  char text[32] = {};
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 1, (LPARAM)text), 11);
  EXPECT_STREQ(text, "second line");
  // Deleting the oldest line, as the log does when the box is full.
  EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 0, (LPARAM)text), 11);
  EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 1, 0), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
  // Out-of-range indices are refused, never read.
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 2, (LPARAM)text), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, (WPARAM)-1, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 7, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), LB_ERR);  // LBS_NOSEL
  // The extent is stored and read back unchanged, and setting it returns 0.
  EXPECT_EQ(SendMessageA(list, LB_SETHORIZONTALEXTENT, 2048, 0), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 2048);
  EXPECT_EQ(SendMessageA(list, LB_RESETCONTENT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
  // CloseWindow minimises, as on Windows.
  EXPECT_TRUE(CloseWindow(list));
  EXPECT_TRUE(IsIconic(list));
  EXPECT_TRUE(DestroyWindow(list));
  // The destroyed handle still answers LB_GETCOUNT with 0 instead of failing, while IsWindow
  // reports it gone.
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_FALSE(IsWindow(list));
}

TEST(Win32ListBox, FullBoxRefusesWithLbErrSoTheOldestLineCanGo) {
  HWND list = CreateWindowExA(0, "LISTBOX", "", LBS_HASSTRINGS, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  // Return values are ignored here; the loop only fills the box to its limit.
  for (int i = 0; i < PELMORA_LISTBOX_MAX_LINES; ++i) SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "x");
  EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "one too many"), LB_ERR);
  SendMessageA(list, LB_DELETESTRING, 0, 0);
  // After one deletion the new line lands at the last index, one below the limit.
  EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "fits again"), PELMORA_LISTBOX_MAX_LINES - 1);
  DestroyWindow(list);
}

TEST(Win32CursorBitmaps, ArrowReadsBackBottomUpAndTopDown) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  // Loading twice gives the same handle.
  EXPECT_EQ(arrow, LoadCursorA(nullptr, IDC_ARROW));  // a shared resource
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(arrow, &info));
  EXPECT_EQ(info.xHotspot, 0u);
  EXPECT_EQ(info.yHotspot, 0u);
  ASSERT_NE(info.hbmColor, nullptr);
  BITMAP mask = {};
  // GetObjectA returns the bytes written, here a whole BITMAP.
  ASSERT_EQ(GetObjectA(info.hbmMask, sizeof(mask), &mask), (int)sizeof(BITMAP));
  EXPECT_EQ(mask.bmWidth, 32);
  EXPECT_EQ(mask.bmHeight, 32);
  // A 4-byte buffer cannot hold a BITMAP, so nothing is written and 0 is returned.
  EXPECT_EQ(GetObjectA(info.hbmMask, 4, &mask), 0);  // too small a buffer

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  ASSERT_NE(memory, nullptr);
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 32;
  bmi.bmiHeader.biHeight = 32;  // bottom-up
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> maskPixels(32 * 32), colorPixels(32 * 32);
  // GetDIBits returns the number of rows copied, 32 for the whole bitmap.
  ASSERT_EQ(GetDIBits(memory, info.hbmMask, 0, 32, maskPixels.data(), &bmi, DIB_RGB_COLORS), 32);
  ASSERT_EQ(GetDIBits(memory, info.hbmColor, 0, 32, colorPixels.data(), &bmi, DIB_RGB_COLORS), 32);
  // Bottom-up: the image's top row is the last row of the array. The tip is
  // an opaque black pixel, its right neighbour transparent, the bottom row
  // all transparent.
  auto at = [](const std::vector<uint32_t>& pixels, int x, int topRow) { return pixels[(31 - topRow) * 32 + x]; };
  // In the mask, 0 is an opaque pixel and nonzero a transparent one.
  EXPECT_EQ(at(maskPixels, 0, 0), 0u);
  EXPECT_EQ(at(colorPixels, 0, 0), 0u);
  EXPECT_NE(at(maskPixels, 1, 0), 0u);
  EXPECT_EQ(at(maskPixels, 0, 1), 0u);
  EXPECT_EQ(at(colorPixels, 1, 2), 0x00FFFFFFu);  // white inside the arrow
  for (int x = 0; x < 32; ++x) EXPECT_NE(at(maskPixels, x, 31), 0u);

  bmi.bmiHeader.biHeight = -32;  // top-down
  ASSERT_EQ(GetDIBits(memory, info.hbmColor, 0, 32, colorPixels.data(), &bmi, DIB_RGB_COLORS), 32);
  // With a negative height rows come in image order, so column 1 of row 2 is index 2 * 32 + 1 =
  // 65, the same white pixel as at(colorPixels, 1, 2).
  EXPECT_EQ(colorPixels[2 * 32 + 1], 0x00FFFFFFu);

  // Rows beyond the bitmap are not written.
  std::vector<uint32_t> two(32 * 2, 0xDEADBEEF);
  bmi.bmiHeader.biHeight = 32;
  // Five rows are asked for starting at row 31, but only that one row exists, so 1 is returned.
  // two[32], the start of the buffer's second row, keeps its fill.
  EXPECT_EQ(GetDIBits(memory, info.hbmMask, 31, 5, two.data(), &bmi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(two[32], 0xDEADBEEFu);

  EXPECT_TRUE(DeleteObject(info.hbmMask));
  EXPECT_TRUE(DeleteObject(info.hbmColor));
  EXPECT_FALSE(DeleteObject(info.hbmColor));  // already gone
  // A deleted bitmap yields no rows and 0.
  EXPECT_EQ(GetDIBits(memory, info.hbmMask, 0, 32, maskPixels.data(), &bmi, DIB_RGB_COLORS), 0);
  EXPECT_TRUE(DeleteDC(memory));
  // ReleaseDC returns 1 for the screen DC obtained from GetDC(nullptr).
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  // A null cursor has no icon info.
  EXPECT_FALSE(GetIconInfo(nullptr, &info));
}

TEST(Win32CursorBitmaps, SelectedBitmapCannotBeDeleted) {
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  ASSERT_NE(previous, nullptr);
  // DeleteObject refuses a bitmap while it is selected into a DC. Putting the DC's previous object
  // back lets it go.
  EXPECT_FALSE(DeleteObject(bitmap));
  SelectObject(memory, previous);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(memory));
  // A zero width and a width of 1 << 20 pixels are both refused with nullptr.
  EXPECT_EQ(CreateBitmap(0, 4, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(1 << 20, 4, 1, 32, nullptr), nullptr);
}

namespace {
// Holds the arguments of the last box the interceptor saw.
struct SeenBox {
  std::string text, caption;
  UINT type = 0;
};
// Intercept is a plain function, so it leaves what it saw here for the test to read back.
SeenBox g_seen;
// Returns IDCANCEL, an answer the test can tell apart from a default.
int Intercept(HWND, const char* text, const char* caption, UINT type) {
  g_seen = {text, caption, type};
  return IDCANCEL;
}
}  // namespace

TEST(Win32MessageBox, InterceptorSeesTheBoxAndAnswers) {
  // Keeps the old interceptor; the last line restores it and checks that the setter hands back the
  // one it replaced.
  MessageBoxInterceptor previous = SetMessageBoxInterceptor(Intercept);
  EXPECT_EQ(MessageBoxA(nullptr, "Could not reset the Direct3D device.", "Pelmora", MB_ICONERROR), IDCANCEL);
  EXPECT_EQ(g_seen.text, "Could not reset the Direct3D device.");
  EXPECT_EQ(g_seen.caption, "Pelmora");
  EXPECT_EQ(g_seen.type, (UINT)MB_ICONERROR);
  EXPECT_EQ(SetMessageBoxInterceptor(previous), &Intercept);
}

TEST(Win32MessageBox, WithoutAScreenTheTextGoesToStandardErrorAndTheDefaultAnswers) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  // Clears both display variables so no screen is available to MessageBoxA.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Each answer is the default button. That is the first unless MB_DEFBUTTON2 or 3 picks another,
  // and with only two buttons MB_DEFBUTTON3 still gives the first, IDRETRY.
  struct Case {
    UINT type;
    int answer;
  } cases[] = {{MB_OK | MB_ICONWARNING, IDOK}, {MB_YESNO, IDYES}, {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
               {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}, {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Not enough memory.", "Pelmora", c.type), c.answer);
    // Whatever the type, the box is printed as caption, colon, text and newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pelmora: Not enough memory.\n");
  }
  // Only DISPLAY is put back, and only when it had been set.
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(Win32Clock, CountersAreMonotonicAndAgree) {
  LARGE_INTEGER frequency = {}, first = {}, second = {};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_GT(frequency.QuadPart, 0);
  ASSERT_TRUE(QueryPerformanceCounter(&first));
  const DWORD startMs = timeGetTime();
  LONGLONG previous = first.QuadPart;
  // A thousand back-to-back reads must never go down.
  for (int i = 0; i < 1000; ++i) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    ASSERT_GE(now.QuadPart, previous);
    previous = now.QuadPart;
  }
  Sleep(30);
  QueryPerformanceCounter(&second);
  // Ticks divided by the frequency give seconds, so Sleep(30) must show at least 0.030. Five
  // seconds is a loose ceiling for a slow machine.
  const double seconds = double(second.QuadPart - first.QuadPart) / double(frequency.QuadPart);
  EXPECT_GE(seconds, 0.030);
  EXPECT_LT(seconds, 5.0);
  const DWORD elapsedMs = timeGetTime() - startMs;  // unsigned: right across the wrap too
  EXPECT_GE(elapsedMs, 30u);
  EXPECT_LT(elapsedMs, 5000u);
  // A 1 ms period is accepted and ended with the same value. A period of 0 is refused with
  // TIMERR_NOCANDO.
  EXPECT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(0), (MMRESULT)TIMERR_NOCANDO);
}

TEST(Win32Registry, AnswersNotFoundAndRefusesWrites) {
  // key starts non-null, so the check below proves a failed open writes nullptr instead of leaving
  // the old value.
  HKEY key = (HKEY)1;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  DWORD disposition = 0;
  // Reset for the same reason before the create.
  key = (HKEY)1;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Pelmora", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                            nullptr, &key, &disposition),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
  char value[260];
  DWORD size = sizeof(value);
  EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "DX81SDK Samples Path", nullptr, nullptr, (LPBYTE)value, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "x", 0, REG_SZ, (const BYTE*)"1", 2), ERROR_ACCESS_DENIED);
  // A handle that no open returned is rejected.
  EXPECT_EQ(RegCloseKey((HKEY)0x1234), ERROR_INVALID_HANDLE);
}

TEST(Win32Module, FileNameIsTheExecutableAndIsCutSafely) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  ASSERT_GT(length, 0u);
  // The path names this test's own executable.
  EXPECT_NE(std::string(path).find("win32_messages_test"), std::string::npos);
  char tiny[5];
  // A 5-byte buffer cuts the name to 4 characters plus a terminator. The return equals the buffer
  // size, 5, which marks the cut.
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), tiny, sizeof(tiny)), 5u);
  EXPECT_EQ(std::strlen(tiny), 4u);
}
