/*
 * Runs the player's guns and shots from one shared instance, reading Time and Elapsed, which the
 * caller sets with SetTime and SetElapsed before it calls DrawFiring or DrawSwitching. Each gun
 * model carries its own animation flags (ActionReady, ActionRunning, ReturnPending, ReturnRunning,
 * ActionClock), and these methods move those flags forward frame by frame. When a firing animation
 * reaches its launch tick it sets LaunchRequested, and the rest of DrawFiring turns that into a
 * Shot and, in Normal mode, one round less. A shot flies on a fixed ballistic curve from the
 * camera matrix. It is stopped either by the level through the LevelShots overrides or by the
 * actors through Shot::State, then plays its fall animation and leaves the list.
 */
#include "game/PlayerWeapons.h"

#include <cmath>

#include "sound/GameSound.h"

namespace {

// Animation and timer ticks per second of game time; for example, a 0.02 s frame adds 96 ticks.
constexpr float TicksPerSecond = 4800.0f;
// Length in ticks of one lowering or one raising: 2160 / 4800 = 0.45 s.
constexpr float SwitchTicks = 2160.0f;
constexpr float MaxFlightStep = 0.05f;    // seconds the flight clock may advance per frame
constexpr float OutOfRange = 200.0f;      // forward distance where a projectile vanishes
constexpr int EmptyTicks = 3000;          // an empty weapon stays available this long
constexpr int GameOverTicks = 10000;      // with no weapon available
constexpr float MaxSoundDistance = 20.0f;

// Per-gun data indexed by weapon minus one: the frame names PoseGun copies from the down model
// onto the gun, the firing animation length, the fall animation length in ticks, and the shot
// sound name.
struct WeaponData {
  const char* gunFrame;
  const char* downFrame;
  float fireTicks;
  float fallTicks;
  const char* shotSound;
};

const WeaponData& DataOf(int weapon) {
  static const WeaponData data[3] = {
      {"polySurface3", "polySurface3", 2160, 7200, "shot1"},    // bazooka
      {"polySurface23", "polySurface21", 8640, 7200, "shot2"},  // machine gun
      {"pushka", "pushka", 2160, 8640, "shot3"},                // cannon
  };
  // Precondition: weapon is 1 to 3, with Bazooka giving data[0]; every caller here ensures this
  // through Valid or through a non-null model, which only a valid weapon yields.
  return data[weapon - 1];
}

// Fall sounds are played in turn, with FallSoundIndex cycling through the four.
const char* const FallSounds[4] = {"loose1", "loose2", "loose3", "loose4"};

bool Valid(int weapon) { return weapon >= Bazooka && weapon <= Cannon; }

// Time times 4800, added to an integer tick counter and truncated.
int AddTicks(int ticks, float seconds) { return int(float(ticks) + seconds * TicksPerSecond); }

// The caller owns the returned model; FreeModels deletes it.
AnimatedModel* NewModel(const char* file, IDirect3DDevice8* device) {
  AnimatedModel* model = new AnimatedModel(file, device);
  model->Load();
  return model;
}

StaticMesh* NewMesh(const char* file, IDirect3DDevice8* device) {
  StaticMesh* mesh = new StaticMesh;
  mesh->Load(device, file);
  return mesh;
}

}  // namespace

// Created on first use and never deleted, so the models it holds live for the whole run.
PlayerWeapons* PlayerWeapons::Instance() {
  static PlayerWeapons* instance = new PlayerWeapons;
  return instance;
}

// Gives the level's hit test a shot that is still flying; a shot already stopped (Hit set) yields
// false. Only the translation of the shot's last offset matrix is passed on.
bool PlayerWeapons::FlyingShot(size_t index, ShotFlight* flight) const {
  const Shot& shot = Shots[index];
  if (shot.Hit != 0) return false;
  flight->LaunchTransform = shot.LaunchTransform;
  flight->Offset = D3DXVECTOR3(shot.Offset._41, shot.Offset._42, shot.Offset._43);
  flight->SphereCentre = shot.SphereCentre;
  flight->Radius = shot.Radius;
  return true;
}

