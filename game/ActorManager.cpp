// The actors: loading, new games, culling, the figures' hit and return
// cycles with their sounds, and the shot tests with scoring and bonuses.
#include "game/ActorManager.h"

#include <cmath>

#include "scene/Bounds.h"

namespace {

// One table row: the model file, the frame searched in that model for its pose, the frame of the
// track model it rides on, and the sample played when it is hit.
struct AnimalRow {
  const char* File;
  const char* Name;
  const char* TrackFrame;
  const char* HitSound;
};

// Load makes one AnimalRecord per row in this order. DirectHit's groups of three and
// CullAgainstFrustum's sound slots both go by that index.
const AnimalRow kAnimalTable[30] = {
    {"utka.x", "utka", "v1", "oops1"},           {"ovca.x", "ovca", "v2", "oops2"},
    {"pes.x", "pes", "v3", "oops3"},             {"piatachek.x", "piat", "v4", "oops4"},
    {"winni.x", "winni", "v5", "oops5"},         {"krolik.x", "krolik", "v6", "oops6"},
    {"straus.x", "straus", "v7", "oops7"},       {"begemot.x", "begemot", "v8", "oops8"},
    {"gazeli.x", "gazeli", "v9", "oops9"},       {"mouse.x", "mouse", "v10", "oops10"},
    {"kot.x", "kot", "v11", "oops11"},           {"korova.x", "korova", "v12", "oops12"},
    {"ko.x", "ko", "v13", "oops13"},             {"lisa.x", "lisa", "v14", "oops14"},
    {"kva.x", "kva", "v15", "oops15"},           {"chebur.x", "chebur", "v16", "oops16"},
    {"gena.x", "gena", "v17", "oops17"},         {"oslik.x", "oslik", "v18", "oops18"},
    {"kozlenok.x", "kozlenok", "v19", "oops19"}, {"volk.x", "volk", "v20", "oops20"},
    {"baran.x", "baran", "v21", "oops21"},       {"popka.x", "popka", "v22", "oops22"},
    {"slon.x", "slon", "v23", "oops23"},         {"obez.x", "obez", "v24", "oops24"},
    {"pingvin.x", "pingvin", "v25", "oops25"},   {"nosorog.x", "nosorog", "v26", "oops26"},
    {"morz.x", "morz", "v27", "oops27"},         {"horse.x", "horse", "v28", "oops28"},
    {"lev.x", "lev", "v29", "oops29"},           {"ezik.x", "ezik", "v30", "oops30"},
};

const char* const kRestoreSounds[4] = {"restore1", "restore2", "restore3", "restore4"};

// ActionClock grows by Elapsed times this, and the tick counts below are read against it. At 4800
// per unit of Elapsed, a fall lasts 10080 / 4800 = 2.1 units, the animal stays away until 70000 /
// 4800 ≈ 14.6, and a return takes 0.75.
constexpr float kTicksPerSecond = 4800.0f;
constexpr float kFallTicks = 10080.0f;
constexpr float kAwayTicks = 70000.0f;
constexpr float kReturnTicks = 3600.0f;
// The pilot's clock only has to pass 100 ticks before its return starts, and the pilot is not
// drawn in that time.
constexpr float kPilotVanishTicks = 100.0f;
constexpr float kMaximumDistance = 20.0f;

// Searches from the model's SelectedRoot. Animal, pilot and plane frames are looked up this way;
// fall and spawn poses use FindFromRoot below.
ModelFrame* FindByName(AnimatedModel* model, const char* name) {
  if (!model || !model->SelectedRoot) return nullptr;
  return model->SelectedRoot->FindFrame(name);
}

ModelFrame* FindFromRoot(AnimatedModel* model, const char* name) {
  if (!model || !model->RootFrame) return nullptr;
  return model->RootFrame->FindFrame(name);
}

void SetIdentity(ModelFrame* frame) {
  if (frame) D3DXMatrixIdentity(&frame->Transform);
}

void CopyPose(ModelFrame* from, ModelFrame* to) {
  if (from && to) to->Transform = from->Transform;
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 d = a - b;
  return D3DXVec3Length(&d);
}

// Writes the frame's world box and reports whether it meets the view volume.
bool CullFrame(ModelFrame* frame) {
  // The box centre written here is what the distance and sound positions read later, so
  // CullAgainstFrustum has to run before UpdateAndDraw for them to be current.
  WorldBox box = ComputeWorldBox(frame->BoxMin, frame->BoxMax, frame->Combined);
  frame->BoxHalfExtents = box.HalfExtents;
  frame->BoxCentre = box.Centre;
  return ViewFrustum::Instance()->IntersectsBox(box.Corners, box.Centre, box.HalfExtents);
}

void StandUp(AnimatedModel* model) {
  model->ActionReady = 1;
  model->ActionRunning = 0;
  model->ReturnPending = 0;
  model->ReturnRunning = 0;
}

}  // namespace

