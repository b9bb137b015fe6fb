// The actor manager on the generated meshes: loading, culling, hits with
// their sounds and scoring, the cannon's group, streak and pilot bonuses,
// and the fall and return cycle.
#include "game/ActorManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scene/Bounds.h"
#include "tests/support/GeneratedData.h"
#include "tests/support/SoundCallRecorder.h"
#include "tests/support/StubDevice.h"

namespace {

// The aim points every frame passes to the manager: a direct hit keeps kFarPick as the shot's
// AimPointAtHit, and the hit sound's distance is measured from it.
const D3DXVECTOR3 kFarPick(0, 0, 100);
const D3DXVECTOR3 kNearPick(0, 0, 10);

class ActorsTest : public ::testing::Test {
 protected:
  // Each test starts with a freshly loaded manager, the recording sound hook, no shots and all
  // three slots of the PlayerWeapons instance at zero. That instance is shared and outlives the
  // fixture, so the table tests call SetUp again for each case to clear it.
  void SetUp() override {
    // An ASSERT here stops the test before anything loads from a missing data folder.
    ASSERT_TRUE(data.Entered());
    actors.reset(new ActorManager);
    actors->Load(&device);
    actors->Sound = recorded_sound::Recorder();
    weapons = PlayerWeapons::Instance();
    weapons->Shots.clear();
    weapons->Halted = 1;  // no airplane or restore sounds unless a test wants them
    for (int i = 0; i < 3; ++i) {
      weapons->Ammo[i] = 0;
      weapons->Available[i] = 0;
      weapons->Earned[i] = 0;
    }
    // Two zero-time frames then run culling and drawing once before the test acts, and the calls
    // they recorded are dropped, so each test sees only the sounds its own frames make.
    LookAlong(D3DXVECTOR3(0, 0, 1));
    Frame(0);
    Frame(0);
    recorded_sound::calls.clear();
  }
  void TearDown() override {
    weapons->Shots.clear();
  }

  static void LookAlong(const D3DXVECTOR3& view) {
    // The eye is at the origin and the builder is given the negated view. With (0,0,1) every
    // animal is in view, as the culling test checks first. With (0,0,-1) every animal is out of
    // view.
    ViewFrustum::Instance()->Build(D3DXVECTOR3(0, 0, 0), -view, D3DXVECTOR3(0, 1, 0), 2.0f, 1.5f, 100.0f);
  }

  // One frame of the game controller: update then draw.
  void Frame(float elapsed, BYTE soundOn = 0, BYTE musicOn = 1) {
    // Culling runs before update and draw, so visibility and the track sound points are current
    // when the shots are tested.
    actors->CullAgainstFrustum(kFarPick, musicOn);
    actors->SetElapsed(elapsed);
    actors->UpdateAndDraw(soundOn, kFarPick, kNearPick);
  }

  // A point inside the largest face of a figure's own mesh, as last drawn,
  // and that face's normal: a ray along -normal from just off it meets it.
  static void FaceOf(AnimatedModel* model, const char* frame, D3DXVECTOR3* point, D3DXVECTOR3* normal) {
    // Works on the figure's frame as last drawn, since the corners go through its Combined matrix.
    ModelFrame* f = model->SelectedRoot->FindFrame(frame);
    ID3DXMesh* mesh = f->MeshParts->Mesh;
    UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
    // The index buffer holds 16-bit or 32-bit indices according to the mesh's options. Both are
    // read into a DWORD.
    bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    BYTE* vertices = nullptr;
    BYTE* indices = nullptr;
    mesh->LockVertexBuffer(0, &vertices);
    mesh->LockIndexBuffer(0, &indices);
    // best starts below zero, so even a first face of zero area is taken and point and normal are
    // set whenever the mesh has any face. A mesh with no faces leaves both untouched.
    float best = -1;
    for (DWORD face = 0; face < mesh->GetNumFaces(); ++face) {
      D3DXVECTOR3 corner[3];
      for (int k = 0; k < 3; ++k) {
        DWORD index = wide ? reinterpret_cast<DWORD*>(indices)[face * 3 + k]
                           : reinterpret_cast<WORD*>(indices)[face * 3 + k];
        // The position is the first field of an FVF vertex, so the vertex's first three floats are
        // its local position.
        D3DXVECTOR3 local = *reinterpret_cast<D3DXVECTOR3*>(vertices + index * stride);
        D3DXVec3TransformCoord(&corner[k], &local, &f->Combined);
      }
      D3DXVECTOR3 e1 = corner[1] - corner[0], e2 = corner[2] - corner[0], cross;
      D3DXVec3Cross(&cross, &e1, &e2);
      // The cross product's length is twice the triangle's area, which ranks faces the same way.
      // Because equal areas are skipped, a tie keeps the earlier face.
      float area = D3DXVec3Length(&cross);
      if (area <= best) continue;
      best = area;
      *point = (corner[0] + corner[1] + corner[2]) / 3.0f;
      D3DXVec3Normalize(normal, &cross);
    }
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
  }