// Once Hit is 1, UpdateShot no longer refreshes FrozenHeight and FrozenDistance, so the shot stays
// where it was hit. The aim point recorded here later sets the fall sound's near distance.
void PlayerWeapons::StopAtLevel(size_t index, const D3DXVECTOR3& aimPoint) {
  Shots[index].Hit = 1;
  Shots[index].AimPointAtHit = aimPoint;
}

void PlayerWeapons::PlayLevelHitSound() {
  Sound.Preload("ping");
  Sound.Play("ping", 0, 0);
}

// Slot order differs from the enum order: the cannon is slot 1 and the machine gun slot 2, as
// GetCannonAmmo and GetMachineGunAmmo read them.
int PlayerWeapons::SlotOf(int weapon) {
  switch (weapon) {
    case Bazooka: return 0;
    case Cannon: return 1;
    case MachineGun: return 2;
    default: return -1;
  }
}

AnimatedModel* PlayerWeapons::GunOf(int weapon) const {
  switch (weapon) {
    case Bazooka: return BazookaModel;
    case MachineGun: return MachineGunModel;
    case Cannon: return CannonModel;
    default: return nullptr;
  }
}

AnimatedModel* PlayerWeapons::DownModelOf(int weapon) const {
  switch (weapon) {
    case Bazooka: return BazookaDownModel;
    case MachineGun: return MachineGunDownModel;
    case Cannon: return CannonDownModel;
    default: return nullptr;
  }
}

AnimatedModel* PlayerWeapons::FallModelOf(int weapon) const {
  switch (weapon) {
    case Bazooka: return BazookaFallModel;
    case MachineGun: return MachineGunFallModel;
    case Cannon: return CannonFallModel;
    default: return nullptr;
  }
}

StaticMesh* PlayerWeapons::ProjectileOf(int weapon) const {
  switch (weapon) {
    case Bazooka: return BazookaProjectile;
    case MachineGun: return MachineGunProjectile;
    case Cannon: return CannonProjectile;
    default: return nullptr;
  }
}

// Nulling each pointer after deleting it lets a later call, or Load, run on already-freed models
// without deleting them twice.
void PlayerWeapons::FreeModels() {
  for (AnimatedModel** model : {&BazookaFallModel, &CannonFallModel, &MachineGunFallModel, &BazookaModel,
                                &MachineGunModel, &CannonModel, &BazookaDownModel, &MachineGunDownModel,
                                &CannonDownModel}) {
    delete *model;
    *model = nullptr;
  }
  for (StaticMesh** mesh : {&BazookaProjectile, &CannonProjectile, &MachineGunProjectile}) {
    delete *mesh;
    *mesh = nullptr;
  }
}

// Models reload themselves, while meshes are loaded again by file name, so these names must match
// those used in Load.
void PlayerWeapons::Reload(IDirect3DDevice8* device) {
  for (AnimatedModel* model : {BazookaFallModel, CannonFallModel, MachineGunFallModel, BazookaModel, MachineGunModel,
                               CannonModel, BazookaDownModel, MachineGunDownModel, CannonDownModel})
    if (model) model->Reload(device);
  if (BazookaProjectile) BazookaProjectile->Load(device, "bazuka_shar.x");
  if (CannonProjectile) CannonProjectile->Load(device, "pushka_shar.x");
  if (MachineGunProjectile) MachineGunProjectile->Load(device, "pulemet_shar.x");
}

// Leaves Halted set, no weapon available and no ammunition; ResetNormal or ResetEasy provides the
// starting stock.
void PlayerWeapons::Load(IDirect3DDevice8* device) {
  CurrentWeapon = Bazooka;
  FallSoundIndex = 0;
  // A second load replaces the models instead of leaking them.
  FreeModels();
  BazookaFallModel = NewModel("shar_b#.x", device);
  CannonFallModel = NewModel("pushka_shar#.x", device);
  MachineGunFallModel = NewModel("pulemet_shar#.x", device);
  BazookaModel = NewModel("bazuka_vist.x", device);
  MachineGunModel = NewModel("pulemet_vist.x", device);
  CannonModel = NewModel("pushka-vist.x", device);
  BazookaDownModel = NewModel("bazuka_down.x", device);
  MachineGunDownModel = NewModel("pulemet_down.x", device);
  CannonDownModel = NewModel("pushka_down.x", device);
  BazookaProjectile = NewMesh("bazuka_shar.x", device);
  CannonProjectile = NewMesh("pushka_shar.x", device);
  MachineGunProjectile = NewMesh("pulemet_shar.x", device);

  // Runs after the models are created so that the gun flags it clears belong to the new models.
  ResetCommon();
  for (int i = 0; i < 3; ++i) {
    Ammo[i] = 0;
    Available[i] = 0;
    Earned[i] = 0;
  }
  Earned[SlotOf(Bazooka)] = 1;
  Halted = 1;
  FiringWeapon = 0;
  Shots.clear();
}