bool RayTestFrame(AnimatedModel* model, ModelFrame* frame, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) {
  if (!model || !frame || !frame->MeshParts || !frame->MeshParts->Mesh) return false;
  D3DXMATRIX inverse;
  // A frame squashed flat has no inverse: nothing can be hit on it.
  if (!D3DXMatrixInverse(&inverse, nullptr, &frame->Combined)) return false;
  D3DXVECTOR3 o, v;
  // The ray is brought into the frame's local space by the inverse of its Combined matrix, so the
  // mesh is tested in its own coordinates.
  D3DXVec3TransformCoord(&o, &origin, &inverse);
  D3DXVec3TransformCoord(&v, &direction, &inverse);
  model->TestRayHit(frame->MeshParts->Mesh, o, v);
  // TestRayHit reports through the model's HitFlag, which stays 1 after a hit. For an animal or
  // the pilot, that flag is what starts its fall or vanish cycle on the next update.
  return model->HitFlag == 1;
}

ActorManager::~ActorManager() { DestroyModels(); }

// Each owned model is deleted and its pointer cleared, so a later Load or the destructor deletes
// nothing twice.
void ActorManager::DestroyModels() {
  for (AnimalRecord& a : Animals) {
    delete a.Model;
    a.Model = nullptr;
  }
  for (AnimatedModel** m : {&FallModelDirect, &FallModelNeighbour, &FallModelSecondNeighbour, &PilotModel,
                            &SpawnModel, &TrackModel, &FlightPathModel}) {
    delete *m;
    *m = nullptr;
  }
}

void ActorManager::Reload(IDirect3DDevice8* device) {
  for (AnimalRecord& a : Animals)
    if (a.Model) a.Model->Reload(device);
  for (AnimatedModel* m : {FallModelDirect, FlightPathModel, TrackModel, SpawnModel, PilotModel, FallModelNeighbour,
                           FallModelSecondNeighbour})
    if (m) m->Reload(device);
}

void ActorManager::Load(IDirect3DDevice8* device) {
  // A second load replaces the models rather than leaking them.
  DestroyModels();
  // The records hold only the model pointers deleted above, so they are dropped and rebuilt from
  // the table.
  Animals.clear();
  NextRestoreSound = 1;
  RestoreSoundPending = 1;
  for (float& d : TrackSoundDistance) d = 0;

  auto make = [device](const char* file) {
    AnimatedModel* m = new AnimatedModel(file, device);
    m->Load();
    return m;
  };
  TrackModel = make("run1.x");
  SpawnModel = make("pes_spawn.x");
  PilotModel = make("pilot.x");
  FlightPathModel = make("run2.x");
  FallModelDirect = make("boom.x");
  FallModelNeighbour = make("pes_boom2.x");
  FallModelSecondNeighbour = make("pes_boom3.x");

  Animals.reserve(30);
  for (const AnimalRow& row : kAnimalTable) {
    AnimalRecord record;
    record.Model = make(row.File);
    record.Name = row.Name;
    record.TrackFrame = row.TrackFrame;
    record.HitSound = row.HitSound;
    record.HitKind = 0;
    Animals.push_back(record);
  }

  Score = 0;
  for (AnimalRecord& a : Animals) {
    StandUp(a.Model);
    a.Visible = 1;
  }
  StandUp(PilotModel);
  CannonStreak = BazookaStreak = MachineGunStreak = 0;
  BazookaStreakStart = CannonStreakStart = MachineGunStreakStart = 0;
}

