// Player weapons: ammunition and availability, firing and launching, changes
// of gun, the ballistic flight, falls and removal, and the sound calls.
#include "game/PlayerWeapons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/SoundCallRecorder.h"
#include "tests/support/TempFolder.h"

namespace {

// Builds a fresh identity matrix for the frames whose camera transform plays no part in what the
// test checks.
D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// Every test works on the object returned by Instance, which SetUp loads again each time. Game
// state such as ammunition and availability is set by the test itself through ResetNormal,
// ResetEasy or direct writes before anything is asserted.
class WeaponsTest : public ::testing::Test {
 protected:
  // The folder is entered before Load, so every model and mesh load fails. The recorder's calls
  // are cleared only after Load and SetGameMode, so each test sees just the calls its own frames
  // make.
  void SetUp() override {
    // An empty folder: every model and mesh load fails, as with missing data.
    ASSERT_TRUE(inEmptyFolder.Entered());
    w = PlayerWeapons::Instance();
    w->Load(nullptr);
    w->Sound = recorded_sound::Recorder();
    w->SetGameMode(Normal);
    recorded_sound::calls.clear();
    w->SetTime(10.0f);
  }

  // One frame of the controller's draw step.
  void Frame(float elapsed, BYTE sound = 1) {
    // The elapsed time is set before the clock moves. SwitchPending is read before the draw, so
    // the frame in which a change of gun completes has still run the switching draw.
    w->SetElapsed(elapsed);
    w->SetTime(w->Time + elapsed);
    if (w->SwitchPending)
      w->DrawSwitching(nullptr, Identity(), sound);
    else
      w->DrawFiring(nullptr, Identity(), sound);
  }

  TempFolder emptyFolder;
  // Declared after emptyFolder: the folder exists before CurrentFolder enters it, and because
  // members are destroyed in reverse order, the folder is left before it is removed.
  CurrentFolder inEmptyFolder{emptyFolder.Path()};
  // Not owned by the fixture: it points at the object Instance returns, and the test never deletes
  // it.
  PlayerWeapons* w = nullptr;
};

TEST_F(WeaponsTest, LoadAndResetsSetTheGameState) {
  EXPECT_EQ(w->Halted, 1);
  EXPECT_EQ(w->CurrentWeapon, Bazooka);
  EXPECT_EQ(w->Available[0] | w->Available[1] | w->Available[2], 0);
  EXPECT_EQ(w->Earned[0], 1);
  EXPECT_EQ(w->Earned[1] | w->Earned[2], 0);

  // Each field is dirtied first, so every assertion after ResetNormal shows that the reset wrote
  // the value rather than finding it already there.
  w->Ammo[1] = 7;
  w->SwitchPending = 1;
  w->CurrentWeapon = Cannon;
  w->NoWeaponTimer = 500;
  w->SpawnShot(1.0f, Identity(), Bazooka);
  w->ResetNormal();
  EXPECT_EQ(w->Halted, 0);
  EXPECT_EQ(w->Ammo[0], 20);
  EXPECT_EQ(w->Ammo[1], 0);
  EXPECT_EQ(w->Ammo[2], 0);
  EXPECT_EQ(w->Available[0], 1);
  EXPECT_EQ(w->Available[1] | w->Available[2], 0);
  EXPECT_EQ(w->CurrentWeapon, Bazooka);
  EXPECT_EQ(w->RequestedWeapon, Bazooka);
  EXPECT_EQ(w->SwitchPending, 0);
  EXPECT_EQ(w->NoWeaponTimer, 0);
  EXPECT_EQ(w->Shots.size(), 1u);  // a new game keeps the projectiles in flight

  w->ResetEasy();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->Ammo[i], 10);
    EXPECT_EQ(w->Available[i], 1);
    EXPECT_EQ(w->Earned[i], 1);
  }
  EXPECT_FLOAT_EQ(w->GetBazookaAmmo(), 10);
  // The slot numbers index Ammo, Available and Earned, with the bazooka at 0.
  EXPECT_EQ(PlayerWeapons::SlotOf(Cannon), 1);
  EXPECT_EQ(PlayerWeapons::SlotOf(MachineGun), 2);
}