  // A shot in flight placed so that its ray meets a figure's surface. The
  // ray's direction is the shot's turned SphereCentre taken as a point into
  // the figure's space, so in the world it runs along SphereCentre minus the
  // figure's origin: back towards the eye.
  Shot& ShotAtFigure(AnimatedModel* model, const char* frame, int weapon) {
    D3DXVECTOR3 point, normal;
    FaceOf(model, frame, &point, &normal);
    const D3DXMATRIX& combined = model->SelectedRoot->FindFrame(frame)->Combined;
    Shot s;
    s.SphereCentre = D3DXVECTOR3(0.15f, -0.4f, 3.2f);
    // The direction runs from the frame's world origin, its Combined translation row, to
    // SphereCentre.
    D3DXVECTOR3 along = s.SphereCentre - D3DXVECTOR3(combined._41, combined._42, combined._43);
    D3DXVec3Normalize(&along, &along);
    // Starting half a unit short of the face centre, the ray reaches the face after 0.5 along that
    // direction.
    D3DXVECTOR3 origin = point - along * 0.5f;
    // The shot's World holds a translation only. Its last row is the ray's start, which
    // FlatFrameCannotBeHit reads back.
    D3DXMatrixTranslation(&s.World, origin.x, origin.y, origin.z);
    s.Weapon = weapon;
    weapons->Shots.push_back(s);
    return weapons->Shots.back();
  }

  // Aims at the animal's own named frame, then resolves the shot in one frame of zero time, so no
  // fall has advanced yet.
  void ShootAnimal(int index, int weapon, BYTE soundOn = 0) {
    const AnimalRecord& a = actors->Animals[index];
    ShotAtFigure(a.Model, a.Name, weapon);
    Frame(0, soundOn);
  }

