// The in-game display drawn by a real device over a cleared frame with the
// generated interface images: each piece lands where the layout puts it.
#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/Hud.h"
#include "game/PlayerWeapons.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/GeneratedData.h"

namespace {

constexpr UINT kWidth = 640;
constexpr UINT kHeight = 480;
constexpr DWORD kBackground = 0xFF000000;

struct Rgb {
  int r, g, b;
};

class HudRender : public ::testing::Test, protected RenderTestDevice {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.Entered());
    ASSERT_TRUE(OpenDevice(kWidth, kHeight));
    PlayerWeapons* w = PlayerWeapons::Instance();
    for (int i = 0; i < 3; ++i) w->Available[i] = 1;
    w->Ammo[0] = 5, w->Ammo[1] = 12, w->Ammo[2] = 60;  // bazooka, cannon, machine gun
    hud.WatchPause(&paused);
    hud.CreateDeviceResources(Device);
    hud.RestoreDeviceResources();
  }

  void TearDown() override {
    hud.ReleaseVolatileResources();
    hud.DestroyDeviceResources();
    // The game keeps its display to the end; here its textures go with the device.
    owned.reset();
    PlayerWeapons* w = PlayerWeapons::Instance();
    for (int i = 0; i < 3; ++i) w->Available[i] = 0, w->Ammo[i] = 0;
    EXPECT_EQ(CloseDevice(), 0u) << "every vertex buffer and texture released";
  }

  void DrawFrame(bool easy, int weapon, int score) {
    ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device->BeginScene(), D3D_OK);
    hud.SetScore(score);
    hud.SetWeapon(float(weapon));
    const float aimX = kWidth / 2 - 16, aimY = kHeight / 2 - 16;
    if (easy)
      hud.DrawEasy(kWidth, kHeight, aimX, aimY);
    else
      hud.Draw(kWidth, kHeight, aimX, aimY);
    ASSERT_EQ(Device->EndScene(), D3D_OK);
    pixels = BackBuffer();
  }

  std::vector<uint32_t> BackBuffer() {
    std::vector<uint32_t> out(kWidth * kHeight);
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    if (!surface) return out;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < kHeight; ++y)
      for (UINT x = 0; x < kWidth; ++x)
        out[y * kWidth + x] = static_cast<const uint32_t*>(
            static_cast<const void*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch))[x];
    surface->UnlockRect();
    surface->Release();
    return out;
  }

  // The mean colour of a rectangle of the last frame.
  Rgb Mean(int x0, int y0, int x1, int y1) const {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n) {
        uint32_t p = pixels[y * kWidth + x];
        r += (p >> 16) & 0xFF, g += (p >> 8) & 0xFF, b += p & 0xFF;
      }
    return {int(r / n), int(g / n), int(b / n)};
  }
  bool Blank(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((pixels[y * kWidth + x] & 0xFFFFFF) != (kBackground & 0xFFFFFF)) return false;
    return true;
  }

  InGeneratedData data;
  std::unique_ptr<Hud> owned = std::make_unique<Hud>();
  Hud& hud = *owned;
  BYTE paused = 0;
  std::vector<uint32_t> pixels;
};

TEST_F(HudRender, PiecesLandWhereTheLayoutPutsThem) {
  DrawFrame(false, 2, 42);
  // Weapon bar along the bottom: plain (blue) icons in slots 0 and 2, the
  // highlighted (orange) icon of the machine gun in slot 1.
  Rgb plain = Mean(10, 445, 60, 475), held = Mean(175, 445, 215, 475), cannon = Mean(340, 445, 380, 475);
  EXPECT_GT(plain.b, plain.r);
  EXPECT_GT(cannon.b, cannon.r);
  EXPECT_GT(held.r, held.b + 40);
  EXPECT_TRUE(Blank(500, 440, 640, 480)) << "nothing right of the three slots";
  // The green crosshair inside its 16-pixel box at the aim point, nothing beside it.
  Rgb crosshair = Mean(304, 224, 320, 240);
  EXPECT_GT(crosshair.g, crosshair.r + 10);
  EXPECT_TRUE(Blank(330, 200, 400, 260));
  EXPECT_TRUE(Blank(240, 200, 300, 260));
  // The score panel at the top centre, 232 wide, nothing to its sides.
  EXPECT_FALSE(Blank(210, 5, 430, 40));
  EXPECT_TRUE(Blank(0, 0, 200, 44));
  EXPECT_TRUE(Blank(440, 0, 640, 44));
  EXPECT_TRUE(Blank(0, 60, 640, 200)) << "nothing between the panel and the crosshair";

  // Paused: the bar, the counters and the crosshair are gone, the panel stays.
  paused = 1;
  DrawFrame(false, 2, 42);
  EXPECT_TRUE(Blank(0, 430, 640, 480));
  EXPECT_TRUE(Blank(290, 210, 350, 270));
  EXPECT_FALSE(Blank(210, 5, 430, 40));
}

TEST_F(HudRender, CountersAndMarkersOverTheIcons) {
  // Machine gun counter "60" in slot 1 against the easy mode's "+" there.
  DrawFrame(false, 2, 0);
  std::vector<uint32_t> counters = pixels;
  DrawFrame(true, 2, 0);
  int differing = 0;
  for (int y = 440; y < 470; ++y)
    for (int x = 220; x < 273; ++x) differing += counters[y * kWidth + x] != pixels[y * kWidth + x];
  EXPECT_GT(differing, 100) << "the counter and the marker cover the middle of the icon";
  // Outside the middle of the slot the icon itself is unchanged.
  for (int y = 445; y < 475; ++y)
    for (int x = 170; x < 215; ++x) ASSERT_EQ(counters[y * kWidth + x], pixels[y * kWidth + x]) << x << "," << y;
}

TEST_F(HudRender, SameFrameAfterADeviceReset) {
  DrawFrame(false, 3, 1234);
  std::vector<uint32_t> before = pixels;
  hud.ReleaseVolatileResources();
  hud.RestoreDeviceResources();
  DrawFrame(false, 3, 1234);
  EXPECT_TRUE(before == pixels);
}

}  // namespace
