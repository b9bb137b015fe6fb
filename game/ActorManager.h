#pragma once
// Everything in the gallery that can be shot apart from the level: thirty
// animals riding the track, the pilot in the airplane, the models that pose
// a falling or returning figure, and the score of the running game.
#include <d3d8.h>
#include <d3dx8.h>

#include <vector>

#include "game/PlayerWeapons.h"
#include "scene/AnimatedModel.h"

struct AnimalRecord {
  AnimatedModel* Model = nullptr;
  const char* Name = nullptr;        // the animal's own frame in Model
  const char* TrackFrame = nullptr;  // "v1".."v30" of the track
  BYTE Visible = 1;
  int HitKind = 0;                   // 0 direct, 2 neighbour, 3 second neighbour
  const char* HitSound = nullptr;
};

class ActorManager {
 public:
  ActorManager() = default;
  ActorManager(const ActorManager&) = delete;
  ActorManager& operator=(const ActorManager&) = delete;
  ~ActorManager();

  void Load(IDirect3DDevice8* device);
  // The models again for a new device; the game on the track goes on.
  void Reload(IDirect3DDevice8* device);
  void Reset();
  void CullAgainstFrustum(const D3DXVECTOR3& farPick, BYTE musicOn);
  void SetElapsed(float seconds) { Elapsed = seconds; }
  void SetGameMode(BYTE mode) { Mode = mode; }
  void UpdateAndDraw(BYTE soundOn, const D3DXVECTOR3& farPick, const D3DXVECTOR3& nearPick);
  void ProcessShots(BYTE soundOn, const D3DXVECTOR3& farPick);
  void ProcessShotsEasy(BYTE soundOn, const D3DXVECTOR3& farPick);
  int GetScore() const { return Score; }
  void DestroyDeviceResources();

  AnimatedModel* FallModelDirect = nullptr;
  AnimatedModel* FallModelNeighbour = nullptr;
  AnimatedModel* FallModelSecondNeighbour = nullptr;
  AnimatedModel* PilotModel = nullptr;
  AnimatedModel* SpawnModel = nullptr;
  std::vector<AnimalRecord> Animals;
  float Elapsed = 0;
  int CannonStreak = 0;
  BYTE Mode = Normal;
  BYTE RestoreSoundPending = 0;
  int NextRestoreSound = 1;
  D3DXVECTOR3 TrackSoundPosition[4] = {};
  float TrackSoundDistance[4] = {0, 0, 0, 0};
  int Score = 0;
  int BazookaStreak = 0;
  int MachineGunStreak = 0;
  int BazookaStreakStart = 0;
  int CannonStreakStart = 0;
  int MachineGunStreakStart = 0;
  AnimatedModel* TrackModel = nullptr;
  AnimatedModel* FlightPathModel = nullptr;

  // The sound module's calls; replaceable so the calls can be observed.
  SoundCalls Sound;

 private:
  void ProcessShotList(bool soundOn, const D3DXVECTOR3& farPick, bool easy);
  void UpdateAnimal(AnimalRecord& animal, bool soundOn, const D3DXVECTOR3& farPick);
  void UpdatePilot();
  void DirectHit(Shot& shot, size_t index, bool soundOn, const D3DXVECTOR3& farPick, bool easy);
  void KnockOver(size_t index, int kind, bool soundOn, const D3DXVECTOR3& at, float distance);
  void StreakStep(int weapon);
  void PlayAt(const char* name, const D3DXVECTOR3& position, float minimumDistance, bool looping);
  AnimatedModel* FallModelOf(int hitKind) const;
  void PlaceOn(AnimatedModel* model, AnimatedModel* carrier, const char* frameName);
  void DestroyModels();
};

// Tests the ray (origin, direction in world space) against the first mesh of
// a frame; true when the model's HitFlag was set by it.
bool RayTestFrame(AnimatedModel* model, ModelFrame* frame, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction);
