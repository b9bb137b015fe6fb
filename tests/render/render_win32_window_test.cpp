// Real windows under X: creation and geometry, the queue fed from SDL
// events, the accelerator, close/destroy/quit, cursor and styles.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/win32/PointerHold.h"
#include "platform/win32/win_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Seen> g_seen;
int g_quitCode = 0;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back({message, wParam, lParam});
  if (message == WM_DESTROY) PostQuitMessage(g_quitCode);
  return DefWindowProcA(window, message, wParam, lParam);
}

const char* kClassName = "Win32 Test Window";
const DWORD kWindowedStyle = 0x10CE0000;

class Win32WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(windowClass.hInstance, MAKEINTRESOURCE(101));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassA(&windowClass), 0);
  }

  void SetUp() override {
    g_seen.clear();
    g_quitCode = 0;
    // The program's own sizing: 640 x 480 with a menu bar, centred.
    RECT rect = {0, 0, 640, 480};
    AdjustWindowRect(&rect, kWindowedStyle, TRUE);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    x = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
    y = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
    window = CreateWindowExA(0, kClassName, "Pelmora", kWindowedStyle, x, y, width, height, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
  }

  void TearDown() override {
    if (IsWindow(window)) DestroyWindow(window);
    Drain();
  }

  // Lets X deliver what it has for the window, and forgets it.
  void Drain() {
    MSG msg;
    for (int i = 0; i < 20; ++i) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT) DispatchMessageA(&msg);
      }
      SDL_Delay(5);
    }
    g_seen.clear();
  }

  Uint32 SdlId() { return SDL_GetWindowID(GetSdlWindow(window)); }

  void PushKey(Uint32 type, SDL_Keycode symbol, SDL_Scancode scancode, Uint16 mods) {
    SDL_Event event = {};
    event.type = type;
    event.key.windowID = SdlId();
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = symbol;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mods;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  void PushWindowEvent(Uint8 which, int data1 = 0, int data2 = 0) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SdlId();
    event.window.event = which;
    event.window.data1 = data1;
    event.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  void PushRelativeMotion(int xrel, int yrel) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SdlId();
    event.motion.x = 1;  // meaningless in relative mode
    event.motion.y = 1;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  // The client area on the screen, and its centre as the mouse look takes it.
  RECT ScreenClient() {
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  }
  POINT ScreenCentre() {
    const RECT r = ScreenClient();
    return {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
  }

  // Runs the program's loop body over what is waiting: accelerator, then
  // translate and dispatch.
  void RunLoopPasses(HACCEL accelerators = nullptr) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      if (accelerators && TranslateAcceleratorA(window, accelerators, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  std::vector<Seen> SeenOf(std::initializer_list<UINT> messages) {
    std::vector<Seen> result;
    for (const Seen& seen : g_seen)
      for (UINT message : messages)
        if (seen.message == message) result.push_back(seen);
    return result;
  }

  HWND window = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
};

TEST_F(Win32WindowTest, CreationGivesTheClientAreaTheProgramComputed) {
  EXPECT_EQ(width, 648);
  EXPECT_EQ(height, 526);
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 499);
  SDL_Window* sdl = GetSdlWindow(window);
  ASSERT_NE(sdl, nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 499);
  RECT bounds;
  ASSERT_TRUE(GetWindowRect(window, &bounds));
  EXPECT_EQ(bounds.left, x);
  EXPECT_EQ(bounds.top, y);
  EXPECT_EQ(bounds.right - bounds.left, width);
  EXPECT_EQ(bounds.bottom - bounds.top, height);  // the menu bar's height went to the client area
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  EXPECT_EQ(origin.x, x + 4);
  EXPECT_EQ(origin.y, y + 4 + 19);
  POINT back = origin;
  ScreenToClient(window, &back);
  EXPECT_EQ(back.x, 0);
  EXPECT_EQ(back.y, 0);
  EXPECT_EQ((DWORD)GetWindowLongA(window, GWL_STYLE), kWindowedStyle);
  EXPECT_EQ((HCURSOR)(ULONG_PTR)GetClassLongA(window, GCL_HCURSOR), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsIconic(window));
  EXPECT_FALSE(IsZoomed(window));
}

TEST_F(Win32WindowTest, WindowLearnsItsSizeBeforeCreationReturns) {
  // SetUp's window has run through creation: the messages came in order,
  // and the size before CreateWindowExA returned (g_seen is cleared only by
  // Drain, which SetUp does not call).
  std::vector<UINT> order;
  for (const Seen& seen : g_seen)
    if (seen.message == WM_NCCREATE || seen.message == WM_CREATE || seen.message == WM_SIZE) order.push_back(seen.message);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], (UINT)WM_NCCREATE);
  EXPECT_EQ(order[1], (UINT)WM_CREATE);
  EXPECT_EQ(order[2], (UINT)WM_SIZE);
  const std::vector<Seen> sizes = SeenOf({WM_SIZE});
  EXPECT_EQ(sizes[0].wParam, (WPARAM)SIZE_RESTORED);
  EXPECT_EQ(LOWORD(sizes[0].lParam), 640);
  EXPECT_EQ(HIWORD(sizes[0].lParam), 499);
}

