#pragma once
// A .x model as a tree of frames carrying plain or skinned meshes and
// key-frame animation: loading (AnimatedModelLoading.cpp), the tree's records
// (ModelTree.cpp), the animation clock, drawing, frame lookup and the ray
// test of a mesh.
#include <d3d8.h>
#include <d3dx8.h>
#include <dxfile.h>

#include <string>

// Key types of an AnimationKey object. Type 3 is the matrix type of the
// public format description; files written to it load like type 4.
enum AnimationKeyType : DWORD {
  RotationKeyType = 0,
  ScaleKeyType = 1,
  PositionKeyType = 2,
  MatrixKeyTypePublic = 3,
  MatrixKeyType = 4,
};

// Key times are ticks as stored in the file.
struct RotationKey {
  DWORD Time;
  D3DXQUATERNION Value;  // x, y, z, w (the file stores w first)
};
struct ScaleKey {
  DWORD Time;
  D3DXVECTOR3 Value;
};
struct PositionKey {
  DWORD Time;
  D3DXVECTOR3 Value;
};
struct MatrixKey {
  DWORD Time;
  D3DXMATRIX Value;
};

// An unused bone slot of a bone combination.
constexpr DWORD NoBone = 0xFFFFFFFF;

// One Mesh object of the file.
struct ModelMeshPart {
  ModelMeshPart() = default;
  ModelMeshPart(const ModelMeshPart&) = delete;
  ModelMeshPart& operator=(const ModelMeshPart&) = delete;
  // Destroys the rest of the list as well.
  ~ModelMeshPart();

  // Entries in Materials and Textures: MaterialCount, or the one all-zero
  // material of a mesh without a material list.
  DWORD MaterialSlots() const { return MaterialCount ? MaterialCount : 1; }

  ID3DXMesh* Mesh = nullptr;
  D3DMATERIAL8* Materials = nullptr;
  IDirect3DTexture8** Textures = nullptr;  // the textures belong to TextureCache
  DWORD SubsetCount = 0;
  DWORD MaterialCount = 0;
  DWORD SoftwareStart = 0;
  ModelMeshPart* Next = nullptr;
  char* Name = nullptr;
  ID3DXSkinMesh* SkinMesh = nullptr;
  // One entry per bone: the Combined matrix of the frame the bone names, or
  // null for a bone that names no frame of the file.
  D3DXMATRIX** BoneMatrices = nullptr;
  DWORD BoneCount = 0;
  ID3DXBuffer* BoneNames = nullptr;
  ID3DXBuffer* BoneOffsets = nullptr;
  D3DXMATRIX* BoneOffsetMatrices = nullptr;  // first matrix of BoneOffsets
  DWORD* Adjacency = nullptr;
  DWORD MaxFaceInfluences = 0;
  ID3DXBuffer* BoneCombinations = nullptr;
  // Combined matrix of the frame holding the part: where vertices of a bone
  // without a frame, or of a combination without bones, stay.
  const D3DXMATRIX* FrameMatrix = nullptr;
};

// A frame of the file, an animation-set node or an animation node.
struct ModelFrame {
  ModelFrame();
  ModelFrame(const ModelFrame&) = delete;
  ModelFrame& operator=(const ModelFrame&) = delete;
  // Destroys the parts, the whole subtree and every later sibling.
  ~ModelFrame();

  // The first child stays first; later children go directly after it.
  void AddChild(ModelFrame* child);
  void AddMeshPart(ModelMeshPart* part);
  // Full search: this frame, its subtree, then later siblings and theirs.
  ModelFrame* FindFrame(const char* name);
  // Poses Target from this animation node's keys at a time in ticks.
  void SetTime(float ticks);

  ModelMeshPart* MeshParts = nullptr;
  D3DXMATRIX Transform;
  D3DXMATRIX Placement;
  D3DXMATRIX FileTransform;
  D3DXMATRIX Combined;
  PositionKey* PositionKeys = nullptr;
  DWORD PositionKeyCount = 0;
  RotationKey* RotationKeys = nullptr;
  DWORD RotationKeyCount = 0;
  ScaleKey* ScaleKeys = nullptr;
  DWORD ScaleKeyCount = 0;
  MatrixKey* MatrixKeys = nullptr;
  DWORD MatrixKeyCount = 0;
  ModelFrame* NextAnimated = nullptr;
  ModelFrame* Target = nullptr;
  ModelFrame* Sibling = nullptr;
  ModelFrame* FirstChild = nullptr;
  D3DXVECTOR3 BoxMin{0, 0, 0};
  D3DXVECTOR3 BoxMax{0, 0, 0};
  D3DXVECTOR3 BoxHalfExtents{0, 0, 0};
  D3DXVECTOR3 BoxCentre{0, 0, 0};
  BYTE Visible = 1;
  char* Name = nullptr;
};

