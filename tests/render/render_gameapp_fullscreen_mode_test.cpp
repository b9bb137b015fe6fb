// Fullscreen in a mode smaller than the desktop (the test display is
// 1280 x 1024): the game, unchanged, sees the mode's pixels as after a real
// mode change, so its menus are laid out as in a window of that size, and a
// click where a button is shown on the desktop acts on that button. The
// pointer, the cursor calls and the pointer's confinement map to the
// picture, bars included; in play the pointer moves the view a pixel per
// pixel of motion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "game/GameController.h"
#include "game/PlayerWeapons.h"
#include "platform/win32/win_sdl.h"
#include "tests/support/GameAppTest.h"

#include <SDL2/SDL.h>

namespace {

constexpr float kReferenceWidth = 1280.0f;

class FullscreenMode : public GameAppTest {
 protected:
  void SetUp() override {
    GameAppTest::SetUp();
    SDL_DisplayMode desktop{};
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO));
    ASSERT_EQ(0, SDL_GetDesktopDisplayMode(0, &desktop));
    ASSERT_EQ(1280, desktop.w) << "the suite runs on a 1280 x 1024 display";
    ASSERT_EQ(1024, desktop.h);
  }
  void Step() { GameAppTest::Step(0.05f); }
  void Settle() { GameAppTest::Settle(4, 10); }

  // From the start to the main menu.
  void StartToMainMenu() {
    ASSERT_EQ(S_OK, app_.Startup(GetModuleHandleA(nullptr)));
    GameAppTest::Step(4.0f);
    for (int frame = 0; frame < 40 && app_.LoadingActive; ++frame) GameAppTest::Step(0.5f);
    Step();
    ASSERT_EQ(1, GameController::Instance()->Menu->MainMenuShown);
  }
  // The options ask for fullscreen in a mode; the next frame applies them.
  void GoFullscreen(BYTE resolution) {
    OptionsScreen& options = *GameController::Instance()->Menu->Options;
    options.Resolution = resolution;
    options.ColorDepth = 1;
    options.Fullscreen = 1;
    options.VideoModeChanged = 1;
    Step();
    Settle();
    Step();
    ASSERT_FALSE(app_.Windowed);
  }

  SDL_Window* Sdl() { return GetSdlWindow(app_.Window); }
  // Real input as SDL reports it, at a pixel of the desktop-sized window.
  void PushMotion(int x, int y, int xrel = 0, int yrel = 0) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(Sdl());
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    SDL_PushEvent(&event);
  }
  void PushClick(int x, int y) {
    PushMotion(x, y);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event event = {};
      event.type = type;
      event.button.windowID = SDL_GetWindowID(Sdl());
      event.button.button = SDL_BUTTON_LEFT;
      event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.button.clicks = 1;
      event.button.x = x;
      event.button.y = y;
      SDL_PushEvent(&event);
    }
  }

  // The mean difference per channel of two frames of one size.
  static double Distance(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double total = 0;
    for (size_t i = 0; i < a.size(); ++i)
      for (int shift : {0, 8, 16}) total += std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
    return total / (3.0 * a.size());
  }

};

// The main menu's rows, and the main-menu button of a page, in a client
// area of width w and height h.
float MainRowMiddle(int row, float w) { return (138 + 138 * row + 34) * w / kReferenceWidth; }

