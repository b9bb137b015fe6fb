#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/makedata/XWriter.h"

// Every animated or static model the game loads besides the level: the track,
// the airplane and its pilot, the pose sources for falling and coming back,
// the animals, and the three weapons with their projectiles.
namespace makedata {

// Where every projectile sits in launch space (eye at the origin, +z ahead):
// its offset from the eye and the direction of its hit test.
inline const Vec3 kSphereCentre(0.15, -0.4, 3.2);

constexpr uint32_t kTrackLapTicks = 48000;   // 100 s at speed 1
constexpr uint32_t kFlightLapTicks = 19200;  // 20 s at speed 1
constexpr uint32_t kSpawnTicks = 3600;
constexpr uint32_t kFallTicks = 10080;
constexpr uint32_t kGunDownTicks = 2160;

struct WeaponInfo {
  const char* gunFile;        // in hand, firing animation
  const char* gunFrame;
  const char* downFile;       // lowering pose source
  const char* downFrame;
  const char* projectileFile; // static ball
  const char* fallFile;       // ball dropping after a hit
  uint32_t fireTicks;         // length of the firing animation
  uint32_t fallTicks;         // length of the projectile's fall
  double radius;              // of the projectile ball
  Vec3 rest;                  // the gun frame's rest translation (view space)
};

// Bazooka, machine gun, cannon.
const std::vector<WeaponInfo>& WeaponList();

XScene TrackScene();
XScene FlightScene();
XScene PilotScene();
XScene SpawnScene();
XScene FallScene(int kind);  // 0 direct hit, 2 neighbour, 3 second neighbour
XScene AnimalScene(const std::string& frame);
XScene GunScene(const WeaponInfo& weapon);
XScene GunDownScene(const WeaponInfo& weapon);
XScene ProjectileScene(const WeaponInfo& weapon);
XScene ProjectileFallScene(const WeaponInfo& weapon);

}  // namespace makedata
