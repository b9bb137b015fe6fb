// The real game on screens of today's shapes (a window of the desktop's
// size, as RESOLUTION HIGH gives in fullscreen): the loading pictures keep
// their shape with the backdrop beside them; the main menu shows all six
// rows, EXIT among them, and a click where EXIT is shown closes the game;
// the options page shows INVERT MOUSE and a click there toggles it. Input
// goes through the window's message queue as the player's does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/GameController.h"
#include "game/PlayerWeapons.h"
#include "support/Settings.h"
#include "tests/support/GameAppTest.h"
#include "tests/support/PictureFile.h"

namespace {

struct Shape {
  const char* name;
  int width, height;
};

class ScreenShapes : public GameAppTest {
 protected:
  void Step() { GameAppTest::Step(0.05f); }
  void TearDown() override {
    GameAppTest::TearDown();
    // The game's objects outlive the window: they are left on the main page
    // with no press pending, as a start finds them.
    if (MenuOverlay* menu = GameController::Instance()->Menu) {
      menu->OptionsShown = menu->HelpShown = menu->CreditsShown = menu->TopScoresShown = 0;
      menu->ClickPending = menu->ExitHovered = 0;
    }
  }

  void Start() { ASSERT_EQ(S_OK, app_.Startup(GetModuleHandleA(nullptr))); }
  void ThroughLoading() {
    GameAppTest::Step(4.0f);
    for (int frame = 0; frame < 40 && app_.LoadingActive; ++frame) GameAppTest::Step(0.5f);
    Step();
    ASSERT_EQ(1, GameController::Instance()->Menu->MainMenuShown);
  }

  // The pointer moved to a client position, then one frame.
  void PointAt(float x, float y) {
    PostMessageA(app_.Window, WM_MOUSEMOVE, 0, MAKELPARAM(WORD(x), WORD(y)));
    Step();
  }

  // Where a picture was last drawn, in client pixels.
  static RECT Placed(const ScreenImage& image) {
    return {LONG(std::lround(image.X)), LONG(std::lround(image.Y)), LONG(std::lround(image.X + image.Width)),
            LONG(std::lround(image.Y + image.Height))};
  }
  // The picture lies within the client area.
  ::testing::AssertionResult Within(const ScreenImage& image, const char* what) {
    RECT client{};
    GetClientRect(app_.Window, &client);
    const RECT at = Placed(image);
    if (at.left >= 0 && at.top >= 0 && at.right <= client.right && at.bottom <= client.bottom && at.left < at.right &&
        at.top < at.bottom)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " drawn at " << at.left << "," << at.top << " to " << at.right
                                         << "," << at.bottom << " on a client area of " << client.right << " x "
                                         << client.bottom;
  }

  // How much of a picture file, stretched over a rectangle, the back
  // buffer shows there: the share of its opaque texels, away from their
  // edges, that the screen shows in their colours.
  double ShareOfPictureShown(const std::string& file, const RECT& at) {
    const PictureFile picture("Textures/" + file);
    if (!picture.Loaded()) return 0;
    UINT width = 0, height = 0;
    const std::vector<uint32_t> pixels = BackBuffer(&width, &height);
    const LONG rw = at.right - at.left, rh = at.bottom - at.top;
    int opaque = 0, shown = 0;
    for (LONG y = 0; y < rh; y += 2)
      for (LONG x = 0; x < rw; x += 2) {
        const int tx = int(x * picture.Width() / rw), ty = int(y * picture.Height() / rh);
        const unsigned char* p = picture.Texel(tx, ty);
        // Only texels whose neighbours are alike: filtering keeps their colour.
        bool flat = p[3] == 255;
        for (int d = 0; d < 4 && flat; ++d) {
          const unsigned char* q = picture.Texel(tx + (d == 0) - (d == 1), ty + (d == 2) - (d == 3));
          flat = q[3] == 255 && std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) < 24;
        }
        if (!flat) continue;
        ++opaque;
        const LONG px = at.left + x, py = at.top + y;
        if (px < 0 || py < 0 || px >= LONG(width) || py >= LONG(height)) continue;
        const uint32_t c = pixels[size_t(py) * width + size_t(px)];
        shown += std::abs(int(p[0]) - int(c >> 16 & 0xFF)) + std::abs(int(p[1]) - int(c >> 8 & 0xFF)) +
                     std::abs(int(p[2]) - int(c & 0xFF)) <
                 48;
      }
    return opaque ? double(shown) / opaque : 0;
  }

  // The main page's button as the last frame drew it, plain (the pointer
  // elsewhere).
  const ScreenImage& Button(int index) {
    return *GameController::Instance()->Menu->Buttons[size_t(index)].Image;
  }
};

class WideScreens : public ScreenShapes, public ::testing::WithParamInterface<Shape> {};