// Clears the fire and change state common to both modes and puts every loaded gun back to ready,
// so a restart during an animation begins with the bazooka idle.
void PlayerWeapons::ResetCommon() {
  FireRequested = 0;
  FireHeld = 0;
  LaunchRequested = 0;
  LaunchDone = 0;
  for (int w = Bazooka; w <= Cannon; ++w) {
    if (AnimatedModel* gun = GunOf(w)) {
      gun->ActionRunning = 0;
      gun->ActionReady = 1;
      // A change cut short by the reset must not leave a raise behind.
      gun->ReturnPending = 0;
      gun->ReturnRunning = 0;
      gun->ActionClock = 0;
    }
  }
  for (int& timer : EmptyTimer) timer = 0;
  // Equal burst counters mean no further burst shot is pending.
  BurstIndex = 1;
  BurstNext = 1;
  BurstTick = 0;
  NoWeaponTimer = 0;
  CurrentWeapon = Bazooka;
  SwitchPending = 0;
  RaisingWeapon = 0;
}

// Only the bazooka is available, with 20 rounds.
void PlayerWeapons::ResetNormal() {
  ResetCommon();
  Ammo[0] = 20;
  Ammo[1] = 0;
  Ammo[2] = 0;
  Available[0] = 1;
  Available[1] = 0;
  Available[2] = 0;
  Earned[0] = 1;
  Earned[1] = 0;
  Earned[2] = 0;
  Halted = 0;
  RequestedWeapon = Bazooka;
  if (BazookaModel) BazookaModel->SetTime(0);
}

// Each gun gets 10 rounds; DrawFiring decrements ammunition only in Normal mode, so these rounds
// are never used up.
void PlayerWeapons::ResetEasy() {
  ResetCommon();
  for (int i = 0; i < 3; ++i) {
    Ammo[i] = 10;
    Available[i] = 1;
    Earned[i] = 1;
  }
  Halted = 0;
  if (BazookaModel) BazookaModel->SetTime(0);
}

void PlayerWeapons::DestroyDeviceResources() {
  for (AnimatedModel* model : {BazookaModel, MachineGunModel, CannonModel, BazookaFallModel, CannonFallModel,
                               MachineGunFallModel})
    if (model) model->Destroy();
  for (StaticMesh* mesh : {BazookaProjectile, CannonProjectile, MachineGunProjectile})
    if (mesh) mesh->Release();
}

// Only records the request; DrawSwitching carries it out over the following frames.
void PlayerWeapons::RequestWeapon(int weapon) {
  SwitchPending = 1;
  RequestedWeapon = weapon;
}

// ---------------------------------------------------------------- drawing