void ActorManager::Reset() {
  Score = 0;
  for (AnimalRecord& a : Animals) {
    // Clears the pose copied from the fall or spawn model, so the animal stands in its own frame
    // again.
    SetIdentity(FindByName(a.Model, a.Name));
    StandUp(a.Model);
    a.Model->HitFlag = 0;
    a.Model->ActionClock = 0;
    a.Visible = 1;
  }
  if (TrackModel) TrackModel->ResetTime();
  if (FlightPathModel) FlightPathModel->ResetTime();
  // The pilot keeps its hit: a pilot down at a new game vanishes once more.
  if (PilotModel) StandUp(PilotModel);
  CannonStreak = BazookaStreak = MachineGunStreak = 0;
  BazookaStreakStart = CannonStreakStart = MachineGunStreakStart = 0;
}

void ActorManager::CullAgainstFrustum(const D3DXVECTOR3& farPick, BYTE musicOn) {
  // The airplane's box is taken from its frame matrices, which only a draw
  // brings up to date: once out of view it would stay hidden where it was
  // last drawn. Pose it where its path has taken it now.
  if (FlightPathModel) FlightPathModel->UpdatePose();
  // Visibility is worked out again on each call. Every animal starts hidden and is shown only if
  // the box of its track frame meets the view volume.
  for (size_t i = 0; i < Animals.size(); ++i) {
    AnimalRecord& a = Animals[i];
    a.Visible = 0;
    ModelFrame* f = FindByName(TrackModel, a.TrackFrame);
    if (!f) continue;  // a track without this frame carries nothing there
    f->Visible = 0;
    bool inView = CullFrame(f);
    float d = Distance(f->BoxCentre, farPick);
    // Four animals also place the positioned track sounds: index 1 fills slot 0, 10 fills slot 1,
    // 19 fills slot 2, and 28 fills slot 3 only when musicOn is nonzero. Otherwise slot 3 keeps
    // its last value.
    int sound = -1;
    if (i == 1) sound = 0;
    else if (i == 10) sound = 1;
    else if (i == 19) sound = 2;
    else if (i == 28 && musicOn) sound = 3;
    if (sound >= 0) {
      TrackSoundPosition[sound] = f->BoxCentre;
      TrackSoundDistance[sound] = d;
    }
    if (inView) {
      a.Visible = 1;
      f->Visible = 1;
    }
  }
  // The airplane's frame gets the same test, and UpdateAndDraw draws the plane only when it
  // passes.
  ModelFrame* g = FindByName(FlightPathModel, "samolet");
  if (g) {
    g->Visible = 0;
    if (CullFrame(g)) g->Visible = 1;
  }
}

void ActorManager::DestroyDeviceResources() {
  for (AnimalRecord& a : Animals)
    if (a.Model) a.Model->Destroy();
  for (AnimatedModel* m : {FallModelDirect, FlightPathModel, TrackModel, SpawnModel, PilotModel, FallModelNeighbour,
                           FallModelSecondNeighbour})
    if (m) m->Destroy();
}

void ActorManager::PlayAt(const char* name, const D3DXVECTOR3& position, float minimumDistance, bool looping) {
  Sound.Preload(name);
  Sound.Position(position, name);
  Sound.Distances(minimumDistance, kMaximumDistance, 0, name);
  Sound.Play(name, 0, looping ? 1 : 0);
}