TEST_F(Win32WindowTest, WindowIsOpenGlCapableWithDepthAndStencil) {
  SDL_Window* sdl = GetSdlWindow(window);
  ASSERT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  SDL_GLContext context = SDL_GL_CreateContext(sdl);
  ASSERT_NE(context, nullptr) << SDL_GetError();
  int depth = 0, stencil = 0, doubleBuffer = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
  EXPECT_GE(depth, 24);
  EXPECT_GE(stencil, 8);
  EXPECT_EQ(doubleBuffer, 1);
  SDL_GL_DeleteContext(context);
}

TEST_F(Win32WindowTest, AltXBecomesTheExitCommandAndPlainXDoesNot) {
  Drain();
  HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(113));
  ASSERT_NE(accelerators, nullptr);
  PushKey(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, 0);
  PushKey(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X, 0);
  RunLoopPasses(accelerators);
  EXPECT_TRUE(SeenOf({WM_COMMAND}).empty());
  ASSERT_EQ(SeenOf({WM_KEYDOWN}).size(), 1u);
  EXPECT_EQ(SeenOf({WM_KEYDOWN})[0].wParam, (WPARAM)'X');

  g_seen.clear();
  PushKey(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
  PushKey(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
  PushKey(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
  PushKey(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, 0);
  RunLoopPasses(accelerators);
  const std::vector<Seen> commands = SeenOf({WM_COMMAND});
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 40006);
  // The translated key-down is not dispatched; the key-up of X is a system key.
  for (const Seen& seen : SeenOf({WM_SYSKEYDOWN})) EXPECT_NE(seen.wParam, (WPARAM)'X');
  EXPECT_TRUE(SeenOf({WM_KEYUP, WM_SYSKEYUP}).size() == 2u);
  for (const Seen& seen : SeenOf({WM_KEYUP})) EXPECT_NE(seen.wParam, (WPARAM)'X');

  // Ctrl+Alt+X is another key combination.
  g_seen.clear();
  PushKey(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
  PushKey(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LCTRL | KMOD_LALT);
  RunLoopPasses(accelerators);
  EXPECT_TRUE(SeenOf({WM_COMMAND}).empty());
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  EXPECT_LT(GetKeyState(VK_LCONTROL), 0);
  PushKey(SDL_KEYUP, SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0);
  RunLoopPasses(accelerators);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

TEST_F(Win32WindowTest, KeyDownWithTextGivesACharacterRightAfterIt) {
  Drain();
  PushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0);
  SDL_Event text = {};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = SdlId();
  std::strcpy(text.text.text, "a");
  ASSERT_EQ(SDL_PushEvent(&text), 1);
  PushKey(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, 0);
  RunLoopPasses();
  const std::vector<Seen> keys = SeenOf({WM_KEYDOWN, WM_CHAR, WM_KEYUP});
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].message, (UINT)WM_KEYDOWN);
  EXPECT_EQ(keys[0].wParam, (WPARAM)'A');
  EXPECT_EQ(keys[1].message, (UINT)WM_CHAR);
  EXPECT_EQ(keys[1].wParam, (WPARAM)'a');
  EXPECT_EQ(keys[2].message, (UINT)WM_KEYUP);
}

