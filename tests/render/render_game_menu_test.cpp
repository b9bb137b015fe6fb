// The menu overlay on a real device (Xvfb + Mesa): the main page's buttons
// at their rows, the one under the pointer lit, the pointer on top.
#include <d3d8.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "game/MenuOverlay.h"
#include "support/Settings.h"
#include "tests/render/PictureTextures.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TgaFile.h"

namespace {

constexpr UINT kWidth = 640;
constexpr UINT kHeight = 480;
constexpr uint32_t kPlain = 0x2040C0, kLit = 0x40C040, kPointer = 0xE0E020;

const char* const kStems[8] = {"main_menu", "restart_game", "start_game", "top_scores",
                               "options",   "help",         "credits",    "exit"};
const int kWidths[8] = {223, 223, 571, 531, 361, 225, 361, 209};

class MenuRender : public TempFolderTest, protected RenderTestDevice {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(mkdir("Textures", 0755), 0);
    for (const char* stem : kStems) {
      WriteSolidTga(std::string("Textures/") + stem + ".tga", 0xFF000000 | kPlain);
      WriteSolidTga(std::string("Textures/") + stem + "#.tga", 0xFF000000 | kLit);
    }
    WriteSolidTga("Textures/a005.tga", 0xFF000000 | kPointer);
    SettingsPath.clear();
    ASSERT_TRUE(OpenDevice(kWidth, kHeight));
    Overlay = std::make_unique<MenuOverlay>();
    ASSERT_EQ(Overlay->CreateDeviceResources(Device), S_OK);
    ASSERT_EQ(Overlay->RestoreDeviceResources(), S_OK);
  }

  void TearDown() override {
    Overlay->ReleaseVolatileResources();
    Overlay->DestroyDeviceResources();
    for (MenuButton& button : Overlay->Buttons) ReleasePictureTextures({button.Image, button.HighlightImage});
    ReleasePictureTextures({Overlay->GameOverImage, Overlay->ResumeImage, Overlay->ResumeHighlightImage,
                            Overlay->CursorImage0, Overlay->CursorImage1, Overlay->PauseImage, Overlay->HelpImage,
                            Overlay->CreditsImage});
    ReleasePictureTextures(*Overlay->Options);
    Overlay.reset();
    EXPECT_EQ(CloseDevice(), 0u);
    TempFolderTest::TearDown();
  }

  void DrawFrame(float x, float y) {
    ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device->BeginScene(), D3D_OK);
    Overlay->Draw(float(kWidth), float(kHeight), x, y, 0, 1024, 768, false);
    ASSERT_EQ(Device->EndScene(), D3D_OK);
  }

  std::unique_ptr<MenuOverlay> Overlay;
};

TEST_F(MenuRender, MainPageDrawsSixRowsWithTheHoveredOneLit) {
  // Scale 0.5: row k spans y 69 + 69k to 103.5 + 69k, centred on x 320.
  const float hoveredY = 69 + 69 * 3 + 17;  // the help button
  DrawFrame(320, hoveredY);
  std::vector<uint32_t> pixels = Pixels();
  auto at = [&](UINT x, UINT y) { return pixels[size_t(y) * kWidth + x] & 0xFFFFFF; };
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(kStems[2 + k]);
    uint32_t colour = k == 3 ? kLit : kPlain;
    UINT half = UINT(kWidths[2 + k] / 4);
    UINT middle = UINT(69 + 69 * k + 17);
    EXPECT_EQ(at(320 + 40, middle), colour);
    EXPECT_EQ(at(320 - half + 2, middle), colour) << "left end";
    EXPECT_EQ(at(320 + half - 2, middle), colour) << "right end";
    EXPECT_EQ(at(320 - half - 3, middle), 0u) << "left of the button";
    EXPECT_EQ(at(320 + 40, middle - 20), 0u) << "above the button";
  }
  // The pointer picture (16 x 16 at this scale) at the pointer, over the button.
  EXPECT_EQ(at(328, UINT(hoveredY) + 8), kPointer);
  EXPECT_EQ(at(320 - 10, UINT(hoveredY) + 8), kLit);
  // No main-menu button on the main page.
  EXPECT_EQ(at(kWidth - 100, kHeight - 24), 0u);

  // A click on credits opens its page: only the main-menu button then.
  Overlay->ClickPending = 1;
  DrawFrame(320, 69 + 69 * 4 + 17);
  DrawFrame(0, 0);
  pixels = Pixels();
  EXPECT_EQ(at(kWidth - 100, kHeight - 24), kPlain) << "main-menu button";
  EXPECT_EQ(at(320 + 40, 69 + 17), 0u) << "start game hidden";
}

}  // namespace