AnimatedModel* ActorManager::FallModelOf(int hitKind) const {
  // DirectHit leaves HitKind at 0 on the animal shot, so it falls with FallModelDirect. KnockOver
  // sets 2 or 3 for the neighbours.
  if (hitKind == 2) return FallModelNeighbour;
  if (hitKind == 3) return FallModelSecondNeighbour;
  return FallModelDirect;
}

void ActorManager::PlaceOn(AnimatedModel* model, AnimatedModel* carrier, const char* frameName) {
  // When the carrier or its frame is missing, the model keeps its last placement.
  const D3DXMATRIX* m = carrier ? carrier->FindFrameMatrix(frameName) : nullptr;
  if (m) model->WorldPlacement = *m;
}

void ActorManager::UpdateAnimal(AnimalRecord& a, bool soundOn, const D3DXVECTOR3& farPick) {
  AnimatedModel* m = a.Model;
  ModelFrame* nf = FindByName(m, a.Name);
  ModelFrame* track = FindByName(TrackModel, a.TrackFrame);
  bool halted = PlayerWeapons::Instance()->Halted != 0;

  // ActionReady makes this start run once per hit: it stays 0 until the return cycle ends.
  if (m->HitFlag == 1 && m->ActionReady) {
    // It falls where it was hit.
    PlaceOn(m, TrackModel, a.TrackFrame);
    m->ActionReady = 0;
    m->ActionRunning = 1;
    m->ActionClock = 0;
  }
  if (m->ActionRunning) {
    m->ActionClock += Elapsed * kTicksPerSecond;
    // During the fall the animal copies the locator1 pose of its kind's fall model, sampled at the
    // same clock. Between kFallTicks and kAwayTicks it is not drawn at all.
    if (m->ActionClock <= kFallTicks) {
      AnimatedModel* fall = FallModelOf(a.HitKind);
      if (fall) {
        fall->SetTime(m->ActionClock);
        CopyPose(FindFromRoot(fall, "locator1"), nf);
      }
      if (a.Visible) m->Draw();
    }
    // HitFlag stays 1 through the return, so ProcessShotList keeps skipping this animal until the
    // cycle ends.
    if (m->ActionClock >= kAwayTicks) {
      SetIdentity(nf);
      m->ActionClock = 0;
      m->ActionRunning = 0;
      m->ReturnPending = 1;
    }
  }
  if (m->ReturnPending) {
    m->ReturnPending = 0;
    m->ReturnRunning = 1;
    m->ActionClock = 0;
    D3DXVECTOR3 c = track ? track->BoxCentre : D3DXVECTOR3(0, 0, 0);
    float d = Distance(c, farPick);
    RestoreSoundPending = 1;
    if (soundOn && !halted) {
      // Wraps any value outside 1 to 4 back to 1 before it indexes the four restore samples.
      if (NextRestoreSound < 1 || NextRestoreSound > 4) NextRestoreSound = 1;
      // A visible animal uses d / 6 as the sound's minimum distance, a hidden one 500 / d: at d =
      // 30 these are 5 and about 16.7.
      PlayAt(kRestoreSounds[NextRestoreSound - 1], c, a.Visible ? d / 6.0f : 500.0f / d, false);
      NextRestoreSound = NextRestoreSound % 4 + 1;
      // Cleared only when a sample actually played; with sound off or weapons halted it stays 1.
      RestoreSoundPending = 0;
    }
  }
  if (m->ReturnRunning) {
    m->ActionClock += Elapsed * kTicksPerSecond;
    // For 3600 ticks the animal rides its track frame in the spawn model's krolik pose. After that
    // every field returns to the rest state and HitKind is cleared.
    if (m->ActionClock <= kReturnTicks) {
      PlaceOn(m, TrackModel, a.TrackFrame);
      if (SpawnModel) {
        SpawnModel->SetTime(m->ActionClock);
        CopyPose(FindFromRoot(SpawnModel, "krolik"), nf);
      }
      if (a.Visible) m->Draw();
    } else {
      SetIdentity(nf);
      m->HitFlag = 0;
      m->ActionReady = 1;
      m->ActionClock = 0;
      m->ReturnRunning = 0;
      a.HitKind = 0;
    }
  }
  // An animal that is not hit is drawn every frame on its track frame; a hit one is drawn only by
  // the cycles above.
  if (m->HitFlag == 0 && a.Visible) {
    PlaceOn(m, TrackModel, a.TrackFrame);
    m->Draw();
  }
}

