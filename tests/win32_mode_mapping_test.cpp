// A display mode smaller than the desktop, shown scaled with its shape kept:
// where the picture lies, how pointer positions map between the window's
// pixels and the mode's, and the mouse messages made from SDL's events.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/win32/ModeMapping.h"
#include "platform/win32/SdlMessages.h"

using win32::EventContext;
using win32::MapModeOnto;
using win32::ModeMapping;

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(ModeMapping, PictureKeepsTheModesShapeWithBarsWhereTheDesktopsDiffers) {
  struct Case {
    int modeW, modeH, areaW, areaH;
    RECT picture;
  };
  const Case cases[] = {
      {800, 600, 1280, 1024, {0, 32, 1280, 992}},    // 4:3 on 5:4: bars above and below
      {640, 480, 1280, 1024, {0, 32, 1280, 992}},
      {1280, 1024, 1280, 1024, {0, 0, 1280, 1024}},  // the desktop's own mode: no bars
      {1280, 1024, 1920, 1080, {285, 0, 1635, 1080}},  // 5:4 on 16:9: bars left and right
      {640, 499, 640, 499, {0, 0, 640, 499}},
  };
  for (const Case& c : cases) {
    const ModeMapping m = MapModeOnto(c.modeW, c.modeH, c.areaW, c.areaH);
    EXPECT_TRUE(SameRect(c.picture, m.picture))
        << c.modeW << "x" << c.modeH << " on " << c.areaW << "x" << c.areaH << ": " << m.picture.left << ","
        << m.picture.top << "," << m.picture.right << "," << m.picture.bottom;
  }
}

TEST(ModeMapping, EveryModePixelComesBackFromTheWindowPixelItGoesTo) {
  for (const auto& size : {std::pair<int, int>{800, 600}, {640, 480}, {1024, 768}, {1280, 1024}}) {
    const ModeMapping m = MapModeOnto(size.first, size.second, 1280, 1024);
    for (LONG x = 0; x < size.first; ++x) {
      const POINT p = win32::WindowToMode(m, win32::ModeToWindow(m, {x, x * size.second / size.first}));
      ASSERT_EQ(x, p.x) << size.first;
      ASSERT_EQ(x * size.second / size.first, p.y) << size.first;
    }
  }
}

TEST(ModeMapping, WindowPixelsMapIntoThePictureAndTheBarsToItsEdges) {
  const ModeMapping m = MapModeOnto(800, 600, 1280, 1024);  // picture 0,32 - 1280,992; 1.6 per pixel
  struct Case {
    POINT window, mode;
  };
  const Case cases[] = {
      {{640, 512}, {400, 300}},  // the middle
      {{0, 32}, {0, 0}},         // the picture's corners
      {{1279, 991}, {799, 599}},
      {{1279, 1023}, {799, 599}},  // the bar below
      {{100, 0}, {62, 0}},         // the bar above
      {{-5, -5}, {0, 0}},          // beyond the window
      {{160, 192}, {100, 100}},
  };
  for (const Case& c : cases) {
    const POINT p = win32::WindowToMode(m, c.window);
    EXPECT_EQ(c.mode.x, p.x) << c.window.x << "," << c.window.y;
    EXPECT_EQ(c.mode.y, p.y) << c.window.x << "," << c.window.y;
  }
  // The mode's client area, for confining the pointer, is the picture.
  EXPECT_TRUE(SameRect(m.picture, win32::ModeRectToWindow(m, {0, 0, 800, 600})));
  EXPECT_TRUE(SameRect(RECT{160, 192, 480, 352}, win32::ModeRectToWindow(m, {100, 100, 300, 200})));
}

TEST(ModeMapping, MouseMessagesCarryTheModesPixels) {
  EventContext context;
  context.modeShown = true;
  context.mode = MapModeOnto(640, 480, 1280, 1024);  // 2 window pixels a mode pixel, bars of 32
  context.clientWidth = 640;
  context.clientHeight = 480;

  SDL_Event motion = {};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 641;
  motion.motion.y = 32 + 201;
  SDL_Event button = {};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_LEFT;
  button.button.x = 1279;
  button.button.y = 1000;  // in the bar below
  SDL_Event wheel = {};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.mouseX = 20;
  wheel.wheel.mouseY = 72;
  // The window manager's size for the fullscreen window is not the mode's.
  SDL_Event resized = {};
  resized.type = SDL_WINDOWEVENT;
  resized.window.event = SDL_WINDOWEVENT_RESIZED;
  resized.window.data1 = 1280;
  resized.window.data2 = 1024;

  struct Case {
    const SDL_Event& event;
    size_t count, index;
    UINT message;
    int x, y;
  };
  const Case cases[] = {
      {motion, 2, 1, WM_MOUSEMOVE, 320, 100},
      {button, 1, 0, WM_LBUTTONDOWN, 639, 479},
      {wheel, 1, 0, WM_MOUSEWHEEL, 10, 20},
      {resized, 3, 1, WM_SIZE, 640, 480},
  };
  for (const Case& c : cases) {
    const std::vector<win32::TranslatedMessage> out = win32::MessagesForSdlEvent(c.event, context);
    ASSERT_EQ(c.count, out.size()) << c.message;
    EXPECT_EQ(c.message, out[c.index].message);
    EXPECT_EQ(c.x, LOWORD(out[c.index].lParam)) << c.message;
    EXPECT_EQ(c.y, HIWORD(out[c.index].lParam)) << c.message;
  }
}