TEST_F(WeaponsTest, BazookaLaunchesAtTick1500WithTheCameraMatrix) {
  w->ResetNormal();
  D3DXMATRIX camera;
  D3DXMatrixRotationY(&camera, 0.5f);
  w->FireRequested = 1;
  w->SetElapsed(0.1f);  // 480 ticks a frame
  // At 480 ticks a frame, frames 1 to 3 reach 480, 960 and 1440, all before the launch tick of
  // 1500. The fourth frame reaches 1920 and launches, so the launch falls in the first frame that
  // ends at or past 1500.
  for (int frame = 1; frame <= 3; ++frame) {
    w->SetTime(w->Time + 0.1f);
    w->DrawFiring(nullptr, camera, 1);
    EXPECT_TRUE(w->Shots.empty()) << frame;
  }
  w->SetTime(w->Time + 0.1f);
  w->DrawFiring(nullptr, camera, 1);  // clock 1920
  ASSERT_EQ(w->Shots.size(), 1u);
  EXPECT_EQ(w->Ammo[0], 19);
  EXPECT_EQ(w->FireRequested, 0);
  const Shot& shot = w->Shots[0];
  EXPECT_EQ(shot.Weapon, Bazooka);
  EXPECT_FLOAT_EQ(shot.LaunchTime, w->Time);
  // The launch keeps the matrix passed to that frame's draw, compared byte for byte.
  EXPECT_EQ(0, memcmp(&shot.LaunchTransform, &camera, sizeof camera));
  EXPECT_EQ(recorded_sound::calls, (std::vector<std::string>{"preload shot1", "play shot1 0 0"}));

  // The animation ends after 2160 ticks; the gun is at rest again.
  Frame(0.1f);
  // Frame 5 reaches 2400 ticks, past the 2160-tick animation, so the model is ready again and the
  // projectile stays in flight.
  EXPECT_EQ(w->BazookaModel->ActionReady, 1);
  EXPECT_EQ(w->BazookaModel->ActionRunning, 0);
  EXPECT_EQ(w->Shots.size(), 1u);
}

TEST_F(WeaponsTest, FrameCarryingPastTheEndLaunchesNothingAndKeepsTheRequest) {
  w->ResetNormal();
  w->FireRequested = 1;
  Frame(0.5f, 0);  // 2400 ticks: past the 2160-tick animation at once
  EXPECT_TRUE(w->Shots.empty());
  EXPECT_EQ(w->FireRequested, 1);
  EXPECT_EQ(w->Ammo[0], 20);
  // Four more 480-tick frames start a fresh cycle, which launches at 1920.
  for (int i = 0; i < 4; ++i) Frame(0.1f, 0);
  EXPECT_EQ(w->Shots.size(), 1u);
}

TEST_F(WeaponsTest, EasyModeSpendsNoAmmunitionAndNeverEnds) {
  w->ResetEasy();
  w->SetGameMode(Easy);
  w->CurrentWeapon = Cannon;
  // Each cycle of five frames covers 2400 ticks, past the 2160-tick animation, so every request
  // gets its own launch.
  for (int shot = 0; shot < 3; ++shot) {
    w->FireRequested = 1;
    for (int i = 0; i < 5; ++i) Frame(0.1f, 0);
  }
  EXPECT_EQ(w->Shots.size(), 3u);
  EXPECT_EQ(w->Ammo[1], 10);
  EXPECT_EQ(w->Available[0] & w->Available[1] & w->Available[2], 1);
  EXPECT_EQ(w->NoWeaponTimer, 0);
  EXPECT_EQ(w->Halted, 0);
}

