// The mouse look when the game is not the only thing on the display: focus
// taken by another X client or the window minimised, the pointer moved
// meanwhile, focus given back; a window resized far past the screen by
// another client and back. The real game on the real device, its input from
// the X server through SDL and the message queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "game/GameController.h"
#include "game/PlayerWeapons.h"
#include "platform/win32/win_sdl.h"
#include "tests/support/GameAppTest.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

float MainRowMiddle(int row, float width) { return (138 + 138 * row + 34) * width / 1280.0f; }

// Another program on the display, with a small window of its own in the
// screen's corner that it can give the keyboard focus to.
class OtherClient {
 public:
  OtherClient() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 24, 24, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~OtherClient() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  bool Open() const { return display_ != nullptr; }

  void TakeFocus() { Focus(window_); }
  void Focus(Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  // What a window manager does when the user drags a frame.
  void Resize(Window window, unsigned width, unsigned height) {
    XResizeWindow(display_, window, width, height);
    XSync(display_, False);
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

class GameFocus : public GameAppTest {
 protected:
  void SetUp() override {
    GameAppTest::SetUp();
    if (!HaveXdotool()) {
      // CI installs it: a missing tool there is a broken set-up, not a reason to skip.
      const char* ci = std::getenv("CI");
      ASSERT_FALSE(ci && std::string(ci) == "true") << "xdotool is missing";
      GTEST_SKIP() << "needs xdotool";
    }
    ASSERT_TRUE(other_.Open());
  }
  void TearDown() override {
    // The game's objects outlive the window: left as a start finds them,
    // the game cut short not offered to the score table.
    PlayerWeapons::Instance()->Halted = 1;
    if (MenuOverlay* menu = GameController::Instance()->Menu) {
      menu->ScoreCheckPending = 0;
      menu->MainMenuShown = 1;
    }
    GameAppTest::TearDown();
  }

  void Step() { GameAppTest::Step(0.05f); }
  // SDL holds a focus change back for a moment before it reports it.
  void SettleLong() { GameAppTest::Settle(10, 50); }

  void StartPlaying() {
    ASSERT_EQ(S_OK, app_.Startup(GetModuleHandleA(nullptr)));
    GameAppTest::Step(4.0f);
    for (int frame = 0; frame < 40 && app_.LoadingActive; ++frame) GameAppTest::Step(0.5f);
    Step();
    ASSERT_EQ(1, GameController::Instance()->Menu->MainMenuShown);
    RECT client{};
    GetClientRect(app_.Window, &client);
    // The real pointer on the button too, or its next motion would move the
    // menu's pointer off it before the click is taken.
    POINT start{client.right / 2, LONG(MainRowMiddle(0, float(client.right)))};
    ClientToScreen(app_.Window, &start);
    MovePointerTo(start.x, start.y);
    SettleLong();
    Click(client.right / 2.0f, MainRowMiddle(0, float(client.right)));
    ASSERT_EQ(0, PlayerWeapons::Instance()->Halted);
    SettleLong();
    Step();
  }

  Window XWindow() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(GetSdlWindow(app_.Window), &info)) return 0;
    return info.info.x11.window;
  }

  // Real pointer motion, as the mouse makes it.
  static void MovePointerBy(int dx, int dy) {
    const std::string command = "xdotool mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy);
    ASSERT_EQ(0, std::system(command.c_str()));
  }
  static void MovePointerTo(int x, int y) {
    const POINT now = RealPointer();
    MovePointerBy(x - now.x, y - now.y);
  }
  static POINT RealPointer() {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
  }
  // The client area's centre on the desktop, or the nearest point to it
  // that the pointer can reach.
  POINT DesktopCentre() {
    RECT client{};
    GetClientRect(app_.Window, &client);
    int x = 0, y = 0;
    SDL_GetWindowPosition(GetSdlWindow(app_.Window), &x, &y);
    SDL_Rect screen{};
    SDL_GetDisplayBounds(0, &screen);
    return POINT{std::min(x + client.right / 2, screen.w - 1), std::min(y + client.bottom / 2, screen.h - 1)};
  }

  void PushWindowEvents(std::initializer_list<Uint8> events) {
    for (Uint8 which : events) {
      SDL_Event event{};
      event.type = SDL_WINDOWEVENT;
      event.window.windowID = SDL_GetWindowID(GetSdlWindow(app_.Window));
      event.window.event = which;
      SDL_PushEvent(&event);
    }
  }
  // F5, and the frames that follow it.
  void ToggleFullscreen() {
    PostMessageA(app_.Window, WM_KEYUP, VK_F5, 0);
    Step();
    SettleLong();
    Step();
  }

  // How far the yaw turned from `from`, in (-180, 180].
  float YawTurnedFrom(float from) const {
    float turned = app_.Yaw - from;
    if (turned > 180) turned -= 360;
    if (turned <= -180) turned += 360;
    return turned;
  }

  // One real motion in play and the frame that takes it: the view turns by
  // the motion, and the pointer is back at the centre.
  void ExpectMotionTurnsTheView(int dx, int dy, const char* when) {
    SettleLong();
    Step();
    const float yaw = app_.Yaw, pitch = app_.Pitch;
    MovePointerBy(dx, dy);
    SettleLong();
    Step();
    EXPECT_NEAR(-0.088f * dx, YawTurnedFrom(yaw), 1e-3f) << when << ": motion " << dx << "," << dy;
    EXPECT_NEAR(-0.066f * dy, app_.Pitch - pitch, 1e-3f) << when << ": motion " << dx << "," << dy;
    SettleLong();
    const POINT centre = DesktopCentre(), pointer = RealPointer();
    EXPECT_EQ(centre.x, pointer.x) << when << ": the pointer is not back at the centre";
    EXPECT_EQ(centre.y, pointer.y) << when;
  }

  OtherClient other_;
};

// The player leaves the game: another program takes the focus, or the window
// is minimised. Away, the pointer moves; back, the first frame turns the view
// by nothing, and the next motion turns it as before.
TEST_F(GameFocus, ThePointersTravelWhileAwayDoesNotTurnTheView) {
  struct Case {
    const char* name;
    bool fullscreen;
    bool minimise;
  };
  const Case cases[] = {
      {"fullscreen, focus taken by another program", true, false},
      {"fullscreen, minimised", true, true},
      {"windowed, focus taken by another program", false, false},
  };
  StartPlaying();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!app_.Windowed != c.fullscreen) ToggleFullscreen();
    ASSERT_EQ(c.fullscreen, !app_.Windowed);
    const POINT centre = DesktopCentre();
    MovePointerTo(centre.x, centre.y);
    ExpectMotionTurnsTheView(20, 10, "before leaving");
    const float yaw = app_.Yaw, pitch = app_.Pitch;

