// The options page on a real device (Xvfb + Mesa): each row at its place in
// the picture of its state, lit under the pointer, across the device passes.
#include <d3d8.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "game/OptionsScreen.h"
#include "support/Settings.h"
#include "tests/render/PictureTextures.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TgaFile.h"

namespace {

constexpr UINT kWidth = 640;
constexpr UINT kHeight = 480;
constexpr DWORD kBackground = 0xFF000000;

// One colour per kind of picture, the same on every row.
constexpr uint32_t kPlain0 = 0xFF2040C0, kLit0 = 0xFF40C040, kPlain1 = 0xFFC02020, kLit1 = 0xFFE0E020,
                   kTitle = 0xFFC0C0C0;

const char* const kStems[8] = {"difficulty_usual", "resolution_hi", "color_depth_16", "shadows_off",
                               "fullscreen_off",   "sound_off",     "music_off",      "invert mouse_off"};
const char* const kOnStems[8] = {"difficulty_baby", "resolution_low", "color_depth_32", "shadows_on",
                                 "fullscreen_on",   "sound_on",       "music_on",       "invert mouse_on"};
const int kRowWidths[8] = {589, 354, 371, 290, 348, 235, 235, 420};

class OptionsRender : public TempFolderTest, protected RenderTestDevice {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(mkdir("Textures", 0755), 0);
    for (int i = 0; i < 8; ++i) {
      WriteSolidTga(std::string("Textures/") + kStems[i] + ".tga", kPlain0);
      WriteSolidTga(std::string("Textures/") + kStems[i] + "#.tga", kLit0);
      WriteSolidTga(std::string("Textures/") + kOnStems[i] + ".tga", kPlain1);
      WriteSolidTga(std::string("Textures/") + kOnStems[i] + "#.tga", kLit1);
    }
    WriteSolidTga("Textures/options1.tga", kTitle);
    Put("tavrel.ini", "[Game]\nShadow=1\n");
    SettingsPath.clear();
    ASSERT_TRUE(SetSettingsFile("tavrel.ini"));
    ASSERT_TRUE(OpenDevice(kWidth, kHeight));
    ASSERT_EQ(Screen.CreateDeviceResources(Device), S_OK);
    ASSERT_EQ(Screen.RestoreDeviceResources(), S_OK);
  }

  void TearDown() override {
    Screen.ReleaseVolatileResources();
    Screen.DestroyDeviceResources();
    ReleasePictureTextures(Screen);
    EXPECT_EQ(CloseDevice(), 0u);
    TempFolderTest::TearDown();
  }

  void DrawPage(bool clicked, float x, float y) {
    ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device->BeginScene(), D3D_OK);
    Screen.Draw(clicked, float(kWidth), float(kHeight), x, y);
    ASSERT_EQ(Device->EndScene(), D3D_OK);
  }

  // Centre of row i on the 640-wide page (scale 0.5).
  static UINT RowY(int row) { return UINT(100 + 40 * row + 8); }

  // Each row shows the expected colour inside and nothing just beyond it.
  void ExpectRows(const uint32_t expected[8]) {
    std::vector<uint32_t> pixels = Pixels();
    auto at = [&](UINT x, UINT y) { return pixels[size_t(y) * kWidth + x]; };
    for (int row = 0; row < 8; ++row) {
      SCOPED_TRACE(kStems[row]);
      UINT half = UINT(kRowWidths[row] / 4);  // half the drawn width
      UINT y = RowY(row);
      EXPECT_EQ(at(320, y), expected[row] & 0xFFFFFF);
      EXPECT_EQ(at(320 - half + 2, y), expected[row] & 0xFFFFFF) << "left end";
      EXPECT_EQ(at(320 + half - 2, y), expected[row] & 0xFFFFFF) << "right end";
      EXPECT_EQ(at(320 - half - 3, y), kBackground & 0xFFFFFF) << "left of the row";
      EXPECT_EQ(at(320 + half + 3, y), kBackground & 0xFFFFFF) << "right of the row";
      EXPECT_EQ(at(320, y - 11), kBackground & 0xFFFFFF) << "above the row";
      EXPECT_EQ(at(320, y + 11), kBackground & 0xFFFFFF) << "below the row";
    }
    EXPECT_EQ(at(320, 48), kTitle & 0xFFFFFF) << "title";
    EXPECT_EQ(at(320 - 45, 48), kBackground & 0xFFFFFF) << "left of the title";
  }

  OptionsScreen Screen;
};

TEST_F(OptionsRender, RowsShowTheirStateLitUnderThePointerAndFlipOnAClick) {
  DrawPage(false, 0, 0);
  uint32_t expected[8] = {kPlain0, kPlain0, kPlain0, kPlain1, kPlain0, kPlain0, kPlain0, kPlain0};
  ExpectRows(expected);

  // The pointer over row 5 lights it and nothing else.
  DrawPage(false, 320, float(RowY(5)));
  expected[5] = kLit0;
  ExpectRows(expected);

  // A click there shows the other state, still lit; row 3 lit in state 1.
  DrawPage(true, 320, float(RowY(5)));
  expected[5] = kLit1;
  ExpectRows(expected);
  EXPECT_EQ(Screen.Sound, 1);
  DrawPage(false, 320, float(RowY(3)));
  expected[5] = kPlain1;
  expected[3] = kLit1;
  ExpectRows(expected);

  // Lost and restored device resources: the page draws as before.
  ASSERT_EQ(Screen.ReleaseVolatileResources(), S_OK);
  ASSERT_EQ(Screen.RestoreDeviceResources(), S_OK);
  DrawPage(false, 320, float(RowY(3)));
  ExpectRows(expected);
}

}  // namespace
