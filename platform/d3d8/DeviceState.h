#pragma once
// The device's own copy of Direct3D 8 state, its documented defaults, and the
// state blocks recorded from it. Plain data: no GL here, so all of it can be
// tested without a context. The GL back end reads it at draw time.
#include <d3d8.h>

#include <bitset>
#include <map>
#include <set>

namespace d3d8 {

constexpr int kStageCount = 8;
constexpr int kRenderStateCount = 256;
constexpr int kStageStateCount = 32;
constexpr int kWorldMatrixCount = 256;
constexpr int kClipPlaneCount = 6;

D3DMATRIX IdentityMatrix();
// Row-vector product a * b, as Direct3D composes transforms.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b);

struct StreamBinding {
  IDirect3DVertexBuffer8* buffer = nullptr;
  UINT stride = 0;
};

struct IndexBinding {
  IDirect3DIndexBuffer8* buffer = nullptr;
  UINT baseVertex = 0;
};

struct LightSlot {
  D3DLIGHT8 light{};
  bool enabled = false;
};

// All settable state. Resource pointers are not owned here: the
// owner (device or state block) keeps the references.
struct DeviceState {
  DWORD renderStates[kRenderStateCount];
  DWORD stageStates[kStageCount][kStageStateCount];
  D3DMATRIX view;
  D3DMATRIX projection;
  D3DMATRIX textureTransforms[kStageCount];
  D3DMATRIX world[kWorldMatrixCount];
  D3DMATERIAL8 material;
  std::map<DWORD, LightSlot> lights;
  float clipPlanes[kClipPlaneCount][4];
  IDirect3DBaseTexture8* textures[kStageCount];
  DWORD vertexShader;  // an FVF code
  DWORD pixelShader;
  StreamBinding stream;
  IndexBinding indices;
  D3DVIEWPORT8 viewport;

  // Direct3D 8's documented defaults. The viewport covers the back buffer;
  // z testing is on when the device has an automatic depth buffer.
  void SetDefaults(UINT backBufferWidth, UINT backBufferHeight, bool autoDepth);

  // The light as Direct3D answers for an index that was enabled but never set.
  static D3DLIGHT8 DefaultLight();
};

// Which parts of the state a block holds.
struct StateMask {
  std::bitset<kRenderStateCount> renderStates;
  std::bitset<kStageStateCount> stageStates[kStageCount];
  bool view = false;
  bool projection = false;
  std::bitset<kStageCount> textureTransforms;
  std::bitset<kWorldMatrixCount> world;
  bool material = false;
  std::set<DWORD> lights;        // the light parameters
  std::set<DWORD> lightEnables;  // the enable flags
  std::bitset<kClipPlaneCount> clipPlanes;
  std::bitset<kStageCount> textures;
  bool vertexShader = false;
  bool pixelShader = false;
  bool stream = false;
  bool indices = false;
  bool viewport = false;

  void AddAll();
  void AddPixelStates();
  void AddVertexStates();
};

bool IsPixelRenderState(DWORD state);
bool IsVertexRenderState(DWORD state);
bool IsVertexStageState(DWORD type);

// A recorded or created state block: a mask and the values it holds.
// Bound resources are referenced while the block holds them.
class StateBlock {
 public:
  StateBlock() = default;
  ~StateBlock();
  StateBlock(const StateBlock&) = delete;
  StateBlock& operator=(const StateBlock&) = delete;

  StateMask& Mask() { return mask_; }
  const StateMask& Mask() const { return mask_; }
  const DeviceState& Values() const { return values_; }

  // Setters used while recording: store the value and mark it.
  void RecordRenderState(DWORD state, DWORD value);
  void RecordStageState(DWORD stage, DWORD type, DWORD value);
  void RecordTransform(DWORD state, const D3DMATRIX& m);
  void RecordMaterial(const D3DMATERIAL8& m);
  void RecordLight(DWORD index, const D3DLIGHT8& light);
  void RecordLightEnable(DWORD index, BOOL enable);
  void RecordClipPlane(DWORD index, const float* plane);
  void RecordTexture(DWORD stage, IDirect3DBaseTexture8* texture);
  void RecordVertexShader(DWORD handle);
  void RecordPixelShader(DWORD handle);
  void RecordStream(IDirect3DVertexBuffer8* buffer, UINT stride);
  void RecordIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex);
  void RecordViewport(const D3DVIEWPORT8& viewport);

  // Copies the masked parts of the live state into the block.
  void Capture(const DeviceState& live);

 private:
  StateMask mask_;
  DeviceState values_{};
};

// Copies the parts of `from` that the mask marks into `to`. The resources
// `to` names are referenced by it, as the device and blocks hold them.
void CopyMaskedState(const StateMask& mask, const DeviceState& from, DeviceState& to);
// Drops the resource references a state holds, leaving nothing bound.
void ReleaseBoundResources(DeviceState& state);

// Transform state as an address into DeviceState, or null for an invalid one.
D3DMATRIX* TransformSlot(DeviceState& state, DWORD transform);
const D3DMATRIX* TransformSlot(const DeviceState& state, DWORD transform);

}  // namespace d3d8
