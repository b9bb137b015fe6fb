#pragma once
// The fairground level: the static meshes of scene1.x as a flat, indexed
// list, drawn with frustum culling every frame, throwing stencil shadows
// from one light and stopping the shots the game gives it.
#include <d3d8.h>
#include <d3dx8.h>
#include <dxfile.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scene/BuildBudget.h"
#include "scene/LevelShots.h"
#include "scene/ShadowVolume.h"

// One Mesh data object of the level file.
struct MeshFrame {
  D3DXVECTOR3 Min{0, 0, 0};  // local box after loading, world box after LevelScene::Create
  D3DXVECTOR3 Max{0, 0, 0};
  ID3DXMesh* DrawMesh = nullptr;    // managed; drawn and hit by shots
  ID3DXMesh* SourceMesh = nullptr;  // system memory; source of the shadow and of DrawMesh
  DWORD MaterialCount = 0;
  std::vector<IDirect3DTexture8*> Textures;  // owned; null for an untextured material
  std::vector<D3DMATERIAL8> Materials;
  D3DXVECTOR3 HalfExtents{0, 0, 0};
  D3DXVECTOR3 Centre{0, 0, 0};
  float Radius = 0;
  ShadowVolume* Shadow = nullptr;  // owned
  bool CastsShadow = true;
  std::string FrameName;
  bool ColorBlend = false;
  D3DXMATRIX Matrix;
  D3DXVECTOR3 Corners[8];
};

class MeshFrameList {
 public:
  MeshFrameList();
  MeshFrameList(const MeshFrameList&) = delete;
  MeshFrameList& operator=(const MeshFrameList&) = delete;
  ~MeshFrameList() { ReleaseAll(); }

  // A bare name, resolved to the Meshes folder. S_OK when every top-level
  // object loaded; the frames read before a failure stay in the list.
  // What the frames hold is counted against the budget (one of the file's
  // own when none is given); E_OUTOFMEMORY when it refuses them.
  HRESULT LoadFile(IDirect3DDevice8* device, const std::string& fileName, BuildBudget* budget = nullptr);
  HRESULT LoadObject(IDirectXFileData* data, IDirect3DDevice8* device);
  // Fills the last record of the list.
  HRESULT LoadMesh(IDirectXFileData* data, IDirect3DDevice8* device);
  // Leaves blending enabled and changes no state back. An index outside the
  // list or a frame without a mesh draws nothing.
  void DrawFrame(IDirect3DDevice8* device, int index);
  void ReleaseAll();
  HRESULT RecloneDrawMeshes(IDirect3DDevice8* device);
  HRESULT ReleaseDrawMeshes();

  std::vector<MeshFrame> List;
  // The last matrix and frame name read: not stacked, not combined.
  D3DXMATRIX CurrentMatrix;
  std::string CurrentFrameName;

 private:
  // While LoadFile runs: the budget, and the textures made so far by path,
  // so that materials naming one file share one texture.
  BuildBudget* budget_ = nullptr;
  std::map<std::string, IDirect3DTexture8*>* textures_ = nullptr;
  bool Afford(uint64_t bytes);
  IDirect3DTexture8* Texture(IDirect3DDevice8* device, const std::string& path);
};

struct VisibleFrame {
  int Index;
  bool CastsShadow;
};

class LevelScene {
 public:
  static constexpr int SkyFrame = 141;      // drawn first, in view or not
  static constexpr int CounterFrame = 24;   // drawn by the controller after the shadows

  // Without shots the level is only drawn.
  explicit LevelScene(LevelShots* shots = nullptr) : Shots(shots) {}
  LevelScene(const LevelScene&) = delete;
  LevelScene& operator=(const LevelScene&) = delete;
  ~LevelScene() { Destroy(); }

  // Loads scene1.x and prepares every frame for a light at the given point.
  // A missing or broken file leaves the frames read before the fault.
  void Create(IDirect3DDevice8* device, const D3DXVECTOR3& light);
  // Once per frame: draws the frames in the view frustum, records them in
  // VisibleFrames and stops the flying shots that strike them.
  void DrawAndCollideShots(IDirect3DDevice8* device, float radiusScale, bool soundOn,
                           const D3DXVECTOR3& farPickPoint);
  void Destroy();

  std::vector<VisibleFrame> VisibleFrames;
  std::unique_ptr<MeshFrameList> Frames;
  LevelShots* Shots;  // not owned

 private:
  void CollideShots(float radiusScale, bool soundOn, const D3DXVECTOR3& farPickPoint);
};

// Whether the level's frame at this index is drawn with source-colour
// blending, and whether it throws a shadow.
bool LevelFrameIsColourBlended(int index);
bool LevelFrameCastsShadow(int index);
