// The game application's pure rules: the mouse look's turn, clamp and wrap,
// the aiming points, the weapon asked for by the wheel and the number keys,
// and the display modes the video options stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/PlayerWeapons.h"
#include "gameapp/ModeChoice.h"
#include "gameapp/MouseLook.h"
#include "gameapp/WeaponChoice.h"

namespace {

TEST(MouseLook, PointerTravelTurnsClampsAndWraps) {
  const struct Row {
    const char* name;
    LookAngles start;
    float dx, dy;
    bool invert;
    float yaw, pitch;
  } rows[] = {
      {"right turns towards +x, the yaw wraps below 0", {0, 0}, 10, 0, false, 359.12f, 0},
      {"left", {0, 0}, -10, 0, false, 0.88f, 0},
      {"359.9 + 0.2 wraps to 0.1", {359.9f, 0}, -0.2f / 0.088f, 0, false, 0.1f, 0},
      {"down looks down", {0, 0}, 0, 10, false, 0, -0.66f},
      {"inverted, down looks up", {0, 0}, 0, 10, true, 0, 0.66f},
      {"stops at the vertical below", {0, -89}, 0, 100, false, 0, -90},
      {"stops at the vertical above", {0, 89}, 0, -100, false, 0, 90},
      {"no travel, no turn", {123, 45}, 0, 0, true, 123, 45},
  };
  for (const Row& row : rows) {
    const LookAngles turned = TurnByPointer(row.start, row.dx, row.dy, row.invert);
    EXPECT_NEAR(row.yaw, turned.Yaw, 1e-3f) << row.name;
    EXPECT_NEAR(row.pitch, turned.Pitch, 1e-3f) << row.name;
    EXPECT_GE(turned.Yaw, 0) << row.name;
    EXPECT_LT(turned.Yaw, 360) << row.name;
  }
}

TEST(MouseLook, CameraRotationUndoesTheViewRotation) {
  for (float yaw : {0.0f, 33.0f, 270.0f})
    for (float pitch : {-90.0f, -20.0f, 0.0f, 60.0f}) {
      const D3DXMATRIX product = LookViewRotation(yaw, pitch) * LookCameraRotation(yaw, pitch);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(r == c ? 1.0f : 0.0f, product(r, c), 1e-5f) << yaw << " " << pitch;
    }
}

TEST(MouseLook, AimingPointsLieUnderTheCentrePixelAtDepths100And10) {
  D3DXMATRIX projection;
  const float aspect = 640.0f / 499.0f;
  D3DXMatrixPerspectiveFovLH(&projection, 0.81681406f / aspect, aspect, 0.1f, 9000.0f);
  D3DXVECTOR3 far, near;

  // Straight ahead from the centre.
  LookPickPoints(320, 249.5f, 640, 499, projection, LookViewRotation(0, 0), &far, &near);
  EXPECT_NEAR(0, far.x, 1e-4f);
  EXPECT_NEAR(0, far.y, 1e-4f);
  EXPECT_NEAR(100, far.z, 1e-4f);
  EXPECT_NEAR(10, near.z, 1e-4f);

  // Turned by 90 degrees as the game converts them (3.14 for pi): the point
  // lies a little off the x axis.
  LookPickPoints(320, 249.5f, 640, 499, projection, LookViewRotation(90, 0), &far, &near);
  EXPECT_NEAR(-99.99997f, far.x, 1e-3f);
  EXPECT_NEAR(0, far.y, 1e-4f);
  EXPECT_NEAR(0.0796f, far.z, 1e-3f);

  // The top-left pixel: x and y are the projected corner, depth unscaled.
  LookPickPoints(0, 0, 640, 499, projection, LookViewRotation(0, 0), &far, &near);
  EXPECT_NEAR(-1 / projection._11, far.x, 1e-5f);
  EXPECT_NEAR(1 / projection._22, far.y, 1e-5f);
  EXPECT_NEAR(100, far.z, 1e-5f);
  EXPECT_NEAR(near.x, far.x, 1e-5f);
}

TEST(WeaponChoice, WheelGoesRoundSkippingWeaponsWithoutAmmunition) {
  PlayerWeapons& weapons = *PlayerWeapons::Instance();
  // Ammunition in the weapons' order: bazooka, cannon, machine gun.
  const struct Row {
    int current;
    int ammo[3];
    int requested;
  } rows[] = {
      {Bazooka, {5, 5, 5}, MachineGun},    {MachineGun, {5, 5, 5}, Cannon},   {Cannon, {5, 5, 5}, Bazooka},
      {Bazooka, {5, 5, 0}, Cannon},        {MachineGun, {5, 0, 5}, Bazooka},  {Cannon, {0, 5, 5}, MachineGun},
      {Bazooka, {5, 0, 0}, 0},             {NoWeapon, {5, 5, 5}, 0},          {Cannon, {0, 0, 7}, MachineGun},
  };
  for (const Row& row : rows) {
    weapons.CurrentWeapon = row.current;
    for (int i = 0; i < 3; ++i) weapons.Ammo[i] = row.ammo[i];
    EXPECT_EQ(row.requested, NextWeaponOnWheel(weapons))
        << "from " << row.current << " with " << row.ammo[0] << "/" << row.ammo[1] << "/" << row.ammo[2];
  }
  // A number key asks for its weapon only when that weapon has ammunition.
  weapons.Ammo[0] = 0;
  weapons.Ammo[1] = 4;
  weapons.Ammo[2] = 0;
  EXPECT_FALSE(WeaponHasAmmo(weapons, Bazooka));
  EXPECT_FALSE(WeaponHasAmmo(weapons, MachineGun));
  EXPECT_TRUE(WeaponHasAmmo(weapons, Cannon));
  EXPECT_FALSE(WeaponHasAmmo(weapons, NoWeapon));
  for (int& ammo : weapons.Ammo) ammo = 0;
  weapons.CurrentWeapon = Bazooka;
}

ModeEntry Mode(UINT width, UINT height, D3DFORMAT format) { return {width, height, format, 0, D3DFMT_D24S8}; }

TEST(ModeChoice, OptionsFindTheirModesInTheDevicesList) {
  // Sorted as the device table sorts: format descending, then width, height.
  const std::vector<ModeEntry> full = {
      Mode(640, 480, D3DFMT_R5G6B5),    Mode(800, 600, D3DFMT_R5G6B5),    Mode(1280, 1024, D3DFMT_R5G6B5),
      Mode(640, 480, D3DFMT_X8R8G8B8),  Mode(800, 600, D3DFMT_X8R8G8B8),  Mode(1280, 1024, D3DFMT_X8R8G8B8)};
  const std::vector<ModeEntry> no800 = {Mode(640, 480, D3DFMT_R5G6B5), Mode(1024, 768, D3DFMT_R5G6B5),
                                        Mode(1024, 768, D3DFMT_X8R8G8B8)};
  const std::vector<ModeEntry> only32 = {Mode(800, 600, D3DFMT_A8R8G8B8), Mode(1920, 1080, D3DFMT_A8R8G8B8)};
  const struct Row {
    const char* name;
    const std::vector<ModeEntry>* modes;
    INT m16, m32, high16, high32;
  } rows[] = {
      {"full list", &full, 1, 4, 2, 5},
      {"no 800 x 600", &no800, NoMode, NoMode, 1, 2},
      {"no 16-bit mode", &only32, NoMode, 0, NoMode, 1},
  };
  for (const Row& row : rows) {
    ModeIndices indices;
    FindModeIndices(row.modes->data(), UINT(row.modes->size()), &indices);
    EXPECT_EQ(row.m16, indices.Mode800x600x16) << row.name;
    EXPECT_EQ(row.m32, indices.Mode800x600x32) << row.name;
    EXPECT_EQ(row.high16, indices.ModeHighest16) << row.name;
    EXPECT_EQ(row.high32, indices.ModeHighest32) << row.name;
  }

  const ModeIndices indices{1, 4, 2, 5};
  EXPECT_EQ(4, ModeForOptions(1, 1, indices));  // 800 x 600, 32-bit
  EXPECT_EQ(1, ModeForOptions(1, 0, indices));  // 800 x 600, 16-bit
  EXPECT_EQ(5, ModeForOptions(0, 1, indices));  // highest, 32-bit
  EXPECT_EQ(2, ModeForOptions(0, 0, indices));  // highest, 16-bit
  EXPECT_EQ(NoMode, ModeForOptions(1, 0, ModeIndices{NoMode, 4, 2, 5}));
}

}  // namespace