TEST_F(FullscreenMode, MenusAreLaidOutForTheModeAndClicksOnTheDesktopHitTheDrawnButtons) {
  StartToMainMenu();
  MenuOverlay& menu = *GameController::Instance()->Menu;

  // What the menus look like in a window of the mode's size.
  RECT outer = {0, 0, 800, 600};
  AdjustWindowRect(&outer, GetWindowLongA(app_.Window, GWL_STYLE), FALSE);
  SendMessageA(app_.Window, WM_ENTERSIZEMOVE, 0, 0);
  SetWindowPos(app_.Window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER);
  SendMessageA(app_.Window, WM_EXITSIZEMOVE, 0, 0);
  Settle();
  ASSERT_EQ(800u, app_.BackBufferWidth);
  PostMessageA(app_.Window, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  Step();
  UINT w = 0, h = 0;
  const std::vector<uint32_t> windowedMenu = BackBuffer(&w, &h);
  Click(400, MainRowMiddle(2, 800));
  ASSERT_EQ(1, menu.OptionsShown);
  PostMessageA(app_.Window, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  Step();
  const std::vector<uint32_t> windowedOptions = BackBuffer(&w, &h);
  Click(800 - 140 * 0.625f, 600 - 48 * 0.625f);
  ASSERT_EQ(0, menu.OptionsShown);

  // Fullscreen at 800 x 600 on the 1280 x 1024 desktop: the picture is
  // 1280 x 960 with bars of 32 above and below, 1.6 desktop pixels a pixel.
  GoFullscreen(1);
  ASSERT_EQ(800u, app_.BackBufferWidth);
  ASSERT_EQ(600u, app_.BackBufferHeight);
  int windowW = 0, windowH = 0;
  SDL_GetWindowSize(Sdl(), &windowW, &windowH);
  EXPECT_EQ(1280, windowW) << "the window covers the desktop";
  RECT client{};
  GetClientRect(app_.Window, &client);
  EXPECT_EQ(800, client.right) << "the client area is the mode's";
  EXPECT_EQ(600, client.bottom);
  EXPECT_EQ(800, GetSystemMetrics(SM_CXSCREEN));

  PushMotion(32, 32 + 32);  // desktop pixels: mode pixel 20, 20
  Settle();
  Step();
  EXPECT_EQ(20.0f, app_.PointerX);
  EXPECT_EQ(20.0f, app_.PointerY);
  EXPECT_LT(Distance(windowedMenu, BackBuffer(&w, &h)), 2.0) << "the main menu as in an 800 x 600 window";

  // OPTIONS where it is shown on the desktop.
  PushClick(640, 32 + int(MainRowMiddle(2, 800) * 1.6f));
  Settle();
  Step();
  ASSERT_EQ(1, menu.OptionsShown) << "the click hit the OPTIONS button drawn there";
  PushMotion(32, 64);
  Settle();
  Step();
  EXPECT_LT(Distance(windowedOptions, BackBuffer(&w, &h)), 2.0) << "the options page as in an 800 x 600 window";
  // Its MAIN MENU button, in the picture's lower right.
  PushClick(int((800 - 140 * 0.625f) * 1.6f), 32 + int((600 - 48 * 0.625f) * 1.6f));
  Settle();
  Step();
  EXPECT_EQ(0, menu.OptionsShown);
  EXPECT_EQ(1, menu.MainMenuShown);
}

TEST_F(FullscreenMode, InPlayEachPixelOfMotionTurnsTheViewAsAfterARealModeChange) {
  StartToMainMenu();
  GoFullscreen(1);  // 800 x 600: 1.6 desktop pixels a pixel, bars of 32
  ASSERT_EQ(800u, app_.BackBufferWidth);
  Click(400, MainRowMiddle(0, 800));
  ASSERT_EQ(0, PlayerWeapons::Instance()->Halted);
  Settle();
  Step();
  EXPECT_TRUE(SDL_GetRelativeMouseMode()) << "held for the mouse look";

  // Motion as SDL reports it: where the pointer is in the window, moved
  // from the picture's middle (640, 512) where the game puts it, and by
  // how much. Single steps both ways, then a longer move.
  const POINT moves[] = {{1, 0}, {-1, 0}, {-1, 0}, {1, 0}, {1, 0}, {0, 1}, {0, -1}, {0, -1}, {10, 0}, {-7, 0}};
  for (const POINT& move : moves) {
    Settle();  // the game's own warp to the middle comes in first
    const float yaw = app_.Yaw, pitch = app_.Pitch;
    PushMotion(640 + move.x, 512 + move.y, move.x, move.y);
    Settle();
    Step();
    float turned = yaw - app_.Yaw;
    if (turned > 180) turned -= 360;
    if (turned < -180) turned += 360;
    EXPECT_NEAR(move.x * 0.088f, turned, 1e-3f) << move.x << "," << move.y;
    EXPECT_NEAR(std::abs(move.y) * 0.066f, std::fabs(app_.Pitch - pitch), 1e-3f) << move.x << "," << move.y;
  }

  // The pause lets go: the real pointer is back where the picture's middle is.
  PostMessageA(app_.Window, WM_KEYUP, VK_ESCAPE, 0);
  Step();
  ASSERT_EQ(1, PlayerWeapons::Instance()->Halted);
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  EXPECT_EQ(640, x);
  EXPECT_EQ(512, y);
  PostMessageA(app_.Window, WM_KEYUP, VK_ESCAPE, 0);
  Step();
  ASSERT_EQ(0, PlayerWeapons::Instance()->Halted);
  EXPECT_TRUE(SDL_GetRelativeMouseMode()) << "held again on resuming";
  // The game's objects outlive the window: left as a start finds them.
  PlayerWeapons::Instance()->Halted = 1;
}

TEST_F(FullscreenMode, CursorCallsAndConfinementMapToThePictureBetweenTheBars) {
  StartToMainMenu();
  // 640 x 480 on 1280 x 1024: two desktop pixels a pixel, bars of 32.
  DeviceEntry& device = app_.CurrentDeviceEntry();
  for (UINT i = 0; i < device.ModeCount; ++i)
    if (device.Modes[i].Width == 640 && device.Modes[i].Height == 480) device.CurrentMode = i;
  ASSERT_EQ(640u, app_.CurrentModeEntry().Width);
  ASSERT_EQ(S_OK, app_.SwitchFullscreen());
  Settle();
  ASSERT_EQ(640u, app_.BackBufferWidth);
  RECT client{};
  GetClientRect(app_.Window, &client);
  EXPECT_EQ(640, client.right);
  EXPECT_EQ(480, client.bottom);

  PushMotion(641, 32 + 201);
  Settle();
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(320, cursor.x);
  EXPECT_EQ(100, cursor.y);
  PushMotion(900, 1010);  // in the bar below: the picture's bottom row
  Settle();
  GetCursorPos(&cursor);
  EXPECT_EQ(450, cursor.x);
  EXPECT_EQ(479, cursor.y);

  POINT point{10, 10};
  ClientToScreen(app_.Window, &point);
  EXPECT_EQ(10, point.x) << "the client area is the whole screen";
  EXPECT_EQ(10, point.y);

  ASSERT_TRUE(SetCursorPos(320, 240));
  Settle();
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  EXPECT_EQ(641, x) << "the middle of pixel 320 on the desktop";
  EXPECT_EQ(32 + 481, y);
  GetCursorPos(&cursor);
  EXPECT_EQ(320, cursor.x);
  EXPECT_EQ(240, cursor.y);

  const RECT whole = {0, 0, 640, 480};
  ASSERT_TRUE(ClipCursor(&whole));
  const SDL_Rect* confined = SDL_GetWindowMouseRect(Sdl());
  ASSERT_NE(nullptr, confined);
  EXPECT_EQ(0, confined->x);
  EXPECT_EQ(32, confined->y) << "the pointer stays off the bars";
  EXPECT_EQ(1280, confined->w);
  EXPECT_EQ(960, confined->h);
  ClipCursor(nullptr);

  // Back in a window, the window's own pixels again.
  ASSERT_EQ(S_OK, app_.SwitchFullscreen());
  Settle();
  GetClientRect(app_.Window, &client);
  EXPECT_EQ(640, client.right);
  EXPECT_EQ(499, client.bottom);
  EXPECT_EQ(1280, GetSystemMetrics(SM_CXSCREEN));
}

}  // namespace