TEST_F(WeaponsTest, EmptyWeaponFiresWithoutProjectileThenIsChanged) {
  w->ResetNormal();
  w->Ammo[0] = 1;
  w->FireRequested = 1;
  for (int i = 0; i < 5; ++i) Frame(0.1f);
  EXPECT_EQ(w->Shots.size(), 1u);
  EXPECT_EQ(w->Ammo[0], 0);

  // A click with no projectiles: animation and sound, nothing leaves.
  w->ResetNormal();
  w->Ammo[0] = 0;
  recorded_sound::calls.clear();
  w->FireRequested = 1;
  for (int i = 0; i < 4; ++i) Frame(0.1f);
  // The one shot counted is the earlier one: ResetNormal keeps projectiles in flight, and this
  // click adds none.
  EXPECT_EQ(w->Shots.size(), 1u);
  EXPECT_EQ(recorded_sound::calls, (std::vector<std::string>{"preload shot1", "play shot1 0 0"}));
  EXPECT_EQ(w->Ammo[0], 0);
  EXPECT_EQ(w->FireRequested, 0);
  // The empty timer equals the 1920 ticks of the four frames run with no ammunition.
  EXPECT_EQ(w->EmptyTimer[0], 1920);

  // 3000 ticks after the last projectile the bazooka is withdrawn and lowered.
  w->ResetNormal();
  w->Ammo[0] = 0;
  w->EmptyTimer[0] = 2900;
  Frame(0.02f);  // 96 ticks: 2996
  EXPECT_EQ(w->Available[0], 1);
  // Another 96 ticks reach 3092, past 3000. The bazooka is withdrawn and a change to NoWeapon
  // starts in the same frame.
  Frame(0.02f);
  EXPECT_EQ(w->Available[0], 0);
  EXPECT_EQ(w->SwitchPending, 1);
  EXPECT_EQ(w->RequestedWeapon, NoWeapon);
  for (int i = 0; i < 6; ++i) Frame(0.1f);
  EXPECT_EQ(w->CurrentWeapon, NoWeapon);
  EXPECT_EQ(w->SwitchPending, 0);

  // 10000 ticks with no weapon available end the game.
  int frames = 0;
  // The cap of 100 frames makes a timer that never ends fail the expectation instead of hanging
  // the suite.
  while (!w->Halted && frames < 100) {
    Frame(0.1f);
    ++frames;
  }
  EXPECT_EQ(w->Halted, 1);
  EXPECT_GE(w->NoWeaponTimer, 10000);
  EXPECT_EQ(frames, 20);  // 576 after the lowering, then 480 a frame
}

TEST_F(WeaponsTest, WithdrawnGunIsChangedToThePreferredWeaponWithAmmunition) {
  struct Case {
    int current;
    int bazooka, cannon, machineGun;
    int expected;
  } cases[] = {
      {Bazooka, 0, 5, 5, MachineGun}, {Bazooka, 0, 5, 0, Cannon},      {Bazooka, 0, 0, 0, NoWeapon},
      {MachineGun, 5, 5, 0, Bazooka}, {MachineGun, 0, 5, 0, Cannon},   {Cannon, 5, 0, 5, Bazooka},
      {Cannon, 0, 0, 5, MachineGun},  {Cannon, 0, 0, 0, NoWeapon},
  };
  for (const Case& c : cases) {
    w->ResetNormal();
    w->CurrentWeapon = c.current;
    w->Ammo[0] = c.bazooka;
    w->Ammo[1] = c.cannon;
    w->Ammo[2] = c.machineGun;
    w->Available[0] = w->Available[1] = w->Available[2] = 0;  // the test is on the ammunition
    w->SwitchPending = 0;
    // A single 48-tick frame is enough. With the gun in hand not available, the change is
    // requested within that frame.
    Frame(0.01f);
    EXPECT_EQ(w->SwitchPending, 1) << c.current;
    EXPECT_EQ(w->RequestedWeapon, c.expected) << c.current << " " << c.bazooka << c.cannon << c.machineGun;
  }
}

TEST_F(WeaponsTest, MachineGunFiresBurstsOfThreeWhileHeld) {
  w->ResetEasy();
  w->CurrentWeapon = MachineGun;
  w->FireRequested = 1;
  w->FireHeld = 1;
  std::vector<int> launchFrames;
  // While the trigger is held the cycle repeats every 2880 ticks, six frames, with its launch 1920
  // ticks in.
  for (int frame = 1; frame <= 18; ++frame) {  // 480 ticks a frame
    size_t before = w->Shots.size();
    Frame(0.1f);
    if (w->Shots.size() > before) launchFrames.push_back(frame);
    // The trigger is released after the second launch (4800), yet the third launch at 7680, in
    // frame 16, still takes place.
    if (frame == 12) w->FireHeld = 0;
  }
  // Launches at ticks 1920, 4800 and 7680.
  ASSERT_GE(launchFrames.size(), 3u);
  EXPECT_EQ(launchFrames[0], 4);
  EXPECT_EQ(launchFrames[1], 10);
  EXPECT_EQ(launchFrames[2], 16);
  EXPECT_EQ(launchFrames.size(), 3u);
  // The machine gun's sound is shot2, preloaded before its first play.
  EXPECT_EQ(recorded_sound::calls[0], "preload shot2");

  // Released before the gun was at rest again: no second burst.
  for (int i = 0; i < 30; ++i) Frame(0.1f);
  int shotSounds = 0;
  for (const std::string& call : recorded_sound::calls) shotSounds += call == "play shot2 0 0";
  EXPECT_EQ(shotSounds, 3);
}

