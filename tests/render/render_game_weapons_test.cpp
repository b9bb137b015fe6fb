// The gun in hand and a projectile drawn with the generated data by a real
// device: the gun at rest sits in the bottom-right corner, a lowering moves
// it down, and a fresh projectile shows just below the middle.
#include <d3dx8.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/PlayerWeapons.h"
#include "tests/render/RenderTestDevice.h"
#include "tools/makedata/MakeData.h"
#include "tools/makedata/Scenes.h"

namespace {

constexpr UINT kWidth = 160;
constexpr UINT kHeight = 120;
constexpr uint32_t kClear = 0x102030;

struct Coverage {
  int count = 0;
  double meanX = 0, meanY = 0;
};

class WeaponsDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pelmora_weapons_draw_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    ASSERT_TRUE(makedata::WriteMeshes(folder));
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ASSERT_TRUE(render.OpenDevice(kWidth, kHeight));
    device = render.Device;
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    D3DXMatrixPerspectiveFovLH(&projection, 0.9f, float(kWidth) / kHeight, 0.1f, 500.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    w = PlayerWeapons::Instance();
    w->Load(device);
    w->SetGameMode(Easy);
    w->ResetEasy();
    w->SetTime(1.0f);
    w->SetElapsed(0.1f);
  }
  void TearDown() override {
    if (w) w->DestroyDeviceResources();
    render.CloseDevice();
    ASSERT_EQ(chdir(previous), 0);
    std::filesystem::remove_all(folder);
  }

  // One frame of the weapons' draw step, and what it covered.
  Coverage DrawFrame() {
    D3DXMATRIX camera;
    D3DXMatrixIdentity(&camera);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kClear, 1.0f, 0);
    device->BeginScene();
    if (w->SwitchPending)
      w->DrawSwitching(device, camera, 0);
    else
      w->DrawFiring(device, camera, 0);
    device->EndScene();
    Coverage c;
    const std::vector<uint32_t> pixels = render.Pixels();
    for (UINT y = 0; y < kHeight; ++y)
      for (UINT x = 0; x < kWidth; ++x)
        if ((pixels[y * kWidth + x] & 0xFFFFFF) != kClear) {
          ++c.count;
          c.meanX += x;
          c.meanY += y;
        }
    if (c.count) c.meanX /= c.count, c.meanY /= c.count;
    return c;
  }

  RenderTestDevice render;
  IDirect3DDevice8* device = nullptr;
  PlayerWeapons* w = nullptr;
  std::string folder;
  char previous[4096];
};

TEST_F(WeaponsDraw, GunAtRestSitsBottomRightAndLowersOutOfSight) {
  const Coverage rest = DrawFrame();
  ASSERT_GT(rest.count, 100);
  EXPECT_GT(rest.meanX, kWidth / 2.0);
  EXPECT_GT(rest.meanY, kHeight / 2.0);

  w->Ammo[0] = w->Ammo[1] = w->Ammo[2] = 0;  // nothing to raise again
  w->RequestWeapon(NoWeapon);
  const Coverage lowering = DrawFrame();  // tick 480 of the 2160-tick lowering
  ASSERT_GT(lowering.count, 0);
  EXPECT_LT(lowering.count, rest.count);
  EXPECT_GT(lowering.meanY, rest.meanY + 2);
  for (int i = 0; i < 4; ++i) DrawFrame();
  EXPECT_EQ(w->CurrentWeapon, NoWeapon);
  EXPECT_EQ(DrawFrame().count, 0);
}

TEST_F(WeaponsDraw, FreshProjectileShowsBelowTheMiddle) {
  w->Ammo[0] = w->Ammo[1] = w->Ammo[2] = 0;  // nothing to raise again
  w->RequestWeapon(NoWeapon);
  for (int i = 0; i < 6; ++i) DrawFrame();  // no gun in the way
  ASSERT_EQ(w->CurrentWeapon, NoWeapon);

  D3DXMATRIX camera;
  D3DXMatrixIdentity(&camera);
  w->SpawnShot(w->Time, camera, Cannon);
  ASSERT_EQ(w->Shots.size(), 1u);
  EXPECT_GT(w->Shots[0].Radius, 0.0f);
  EXPECT_NEAR(w->Shots[0].SphereCentre.z, makedata::kSphereCentre.z, 0.2);
  const Coverage shot = DrawFrame();
  ASSERT_GT(shot.count, 0);
  EXPECT_GT(shot.meanY, kHeight / 2.0);
  EXPECT_NEAR(shot.meanX, kWidth / 2.0, kWidth / 4.0);
}

}  // namespace