    SDL_Window* sdl = GetSdlWindow(app_.Window);
    if (c.minimise) {
      // No window manager here to carry out the request: what it would
      // report, through the same queue.
      PushWindowEvents({SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST});
    } else {
      other_.TakeFocus();
    }
    SettleLong();
    if (!c.minimise) {
      EXPECT_EQ(0u, SDL_GetWindowFlags(sdl) & SDL_WINDOW_INPUT_FOCUS) << "the focus did not go";
    }
    // Away: the pointer crosses the game's window and stays off its centre.
    const POINT away{centre.x + 300, centre.y + 200};
    MovePointerTo(away.x - 50, away.y);
    SettleLong();
    MovePointerTo(away.x, away.y);
    SettleLong();
    if (!c.minimise)
      for (int frame = 0; frame < 5; ++frame) Step();
    if (!c.fullscreen) {
      EXPECT_NEAR(0.0f, YawTurnedFrom(yaw), 1e-3f) << "the view turned while another program had the focus";
      const POINT pointer = RealPointer();
      EXPECT_EQ(away.x, pointer.x) << "the game took the pointer back while another program had the focus";
      EXPECT_EQ(away.y, pointer.y);
    }

    if (c.minimise) {
      PushWindowEvents({SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED});
    } else {
      other_.Focus(XWindow());
    }
    SettleLong();
    if (!c.minimise) {
      ASSERT_NE(0u, SDL_GetWindowFlags(sdl) & SDL_WINDOW_INPUT_FOCUS) << "the focus did not come back";
    }
    for (int frame = 0; frame < 3; ++frame) Step();
    EXPECT_NEAR(0.0f, YawTurnedFrom(yaw), 1e-3f) << "the view swung by the pointer's travel while away";
    EXPECT_NEAR(pitch, app_.Pitch, 1e-3f);
    ExpectMotionTurnsTheView(-15, 5, "back");
  }
}

// Another client (a window manager, the user dragging a frame) makes the
// window far larger than the screen and then small again: the mouse look
// centres the pointer again and turns both ways as far as the motion asks;
// the same after F5 to fullscreen and back.
TEST_F(GameFocus, AfterAResizePastTheScreenThePointerIsCentredAgain) {
  StartPlaying();
  ExpectMotionTurnsTheView(30, 0, "before the resize");
  struct Size {
    unsigned width, height;
  };
  for (const Size size : {Size{4000, 3000}, Size{640, 499}}) {
    other_.Resize(XWindow(), size.width, size.height);
    SettleLong();
    for (int frame = 0; frame < 3; ++frame) {
      Step();
      MovePointerBy(7, 3);
      SettleLong();
    }
    Step();
    if (size.width == 4000) {
      ASSERT_EQ(4000u, app_.BackBufferWidth);
      // The centre is off the screen: the pointer waits at the screen's
      // corner, and a movement from there turns the view by itself alone.
      ExpectMotionTurnsTheView(-60, -40, "larger than the screen");
    }
  }
  RECT client{};
  GetClientRect(app_.Window, &client);
  ASSERT_EQ(640, client.right);
  ASSERT_EQ(499, client.bottom);
  ASSERT_EQ(640u, app_.BackBufferWidth);
  for (int turn = 0; turn < 3; ++turn) ExpectMotionTurnsTheView(100, 0, "after the resize, right");
  for (int turn = 0; turn < 3; ++turn) ExpectMotionTurnsTheView(-100, 0, "after the resize, left");
  ExpectMotionTurnsTheView(0, 60, "after the resize, down");
  ExpectMotionTurnsTheView(0, -60, "after the resize, up");
  ToggleFullscreen();
  ASSERT_FALSE(app_.Windowed);
  ExpectMotionTurnsTheView(50, -20, "fullscreen after the resize");
  ToggleFullscreen();
  ASSERT_TRUE(app_.Windowed);
  ExpectMotionTurnsTheView(-50, 20, "windowed again after the resize");
}

}  // namespace
