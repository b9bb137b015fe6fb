// The top-scores page on a real device (Xvfb + Mesa): bands, places, names
// and scores where the 1280 x 1024 layout puts them.
#include <d3d8.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <string>
#include <vector>

#include "game/TopScores.h"
#include "scene/ScreenImage.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TgaFile.h"

namespace {
constexpr UINT kWidth = 640;
constexpr UINT kHeight = 512;  // half the reference screen
constexpr uint32_t kBand = 0xFF000080;

class TopScoresRender : public TempFolderTest, protected RenderTestDevice {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The textures folder is made before any texture is written into it; the expectation fails if
    // the folder already exists.
    ASSERT_EQ(mkdir("Textures", 0755), 0);
    // The band, header and title pictures are solid blue, green and red, so each drawn part can be
    // told apart by colour alone.
    WriteSolidTga("Textures/top_scores_.tga", kBand);
    WriteSolidTga("Textures/top_scores_up.tga", 0xFF008000);
    WriteSolidTga("Textures/top_scores1.tga", 0xFF800000);
    ASSERT_TRUE(OpenDevice(kWidth, kHeight));
  }
  void TearDown() override {
    // Closing the device is expected to return zero; any other value fails the test.
    EXPECT_EQ(CloseDevice(), 0u);
    TempFolderTest::TearDown();
  }
};