TEST_F(WeaponsTest, MachineGunWithOneProjectileSpawnsOnlyTheFirstOfTheBurst) {
  w->ResetNormal();
  w->Ammo[2] = 1;
  w->Available[2] = 1;
  w->CurrentWeapon = MachineGun;
  w->FireRequested = 1;
  w->FireHeld = 1;
  // 17 frames reach 8160 ticks, past all three launch ticks. Counting 3000 from the first launch
  // at 1920 gives 4920, between the second launch at 4800 and the third at 7680.
  for (int i = 0; i < 17; ++i) Frame(0.1f);
  EXPECT_EQ(w->Shots.size(), 1u);
  EXPECT_EQ(w->Ammo[2], 0);
  int shotSounds = 0;
  for (const std::string& call : recorded_sound::calls) shotSounds += call == "play shot2 0 0";
  // The second launch still sounds; 3000 ticks after the last projectile the
  // gun is withdrawn, before the third.
  EXPECT_EQ(shotSounds, 2);
  EXPECT_EQ(w->Available[2], 0);
}

TEST_F(WeaponsTest, MachineGunPressAndReleaseBetweenFramesFiresNothing) {
  w->ResetEasy();
  w->CurrentWeapon = MachineGun;
  w->FireRequested = 1;
  // FireHeld is already clear when the first frame runs, so the request starts no burst and makes
  // no sound.
  w->FireHeld = 0;
  for (int i = 0; i < 20; ++i) Frame(0.1f);
  EXPECT_TRUE(w->Shots.empty());
  EXPECT_TRUE(recorded_sound::calls.empty());
}

TEST_F(WeaponsTest, BazookaClickAfterTheLaunchQueuesOneShot) {
  w->ResetNormal();
  w->FireRequested = 1;
  for (int i = 0; i < 4; ++i) Frame(0.1f, 0);  // launched at 1920
  ASSERT_EQ(w->Shots.size(), 1u);
  w->FireRequested = 1;
  w->FireRequested = 1;  // two clicks: one request
  // Twelve more frames reach 7680 ticks. The queued request starts one more cycle after the first
  // ends, and 20 minus two launches leaves 18.
  for (int i = 0; i < 12; ++i) Frame(0.1f, 0);
  EXPECT_EQ(w->Shots.size(), 2u);
  EXPECT_EQ(w->Ammo[0], 18);
}

TEST_F(WeaponsTest, ChangeOfGunLowersThenRaises) {
  w->ResetEasy();
  w->RequestWeapon(Cannon);
  int frames = 0;
  while (w->SwitchPending && frames < 100) {
    Frame(0.1f);  // 480 ticks: lowered after 5 frames, raised after 5 more
    ++frames;
    if (frames == 2) w->RequestWeapon(MachineGun);  // still lowering: only the target changes
  }
  EXPECT_EQ(w->CurrentWeapon, MachineGun);
  EXPECT_EQ(frames, 9);  // the raise starts in the frame the lowering ends
  // After the change the bazooka model is left ready, and the machine gun's raise has stopped
  // running.
  EXPECT_EQ(w->BazookaModel->ActionReady, 1);
  EXPECT_EQ(w->MachineGunModel->ReturnRunning, 0);

  // A request for the gun in hand lowers and raises it again.
  w->RequestWeapon(MachineGun);
  frames = 0;
  while (w->SwitchPending && frames < 100) {
    Frame(0.1f);
    ++frames;
  }
  EXPECT_EQ(frames, 9);
  EXPECT_EQ(w->CurrentWeapon, MachineGun);
  EXPECT_EQ(w->MachineGunModel->ActionReady, 1);
}