void PlayerWeapons::DrawFiring(IDirect3DDevice8* device, const D3DXMATRIX& camera, BYTE soundOn) {
  if (device) device->SetTransform(D3DTS_WORLD, &camera);
  for (int w = Bazooka; w <= Cannon; ++w)
    if (AnimatedModel* gun = GunOf(w)) gun->LocalPlacement = camera;

  // FiringWeapon follows a new fire request. If the weapon in hand changed since then, the old
  // gun's firing state is reset so it is ready when raised again.
  if (FireRequested) FiringWeapon = CurrentWeapon;
  if (FiringWeapon != CurrentWeapon) {
    if (AnimatedModel* gun = GunOf(FiringWeapon)) {
      gun->ActionReady = 1;
      gun->ActionClock = 0;
      gun->ActionRunning = 0;
    }
    FiringWeapon = CurrentWeapon;
  }

  // The machine gun repeats while the button is held: each time its action is ready again, the
  // held state becomes the next request.
  if (FiringWeapon == MachineGun && MachineGunModel && MachineGunModel->ActionReady == 1) FireRequested = FireHeld;

  // In Easy mode the firing animation runs even for a gun that is not available.
  if (Valid(FiringWeapon) && (Mode == Easy || Available[SlotOf(FiringWeapon)])) AnimateFiring(FiringWeapon, soundOn);

  if (LaunchRequested) {
    // A launch with no ammunition spawns nothing; the count never goes below 0.
    if (Valid(CurrentWeapon) && Ammo[SlotOf(CurrentWeapon)] > 0) {
      if (Mode == Normal) --Ammo[SlotOf(CurrentWeapon)];
      SpawnShot(Time, camera, CurrentWeapon);
    }
    LaunchRequested = 0;
    FireRequested = 0;
  }

  UpdateShots(device, soundOn != 0);

  // A gun's empty timer runs only at zero rounds and is cleared at one round, so each emptying
  // counts from zero; after 3000 ticks (0.625 s) the gun stops being available.
  for (int w : {Bazooka, Cannon, MachineGun}) {
    int slot = SlotOf(w);
    if (Ammo[slot] == 1) EmptyTimer[slot] = 0;
    if (Ammo[slot] == 0 && Available[slot]) {
      EmptyTimer[slot] = AddTicks(EmptyTimer[slot], Elapsed);
      if (EmptyTimer[slot] >= EmptyTicks) Available[slot] = 0;
    }
  }

  // A gun that is no longer available is exchanged for the preferred gun with ammunition. The
  // machine gun is made ready because AnimateSwitch starts a lowering only on a ready gun.
  if (Valid(CurrentWeapon)) {
    if (Available[SlotOf(CurrentWeapon)]) {
      if (AnimatedModel* gun = GunOf(CurrentWeapon)) gun->Draw();
    } else {
      SwitchPending = 1;
      RequestedWeapon = PreferredWeapon(CurrentWeapon);
      if (CurrentWeapon == MachineGun && MachineGunModel) MachineGunModel->ActionReady = 1;
    }
  } else {
    // No gun in hand: a weapon given back by a bonus is raised at once.
    int next = PreferredWeapon(NoWeapon);
    if (next != NoWeapon && Available[SlotOf(next)]) RequestWeapon(next);
  }

  // With no gun available, the game-over timer runs until Halted is set after 10000 ticks, about
  // 2.08 s.
  if (!Available[0] && !Available[1] && !Available[2] && !Halted) {
    NoWeaponTimer = AddTicks(NoWeaponTimer, Elapsed);
    if (NoWeaponTimer >= GameOverTicks) Halted = 1;
  }
}

// Tries the other guns in a fixed order and returns the first with ammunition left, otherwise
// NoWeapon. Example: from the cannon, with 0 bazooka rounds and 5 machine gun rounds, the order is
// bazooka, machine gun, so the result is MachineGun.
int PlayerWeapons::PreferredWeapon(int current) const {
  int order[3] = {MachineGun, Cannon, NoWeapon};                // from the bazooka
  if (current == MachineGun) order[0] = Bazooka, order[1] = Cannon;
  if (current == Cannon) order[0] = Bazooka, order[1] = MachineGun;
  if (current == NoWeapon) order[0] = Bazooka, order[1] = MachineGun, order[2] = Cannon;
  for (int weapon : order)
    if (weapon != NoWeapon && Ammo[SlotOf(weapon)] != 0) return weapon;
  return NoWeapon;
}

void PlayerWeapons::PlayShotSound(int weapon, bool soundOn) {
  if (!soundOn) return;
  const char* name = DataOf(weapon).shotSound;
  Sound.Preload(name);
  Sound.Play(name, 0, 0);
}