TEST_F(TopScoresRender, DrawsOneBandAndThreeTextsPerEntry) {
  // The two stored entries and the one added by AddScore(1) make three rows, so row 3 must stay
  // empty.
  Put("score.top", "5 BOB\n9 CID\n");
  TopScores scores;
  scores.CreateDeviceResources(Device);
  scores.RestoreDeviceResources();
  scores.AddScore(1);
  // The name is 14 characters long, but only 10 of them and the cursor are expected on screen.
  scores.EditedEntry->second = "ABCDEFGHIJKLMN";
  scores.Editing = true;
  ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(Device->BeginScene(), D3D_OK);
  // The screen is 640 x 512, while the mode is 1024 x 768 and windowed; the layout must follow the
  // screen size.
  scores.Draw(float(kWidth), float(kHeight), 1024, 768, false);
  ASSERT_EQ(Device->EndScene(), D3D_OK);
  const std::vector<uint32_t> pixels = Pixels();
  // Pixels are stored row by row, and the alpha byte is masked off before comparing colours.
  auto at = [&](UINT x, UINT y) { return pixels[size_t(y) * kWidth + x] & 0xFFFFFF; };

  EXPECT_EQ(at(kWidth / 2, 45), 0x800000u) << "title";
  EXPECT_EQ(at(kWidth / 2 - 270, 80), 0x008000u) << "header";
  // Bands of rows 0 to 2 at y = (190 + 49 i) / 2, nothing below the third.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(at(kWidth / 2 + 270, UINT((190 + 49 * i) / 2 + 2)), 0x000080u) << i;
  // For the fourth slot, y = 337 / 2 + 2 = 170, which lies below the third band, so the pixel must
  // still be black.
  EXPECT_EQ(at(kWidth / 2 + 270, UINT((190 + 49 * 3) / 2 + 2)), 0u);

  // Texts of row i start at y = (i * 0.096 - 0.625 + 1) * 256.
  auto count = [&](UINT left, UINT right, int row, auto test) {
    // Row 0 starts at 0.375 * 256 = 96, and row 2 at 0.567 * 256, which truncates to 145; each row
    // is scanned 18 pixels deep.
    const UINT top = UINT((row * 0.096f + 0.375f) * kHeight / 2);
    int n = 0;
    for (UINT y = top; y < top + 18; ++y)
      for (UINT x = left; x < right; ++x) n += test(at(x, y));
    return n;
  };
  // The loose thresholds let anti-aliased edges of the text still count as ink of the right
  // colour.
  auto yellow = [](uint32_t p) { return (p >> 16) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && (p & 0xFF) < 0x60; };
  auto white = [](uint32_t p) { return (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0; };
  auto lightBlue = [](uint32_t p) { return (p >> 16) < 0x90 && ((p >> 8) & 0xFF) > 0x90 && (p & 0xFF) > 0xC0; };
  // At half width these become x = 86, 155 and 484, which are 0.27, 0.485 and 1.515 times half the
  // screen width.
  const UINT place = UINT(0.27f * kWidth / 2), name = UINT(0.485f * kWidth / 2), score = UINT(1.515f * kWidth / 2);
  for (int row = 0; row < 3; ++row) {
    EXPECT_GT(count(place, place + 30, row, yellow), 5) << "place of row " << row;
    EXPECT_GT(count(name, name + 60, row, lightBlue), 5) << "name of row " << row;
    EXPECT_GT(count(score, score + 30, row, white), 5) << "score of row " << row;
  }
  EXPECT_EQ(count(0, kWidth, 3, white) + count(0, kWidth, 3, yellow), 0) << "no fourth row";
  // The edited name shows 10 characters and the cursor, no further.
  const int nameInk = count(name, kWidth / 2 + 200, 2, lightBlue);
  scores.Editing = false;
  ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(Device->BeginScene(), D3D_OK);
  scores.Draw(float(kWidth), float(kHeight), 1024, 768, false);
  ASSERT_EQ(Device->EndScene(), D3D_OK);
  const std::vector<uint32_t> again = Pixels();
  int withoutCursor = 0;
  {
    // The count lambda reads the first frame's pixels through its captured reference, so the
    // second frame is counted by hand over the same row-2 window.
    const UINT top = UINT((2 * 0.096f + 0.375f) * kHeight / 2);
    for (UINT y = top; y < top + 18; ++y)
      for (UINT x = name; x < kWidth / 2 + 200; ++x) withoutCursor += lightBlue(again[size_t(y) * kWidth + x] & 0xFFFFFF);
  }
  EXPECT_GT(nameInk, withoutCursor) << "the cursor adds ink";

  // Volatile resources are released before the device resources are destroyed.
  scores.ReleaseVolatileResources();
  scores.DestroyDeviceResources();
}

TEST_F(TopScoresRender, TheTableIsSizedForTheScreenItIsDrawnOnWhateverModeTheFullscreenOptionNames) {
  Put("score.top", "5 BOB\n");
  TopScores scores;
  scores.CreateDeviceResources(Device);
  scores.RestoreDeviceResources();
  // In fullscreen the mode is the screen; a window after F5 keeps the
  // option and the mode it names, and the table must still fit the window.
  const struct {
    unsigned modeWidth, modeHeight;
    bool fullscreen;
  } cases[] = {{640, 512, true}, {1024, 768, true}, {1920, 1080, true}, {1024, 768, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.modeWidth << " x " << c.modeHeight << (c.fullscreen ? " fullscreen" : ""));
    ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device->BeginScene(), D3D_OK);
    scores.Draw(float(kWidth), float(kHeight), c.modeWidth, c.modeHeight, c.fullscreen);
    ASSERT_EQ(Device->EndScene(), D3D_OK);
    // The row picture is 1116 x 38 reference pixels at half scale, which is 558 x 19 at y = 95,
    // centred so that x = 320 - 279 = 41.
    EXPECT_FLOAT_EQ(scores.RowImage->Width, 1116 * 0.5f);
    EXPECT_FLOAT_EQ(scores.RowImage->Height, 38 * 0.5f);
    EXPECT_FLOAT_EQ(scores.RowImage->X, kWidth / 2.0f - 558 * 0.5f);
    EXPECT_FLOAT_EQ(scores.RowImage->Y, 190 * 0.5f);
    EXPECT_FLOAT_EQ(scores.TitleImage->X, kWidth / 2.0f - 125 * 0.5f);
    // Both ends of the band on the screen.
    EXPECT_EQ(Pixel(UINT(scores.RowImage->X) + 2, 100), 0x000080u);
    EXPECT_EQ(Pixel(UINT(scores.RowImage->X + scores.RowImage->Width) - 2, 100), 0x000080u);
  }

  // A second create pass (a new device) keeps the same pictures.
  ScreenImage* row = scores.RowImage;
  scores.ReleaseVolatileResources();
  scores.DestroyDeviceResources();
  scores.CreateDeviceResources(Device);
  // The pointer comparison shows that the second create pass reuses the ScreenImage object it made
  // the first time.
  EXPECT_EQ(scores.RowImage, row);
  scores.DestroyDeviceResources();
}
}  // namespace