TEST_F(WeaponsTest, RequestDuringTheRaiseFinishesItThenChangesAgain) {
  w->ResetEasy();
  w->RequestWeapon(Cannon);
  for (int i = 0; i < 7; ++i) Frame(0.1f);  // the cannon is coming up
  ASSERT_EQ(w->CannonModel->ReturnRunning, 1);
  w->RequestWeapon(MachineGun);
  int frames = 0;
  while (w->SwitchPending && frames < 100) {
    Frame(0.1f);
    ++frames;
  }
  EXPECT_LT(frames, 100);  // never stuck
  EXPECT_EQ(w->CurrentWeapon, MachineGun);
  // The cannon model, interrupted while coming up, ends ready as well.
  EXPECT_EQ(w->CannonModel->ActionReady, 1);
}

TEST_F(WeaponsTest, RequestWithNoGunInHandRaisesItAtOnce) {
  w->ResetEasy();
  w->CurrentWeapon = NoWeapon;
  w->RequestWeapon(Cannon);
  int frames = 0;
  while (w->SwitchPending && frames < 100) {
    Frame(0.1f);
    ++frames;
  }
  EXPECT_EQ(w->CurrentWeapon, Cannon);
  // Five frames of 480 ticks: with nothing in hand only the raise runs, and no lowering comes
  // first.
  EXPECT_EQ(frames, 5);
}

TEST_F(WeaponsTest, BonusWithNoGunInHandBringsItUp) {
  w->ResetNormal();
  w->Ammo[0] = 0;
  w->Available[0] = 0;
  // Asking for NoWeapon lowers the bazooka, and eight frames leave the hands empty, so the
  // no-weapon timer runs.
  w->RequestWeapon(NoWeapon);
  for (int i = 0; i < 8; ++i) Frame(0.1f);
  ASSERT_EQ(w->CurrentWeapon, NoWeapon);
  ASSERT_EQ(w->SwitchPending, 0);
  const int timer = w->NoWeaponTimer;
  EXPECT_GT(timer, 0);

  w->Ammo[1] = 10;  // the actor manager's bonus
  w->Available[1] = 1;
  // Ammunition and availability alone bring the cannon up, without any request. The timer keeps
  // its recorded value: it neither resets nor advances once a gun is available.
  for (int i = 0; i < 6; ++i) Frame(0.1f);
  EXPECT_EQ(w->CurrentWeapon, Cannon);
  EXPECT_EQ(w->SwitchPending, 0);
  EXPECT_EQ(w->NoWeaponTimer, timer);
}

TEST_F(WeaponsTest, RequestForAnUnknownWeaponIsDropped) {
  w->ResetEasy();
  // 7 is not one of the weapons, so no change starts and the bazooka can still fire.
  w->RequestWeapon(7);
  Frame(0.1f);
  EXPECT_EQ(w->SwitchPending, 0);
  EXPECT_EQ(w->CurrentWeapon, Bazooka);
  w->FireRequested = 1;
  for (int i = 0; i < 4; ++i) Frame(0.1f);
  EXPECT_EQ(w->Shots.size(), 1u);
}

TEST_F(WeaponsTest, ClickDuringAChangeFiresTheNewGun) {
  w->ResetEasy();
  w->RequestWeapon(Cannon);
  Frame(0.1f, 0);
  w->FireRequested = 1;
  // The request is held through the change and fires nothing until the cannon is in hand.
  for (int i = 0; i < 8; ++i) Frame(0.1f, 0);
  ASSERT_EQ(w->CurrentWeapon, Cannon);
  EXPECT_TRUE(w->Shots.empty());
  EXPECT_EQ(w->FireRequested, 1);
  for (int i = 0; i < 4; ++i) Frame(0.1f, 0);
  ASSERT_EQ(w->Shots.size(), 1u);
  EXPECT_EQ(w->Shots[0].Weapon, Cannon);
}

TEST_F(WeaponsTest, ChangeDuringFiringContinuesFromTheFiringClock) {
  w->ResetEasy();
  w->FireRequested = 1;
  for (int i = 0; i < 4; ++i) Frame(0.1f, 0);  // firing clock 1920
  w->RequestWeapon(Cannon);
  Frame(0.1f, 0);  // 2400: past 2160, lowered at once
  EXPECT_EQ(w->BazookaModel->ActionRunning, 0);
  EXPECT_EQ(w->CannonModel->ReturnRunning, 1);
}