// A fire request starts the action only on a ready gun. The action then runs for the gun's
// fireTicks (2160 for the bazooka and cannon, 8640 for the machine gun) and leaves the gun ready
// again.
void PlayerWeapons::AnimateFiring(int weapon, BYTE soundOn) {
  AnimatedModel* gun = GunOf(weapon);
  if (!gun) return;
  if (gun->ActionReady == 1 && FireRequested) {
    gun->ActionReady = 0;
    gun->ActionRunning = 1;
    gun->ActionClock = 0;
    LaunchDone = 0;
    if (weapon == MachineGun) {
      BurstIndex = 1;
      BurstNext = 1;
      // The first burst shot comes after 1500 ticks.
      BurstTick = 1500;
    }
  }
  if (gun->ActionRunning) {
    gun->ActionClock += Elapsed * TicksPerSecond;
    if (gun->ActionClock <= DataOf(weapon).fireTicks) {
      gun->SetTime(gun->ActionClock);
    } else {
      gun->ActionReady = 1;
      gun->ActionClock = 0;
      gun->ActionRunning = 0;
    }
  }
  if (weapon != MachineGun) {
    // A single-shot gun launches once, at 1500 ticks (about 0.31 s); LaunchDone prevents a repeat
    // within the same action.
    if (gun->ActionClock >= 1500 && !LaunchDone) {
      PlayShotSound(weapon, soundOn != 0);
      LaunchRequested = 1;
      LaunchDone = 1;
    }
    return;
  }
  // For the machine gun, shots go at 1500, 4500 and 7500 ticks. Each launch leaves BurstNext one
  // ahead of BurstIndex, so the next threshold clears LaunchDone; once BurstNext reaches 4 the
  // launches stop, before the action ends at 8640.
  if (gun->ActionClock > float(BurstTick)) {
    if (BurstNext != BurstIndex && BurstNext < 4) {
      LaunchDone = 0;
      BurstIndex = BurstNext;
    }
    if (!LaunchDone) {
      LaunchRequested = 1;
      LaunchDone = 1;
      PlayShotSound(weapon, soundOn != 0);
      BurstNext += 1;
      BurstTick += 3000;
    }
  }
}

// Sets the down model to the given tick and copies one frame's transform onto the gun, so the gun
// is drawn in the lowered pose for that moment.
void PlayerWeapons::PoseGun(int weapon, float ticks) {
  AnimatedModel* gun = GunOf(weapon);
  AnimatedModel* down = DownModelOf(weapon);
  if (!gun) return;
  if (down) {
    down->SetTime(ticks);
    ModelFrame* source = down->RootFrame ? down->RootFrame->FindFrame(DataOf(weapon).downFrame) : nullptr;
    ModelFrame* target = gun->SelectedRoot ? gun->SelectedRoot->FindFrame(DataOf(weapon).gunFrame) : nullptr;
    // A file without the frame shows the gun unposed rather than failing.
    if (source && target) target->Transform = source->Transform;
  }
  gun->Draw();
}

// Example: with 0.02 s frames (96 ticks each), the 23rd call reaches 2208 > 2160 and returns true.
bool PlayerWeapons::AdvanceLowering(AnimatedModel* gun) {
  gun->ActionClock += Elapsed * TicksPerSecond;
  if (gun->ActionClock <= SwitchTicks) {
    PoseGun(CurrentWeapon, gun->ActionClock);
    return false;
  }
  gun->ActionClock = 0;
  gun->ActionRunning = 0;
  return true;
}

// Lowers the gun in hand with no replacement, leaving CurrentWeapon at NoWeapon.
void PlayerWeapons::AnimateLower(AnimatedModel* gun) {
  if (!gun) {
    // Nothing in hand: nothing to lower.
    SwitchPending = 0;
    CurrentWeapon = NoWeapon;
    return;
  }
  if (gun->ActionReady == 1 && SwitchPending) {
    gun->ActionReady = 0;
    gun->ActionRunning = 1;
    gun->ActionClock = 0;
  }
  if (gun->ActionRunning && AdvanceLowering(gun)) {
    gun->ActionReady = 1;
    SwitchPending = 0;
    CurrentWeapon = NoWeapon;
  }
}