void ActorManager::UpdatePilot() {
  AnimatedModel* p = PilotModel;
  if (!p) return;
  ModelFrame* af = FindByName(p, "aibolit");
  // The pilot follows the same cycle as an animal. It is not drawn while its action runs, and its
  // return is placed on the plane's samolet frame.
  if (p->HitFlag == 1 && p->ActionReady) {
    p->ActionRunning = 1;
    p->ActionClock = 0;
    p->ActionReady = 0;
  }
  if (p->ActionRunning) {
    p->ActionClock += Elapsed * kTicksPerSecond;
    if (p->ActionClock >= kPilotVanishTicks) {
      p->ActionClock = 0;
      p->ActionRunning = 0;
      p->ReturnPending = 1;
    }
  }
  if (p->ReturnPending) {
    p->ReturnPending = 0;
    p->ReturnRunning = 1;
    p->ActionClock = 0;
  }
  if (p->ReturnRunning) {
    p->ActionClock += Elapsed * kTicksPerSecond;
    if (p->ActionClock <= kReturnTicks) {
      PlaceOn(p, FlightPathModel, "samolet");
      if (SpawnModel) {
        SpawnModel->SetTime(p->ActionClock);
        CopyPose(FindFromRoot(SpawnModel, "krolik"), af);
      }
      p->Draw();
    } else {
      SetIdentity(af);
      p->HitFlag = 0;
      p->ActionReady = 1;
      p->ActionClock = 0;
      p->ReturnRunning = 0;
    }
  }
  if (p->HitFlag == 0) {
    PlaceOn(p, FlightPathModel, "samolet");
    p->Draw();
  }
}

void ActorManager::UpdateAndDraw(BYTE soundOn, const D3DXVECTOR3& farPick, const D3DXVECTOR3& nearPick) {
  if (TrackModel) TrackModel->DrawVisible();

  ModelFrame* plane = FindByName(FlightPathModel, "samolet");
  if (plane) {
    float d = Distance(plane->BoxCentre, nearPick);
    // The plane's sample plays looped at its box centre, with 500 / d as its minimum distance: at
    // d = 50 that is 10.
    if (!PlayerWeapons::Instance()->Halted && soundOn) PlayAt("airplane", plane->BoxCentre, 500.0f / d, true);
    if (plane->Visible) FlightPathModel->Draw();
  }

  for (AnimalRecord& a : Animals)
    if (a.Model) UpdateAnimal(a, soundOn != 0, farPick);
  UpdatePilot();

  // A count of 3 was reached, and rewarded where possible, by StreakStep during the previous
  // frame's shots; here it starts over.
  if (CannonStreak == 3) CannonStreak = 0;
  if (BazookaStreak == 3) BazookaStreak = 0;
  if (MachineGunStreak == 3) MachineGunStreak = 0;

  if (Mode == Normal)
    ProcessShots(soundOn, farPick);
  else
    ProcessShotsEasy(soundOn, farPick);
}

void ActorManager::ProcessShots(BYTE soundOn, const D3DXVECTOR3& farPick) { ProcessShotList(soundOn != 0, farPick, false); }