// One loaded file.
struct ModelRoot {
  ModelRoot() = default;
  ModelRoot(const ModelRoot&) = delete;
  ModelRoot& operator=(const ModelRoot&) = delete;
  // Destroys the frame tree, every root after this one, then FileName.
  ~ModelRoot();

  // The newest animation node is posed first.
  void AddAnimatedFrame(ModelFrame* node);
  ModelFrame* FindFrame(const char* name);

  ModelFrame* Frame = nullptr;
  D3DXVECTOR3 Centre{0, 0, 0};
  float Radius = 1.0f;
  char* FileName = nullptr;
  ModelFrame* AnimatedFrames = nullptr;
  ModelRoot* Next = nullptr;
  float Time = 0;
};

class BuildBudget;
class FrameLookup;

class AnimatedModel final {
 public:
  AnimatedModel(std::string fileName, IDirect3DDevice8* device);
  AnimatedModel(const AnimatedModel&) = delete;
  AnimatedModel& operator=(const AnimatedModel&) = delete;
  ~AnimatedModel();

  virtual HRESULT Draw();
  virtual HRESULT DrawFrames(ModelFrame* frame);
  virtual HRESULT LoadMesh(IDirectXFileData* data, ModelFrame* parent);

  HRESULT Load();
  // Loads the file again for another device, keeping the clock and the
  // game's fields, after the device that held the meshes went.
  HRESULT Reload(IDirect3DDevice8* device);
  HRESULT LoadFrames(IDirectXFileData* data, ModelRoot* root, ModelFrame* parent);
  HRESULT LoadAnimationSet(IDirectXFileData* data, ModelRoot* root, ModelFrame* parent);
  HRESULT LoadAnimation(IDirectXFileData* data, ModelRoot* root, ModelFrame* parent);
  HRESULT BuildSkinnedMesh(ModelMeshPart* part);
  HRESULT BindBones(ModelFrame* frame, ModelRoot* root);
  HRESULT ComputeBoundingSphere(ModelRoot* root);
  HRESULT DeleteSelectedRoot();
  void Destroy();

  // Clock: 4800 ticks per second of elapsed time.
  HRESULT AdvanceTime(float seconds);
  HRESULT SetTime(float ticks);
  HRESULT ResetTime();

  HRESULT DrawVisible();
  // Brings every frame's Combined matrix up to the clock and the placements
  // without drawing, so that frame lookups and boxes see the current pose.
  void UpdatePose();
  HRESULT UpdateFrames(ModelFrame* frame, const D3DXMATRIX* parentMatrix);
  HRESULT DrawVisibleFrames(ModelFrame* frame);
  HRESULT DrawMeshPart(ModelMeshPart* part);

  // The short walk: first child, else sibling, never climbing back.
  D3DXMATRIX* FindFrameMatrix(const char* name);
  D3DXVECTOR3* FindFrameCentre(const char* name);
  float* FindFrameRadius(const char* name);

  // The ray in the mesh's own space; sets HitFlag when the ray reaches the
  // intersection test.
  void TestRayHit(ID3DXMesh* mesh, D3DXVECTOR3 origin, D3DXVECTOR3 direction);

  int HitFlag = 0;
  std::string FilePath;
  D3DXMATRIX WorldPlacement;
  D3DXMATRIX LocalPlacement;
  ModelFrame* RootFrame = nullptr;
  ModelRoot* SelectedRoot = nullptr;
  ModelRoot* Roots = nullptr;
  IDirect3DDevice8* Device = nullptr;
  D3DCAPS8 DeviceCaps;
  // The game's one-shot animations of this model; the model never reads them.
  int ActionRunning = 0;
  int ReturnRunning = 0;
  BYTE ActionReady = 0;
  BYTE ReturnPending = 0;
  float ActionClock = 0;

 private:
  ModelRoot* RootOfShortWalk(const char* name, ModelFrame** found);
  // While Load runs: what it may build from the file, and its frames by
  // name. A record the budget refuses fails the load.
  BuildBudget* building_ = nullptr;
  FrameLookup* frames_ = nullptr;
  bool Afford(uint64_t bytes);
  // Gives a new frame to its parent and records it for lookups.
  HRESULT AddFrame(ModelFrame* parent, ModelFrame* frame);
  HRESULT BindBonesByName(ModelFrame* frame, FrameLookup& names);
  // The clock when the roots were destroyed, for a reload.
  float destroyedAtTicks_ = 0;
  HRESULT ReadAnimationKey(IDirectXFileData* data, ModelFrame* node);
  HRESULT TargetReferencedFrame(IDirectXFileDataReference* reference, ModelRoot* root, ModelFrame* node);
  void PlaceRootFrames();
  // The frame's parts at its Combined matrix; blended ones alpha-blended and
  // alpha-tested.
  HRESULT DrawParts(ModelFrame* frame, bool blended);
};