TEST_F(Win32WindowTest, MouseAndResizeEventsArriveInOrderAndInClientCoordinates) {
  Drain();
  SDL_Event motion = {};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = SdlId();
  motion.motion.x = 320;
  motion.motion.y = 249;
  ASSERT_EQ(SDL_PushEvent(&motion), 1);
  PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 700, 500);
  PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 720, 540);  // one drag: one reset, at the last size
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);

  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
  EXPECT_EQ(msg.hwnd, window);
  EXPECT_EQ(LOWORD(msg.lParam), 320);
  EXPECT_EQ(HIWORD(msg.lParam), 249);
  RunLoopPasses();
  const std::vector<Seen> seen = SeenOf({WM_SETCURSOR, WM_MOUSEMOVE, WM_ENTERSIZEMOVE, WM_SIZE, WM_EXITSIZEMOVE});
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].message, (UINT)WM_SETCURSOR);
  EXPECT_EQ(seen[1].message, (UINT)WM_MOUSEMOVE);
  EXPECT_EQ(seen[2].message, (UINT)WM_ENTERSIZEMOVE);
  EXPECT_EQ(seen[3].message, (UINT)WM_SIZE);
  EXPECT_EQ(LOWORD(seen[3].lParam), 720);
  EXPECT_EQ(HIWORD(seen[3].lParam), 540);
  EXPECT_EQ(seen[4].message, (UINT)WM_EXITSIZEMOVE);
  EXPECT_EQ(seen[5].message, (UINT)WM_SIZE);
  EXPECT_EQ(seen[5].wParam, (WPARAM)SIZE_MINIMIZED);

  // The cursor's screen position is the client point plus the client origin.
  POINT cursor;
  ASSERT_TRUE(GetCursorPos(&cursor));
  POINT expected = {320, 249};
  ClientToScreen(window, &expected);
  EXPECT_EQ(cursor.x, expected.x);
  EXPECT_EQ(cursor.y, expected.y);
}

TEST_F(Win32WindowTest, CloseDestroysQuitEndsGetMessageAndTheDeadWindowTakesNothing) {
  Drain();
  g_quitCode = 7;
  PostMessageA(window, WM_USER + 1, 1, 2);
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  MSG msg;
  // Posted first, taken first.
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, (UINT)WM_USER + 1);
  DispatchMessageA(&msg);
  // WM_CLOSE, and DefWindowProc destroys the window.
  for (;;) {
    ASSERT_NE(GetMessageA(&msg, nullptr, 0, 0), -1);
    if (msg.message == WM_CLOSE) break;
    DispatchMessageA(&msg);
  }
  DispatchMessageA(&msg);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(GetSdlWindow(window), nullptr);
  ASSERT_FALSE(SeenOf({WM_DESTROY}).empty());

  // WM_QUIT comes once the queue is empty, with PostQuitMessage's code.
  BOOL result;
  while ((result = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
  }
  EXPECT_EQ(result, FALSE);
  EXPECT_EQ(msg.message, (UINT)WM_QUIT);
  EXPECT_EQ(msg.wParam, (WPARAM)7);

  // A destroyed window takes nothing: no second teardown.
  g_seen.clear();
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(PostMessageA(window, WM_CLOSE, 0, 0));
  EXPECT_TRUE(g_seen.empty());
  EXPECT_FALSE(DestroyWindow(window));
}

TEST_F(Win32WindowTest, GetMessageSleepsUntilAnEventComes) {
  Drain();
  const DWORD start = timeGetTime();
  std::thread sender([this] {
    SDL_Delay(100);
    PushKey(SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0);
  });
  MSG msg;
  BOOL result;
  do {
    result = GetMessageA(&msg, nullptr, 0, 0);
  } while (result > 0 && msg.message != WM_KEYUP);
  sender.join();
  EXPECT_EQ(result, TRUE);
  EXPECT_EQ(msg.wParam, (WPARAM)VK_ESCAPE);
  EXPECT_GE(timeGetTime() - start, 90u);
}