void ActorManager::ProcessShotsEasy(BYTE soundOn, const D3DXVECTOR3& farPick) { ProcessShotList(soundOn != 0, farPick, true); }

void ActorManager::ProcessShotList(bool soundOn, const D3DXVECTOR3& farPick, bool easy) {
  PlayerWeapons* weapons = PlayerWeapons::Instance();
  for (Shot& s : weapons->Shots) {
    // The ray starts at the translation row of the shot's World matrix and points along
    // SphereCentre, turned by that matrix without its translation.
    D3DXVECTOR3 origin(s.World._41, s.World._42, s.World._43);
    D3DXVECTOR3 direction;
    D3DXVec3TransformNormal(&direction, &s.SphereCentre, &s.World);

    for (size_t j = 0; j < Animals.size(); ++j) {
      AnimalRecord& a = Animals[j];
      // Skips animals already down or hidden, and stops testing once the shot has hit, so one shot
      // makes at most one direct hit.
      if (!a.Model || a.Model->HitFlag != 0 || s.Hit != 0 || !a.Visible) continue;
      if (RayTestFrame(a.Model, FindByName(a.Model, a.Name), origin, direction)) DirectHit(s, j, soundOn, farPick, easy);
    }

    if (s.Hit == 0 && PilotModel && PilotModel->HitFlag == 0 &&
        RayTestFrame(PilotModel, FindByName(PilotModel, "aibolit"), origin, direction)) {
      ModelFrame* plane = FindByName(FlightPathModel, "samolet");
      D3DXVECTOR3 c = plane ? plane->BoxCentre : D3DXVECTOR3(0, 0, 0);
      float d = Distance(c, farPick);
      // In easy mode a pilot hit neither uses up the shot nor refills weapons, but it still scores
      // 20.
      if (!easy) {
        s.Hit = 1;
        s.AimPointAtHit = farPick;
      }
      if (soundOn) PlayAt("oops0", c, d / 6.0f, false);
      if (!easy) {
        s.State = kShotHitActors;
        static const int kRefill[3] = {10, 5, 30};  // bazooka, cannon, machine gun
        for (int weapon : {Bazooka, MachineGun, Cannon}) {
          int slot = PlayerWeapons::SlotOf(weapon);
          // Only a weapon that was earned and is not available now gets a refill, at the fixed
          // amount for its slot.
          if (weapons->Earned[slot] && !weapons->Available[slot]) {
            weapons->Available[slot] = 1;
            weapons->Ammo[slot] = kRefill[slot];
          }
        }
      }
      Score += 20;
    }

    if (TrackModel) {
      for (ModelRoot* root = TrackModel->Roots; root; root = root->Next) {
        for (ModelFrame* f = root->Frame; f; f = f->FirstChild ? f->FirstChild : f->Sibling) {
          if (!f->MeshParts || s.Hit != 0 || !f->Visible) continue;
          if (RayTestFrame(TrackModel, f, origin, direction)) {
            s.Hit = 1;
            s.AimPointAtHit = farPick;
            s.State = kShotHitActors;
            // The ray test leaves HitFlag at 1 on a model it hits. The track and plane have no hit
            // cycle, so it is cleared at once and they can stop later shots too.
            TrackModel->HitFlag = 0;
          }
        }
      }
    }

    if (s.Hit == 0 && FlightPathModel && FlightPathModel->HitFlag == 0 &&
        RayTestFrame(FlightPathModel, FindByName(FlightPathModel, "samolet"), origin, direction)) {
      s.Hit = 1;
      s.AimPointAtHit = farPick;
      s.State = kShotHitActors;
      FlightPathModel->HitFlag = 0;
    }
  }
}

