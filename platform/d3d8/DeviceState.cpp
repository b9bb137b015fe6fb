/*
 * Keeps a plain-data mirror of Direct3D 8 device state. SetDefaults fills it with startup values,
 * TransformSlot maps a transform id to its matrix, and the classifiers sort render and stage
 * states into pixel and vertex groups. A StateMask marks which parts of a DeviceState matter; the
 * Add* methods fill it from the classifiers, and CopyMaskedState moves exactly the marked parts
 * from one DeviceState to another. A StateBlock pairs a mask with its own DeviceState: each
 * Record* call writes a value and sets its mask bit together, Capture pulls the marked parts from
 * live state, and the destructor drops the resource references its values hold. Texture,
 * vertex-buffer and index-buffer slots here change only through win32::ReplaceReference, never by
 * plain assignment.
 */
#include "platform/d3d8/DeviceState.h"

#include <cstring>

#include "platform/win32/RefCounted.h"

namespace d3d8 {

namespace {

// Render states hold float settings as the float's bit pattern in a DWORD; memcpy copies the bits
// without the aliasing problems of a pointer cast.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

}  // namespace

// Value-initialisation zeroes all sixteen elements first, so only the diagonal needs setting.
D3DMATRIX IdentityMatrix() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Each element r[i][j] is the dot product of row i of a with column j of b; with row vectors, v *
// r applies a first and then b, so argument order matters.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// A white directional light pointing down +z, every other field zero; used wherever a light slot
// is created only by an enable call.
D3DLIGHT8 DeviceState::DefaultLight() {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  l.Direction = {0.0f, 0.0f, 1.0f};
  return l;
}

// Resets the whole mirror. Lights are cleared rather than defaulted, so an index exists only after
// a light or enable call.
void DeviceState::SetDefaults(UINT backBufferWidth, UINT backBufferHeight, bool autoDepth) {
  DWORD* rs = renderStates;
  // Zeroing first gives every render state not listed below the value 0, including unused indices
  // in the 256-entry array.
  std::memset(renderStates, 0, sizeof renderStates);
  // Depth testing defaults on only when the device has an automatic depth buffer.
  rs[D3DRS_ZENABLE] = autoDepth ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  // Float-valued states go through FloatBits; assigning 1.0f directly would convert it to the
  // integer 1 instead of keeping its bits.
  rs[D3DRS_FOGSTART] = FloatBits(0.0f);
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
  rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
  rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_POSITIONORDER] = D3DORDER_CUBIC;
  rs[D3DRS_NORMALORDER] = D3DORDER_LINEAR;

  // Each of the eight stages is zeroed and then filled the same way, apart from its colour and
  // alpha ops and its coordinate index.
  for (int s = 0; s < kStageCount; ++s) {
    DWORD* ts = stageStates[s];
    std::memset(ts, 0, sizeof stageStates[s]);
    // Only stage 0 combines its texture with the incoming colour; stage 1 being disabled ends the
    // cascade there.
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Stage s reads texture coordinate set s, e.g. stage 3 uses set 3.
    ts[D3DTSS_TEXCOORDINDEX] = s;
    ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    ts[D3DTSS_MAXANISOTROPY] = 1;
    ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }

  // Every transform matrix, including all 256 world slots, starts as identity.
  view = projection = IdentityMatrix();
  for (auto& m : textureTransforms) m = IdentityMatrix();
  for (auto& m : world) m = IdentityMatrix();
  material = D3DMATERIAL8{};
  lights.clear();
  std::memset(clipPlanes, 0, sizeof clipPlanes);
  vertexShader = 0;
  pixelShader = 0;
  // Viewport at the origin covering the back buffer with depth range 0 to 1; e.g. 800x600 gives
  // {0, 0, 800, 600, 0.0, 1.0}.
  viewport = {0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
}

// Ids map to view, projection, the eight texture transforms, or world matrices 0..255 at ids
// 256..511 (D3DTS_WORLDMATRIX(n) is n + 256); e.g. 258 yields &state.world[2]. Any other id gives
// null.
D3DMATRIX* TransformSlot(DeviceState& state, DWORD transform) {
  if (transform == D3DTS_VIEW) return &state.view;
  if (transform == D3DTS_PROJECTION) return &state.projection;
  if (transform >= D3DTS_TEXTURE0 && transform <= D3DTS_TEXTURE7)
    return &state.textureTransforms[transform - D3DTS_TEXTURE0];
  if (transform >= 256 && transform < 256 + kWorldMatrixCount) return &state.world[transform - 256];
  return nullptr;
}

// Reuses the non-const mapping; the cast only lets it run, and the result is handed back as a
// const pointer.
const D3DMATRIX* TransformSlot(const DeviceState& state, DWORD transform) {
  return TransformSlot(const_cast<DeviceState&>(state), transform);
}

// The split of render states into pixel and vertex groups follows the
// documented lists for state blocks of those types.
bool IsPixelRenderState(DWORD s) {
  // Shade mode and fog start, end and density also appear in the vertex list, so both partial
  // masks cover them.
  switch (s) {
    case D3DRS_ZENABLE: case D3DRS_FILLMODE: case D3DRS_SHADEMODE: case D3DRS_LINEPATTERN:
    case D3DRS_ZWRITEENABLE: case D3DRS_ALPHATESTENABLE: case D3DRS_LASTPIXEL: case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND: case D3DRS_ZFUNC: case D3DRS_ALPHAREF: case D3DRS_ALPHAFUNC:
    case D3DRS_DITHERENABLE: case D3DRS_ALPHABLENDENABLE: case D3DRS_FOGSTART: case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: case D3DRS_EDGEANTIALIAS: case D3DRS_ZBIAS: case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS: case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF: case D3DRS_STENCILMASK: case D3DRS_STENCILWRITEMASK: case D3DRS_TEXTUREFACTOR:
    case D3DRS_WRAP0: case D3DRS_WRAP1: case D3DRS_WRAP2: case D3DRS_WRAP3: case D3DRS_WRAP4:
    case D3DRS_WRAP5: case D3DRS_WRAP6: case D3DRS_WRAP7: case D3DRS_COLORWRITEENABLE:
    case D3DRS_BLENDOP:
      return true;
    default:
      return false;
  }
}

// Any value not listed, including indices past the enum, is not a vertex state.
bool IsVertexRenderState(DWORD s) {
  switch (s) {
    case D3DRS_SHADEMODE: case D3DRS_SPECULARENABLE: case D3DRS_CULLMODE: case D3DRS_FOGENABLE:
    case D3DRS_FOGCOLOR: case D3DRS_FOGTABLEMODE: case D3DRS_FOGSTART: case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: case D3DRS_RANGEFOGENABLE: case D3DRS_AMBIENT: case D3DRS_COLORVERTEX:
    case D3DRS_FOGVERTEXMODE: case D3DRS_CLIPPING: case D3DRS_LIGHTING: case D3DRS_NORMALIZENORMALS:
    case D3DRS_LOCALVIEWER: case D3DRS_EMISSIVEMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_DIFFUSEMATERIALSOURCE: case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_VERTEXBLEND:
    case D3DRS_CLIPPLANEENABLE: case D3DRS_SOFTWAREVERTEXPROCESSING: case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN: case D3DRS_POINTSPRITEENABLE: case D3DRS_POINTSCALEENABLE:
    case D3DRS_POINTSCALE_A: case D3DRS_POINTSCALE_B: case D3DRS_POINTSCALE_C:
    case D3DRS_MULTISAMPLEANTIALIAS: case D3DRS_MULTISAMPLEMASK: case D3DRS_PATCHEDGESTYLE:
    case D3DRS_PATCHSEGMENTS: case D3DRS_POINTSIZE_MAX: case D3DRS_INDEXEDVERTEXBLENDENABLE:
    case D3DRS_TWEENFACTOR: case D3DRS_POSITIONORDER: case D3DRS_NORMALORDER:
      return true;
    default:
      return false;
  }
}

// Only a stage's coordinate index and transform flags count as vertex state; every other known
// stage state goes to the pixel group in AddPixelStates.
bool IsVertexStageState(DWORD t) {
  return t == D3DTSS_TEXCOORDINDEX || t == D3DTSS_TEXTURETRANSFORMFLAGS;
}

namespace {
// Known stage states are the contiguous range D3DTSS_COLOROP..D3DTSS_RESULTARG with the single
// value 12 left out.
bool IsKnownStageState(DWORD t) { return t >= D3DTSS_COLOROP && t <= D3DTSS_RESULTARG && t != 12; }
// The union of both groups plus two states in neither, so AddAll marks those two while neither
// partial Add does.
bool IsKnownRenderState(DWORD s) { return IsPixelRenderState(s) || IsVertexRenderState(s) || s == D3DRS_ZVISIBLE || s == D3DRS_DEBUGMONITORTOKEN; }
}  // namespace

// Marks every known render and stage state and every fixed-size part. The light index sets are not
// touched, so a copy with this mask alone moves no light data.
void StateMask::AddAll() {
  for (DWORD s = 0; s < kRenderStateCount; ++s)
    if (IsKnownRenderState(s)) renderStates.set(s);
  for (auto& stage : stageStates)
    for (DWORD t = 0; t < kStageStateCount; ++t)
      if (IsKnownStageState(t)) stage.set(t);
  view = projection = true;
  textureTransforms.set();
  world.set();
  material = true;
  clipPlanes.set();
  textures.set();
  vertexShader = pixelShader = true;
  stream = indices = viewport = true;
}

// Only sets bits, never clears them: pixel-group render states, every known stage state except the
// two vertex ones, and the pixel shader.
void StateMask::AddPixelStates() {
  for (DWORD s = 0; s < kRenderStateCount; ++s)
    if (IsPixelRenderState(s)) renderStates.set(s);
  for (auto& stage : stageStates)
    for (DWORD t = 0; t < kStageStateCount; ++t)
      if (IsKnownStageState(t) && !IsVertexStageState(t)) stage.set(t);
  pixelShader = true;
}

// Sets the two vertex stage states directly on every stage; the result equals looping through
// IsVertexStageState.
void StateMask::AddVertexStates() {
  for (DWORD s = 0; s < kRenderStateCount; ++s)
    if (IsVertexRenderState(s)) renderStates.set(s);
  for (auto& stage : stageStates) {
    stage.set(D3DTSS_TEXCOORDINDEX);
    stage.set(D3DTSS_TEXTURETRANSFORMFLAGS);
  }
  vertexShader = true;
}

// The casts give each null the pointer type of its slot.
void ReleaseBoundResources(DeviceState& state) {
  for (auto*& t : state.textures) win32::ReplaceReference(t, static_cast<IDirect3DBaseTexture8*>(nullptr));
  win32::ReplaceReference(state.stream.buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
  win32::ReplaceReference(state.indices.buffer, static_cast<IDirect3DIndexBuffer8*>(nullptr));
}

// A part is copied only when its mask entry is set, so unmarked parts of to keep their values.
// Resource slots go through ReplaceReference rather than assignment.
void CopyMaskedState(const StateMask& mask, const DeviceState& from, DeviceState& to) {
  for (DWORD s = 0; s < kRenderStateCount; ++s)
    if (mask.renderStates.test(s)) to.renderStates[s] = from.renderStates[s];
  for (int st = 0; st < kStageCount; ++st)
    for (DWORD t = 0; t < kStageStateCount; ++t)
      if (mask.stageStates[st].test(t)) to.stageStates[st][t] = from.stageStates[st][t];
  if (mask.view) to.view = from.view;
  if (mask.projection) to.projection = from.projection;
  for (int i = 0; i < kStageCount; ++i)
    if (mask.textureTransforms.test(i)) to.textureTransforms[i] = from.textureTransforms[i];
  for (int i = 0; i < kWorldMatrixCount; ++i)
    if (mask.world.test(i)) to.world[i] = from.world[i];
  if (mask.material) to.material = from.material;
  // A light's parameters and its enable flag are held apart: a light that
  // only gets its flag starts as the default light.
  for (DWORD index : mask.lights) {
    // Parameters are copied only if from has that light; operator[] creates an entry in to (zeroed
    // light, disabled) when absent, and an existing entry's enabled flag is left alone.
    auto found = from.lights.find(index);
    if (found != from.lights.end()) to.lights[index].light = found->second.light;
  }
  for (DWORD index : mask.lightEnables) {
    auto found = from.lights.find(index);
    // emplace keeps an existing entry's parameters and inserts the default light only when to
    // lacks the index; an index missing from from ends up disabled.
    auto& slot = to.lights.emplace(index, LightSlot{DeviceState::DefaultLight(), false}).first->second;
    slot.enabled = found != from.lights.end() && found->second.enabled;
  }
  for (int i = 0; i < kClipPlaneCount; ++i)
    if (mask.clipPlanes.test(i)) std::memcpy(to.clipPlanes[i], from.clipPlanes[i], sizeof from.clipPlanes[i]);
  for (int i = 0; i < kStageCount; ++i)
    if (mask.textures.test(i)) win32::ReplaceReference(to.textures[i], from.textures[i]);
  if (mask.vertexShader) to.vertexShader = from.vertexShader;
  if (mask.pixelShader) to.pixelShader = from.pixelShader;
  // Buffer and stride, like buffer and base vertex below, travel together under one mask flag.
  if (mask.stream) {
    win32::ReplaceReference(to.stream.buffer, from.stream.buffer);
    to.stream.stride = from.stream.stride;
  }
  if (mask.indices) {
    win32::ReplaceReference(to.indices.buffer, from.indices.buffer);
    to.indices.baseVertex = from.indices.baseVertex;
  }
  if (mask.viewport) to.viewport = from.viewport;
}

// Drops the references the block's texture, stream and index slots hold.
StateBlock::~StateBlock() { ReleaseBoundResources(values_); }

// No bounds check: state must be below kRenderStateCount.
void StateBlock::RecordRenderState(DWORD state, DWORD value) {
  values_.renderStates[state] = value;
  mask_.renderStates.set(state);
}

// stage must be below kStageCount and type below kStageStateCount.
void StateBlock::RecordStageState(DWORD stage, DWORD type, DWORD value) {
  values_.stageStates[stage][type] = value;
  mask_.stageStates[stage].set(type);
}

// An id TransformSlot rejects is ignored and leaves the mask unchanged. With a slot found, an id
// that is not view, projection or at least 256 must be a texture transform, so the last branch
// gets its stage by subtracting D3DTS_TEXTURE0.
void StateBlock::RecordTransform(DWORD state, const D3DMATRIX& m) {
  D3DMATRIX* slot = TransformSlot(values_, state);
  if (!slot) return;
  *slot = m;
  if (state == D3DTS_VIEW) mask_.view = true;
  else if (state == D3DTS_PROJECTION) mask_.projection = true;
  else if (state >= 256) mask_.world.set(state - 256);
  else mask_.textureTransforms.set(state - D3DTS_TEXTURE0);
}

void StateBlock::RecordMaterial(const D3DMATERIAL8& m) {
  values_.material = m;
  mask_.material = true;
}

// Only the parameters are replaced; an enable flag recorded earlier for the same index stays.
void StateBlock::RecordLight(DWORD index, const D3DLIGHT8& light) {
  values_.lights[index].light = light;
  mask_.lights.insert(index);
}

// A new index starts as the default light, what Direct3D reports for an index enabled but never
// set; an existing entry keeps its parameters.
void StateBlock::RecordLightEnable(DWORD index, BOOL enable) {
  auto inserted = values_.lights.emplace(index, LightSlot{DeviceState::DefaultLight(), false});
  inserted.first->second.enabled = enable != FALSE;
  mask_.lightEnables.insert(index);
}

// plane must point at four floats and index must be below kClipPlaneCount.
void StateBlock::RecordClipPlane(DWORD index, const float* plane) {
  std::memcpy(values_.clipPlanes[index], plane, sizeof values_.clipPlanes[index]);
  mask_.clipPlanes.set(index);
}

// stage must be below kStageCount.
void StateBlock::RecordTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  win32::ReplaceReference(values_.textures[stage], texture);
  mask_.textures.set(stage);
}

void StateBlock::RecordVertexShader(DWORD handle) {
  values_.vertexShader = handle;
  mask_.vertexShader = true;
}

void StateBlock::RecordPixelShader(DWORD handle) {
  values_.pixelShader = handle;
  mask_.pixelShader = true;
}

void StateBlock::RecordStream(IDirect3DVertexBuffer8* buffer, UINT stride) {
  win32::ReplaceReference(values_.stream.buffer, buffer);
  values_.stream.stride = stride;
  mask_.stream = true;
}

void StateBlock::RecordIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) {
  win32::ReplaceReference(values_.indices.buffer, buffer);
  values_.indices.baseVertex = baseVertex;
  mask_.indices = true;
}

void StateBlock::RecordViewport(const D3DVIEWPORT8& viewport) {
  values_.viewport = viewport;
  mask_.viewport = true;
}

// Refreshes only the marked parts from live state, leaving the rest as recorded; light indices are
// handled as in CopyMaskedState.
void StateBlock::Capture(const DeviceState& live) { CopyMaskedState(mask_, live, values_); }

}  // namespace d3d8