TEST_F(Win32WindowTest, AltF4ClosesThroughTheSystemCommand) {
  Drain();
  PushKey(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
  RunLoopPasses();
  EXPECT_FALSE(SeenOf({WM_CLOSE}).empty());
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(Win32WindowTest, MessagesForADestroyedWindowAreDropped) {
  Drain();
  PostMessageA(window, WM_USER, 0, 0);
  DestroyWindow(window);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    EXPECT_NE(msg.message, (UINT)WM_USER);
    if (msg.message == WM_QUIT) break;
  }
}

TEST_F(Win32WindowTest, StylesSwitchBetweenFramedAndBorderless) {
  Drain();
  RECT windowed;
  GetWindowRect(window, &windowed);
  SDL_Window* sdl = GetSdlWindow(window);
  EXPECT_EQ((DWORD)SetWindowLongA(window, GWL_STYLE, (LONG)0x90080000), kWindowedStyle);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
  EXPECT_EQ((DWORD)GetWindowLongA(window, GWL_STYLE), 0x90080000u);
  ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 1024, 768, SWP_SHOWWINDOW));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 1024);  // a pop-up's client area is the whole window
  EXPECT_EQ(client.bottom, 768);
  const std::vector<Seen> sizes = SeenOf({WM_SIZE});
  ASSERT_EQ(sizes.size(), 1u);  // sent at once, as on Windows
  EXPECT_EQ(LOWORD(sizes[0].lParam), 1024);

  // Back to windowed the way the device switch goes: the style is set while
  // the window is still fullscreen, the bounds after it has left.
  ASSERT_EQ(SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
  SetWindowLongA(window, GWL_STYLE, (LONG)kWindowedStyle);
  ASSERT_EQ(SDL_SetWindowFullscreen(sdl, 0), 0);
  ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, windowed.left, windowed.top, windowed.right - windowed.left,
                           windowed.bottom - windowed.top, SWP_SHOWWINDOW));
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 499);
  RECT back;
  GetWindowRect(window, &back);
  EXPECT_EQ(back.left, windowed.left);
  EXPECT_EQ(back.top, windowed.top);
}

TEST_F(Win32WindowTest, CursorCountsAndMoves) {
  Drain();
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  EXPECT_EQ(SetCursor(nullptr), arrow);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(SetCursor(arrow), nullptr);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  // The centre of the client area, as the mouse look puts it.
  RECT client;
  GetClientRect(window, &client);
  POINT centre = {client.right / 2, client.bottom / 2};
  ClientToScreen(window, &centre);
  ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
  POINT now;
  GetCursorPos(&now);
  EXPECT_EQ(now.x, centre.x);
  EXPECT_EQ(now.y, centre.y);
  // A clipped cursor cannot be put outside the clip rectangle.
  RECT clip = {centre.x - 10, centre.y - 10, centre.x + 10, centre.y + 10};
  ASSERT_TRUE(ClipCursor(&clip));
  RECT got;
  GetClipCursor(&got);
  EXPECT_EQ(got.left, clip.left);
  EXPECT_EQ(got.bottom, clip.bottom);
  SetCursorPos(centre.x + 100, centre.y - 100);
  GetCursorPos(&now);
  EXPECT_EQ(now.x, clip.right - 1);
  EXPECT_EQ(now.y, clip.top);
  // The confinement does not keep the warp from moving the real pointer.
  int realX = 0, realY = 0;
  SDL_GetGlobalMouseState(&realX, &realY);
  EXPECT_EQ(realX, clip.right - 1);
  EXPECT_EQ(realY, clip.top);
  ASSERT_TRUE(ClipCursor(nullptr));
  SetCursorPos(centre.x, centre.y);
  // If the warps come back as movements, the last one carries the centre.
  MSG msg;
  LPARAM last = MAKELPARAM(client.right / 2, client.bottom / 2);
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageA(&msg, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) last = msg.lParam;
    SDL_Delay(5);
  }
  EXPECT_EQ(LOWORD(last), client.right / 2);
  EXPECT_EQ(HIWORD(last), client.bottom / 2);
}