// A change runs in two halves. First the gun in hand lowers, with ActionClock rising to 2160. Then
// the new gun's ReturnPending starts its raise, which counts ActionClock down from 2160 to below
// zero and finally makes that gun the current weapon.
void PlayerWeapons::AnimateSwitch(AnimatedModel* fromGun, AnimatedModel* toGun) {
  if (!toGun) {
    SwitchPending = 0;
    return;
  }
  // A new lowering may start only while no raise is under way.
  if (RaisingWeapon == NoWeapon) {
    if (fromGun && fromGun->ActionReady == 1 && SwitchPending) {
      fromGun->ActionReady = 0;
      fromGun->ActionRunning = 1;
      fromGun->ActionClock = 0;
      toGun->ReturnPending = 0;
      toGun->ReturnRunning = 0;
    }
    // With no gun in hand the requested one comes up at once.
    if (!fromGun) toGun->ReturnPending = 1;
  }
  if (fromGun && fromGun->ActionRunning && AdvanceLowering(fromGun)) toGun->ReturnPending = 1;
  if (toGun->ReturnPending == 1) {
    toGun->ReturnPending = 0;
    toGun->ReturnRunning = 1;
    // The raise plays the down pose backwards, from its end.
    toGun->ActionClock = SwitchTicks;
    RaisingWeapon = RequestedWeapon;
  }
  // The raise that has begun finishes with its own gun, whatever was asked
  // for since; a different request then starts a new change.
  AnimatedModel* raising = GunOf(RaisingWeapon);
  if (raising && raising->ReturnRunning) {
    raising->ActionClock -= Elapsed * TicksPerSecond;
    if (raising->ActionClock >= 0) {
      PoseGun(RaisingWeapon, raising->ActionClock);
    } else {
      raising->Draw();
      // The lowered gun is left ready, so it can fire or lower again later.
      if (fromGun) fromGun->ActionReady = 1;
      raising->ActionClock = 0;
      raising->ReturnRunning = 0;
      CurrentWeapon = RaisingWeapon;
      RaisingWeapon = NoWeapon;
      // A different request keeps SwitchPending set, so the following frames start another change.
      if (RequestedWeapon == CurrentWeapon) SwitchPending = 0;
    }
  }
}

// Picks the half of a change to run: switch to the requested gun, finish a raise already begun, or
// simply lower.
void PlayerWeapons::DrawSwitching(IDirect3DDevice8* device, const D3DXMATRIX& camera, BYTE soundOn) {
  for (int w = Bazooka; w <= Cannon; ++w)
    if (AnimatedModel* gun = GunOf(w)) gun->LocalPlacement = camera;
  if (device) device->SetTransform(D3DTS_WORLD, &camera);
  if (RequestedWeapon != NoWeapon)
    AnimateSwitch(GunOf(CurrentWeapon), GunOf(RequestedWeapon));
  else if (RaisingWeapon != NoWeapon)
    AnimateSwitch(GunOf(CurrentWeapon), GunOf(RaisingWeapon));  // finish the raise, then lower
  else
    AnimateLower(GunOf(CurrentWeapon));
  // Shots keep flying while the guns change.
  UpdateShots(device, soundOn != 0);
}

// ---------------------------------------------------------------- shots

void PlayerWeapons::SpawnShot(float time, const D3DXMATRIX& camera, int weapon) {
  // The projectile mesh's bounding sphere is copied into the shot for the level's hit test, which
  // reads it through FlyingShot.
  Shot shot;
  shot.LaunchTransform = camera;
  shot.LaunchTime = shot.SimTime = time;
  shot.Weapon = weapon;
  shot.Hit = 0;
  shot.FallTime = 0;
  shot.FallSoundPending = 1;
  shot.State.clear();
  D3DXMatrixIdentity(&shot.World);
  D3DXMatrixIdentity(&shot.Offset);
  if (StaticMesh* mesh = ProjectileOf(weapon)) {
    shot.SphereCentre = mesh->Centre;
    shot.Radius = mesh->Radius;
  }
  Shots.push_back(shot);
}

// UpdateShot returns true after erasing, so i stays put and the shot that moved into place i is
// not skipped.
void PlayerWeapons::UpdateShots(IDirect3DDevice8* device, bool soundOn) {
  size_t i = 0;
  while (i < Shots.size())
    if (!UpdateShot(i, Time, device, soundOn)) ++i;
}

