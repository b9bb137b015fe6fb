// The gun in hand and a projectile drawn with the generated data by a real
// device: the gun at rest sits in the bottom-right corner, a lowering moves
// it down, and a fresh projectile shows just below the middle.
#include <d3dx8.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/PlayerWeapons.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/GeneratedData.h"
#include "tools/makedata/Scenes.h"

namespace {

constexpr UINT kWidth = 160;
constexpr UINT kHeight = 120;
constexpr uint32_t kClear = 0x102030;

using Coverage = RenderTestDevice::Coverage;

class WeaponsDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.Entered());
    ASSERT_TRUE(render.OpenUnlitView(kWidth, kHeight, 0.9f));
    device = render.Device;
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
  }

  // One frame of the weapons' draw step, and what it covered.
  Coverage DrawFrame() {
    D3DXMATRIX camera;
    D3DXMatrixIdentity(&camera);
    render.ClearTo(kClear);
    device->BeginScene();
    if (w->SwitchPending)
      w->DrawSwitching(device, camera, 0);
    else
      w->DrawFiring(device, camera, 0);
    device->EndScene();
    return render.CoverageOtherThan(kClear);
  }

  InGeneratedData data;
  RenderTestDevice render;
  IDirect3DDevice8* device = nullptr;
  PlayerWeapons* w = nullptr;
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