void ActorManager::DirectHit(Shot& s, size_t j, bool soundOn, const D3DXVECTOR3& farPick, bool easy) {
  AnimalRecord& a = Animals[j];
  s.Hit = 1;
  s.AimPointAtHit = farPick;
  ModelFrame* track = FindByName(TrackModel, a.TrackFrame);
  D3DXVECTOR3 c = track ? track->BoxCentre : D3DXVECTOR3(0, 0, 0);
  float d = Distance(c, farPick);
  if (soundOn) PlayAt(a.HitSound, c, d / 6.0f, false);
  s.State = kShotHitActors;
  // Cannon hits also knock over neighbours within groups of three indices: j = 4 knocks 3 (kind 2)
  // and 5 (kind 3), j = 3 knocks 4, and j = 5 knocks 4. Index 0 only reaches upward, so j - 1
  // never goes below zero.
  if (s.Weapon == Cannon) {
    if (!easy) StreakStep(Cannon);
    switch (j % 3) {
      case 1:
        KnockOver(j - 1, 2, soundOn, c, d);
        KnockOver(j + 1, 3, soundOn, c, d);
        break;
      case 0:
        KnockOver(j + 1, 2, soundOn, c, d);
        break;
      default:
        KnockOver(j - 1, 2, soundOn, c, d);
        break;
    }
  } else if (!easy && (s.Weapon == MachineGun || s.Weapon == Bazooka)) {
    StreakStep(s.Weapon);
  }
  Score += 1;
}

void ActorManager::KnockOver(size_t index, int kind, bool soundOn, const D3DXVECTOR3& at, float distance) {
  // An index past the end is ignored, and an animal already down is not knocked over again.
  if (index >= Animals.size()) return;
  AnimalRecord& n = Animals[index];
  if (!n.Model || n.Model->HitFlag != 0) return;
  n.Model->HitFlag = 1;
  n.HitKind = kind;
  Score += 1;
  if (soundOn) PlayAt(n.HitSound, at, distance / 6.0f, false);
}

void ActorManager::StreakStep(int weapon) {
  PlayerWeapons* w = PlayerWeapons::Instance();
  int* start;
  int* count;
  switch (weapon) {
    case Cannon: start = &CannonStreakStart; count = &CannonStreak; break;
    case MachineGun: start = &MachineGunStreakStart; count = &MachineGunStreak; break;
    default: start = &BazookaStreakStart; count = &BazookaStreak; break;
  }
  int ammo = w->Ammo[PlayerWeapons::SlotOf(weapon)];
  // A streak counts hits made at consecutive ammo counts. First hit at ammo 10: start = 10, count
  // = 1, and the test below fails. At ammo 9, 10 - 1 = 9 matches and count becomes 2; at ammo 8,
  // 10 - 2 = 8 makes it 3.
  if (*start - *count != ammo) {
    *start = ammo;
    *count = 1;
  }
  if (*start - *count == ammo) *count += 1;
  // Three hits earn a reward. A cannon streak gives 20 bazooka rounds and a machine-gun streak 10
  // cannon rounds, each only when that weapon is unavailable. A bazooka streak gives 60
  // machine-gun rounds when the machine gun is empty.
  if (*count != 3) return;

  const int bazooka = PlayerWeapons::SlotOf(Bazooka);
  const int cannon = PlayerWeapons::SlotOf(Cannon);
  const int machineGun = PlayerWeapons::SlotOf(MachineGun);
  if (weapon == Cannon && !w->Available[bazooka]) {
    w->Ammo[bazooka] = 20;
    w->Available[bazooka] = 1;
    BazookaStreak = 0;
  } else if (weapon == MachineGun && !w->Available[cannon]) {
    w->Ammo[cannon] = 10;
    w->Available[cannon] = 1;
    w->Earned[cannon] = 1;
    MachineGunStreak = 0;
  } else if (weapon == Bazooka && w->Ammo[machineGun] == 0) {
    w->Ammo[machineGun] = 60;
    w->Available[machineGun] = 1;
    w->Earned[machineGun] = 1;
    BazookaStreak = 0;
  }
}