TEST_F(Win32WindowTest, PaintComesOnceWhenNothingElseWaits) {
  Drain();
  InvalidateRect(window, nullptr, FALSE);
  PostMessageA(window, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_USER);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_PAINT);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
}

// No cursor position lies off the screen: a warp beyond an edge stops at it,
// a clip rectangle reaching past the screen is its part on the screen, and
// warps that stop at the edge do not make the layer take warps for refused.
TEST_F(Win32WindowTest, TheCursorStaysOnTheScreen) {
  Drain();
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    POINT asked;
    POINT placed;
  };
  const Case cases[] = {
      {{w + 500, h / 2}, {w - 1, h / 2}},  {{-40, 30}, {0, 30}},        {{100, -7}, {100, 0}},
      {{200, h + 3000}, {200, h - 1}},     {{w * 3, h * 3}, {w - 1, h - 1}}, {{-9, -9}, {0, 0}},
  };
  auto expectPointerAt = [](POINT expected, const char* what) {
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(expected.x, cursor.x) << what;
    EXPECT_EQ(expected.y, cursor.y) << what;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    EXPECT_EQ(expected.x, x) << what << ": the real pointer";
    EXPECT_EQ(expected.y, y) << what << ": the real pointer";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "asked " << c.asked.x << "," << c.asked.y);
    ASSERT_TRUE(SetCursorPos(c.asked.x, c.asked.y));
    expectPointerAt(c.placed, "free");
  }

  // The window made far larger than the screen, the pointer confined to it
  // and put at its centre, off the screen, again and again: it stays at the
  // screen's corner, warped, never taken for a desktop that refuses warps.
  ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 4 * w, 4 * h, SWP_NOZORDER));
  const RECT client = ScreenClient();
  ASSERT_GT(client.right, w);
  ASSERT_TRUE(ClipCursor(&client));
  RECT clip;
  GetClipCursor(&clip);
  EXPECT_EQ(std::max<LONG>(client.left, 0), clip.left);
  EXPECT_EQ(std::max<LONG>(client.top, 0), clip.top);
  EXPECT_EQ(w, clip.right) << "the clip rectangle ends with the screen";
  EXPECT_EQ(h, clip.bottom);
  const POINT centre = ScreenCentre();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
    expectPointerAt({w - 1, h - 1}, "confined to the large window");
  }
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  EXPECT_FALSE(win32::PointerWarpRefused());

  // Small again: the centre is on the screen, and the pointer goes there.
  ASSERT_TRUE(SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER));
  const RECT small = ScreenClient();
  ASSERT_TRUE(ClipCursor(&small));
  const POINT smallCentre = ScreenCentre();
  ASSERT_TRUE(SetCursorPos(smallCentre.x, smallCentre.y));
  expectPointerAt(smallCentre, "back in the window's size");
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  ClipCursor(nullptr);
}

// Tells the layer that the desktop refuses warps, for one test.
struct WarpsRefused {
  WarpsRefused() { win32::OverridePointerWarpRefused(true); }
  ~WarpsRefused() {
    ClipCursor(nullptr);
    win32::OverridePointerWarpRefused(std::nullopt);
  }
};

TEST_F(Win32WindowTest, WithWarpsAClippedPointerIsWarpedThereNotHeld) {
  Drain();
  const RECT clip = ScreenClient();
  const POINT centre = ScreenCentre();
  ASSERT_TRUE(ClipCursor(&clip));
  ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  EXPECT_EQ(x, centre.x);
  EXPECT_EQ(y, centre.y);
  ClipCursor(nullptr);
}