TEST_F(WeaponsTest, FlightFollowsTheBallisticPathInLaunchSpace) {
  D3DXMATRIX camera;
  D3DXMatrixTranslation(&camera, 5, 0, 0);
  w->SetTime(0);
  w->SpawnShot(0, camera, Cannon);
  w->SetElapsed(0.02f);
  for (int i = 1; i <= 50; ++i) {
    w->SetTime(0.02f * i);
    w->DrawFiring(nullptr, Identity(), 0);
  }
  const float a = 2.7f * 3.14f / 180.0f;
  const float t = 1.0f;
  ASSERT_EQ(w->Shots.size(), 1u);
  const Shot& shot = w->Shots[0];
  // The angle is 2.7 degrees converted with 3.14 for pi, about 0.0471 rad. After 50 frames of 0.02
  // s, t = 1 s, so the forward offset is about 99.889 and the height about 4.708 − 4.9 = −0.192.
  EXPECT_NEAR(shot.Offset._43, std::cos(a) * 100 * t, 1e-3);
  EXPECT_NEAR(shot.Offset._42, std::sin(a) * 100 * t - 4.9f * t * t, 1e-3);
  EXPECT_NEAR(shot.World._41, 5.0f, 1e-4);  // the offset applied in launch space
  EXPECT_NEAR(shot.World._43, 99.889f, 0.01);

  // A slow frame moves the flight clock by 0.05 s only, later frames catch up.
  w->SetTime(2.0f);
  w->DrawFiring(nullptr, Identity(), 0);
  // From 1.0 s, a one-second gap moves SimTime by the 0.05 s cap only. Nineteen further draws at
  // the same clock add 0.05 each: 1.05 + 0.95 = 2.0.
  EXPECT_NEAR(w->Shots[0].SimTime, 1.05f, 1e-5);
  EXPECT_NEAR(w->FlightTime, 1.05f, 1e-5);
  for (int i = 0; i < 19; ++i) w->DrawFiring(nullptr, Identity(), 0);
  EXPECT_NEAR(w->Shots[0].SimTime, 2.0f, 1e-5);
}

TEST_F(WeaponsTest, StuckProjectileFallsWithRotatingSoundsAndIsRemoved) {
  w->SetTime(0);
  for (int i = 0; i < 5; ++i) w->SpawnShot(0, Identity(), MachineGun);
  w->Shots[4].Weapon = Cannon;
  w->SetElapsed(0.02f);
  w->SetTime(0.1f);
  for (int i = 0; i < 2; ++i) w->DrawFiring(nullptr, Identity(), 1);
  for (Shot& shot : w->Shots) {
    shot.Hit = 1;
    // The aim point lies 50 units beyond each shot, which sets the fall sound's distances.
    shot.AimPointAtHit = D3DXVECTOR3(shot.World._41, shot.World._42, shot.World._43 + 50);
  }
  const float frozen = w->Shots[0].FrozenDistance;
  recorded_sound::calls.clear();
  // Stuck where they hit until 2.0 s after the launch: no fall yet.
  for (int i = 1; i <= 95; ++i) {
    w->SetTime(0.1f + 0.02f * i);
    w->DrawFiring(nullptr, Identity(), 1);
  }
  // A hit freezes the shot at its distance; it neither moves nor sounds until 2.0 s after its
  // launch.
  EXPECT_FLOAT_EQ(w->Shots[0].FrozenDistance, frozen);
  EXPECT_NEAR(w->Shots[0].World._43, frozen, 1e-4);
  EXPECT_TRUE(recorded_sound::calls.empty());
  w->SetTime(2.1f);
  w->DrawFiring(nullptr, Identity(), 1);
  // Each of the five shots makes four calls (preload, position, distances, play) in the frame its
  // fall begins.
  ASSERT_EQ(recorded_sound::calls.size(), 20u);
  char position[64];
  snprintf(position, sizeof position, "position loose1 0.00 %.2f %.2f", w->Shots[0].World._42, frozen);
  EXPECT_EQ(recorded_sound::calls[0], "preload loose1");
  EXPECT_EQ(recorded_sound::calls[1], position);
  EXPECT_EQ(recorded_sound::calls[2], "distances loose1 10.00 20.00 0");  // 50 / 5
  EXPECT_EQ(recorded_sound::calls[3], "play loose1 0 0");
  EXPECT_EQ(recorded_sound::calls[4], "preload loose2");
  EXPECT_EQ(recorded_sound::calls[8], "preload loose3");
  EXPECT_EQ(recorded_sound::calls[12], "preload loose4");
  // Fall sounds rotate through loose1 to loose4 and wrap, so the fifth shot uses loose1 again and
  // the index is left at 1.
  EXPECT_EQ(recorded_sound::calls[16], "preload loose1");
  EXPECT_EQ(w->FallSoundIndex, 1);

  // The machine-gun falls last 7200 ticks, the cannon's 8640.
  recorded_sound::calls.clear();
  w->SetElapsed(0.5f);  // 2400 ticks
  // The first frame after the earlier 96-tick frame takes the falls to 2496 ticks, the second to
  // 4896.
  for (int i = 0; i < 2; ++i) w->DrawFiring(nullptr, Identity(), 1);
  EXPECT_EQ(w->Shots.size(), 5u);  // 4896 ticks
  w->DrawFiring(nullptr, Identity(), 1);  // 7296
  ASSERT_EQ(w->Shots.size(), 1u);
  EXPECT_EQ(w->Shots[0].Weapon, Cannon);
  w->DrawFiring(nullptr, Identity(), 1);
  // The fourth frame reaches 9696, past the cannon's 8640. None of these frames made a sound call.
  EXPECT_TRUE(w->Shots.empty());
  EXPECT_TRUE(recorded_sound::calls.empty());
}

