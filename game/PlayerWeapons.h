#pragma once
// The player's side of the shooting: three guns with their ammunition and
// availability, the fire and change requests, the gun animations in hand,
// and the projectiles in flight.
#include <d3d8.h>
#include <d3dx8.h>

#include <string>
#include <vector>

#include "game/SoundCalls.h"
#include "scene/AnimatedModel.h"
#include "scene/LevelShots.h"
#include "scene/StaticMesh.h"

enum Weapon : int { NoWeapon = 0, Bazooka = 1, MachineGun = 2, Cannon = 3 };
enum GameMode : BYTE { Normal = 0, Easy = 1 };

// Shot::State once the actor manager found the shot's hit (an animal, the
// pilot, the track or the airplane); empty before, and for a hit of the level.
constexpr const char kShotHitActors[] = "an";

// One projectile: flying, stuck where it hit, or falling.
struct Shot {
  D3DXMATRIX LaunchTransform;
  float LaunchTime = 0;
  float SimTime = 0;
  int Weapon = 0;
  int Hit = 0;
  float FrozenHeight = 0;
  float FrozenDistance = 0;
  float FallTime = 0;
  BYTE FallSoundPending = 1;
  std::string State;  // kShotHitActors once the actors were hit
  D3DXMATRIX World;
  D3DXMATRIX Offset;
  D3DXVECTOR3 SphereCentre{0, 0, 0};
  float Radius = 0;
  D3DXVECTOR3 AimPointAtHit{0, 0, 0};

  bool HitActors() const { return State == kShotHitActors; }
};

// The level's shot test reads the shots in flight through LevelShots.
class PlayerWeapons : public LevelShots {
 public:
  static PlayerWeapons* Instance();

  size_t ShotCount() const override { return Shots.size(); }
  bool FlyingShot(size_t index, ShotFlight* flight) const override;
  void StopAtLevel(size_t index, const D3DXVECTOR3& aimPoint) override;
  void PlayLevelHitSound() override;

  void Load(IDirect3DDevice8* device);
  // The models and projectiles again for a new device; the guns in hand,
  // the ammunition and the shots in flight stay.
  void Reload(IDirect3DDevice8* device);
  void ResetNormal();
  void ResetEasy();
  void DestroyDeviceResources();

  void SetGameMode(BYTE mode) { Mode = mode; }
  float SetTime(float seconds) { return Time = seconds; }
  float SetElapsed(float seconds) { return Elapsed = seconds; }
  float GetCurrentWeapon() const { return float(CurrentWeapon); }
  float GetBazookaAmmo() const { return float(Ammo[0]); }
  float GetCannonAmmo() const { return float(Ammo[1]); }
  float GetMachineGunAmmo() const { return float(Ammo[2]); }
  void RequestWeapon(int weapon);

  void DrawSwitching(IDirect3DDevice8* device, const D3DXMATRIX& camera, BYTE soundOn);
  void DrawFiring(IDirect3DDevice8* device, const D3DXMATRIX& camera, BYTE soundOn);

  void AnimateLower(AnimatedModel* gun);
  void AnimateSwitch(AnimatedModel* fromGun, AnimatedModel* toGun);
  void AnimateFiring(int weapon, BYTE soundOn);
  void SpawnShot(float time, const D3DXMATRIX& camera, int weapon);
  // True when the shot was removed from the list.
  bool UpdateShot(size_t index, float time, IDirect3DDevice8* device, BYTE soundOn);

  // Index into the three-value fields: bazooka, cannon, machine gun; -1 for none.
  static int SlotOf(int weapon);
  AnimatedModel* GunOf(int weapon) const;
  AnimatedModel* DownModelOf(int weapon) const;
  AnimatedModel* FallModelOf(int weapon) const;
  StaticMesh* ProjectileOf(int weapon) const;

  BYTE FireHeld = 0;
  int FireRequested = 0;
  int RequestedWeapon = 0;
  int Ammo[3] = {0, 0, 0};
  BYTE Earned[3] = {0, 0, 0};
  int EmptyTimer[3] = {0, 0, 0};
  BYTE Available[3] = {0, 0, 0};
  BYTE Halted = 1;
  int NoWeaponTimer = 0;
  BYTE Mode = Normal;
  AnimatedModel* MachineGunModel = nullptr;
  int CurrentWeapon = 0;
  std::vector<Shot> Shots;
  int SwitchPending = 0;
  float LaunchSpeed = 100.0f;
  int BurstTick = 0;
  int BurstIndex = 1;
  int BurstNext = 1;
  int FiringWeapon = 0;
  BYTE LaunchRequested = 0;
  BYTE LaunchDone = 0;
  int FallSoundIndex = 0;
  AnimatedModel* BazookaModel = nullptr;
  AnimatedModel* BazookaFallModel = nullptr;
  AnimatedModel* CannonFallModel = nullptr;
  AnimatedModel* MachineGunFallModel = nullptr;
  AnimatedModel* CannonModel = nullptr;
  AnimatedModel* BazookaDownModel = nullptr;
  AnimatedModel* MachineGunDownModel = nullptr;
  AnimatedModel* CannonDownModel = nullptr;
  StaticMesh* BazookaProjectile = nullptr;
  StaticMesh* CannonProjectile = nullptr;
  StaticMesh* MachineGunProjectile = nullptr;
  float FlightTime = 0;
  float Time = 0;
  float Elapsed = 0;
  D3DXMATRIX ShotWorld;
  D3DXVECTOR3 ShotOffset{1, 0, 0};

  SoundCalls Sound;

 private:
  PlayerWeapons() = default;
  void FreeModels();
  void ResetCommon();
  void PoseGun(int weapon, float ticks);
  // Moves the lowering of the gun in hand on by the frame; true when it has
  // ended (the gun is down and idle).
  bool AdvanceLowering(AnimatedModel* gun);
  void UpdateShots(IDirect3DDevice8* device, bool soundOn);
  void PlayShotSound(int weapon, bool soundOn);
  int PreferredWeapon(int current) const;

  // The gun whose raise has begun; a later request for another gun waits
  // for it to finish.
  int RaisingWeapon = 0;
};