bool PlayerWeapons::UpdateShot(size_t index, float time, IDirect3DDevice8* device, BYTE soundOn) {
  Shot& shot = Shots[index];
  LaunchSpeed = 100.0f;
  const float angle = 2.7f * 3.14f / 180.0f;
  const float gravity = 9.8f;

  float clock = time;
  // The flight clock advances at most 0.05 s per frame, so after a stall the shot catches up step
  // by step; if the game clock stood still, a 0.2 s gap would close over four frames.
  if (std::fabs(time - shot.SimTime) > MaxFlightStep) {
    shot.SimTime += MaxFlightStep;
    clock = shot.SimTime;
  } else {
    shot.SimTime = time;
  }

  // Example: at t = 1, z is about 99.9 and y about 4.7 − 4.9 = −0.2; the 200 range is passed near
  // t = 2.
  FlightTime = clock - shot.LaunchTime;
  const float t = FlightTime;
  const float z = std::cos(angle) * LaunchSpeed * t;
  const float y = std::sin(angle) * LaunchSpeed * t - gravity * t * t / 2;

  // Once a hit is recorded, the shot keeps the place it had at that moment.
  if (shot.Hit == 0) {
    shot.FrozenHeight = y;
    shot.FrozenDistance = z;
  }
  const float offsetY = shot.Hit == 0 ? y : shot.FrozenHeight;
  const float offsetZ = shot.Hit == 0 ? z : shot.FrozenDistance;
  ShotOffset = D3DXVECTOR3(1.0f, offsetY, offsetZ);
  D3DXMATRIX offset;
  D3DXMatrixTranslation(&offset, 0, offsetY, offsetZ);
  // The offset is applied in the launch frame, so the shot moves along the camera's own forward
  // and up axes.
  D3DXMatrixMultiply(&ShotWorld, &offset, &shot.LaunchTransform);
  if (device) device->SetTransform(D3DTS_WORLD, &ShotWorld);

  const bool hitActors = shot.HitActors();
  // Still short of the range and not hit by actors: the mesh is drawn, and World and Offset are
  // stored for the hit test. A shot stopped by the level stays drawn at its frozen place until its
  // z passes 200.
  if (z < OutOfRange && shot.State.empty()) {
    if (StaticMesh* mesh = ProjectileOf(shot.Weapon)) mesh->Draw(device);
    shot.World = ShotWorld;
    shot.Offset = offset;
    return false;
  }

  // The fall plays for a level-stopped shot once z passes 200, and at once for a hit on the
  // actors.
  if ((z >= OutOfRange && shot.Hit == 1 && shot.State.empty()) || hitActors) {
    AnimatedModel* fall = FallModelOf(shot.Weapon);
    if (fall) fall->WorldPlacement = ShotWorld;
    shot.FallTime += Elapsed * TicksPerSecond;
    if (shot.FallSoundPending) {
      // No fall sound plays for the bazooka on an actors hit. The near distance is a fifth of the
      // gap between the shot's last place and the aim point at the hit.
      if (soundOn && !(shot.Weapon == Bazooka && hitActors)) {
        D3DXVECTOR3 p(shot.World._41, shot.World._42, shot.World._43);
        D3DXVECTOR3 d = p - shot.AimPointAtHit;
        float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Masking with 3 keeps the index within the four names.
        const char* name = FallSounds[FallSoundIndex & 3];
        FallSoundIndex = (FallSoundIndex + 1) & 3;
        Sound.Preload(name);
        Sound.Position(p, name);
        Sound.Distances(distance / 5, MaxSoundDistance, 0, name);
        Sound.Play(name, 0, 0);
      }
      shot.FallSoundPending = 0;
    }
    // 7200 ticks (1.5 s) for the bazooka and machine gun, and 8640 (1.8 s) for the cannon.
    const float fallTicks = Valid(shot.Weapon) ? DataOf(shot.Weapon).fallTicks : 0;
    if (shot.FallTime <= fallTicks) {
      if (fall) {
        fall->SetTime(shot.FallTime);
        fall->Draw();
      }
      return false;
    }
    FlightTime = 0;
    Shots.erase(Shots.begin() + std::ptrdiff_t(index));
    return true;
  }

  // Flown out of range without hitting anything: it is no longer drawn, and
  // its last drawn place must not be hit later, so it leaves the list
  // instead of piling up for the whole run.
  if (shot.Hit == 0 && shot.State.empty()) {
    Shots.erase(Shots.begin() + std::ptrdiff_t(index));
    return true;
  }
  return false;
}