TEST_F(WeaponsTest, ActorHitFallsAtOnceAndBazookaStaysSilent) {
  struct Case {
    int weapon;
    size_t calls;
  } cases[] = {{Bazooka, 0}, {MachineGun, 4}, {Cannon, 4}};
  for (const Case& c : cases) {
    w->Shots.clear();
    recorded_sound::calls.clear();
    w->FallSoundIndex = 2;
    w->SetTime(0);
    w->SpawnShot(0, Identity(), c.weapon);
    w->SetElapsed(0.02f);
    w->SetTime(0.1f);
    w->DrawFiring(nullptr, Identity(), 1);
    w->Shots[0].Hit = 1;
    // With this state set on a hit, the fall starts in the next frame instead of waiting for 2.0
    // s. FallTime then holds that frame's 96 ticks.
    w->Shots[0].State = "an";
    w->SetTime(0.12f);
    w->DrawFiring(nullptr, Identity(), 1);
    EXPECT_EQ(recorded_sound::calls.size(), c.calls) << c.weapon;
    // A machine-gun or cannon fall plays loose3 and moves the index from 2 to 3. A bazooka fall
    // plays nothing and leaves it at 2.
    EXPECT_EQ(w->FallSoundIndex, c.calls ? 3 : 2) << c.weapon;
    EXPECT_EQ(w->Shots[0].FallSoundPending, 0) << c.weapon;
    EXPECT_FLOAT_EQ(w->Shots[0].FallTime, 96) << c.weapon;
  }
  // Sound off: nothing played, the index stays.
  recorded_sound::calls.clear();
  w->Shots.clear();
  w->SpawnShot(0.12f, Identity(), Cannon);
  w->Shots[0].State = "an";
  // With sound off the pending fall sound is still cleared, so it does not play when sound
  // returns.
  w->DrawFiring(nullptr, Identity(), 0);
  EXPECT_TRUE(recorded_sound::calls.empty());
  EXPECT_EQ(w->Shots[0].FallSoundPending, 0);
}

TEST_F(WeaponsTest, ProjectileOutOfRangeLeavesTheListAndOthersStillUpdate) {
  w->SetTime(0);
  w->SpawnShot(0, Identity(), Bazooka);
  w->SetElapsed(0.05f);
  for (int i = 1; i <= 41; ++i) {  // to 2.05 s: the first is past 200 units
    w->SetTime(0.05f * i);
    if (i == 30) w->SpawnShot(w->Time, Identity(), Bazooka);
    w->DrawFiring(nullptr, Identity(), 0);
    // At 2.0 s the first shot's forward offset is about 199.78, still within 200. At 2.05 s it is
    // about 204.8, so it leaves in the last frame.
    if (i == 40) {
      ASSERT_EQ(w->Shots.size(), 2u);
    }
  }
  ASSERT_EQ(w->Shots.size(), 1u);
  EXPECT_NEAR(w->Shots[0].LaunchTime, 1.5f, 1e-5);
  EXPECT_NEAR(w->Shots[0].SimTime, 2.05f, 1e-5);  // updated in the frame the first left
}

}  // namespace