TEST_F(Win32WindowTest, WhereWarpsAreRefusedTheClippedPointerIsHeldInRelativeMode) {
  Drain();
  WarpsRefused refused;
  const RECT clip = ScreenClient();
  const POINT centre = ScreenCentre();
  auto expectCursorAt = [&](int clientX, int clientY) {
    POINT now;
    ASSERT_TRUE(GetCursorPos(&now));
    EXPECT_EQ(now.x, clip.left + clientX);
    EXPECT_EQ(now.y, clip.top + clientY);
  };

  // A free pointer cannot be placed, and stays free.
  EXPECT_FALSE(SetCursorPos(centre.x, centre.y));
  EXPECT_FALSE(SDL_GetRelativeMouseMode());

  // Confined to the client area and put at the centre: held there.
  ASSERT_TRUE(ClipCursor(&clip));
  ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
  EXPECT_TRUE(SDL_GetRelativeMouseMode());
  EXPECT_EQ(SDL_GetWindowMouseRect(GetSdlWindow(window)), nullptr) << "locked, not also confined";
  expectCursorAt(320, 249);

  // Relative motion moves the virtual pointer, as far as the client area's edge.
  PushRelativeMotion(30, -20);
  PushRelativeMotion(0, -1000);
  RunLoopPasses();
  std::vector<Seen> moves = SeenOf({WM_MOUSEMOVE});
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(LOWORD(moves[0].lParam), 350);
  EXPECT_EQ(HIWORD(moves[0].lParam), 229);
  EXPECT_EQ(LOWORD(moves[1].lParam), 350);
  EXPECT_EQ(HIWORD(moves[1].lParam), 0);
  expectCursorAt(350, 0);

  // Back at the centre, the next movement measures from there.
  ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
  expectCursorAt(320, 249);
  g_seen.clear();
  PushRelativeMotion(-3, 4);
  RunLoopPasses();
  moves = SeenOf({WM_MOUSEMOVE});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(LOWORD(moves[0].lParam), 317);
  EXPECT_EQ(HIWORD(moves[0].lParam), 253);

  // A smaller clip rectangle takes the held pointer in at once.
  const RECT small = {centre.x + 20, centre.y - 10, centre.x + 40, centre.y + 10};
  ASSERT_TRUE(ClipCursor(&small));
  EXPECT_TRUE(SDL_GetRelativeMouseMode());
  expectCursorAt(340, 253);
  PushRelativeMotion(100, 0);
  RunLoopPasses();
  expectCursorAt(359, 253);

  // Lifting the clip lets go: the real pointer comes back where the virtual one was.
  ASSERT_TRUE(ClipCursor(nullptr));
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  EXPECT_EQ(x, clip.left + 359);
  EXPECT_EQ(y, clip.top + 253);

  // A held window that goes away takes relative mode with it.
  ASSERT_TRUE(ClipCursor(&clip));
  ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
  ASSERT_TRUE(SDL_GetRelativeMouseMode());
  DestroyWindow(window);
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

TEST_F(Win32WindowTest, TheHeldPointerFollowsRealRelativeMotion) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
    // CI installs it: a missing tool there is a broken set-up, not a reason to skip.
    const char* ci = std::getenv("CI");
    ASSERT_FALSE(ci && std::string(ci) == "true") << "xdotool is missing";
    GTEST_SKIP() << "needs xdotool";
  }
  Drain();
  WarpsRefused refused;
  const RECT clip = ScreenClient();
  const POINT centre = ScreenCentre();
  ASSERT_TRUE(ClipCursor(&clip));
  ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
  ASSERT_TRUE(SDL_GetRelativeMouseMode());
  ASSERT_EQ(std::system("xdotool mousemove_relative -- 25 -7"), 0);
  std::vector<Seen> moves;
  for (int i = 0; i < 200 && moves.empty(); ++i) {
    SDL_Delay(10);
    RunLoopPasses();
    moves = SeenOf({WM_MOUSEMOVE});
  }
  ASSERT_FALSE(moves.empty()) << "no movement came";
  EXPECT_EQ(LOWORD(moves.back().lParam), 345);
  EXPECT_EQ(HIWORD(moves.back().lParam), 242);
}

}  // namespace