  InGeneratedData data;
  stub::Device device;
  std::unique_ptr<ActorManager> actors;
  PlayerWeapons* weapons = nullptr;
};

TEST_F(ActorsTest, LoadFindsTheThirtyTrackFramesTheAnimalsAndThePilot) {
  // This uses a manager of its own rather than the fixture's, so none of SetUp's frames have run.
  // A fresh load has score 0, restore sound 1 pending and every track sound distance at zero.
  ActorManager fresh;
  fresh.Load(&device);
  ASSERT_EQ(fresh.Animals.size(), 30u);
  EXPECT_STREQ(fresh.Animals[3].Name, "piat");
  EXPECT_STREQ(fresh.Animals[29].TrackFrame, "v30");
  EXPECT_STREQ(fresh.Animals[29].HitSound, "oops30");
  for (const AnimalRecord& a : fresh.Animals) {
    ASSERT_NE(fresh.TrackModel->SelectedRoot->FindFrame(a.TrackFrame), nullptr) << a.TrackFrame;
    ModelFrame* own = a.Model->SelectedRoot ? a.Model->SelectedRoot->FindFrame(a.Name) : nullptr;
    ASSERT_NE(own, nullptr) << a.Name;
    EXPECT_NE(own->MeshParts, nullptr) << a.Name;
    EXPECT_EQ(a.Model->ActionReady, 1);
    EXPECT_EQ(a.Visible, 1);
  }
  EXPECT_NE(fresh.PilotModel->SelectedRoot->FindFrame("aibolit"), nullptr);
  EXPECT_NE(fresh.FlightPathModel->SelectedRoot->FindFrame("samolet"), nullptr);
  EXPECT_NE(fresh.FallModelDirect->RootFrame->FindFrame("locator1"), nullptr);
  EXPECT_NE(fresh.SpawnModel->RootFrame->FindFrame("krolik"), nullptr);
  EXPECT_EQ(fresh.GetScore(), 0);
  EXPECT_EQ(fresh.NextRestoreSound, 1);
  EXPECT_EQ(fresh.RestoreSoundPending, 1);
  for (float d : fresh.TrackSoundDistance) EXPECT_EQ(d, 0.0f);
}

TEST_F(ActorsTest, CullingHidesAnimalsBehindTheEyeButKeepsTheirSoundPoints) {
  for (const AnimalRecord& a : actors->Animals) EXPECT_EQ(a.Visible, 1) << a.Name;
  D3DXVECTOR3 soundPoint = actors->TrackSoundPosition[0];
  EXPECT_GT(actors->TrackSoundDistance[0], 0.0f);

  LookAlong(D3DXVECTOR3(0, 0, -1));
  // Turning the view around hides each animal, its track frame and the plane's frame, while the
  // sound point kept from the last cull stays as it was.
  actors->CullAgainstFrustum(kFarPick, 0);
  for (const AnimalRecord& a : actors->Animals) {
    EXPECT_EQ(a.Visible, 0) << a.Name;
    EXPECT_EQ(actors->TrackModel->SelectedRoot->FindFrame(a.TrackFrame)->Visible, 0);
  }
  EXPECT_EQ(actors->FlightPathModel->SelectedRoot->FindFrame("samolet")->Visible, 0);
  EXPECT_EQ(actors->TrackSoundPosition[0], soundPoint);

  // Out of view an animal cannot be hit directly.
  ShotAtFigure(actors->Animals[4].Model, "winni", Bazooka);
  // Update and draw only: the shot is tested against the visibility the reversed cull just set.
  actors->UpdateAndDraw(0, kFarPick, kNearPick);
  EXPECT_EQ(actors->Animals[4].Model->HitFlag, 0);
  EXPECT_EQ(weapons->Shots[0].Hit, 0);
  EXPECT_EQ(actors->GetScore(), 0);
}

TEST_F(ActorsTest, FourthTrackSoundFollowsOnlyWithMusicOn) {
  ActorManager fresh;
  fresh.Load(&device);
  // No frame has run on this manager yet, so the track is drawn once by hand before the culls.
  fresh.TrackModel->Draw();
  fresh.CullAgainstFrustum(kFarPick, 0);
  EXPECT_GT(fresh.TrackSoundDistance[2], 0.0f);
  EXPECT_EQ(fresh.TrackSoundDistance[3], 0.0f);
  // With music off the cull sets the third distance but leaves the fourth at zero. A second cull
  // with music on sets it.
  fresh.CullAgainstFrustum(kFarPick, 1);
  EXPECT_GT(fresh.TrackSoundDistance[3], 0.0f);
}

TEST_F(ActorsTest, DirectHitScoresAndPlaysItsSoundAtTheTrackFrame) {
  const AnimalRecord& a = actors->Animals[4];
  ShotAtFigure(a.Model, a.Name, Bazooka);
  Frame(0, 1);
  const Shot& s = weapons->Shots[0];
  EXPECT_EQ(s.Hit, 1);
  EXPECT_EQ(s.State, "an");
  EXPECT_EQ(s.AimPointAtHit, kFarPick);
  EXPECT_EQ(a.Model->HitFlag, 1);
  EXPECT_EQ(actors->GetScore(), 1);

  // Animal index i uses track frame v(i+1) and sound oops(i+1), so animal 4 is heard at v5's box
  // centre.
  const D3DXVECTOR3 c = actors->TrackModel->SelectedRoot->FindFrame("v5")->BoxCentre;
  D3DXVECTOR3 diff = c - kFarPick;
  char position[128], distances[128];
  snprintf(position, sizeof position, "position oops5 %.2f %.2f %.2f", c.x, c.y, c.z);
  // The first distance is the length from kFarPick to that centre divided by 6. A centre 60 units
  // away would give 10.00. It is followed by the fixed 20.00 and 0.
  snprintf(distances, sizeof distances, "distances oops5 %.2f 20.00 0", D3DXVec3Length(&diff) / 6);
  EXPECT_EQ(recorded_sound::calls, (std::vector<std::string>{"preload oops5", position, distances, "play oops5 0 0"}));

  // The shot is spent: later frames neither hit again nor score.
  Frame(0, 1);
  EXPECT_EQ(actors->GetScore(), 1);
  EXPECT_EQ(a.Model->ActionRunning, 1);
}

TEST_F(ActorsTest, HitFigureFallsStaysAwayAndComesBackWithTheRestoreSounds) {
  weapons->Halted = 0;
  AnimalRecord& a = actors->Animals[7];
  // Any HitKind left from before is cleared once the figure stands again, as the check after the
  // return shows.
  a.HitKind = 3;  // kept from an earlier knock-over
  ShootAnimal(7, Bazooka);
  // Elapsed seconds become ticks at 4800 per second: 1.0 s gives the 4800 on ActionClock, and 0.5
  // s gives 2400.
  Frame(1.0f);  // 4800 ticks into the fall
  EXPECT_EQ(a.Model->ActionRunning, 1);
  EXPECT_FLOAT_EQ(a.Model->ActionClock, 4800.0f);

  // Starting the counter at 4 makes the restore sound played restore4. After it plays, the counter
  // reads 1 and nothing is pending.
  actors->NextRestoreSound = 4;
  recorded_sound::calls.clear();
  // Half-second frames: 2400 ticks each, so the return is seen running.
  for (int i = 0; i < 40 && !a.Model->ReturnRunning; ++i) Frame(0.5f, 1);
  EXPECT_EQ(a.Model->ReturnRunning, 1);
  EXPECT_EQ(a.Model->HitFlag, 1);
  std::vector<std::string> played = recorded_sound::Played();
  EXPECT_EQ(std::count(played.begin(), played.end(), "restore4"), 1);
  // With Halted cleared, every other sound played in those frames is the airplane.
  EXPECT_EQ(std::count(played.begin(), played.end(), "airplane"), int(played.size()) - 1);
  EXPECT_EQ(actors->NextRestoreSound, 1);
  EXPECT_EQ(actors->RestoreSoundPending, 0);

  Frame(0.5f);  // past the 3600 ticks of coming back
  EXPECT_EQ(a.Model->HitFlag, 0);
  EXPECT_EQ(a.Model->ActionReady, 1);
  EXPECT_EQ(a.Model->ReturnRunning, 0);
  EXPECT_EQ(a.HitKind, 0);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // The return restores the figure's own frame transform to identity.
  EXPECT_EQ(D3DXMATRIX(a.Model->SelectedRoot->FindFrame(a.Name)->Transform), identity);

  // Standing again, it can be hit again.
  ShootAnimal(7, Bazooka);
  EXPECT_EQ(actors->GetScore(), 2);
}

TEST_F(ActorsTest, CannonKnocksOverTheStandingNeighboursOfItsGroup) {
  struct Case {
    int hit;
    std::vector<std::pair<int, int>> knocked;  // index, HitKind
  };
  // A cannon hit also knocks over the standing neighbours: the one below gets HitKind 2 and the
  // one above gets 3. Animals 0 and 29 have one neighbour each. Animal 9 knocks only 10, so 8 lies
  // outside its group. Hitting 4 scores 3, for itself, 3 and 5.
  const Case cases[] = {
      {4, {{3, 2}, {5, 3}}},
      {0, {{1, 2}}},
      {29, {{28, 2}}},
      {9, {{10, 2}}},
  };
  for (const Case& c : cases) {
    SetUp();
    weapons->Ammo[PlayerWeapons::SlotOf(Cannon)] = 5;
    ShootAnimal(c.hit, Cannon, 1);
    EXPECT_EQ(actors->GetScore(), int(1 + c.knocked.size())) << c.hit;
    std::vector<std::string> played = recorded_sound::Played();
    EXPECT_EQ(played.size(), 1 + c.knocked.size()) << c.hit;
    for (auto [index, kind] : c.knocked) {
      EXPECT_EQ(actors->Animals[index].Model->HitFlag, 1) << c.hit << " " << index;
      EXPECT_EQ(actors->Animals[index].HitKind, kind) << c.hit << " " << index;
    }
    for (int i = 0; i < 30; ++i) {
      bool expected = i == c.hit;
      for (auto k : c.knocked) expected |= k.first == i;
      EXPECT_EQ(actors->Animals[i].Model->HitFlag, expected ? 1 : 0) << c.hit << " " << i;
    }
    // The animal hit directly keeps HitKind 0. Only knocked neighbours get a kind.
    EXPECT_EQ(actors->Animals[c.hit].HitKind, 0);
  }
}

TEST_F(ActorsTest, NeighbourAlreadyDownIsNotKnockedAgain) {
  actors->Animals[5].Model->HitFlag = 1;
  actors->Animals[5].HitKind = 0;
  ShootAnimal(4, Cannon);
  // Score 2 is for 4 and its lower neighbour 3. Animal 5 is already down, so it adds nothing and
  // its HitKind stays 0.
  EXPECT_EQ(actors->GetScore(), 2);
  EXPECT_EQ(actors->Animals[5].HitKind, 0);
}

// Three direct hits from shots fired one after another give the bonus.
TEST_F(ActorsTest, StreakBonusesPerWeaponInTheNormalGameOnly) {
  struct Case {
    int weapon;
    GameMode mode;
    bool missInBetween;
    int bonusSlot;
    int bonusAmmo;
    int bonusEarned;
  };
  const int bazooka = PlayerWeapons::SlotOf(Bazooka), cannon = PlayerWeapons::SlotOf(Cannon),
            machineGun = PlayerWeapons::SlotOf(MachineGun);
  const Case cases[] = {
      {Bazooka, Normal, false, machineGun, 60, 1},
      {MachineGun, Normal, false, cannon, 10, 1},
      {Cannon, Normal, false, bazooka, 20, 0},
      {Bazooka, Easy, false, machineGun, 0, 0},
      {Bazooka, Normal, true, machineGun, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    actors->SetGameMode(c.mode);
    int slot = PlayerWeapons::SlotOf(c.weapon);
    // Each hit's shot finds the ammunition one lower than the last: 9, 8, 7. With a miss in
    // between, the third finds 6 instead, the gap stands for a shot that hit nothing, and no bonus
    // follows.
    int ammo = 9;
    for (int hit = 0; hit < 3; ++hit) {
      weapons->Ammo[slot] = ammo--;
      if (c.missInBetween && hit == 1) ammo--;  // a shot fired in between that hit nothing
      ShootAnimal(hit * 3 + 1, c.weapon);
    }
    SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " mode " << int(c.mode) << " miss " << c.missInBetween);
    // A bazooka streak gives the machine gun 60 rounds and marks it earned. A machine-gun streak
    // gives the cannon 10, also earned. A cannon streak gives the bazooka 20 without marking it
    // earned. The Easy game gives nothing.
    EXPECT_EQ(weapons->Ammo[c.bonusSlot], c.bonusAmmo);
    // A slot becomes available exactly when the bonus put ammunition in it.
    EXPECT_EQ(weapons->Available[c.bonusSlot], c.bonusAmmo ? 1 : 0);
    EXPECT_EQ(weapons->Earned[c.bonusSlot], c.bonusEarned);
  }
}

TEST_F(ActorsTest, TwoShotsOfOneGunFoundTheSameAmmunitionStartTheStreakAgain) {
  int slot = PlayerWeapons::SlotOf(Bazooka);
  weapons->Ammo[slot] = 8;
  ShootAnimal(1, Bazooka);
  ShootAnimal(4, Bazooka);  // fired together with the first: same ammunition
  // Both shots found 8, so the second restarts the count at 1 rather than reaching 2. The shot
  // that finds 7 makes 2, still short of the machine-gun bonus.
  EXPECT_EQ(actors->BazookaStreak, 1);
  weapons->Ammo[slot] = 7;
  ShootAnimal(7, Bazooka);
  EXPECT_EQ(actors->BazookaStreak, 2);
  EXPECT_EQ(weapons->Ammo[PlayerWeapons::SlotOf(MachineGun)], 0);
}

TEST_F(ActorsTest, PilotHitScoresTwentyAndRefillsEarnedGuns) {
  const int machineGun = PlayerWeapons::SlotOf(MachineGun), cannon = PlayerWeapons::SlotOf(Cannon);
  weapons->Earned[machineGun] = 1;
  ShotAtFigure(actors->PilotModel, "aibolit", Bazooka);
  Frame(0, 1);
  EXPECT_EQ(actors->GetScore(), 20);
  EXPECT_EQ(weapons->Shots[0].Hit, 1);
  EXPECT_EQ(weapons->Shots[0].State, "an");
  // The pilot's hit refills only guns earned in this game: the machine gun to 30, while the cannon
  // stays unavailable.
  EXPECT_EQ(weapons->Ammo[machineGun], 30);
  EXPECT_EQ(weapons->Available[machineGun], 1);
  EXPECT_EQ(weapons->Available[cannon], 0);  // never earned in this game
  // The pilot's hit sound is oops0, below the animals' oops1 to oops30.
  EXPECT_EQ(recorded_sound::Played(), std::vector<std::string>{"oops0"});

  // It vanishes, comes back and can be hit again only then.
  Frame(0.1f);
  // A tenth of a second later the pilot is already on its way back. A further second makes it
  // hittable again.
  EXPECT_EQ(actors->PilotModel->ReturnRunning, 1);
  Frame(1.0f);
  EXPECT_EQ(actors->PilotModel->HitFlag, 0);
  EXPECT_EQ(actors->PilotModel->ActionReady, 1);
}

TEST_F(ActorsTest, EasyPilotHitScoresOnceAndLeavesTheShotFlying) {
  const int machineGun = PlayerWeapons::SlotOf(MachineGun);
  weapons->Earned[machineGun] = 1;
  actors->SetGameMode(Easy);
  ShotAtFigure(actors->PilotModel, "aibolit", Bazooka);
  // Two frames still score only once. In the Easy game the shot is neither marked hit nor given
  // the "an" state, and nothing is refilled.
  Frame(0);
  Frame(0);
  EXPECT_EQ(actors->GetScore(), 20);
  EXPECT_EQ(weapons->Shots[0].Hit, 0);
  EXPECT_EQ(weapons->Shots[0].State, "");
  EXPECT_EQ(weapons->Ammo[machineGun], 0);
}

TEST_F(ActorsTest, SoundOffPlaysNothing) {
  weapons->Halted = 0;
  ShootAnimal(4, Cannon, 0);
  // Sixteen seconds of frames with sound off record no call at all, and the restore counter does
  // not move.
  for (int i = 0; i < 16; ++i) Frame(1.0f, 0);
  EXPECT_TRUE(recorded_sound::calls.empty());
  EXPECT_EQ(actors->NextRestoreSound, 1);
}

TEST_F(ActorsTest, ResetStandsEveryoneUpButKeepsHitKindAndThePilotsHit) {
  ShootAnimal(4, Cannon);
  Frame(1.0f);
  actors->PilotModel->HitFlag = 1;
  actors->PilotModel->ActionRunning = 1;
  actors->BazookaStreak = 2;
  // The state going in is a cannon hit on 4 that knocked over 3 and 5, one second into their
  // falls, a pilot marked hit and a bazooka streak of 2.
  actors->Reset();
  EXPECT_EQ(actors->GetScore(), 0);
  EXPECT_EQ(actors->BazookaStreak, 0);
  for (int i : {3, 4, 5}) {
    AnimatedModel* m = actors->Animals[i].Model;
    EXPECT_EQ(m->HitFlag, 0);
    EXPECT_EQ(m->ActionReady, 1);
    EXPECT_EQ(m->ActionRunning, 0);
    EXPECT_EQ(m->ActionClock, 0.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(D3DXMATRIX(m->SelectedRoot->FindFrame(actors->Animals[i].Name)->Transform), identity);
  }
  // Reset keeps the HitKind that 5 got as the upper neighbour. It also keeps the pilot's hit flag
  // while stopping its action and making it ready.
  EXPECT_EQ(actors->Animals[5].HitKind, 3);
  EXPECT_EQ(actors->PilotModel->HitFlag, 1);
  EXPECT_EQ(actors->PilotModel->ActionReady, 1);
  EXPECT_EQ(actors->PilotModel->ActionRunning, 0);
}

TEST_F(ActorsTest, FlatFrameCannotBeHit) {
  // A frame squashed to nothing has no inverse: nothing on it can be hit.
  const AnimalRecord& a = actors->Animals[4];
  const Shot& s = ShotAtFigure(a.Model, a.Name, Bazooka);
  D3DXVECTOR3 origin(s.World._41, s.World._42, s.World._43);
  ModelFrame* f = a.Model->SelectedRoot->FindFrame(a.Name);
  EXPECT_TRUE(RayTestFrame(a.Model, f, origin, s.SphereCentre));
  // The first test may have set HitFlag, so it is cleared here. The last check then shows that the
  // squashed frame set nothing.
  a.Model->HitFlag = 0;
  D3DXMatrixScaling(&f->Combined, 0, 0, 0);
  EXPECT_FALSE(RayTestFrame(a.Model, f, origin, s.SphereCentre));
  EXPECT_EQ(a.Model->HitFlag, 0);
}

}  // namespace
