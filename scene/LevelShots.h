#pragma once
// What the level's shot test works on, given by the game: the projectiles
// in flight and the sound of one striking the level.
#include <d3dx8.h>

#include <cstddef>

// A projectile as the level tests it, in the space it was launched in.
struct ShotFlight {
  D3DXMATRIX LaunchTransform;         // launch space to world
  D3DXVECTOR3 Offset{0, 0, 0};        // the projectile's offset from the launch point
  D3DXVECTOR3 SphereCentre{0, 0, 0};  // of its mesh's bounding sphere; also its direction
  float Radius = 0;
};

class LevelShots {
 public:
  virtual ~LevelShots() = default;
  virtual size_t ShotCount() const = 0;
  // False for a shot that has stopped already (it is not tested again).
  virtual bool FlyingShot(size_t index, ShotFlight* flight) const = 0;
  // The shot struck the level; aimPoint is the reference of its fall sound.
  virtual void StopAtLevel(size_t index, const D3DXVECTOR3& aimPoint) = 0;
  virtual void PlayLevelHitSound() = 0;
};