TEST_P(WideScreens, TheMainMenuAndTheOptionsLieWithinThePictureAndClicksLandOnWhatIsShown) {
  const Shape shape = GetParam();
  Start();
  ThroughLoading();
  ASSERT_NO_FATAL_FAILURE(ResizeClient(shape.width, shape.height));
  MenuOverlay& menu = *GameController::Instance()->Menu;

  // Every row of the main page, EXIT the last, within the picture and showing its picture.
  PointAt(1, 1);
  const char* const stems[] = {"start_game", "top_scores", "options", "help", "credits", "exit"};
  for (int index = MenuOverlay::StartGameButton; index <= MenuOverlay::ExitButton; ++index) {
    const ScreenImage& button = Button(index);
    const char* stem = stems[index - MenuOverlay::StartGameButton];
    ASSERT_TRUE(Within(button, stem));
    EXPECT_GT(ShareOfPictureShown(std::string(stem) + ".tga", Placed(button)), 0.9) << stem << " is not shown there";
  }

  // OPTIONS where it is shown; INVERT MOUSE within the picture; a click on it toggles the setting.
  const RECT options = Placed(Button(MenuOverlay::OptionsButton));
  Click(float(options.left + options.right) / 2, float(options.top + options.bottom) / 2);
  ASSERT_EQ(1, menu.OptionsShown);
  PointAt(1, 1);
  OptionRow& invert = menu.Options->Rows[7];
  const BYTE before = menu.Options->InvertMouse;
  ScreenImage& invertShown = *invert.Picture(false);
  ASSERT_TRUE(Within(invertShown, "INVERT MOUSE"));
  EXPECT_GT(ShareOfPictureShown(before ? "invert mouse_on.tga" : "invert mouse_off.tga", Placed(invertShown)), 0.9);
  // Twice, to leave the setting as it was.
  const RECT row = Placed(invertShown);
  for (BYTE expected : {BYTE(!before), before}) {
    Click(float(row.left + row.right) / 2, float(row.top + row.bottom) / 2);
    EXPECT_EQ(expected, menu.Options->InvertMouse);
    EXPECT_EQ(expected, ReadSettingInt("Game", "invert", 0));
  }
  // Back through its MAIN MENU button, also within the picture.
  PointAt(1, 1);
  const ScreenImage& back = Button(MenuOverlay::MainMenuButton);
  ASSERT_TRUE(Within(back, "MAIN MENU"));
  const RECT backAt = Placed(back);
  Click(float(backAt.left + backAt.right) / 2, float(backAt.top + backAt.bottom) / 2);
  ASSERT_EQ(0, menu.OptionsShown);

  // EXIT where it is shown closes the game.
  PointAt(1, 1);
  const RECT exit = Placed(Button(MenuOverlay::ExitButton));
  const LPARAM at = MAKELPARAM(WORD((exit.left + exit.right) / 2), WORD((exit.top + exit.bottom) / 2));
  PostMessageA(app_.Window, WM_MOUSEMOVE, 0, at);
  Step();
  EXPECT_EQ(1, menu.ExitHovered);
  PostMessageA(app_.Window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  Pump();
  EXPECT_FALSE(IsWindow(app_.Window)) << "the click on EXIT did not close the game";
}

TEST_F(ScreenShapes, TheLoadingPicturesKeepTheirShapeWithTheBackdropBeside) {
  const Shape shape{"Wide21x9", 2560, 1080};
  Start();
  GameAppTest::Step(4.0f);  // the first frame starts the loading pictures
  ASSERT_EQ(1, app_.LoadingActive);
  ASSERT_NO_FATAL_FAILURE(ResizeClient(shape.width, shape.height));
  Step();
  ASSERT_EQ(1, app_.LoadingActive);

  // The 640 x 499 picture as tall as the screen, in the middle.
  const LONG pictureWidth = LONG(std::lround(shape.height * 640.0 / 499.0));
  const LONG left = (shape.width - pictureWidth) / 2;
  const RECT picture = {left, 0, left + pictureWidth, shape.height};
  const std::string file = "load_" + std::to_string(app_.LoadingIndex) + ".tga";
  EXPECT_GT(ShareOfPictureShown(file, picture), 0.9) << file << " is not shown in the middle at its shape";
  UINT width = 0, height = 0;
  const std::vector<uint32_t> pixels = BackBuffer(&width, &height);
  int bars = 0, backdrop = 0;
  for (UINT y = 0; y < height; y += 7)
    for (LONG x : {LONG(0), left / 2, left - 2, LONG(width) - left + 2, LONG(width) - left / 2, LONG(width) - 1}) {
      ++bars;
      backdrop += pixels[size_t(y) * width + size_t(x)] == (GameApp::ClearColour & 0xFFFFFF);
    }
  EXPECT_EQ(bars, backdrop) << "the bars beside the picture show the backdrop";
}

INSTANTIATE_TEST_SUITE_P(, WideScreens,
                         ::testing::Values(Shape{"Wide16x9", 1920, 1080}, Shape{"Wide21x9", 2560, 1080}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
