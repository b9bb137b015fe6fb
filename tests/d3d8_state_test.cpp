// The Direct3D 8 layer's state logic without a GL context: defaults, state
// blocks, Reset, reference counts, draw validation, vertex processing and
// texture decoding. The device runs on a back end that records draws.
#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/d3d8/Device.h"
#include "platform/d3d8/Resources.h"
#include "platform/d3d8/TextureFormats.h"
#include "platform/d3d8/VertexPipeline.h"
#include "tests/support/WindowedPresent.h"

namespace {

using d3d8::Device;

// A draw as the back end receives it: the vertices it reads, the indices
// it draws, and the first vertex's position as GL gets it (blended into
// world space when blending).
struct RecordedDraw {
  D3DPRIMITIVETYPE type;
  UINT first;
  UINT count;
  std::vector<uint32_t> indices;
  float position[3];
  bool worldSpace;
};

RecordedDraw Record(const d3d8::DrawCall& call) {
  RecordedDraw draw{call.type, call.first, call.count, {}, {}, call.blendCount > 0};
  const d3d8::VertexSource& v = call.vertices;
  // The read starts base plus first vertices into the source, each stride bytes long; for example
  // base 2, first 1 and stride 16 put the first vertex at byte 48.
  const uint8_t* vertices = (v.buffer ? v.buffer->Data().data() : v.memory) + (size_t(v.base) + call.first) * v.stride;
  if (call.blendCount > 0) {
    float blended[6];
    // Only one vertex is blended, into a six-float array of which just the first three floats are
    // kept as the position.
    d3d8::BlendVertices(*call.layout, vertices, v.stride, 1, *call.state, call.blendCount, blended);
    std::memcpy(draw.position, blended, sizeof draw.position);
  } else {
    // Without blending the first three floats of the vertex are taken as its position, so the
    // layout must start with the position.
    std::memcpy(draw.position, vertices, sizeof draw.position);
  }
  if (const d3d8::IndexSource* ix = call.indices) {
    // The index width in bytes is ix->size, so start counts indices rather than bytes.
    const uint8_t* data = (ix->buffer ? ix->buffer->Data().data() : ix->memory) + size_t(ix->start) * ix->size;
    for (UINT i = 0; i < ix->count; ++i) {
      uint32_t index = 0;
      // Copying size bytes into a zeroed 32-bit value widens 16-bit indices; on a little-endian
      // host the low bytes hold the value.
      std::memcpy(&index, data + size_t(i) * ix->size, ix->size);
      draw.indices.push_back(index);
    }
  }
  return draw;
}

// A back end with no GL: each draw becomes a RecordedDraw appended to the fixture's vector,
// readbacks report failure, and presents and deletions do nothing.
class RecordingBackend : public d3d8::RenderBackend {
 public:
  // The vector belongs to the fixture and must outlive this back end, which the device owns once
  // it is handed over.
  explicit RecordingBackend(std::vector<RecordedDraw>* draws) : draws_(draws) {}
  // Any non-zero size succeeds, so a Reset to a new windowed size can complete.
  bool ResizeBackBuffer(UINT w, UINT h, bool) override { return w > 0 && h > 0; }
  void Clear(const d3d8::DeviceState&, DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override {}
  void Draw(const d3d8::DrawCall& call) override {
    draws_->push_back(Record(call));
  }
  bool ReadBackBuffer(std::vector<uint32_t>&) override { return false; }
  bool ReadTextureLevel(unsigned, UINT, UINT, UINT, void*) override { return false; }
  void Present(const RECT*, const RECT*) override {}
  void DeleteTexture(unsigned) override {}
  void DeleteBuffer(unsigned) override {}
  // The texture tests depend on this 2048 limit: a 4096-wide texture must be refused.
  UINT MaxTextureSize() override { return 2048; }

 private:
  std::vector<RecordedDraw>* draws_;
};

// Each test gets a new device with mixed vertex processing on a 640x480 windowed back buffer, and
// TearDown expects the fixture's Release to bring the device's count to zero.
class D3D8State : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recording back end is passed as a unique_ptr, so the device takes ownership of it.
    device_ = new Device(nullptr, nullptr, D3DDEVTYPE_HAL, D3DCREATE_MIXED_VERTEXPROCESSING,
                         std::make_unique<RecordingBackend>(&draws_), nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedPresent(640, 480);
    ASSERT_EQ(device_->Initialise(&pp), D3D_OK);
  }
  void TearDown() override {
    // A test that destroys the device itself sets device_ to null so that it is not released
    // twice.
    if (device_) {
      EXPECT_EQ(device_->Release(), 0u);
    }
  }

 public:
  // The 0xDEADBEEF preload makes a getter that succeeds without writing show up as a wrong value
  // instead of a plausible zero.
  DWORD Rs(D3DRENDERSTATETYPE s) {
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(device_->GetRenderState(s, &v), D3D_OK);
    return v;
  }
  // Uses the same preload scheme as Rs, for texture stage states.
  DWORD Ts(DWORD stage, D3DTEXTURESTAGESTATETYPE t) {
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(device_->GetTextureStageState(stage, t, &v), D3D_OK);
    return v;
  }

 protected:
  std::vector<RecordedDraw> draws_;
  Device* device_ = nullptr;
};

// Float render states such as FOGEND are held as the float's bit pattern in a DWORD, so
// expectations compare raw bits; 1.0f gives 0x3F800000.
DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// Checks the device against its starting values; the expected viewport size is a parameter so the
// same check works after a Reset to another back buffer size.
void ExpectDefaults(D3D8State* t, Device* device, UINT w, UINT h) {
  struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } const renderStates[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},          {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ALPHATESTENABLE, FALSE},       {D3DRS_ALPHAREF, 0},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},     {D3DRS_ALPHABLENDENABLE, FALSE},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},       {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_STENCILENABLE, FALSE},         {D3DRS_STENCILMASK, 0xFFFFFFFF},
      {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF}, {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_LIGHTING, TRUE},               {D3DRS_AMBIENT, 0},
      {D3DRS_FOGENABLE, FALSE},             {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
      {D3DRS_FOGEND, Bits(1.0f)},           {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_SPECULARENABLE, FALSE},        {D3DRS_NORMALIZENORMALS, FALSE},
      {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},  {D3DRS_COLORWRITEENABLE, 0xF},
      {D3DRS_COLORVERTEX, TRUE},            {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_FILLMODE, D3DFILL_SOLID},      {D3DRS_CLIPPING, TRUE},
  };
  // The streamed state number names the entry that failed.
  for (const auto& r : renderStates) EXPECT_EQ(t->Rs(r.state), r.value) << "render state " << r.state;
  EXPECT_EQ(t->Ts(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(t->Ts(0, D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_TEXTURE));
  EXPECT_EQ(t->Ts(0, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_CURRENT));
  EXPECT_EQ(t->Ts(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(t->Ts(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(t->Ts(1, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));
  // Stage 3's texture coordinate index defaults to its own stage number.
  EXPECT_EQ(t->Ts(3, D3DTSS_TEXCOORDINDEX), 3u);
  EXPECT_EQ(t->Ts(0, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_EQ(t->Ts(0, D3DTSS_MAGFILTER), static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_EQ(t->Ts(0, D3DTSS_MIPFILTER), static_cast<DWORD>(D3DTEXF_NONE));
  EXPECT_EQ(t->Ts(0, D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
  D3DMATRIX m{};
  // View, projection and world matrices 0 and 3 must all be identity.
  for (D3DTRANSFORMSTATETYPE s : {D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLDMATRIX(0), D3DTS_WORLDMATRIX(3)}) {
    ASSERT_EQ(device->GetTransform(s, &m), D3D_OK);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f);
  }
  D3DVIEWPORT8 vp{};
  device->GetViewport(&vp);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Width, w);
  EXPECT_EQ(vp.Height, h);
  EXPECT_EQ(vp.MaxZ, 1.0f);
  D3DMATERIAL8 material{};
  device->GetMaterial(&material);
  EXPECT_EQ(material.Diffuse.r, 0.0f);
  D3DLIGHT8 light{};
  // No light is defined at first, so asking for light 0 fails instead of returning zeros.
  EXPECT_EQ(device->GetLight(0, &light), D3DERR_INVALIDCALL);
  // The non-null dummy pointer, never dereferenced, proves GetTexture writes null for an empty
  // stage instead of leaving the argument alone.
  IDirect3DBaseTexture8* texture = reinterpret_cast<IDirect3DBaseTexture8*>(1);
  device->GetTexture(0, &texture);
  EXPECT_EQ(texture, nullptr);
}

// Changes states of several kinds, binds a managed texture and keeps a default-pool buffer alive,
// then resets to 800x600 and expects all defaults back, with the viewport following the new size.
TEST_F(D3D8State, StartsAtDirect3DDefaultsAndResetReturnsThere) {
  ExpectDefaults(this, device_, 640, 480);

  D3DMATRIX view{};
  view._11 = 2;
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0, -1, 0};
  ASSERT_EQ(device_->SetLight(0, &light), D3D_OK);
  device_->LightEnable(0, TRUE);
  D3DMATERIAL8 material{};
  material.Diffuse = {1, 1, 1, 1};
  device_->SetMaterial(&material);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  device_->SetTexture(0, texture);
  // A default-pool buffer still alive does not stop the reset.
  IDirect3DVertexBuffer8* vb = nullptr;
  // The 8400-byte dynamic, write-only buffer must still lock with DISCARD after the Reset.
  ASSERT_EQ(device_->CreateVertexBuffer(8400, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);

  D3DPRESENT_PARAMETERS pp = WindowedPresent(800, 600);
  ASSERT_EQ(device_->Reset(&pp), D3D_OK);
  ExpectDefaults(this, device_, 800, 600);
  BYTE* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  vb->Unlock();
  // Both counts reaching zero show that only the test's own references remain after the Reset.
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(texture->Release(), 0u) << "Reset dropped the device's reference";
}

// Without an auto depth-stencil surface the default ZENABLE is FALSE, and clearing the Z buffer
// fails because there is none.
TEST_F(D3D8State, NoDepthBufferMeansZOffByDefault) {
  D3DPRESENT_PARAMETERS pp = WindowedPresent(64, 64);
  pp.EnableAutoDepthStencil = FALSE;
  ASSERT_EQ(device_->Reset(&pp), D3D_OK);
  EXPECT_EQ(Rs(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_FALSE));
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

// Between BeginStateBlock and EndStateBlock the setters only record; beginning a second time or
// ending twice fails.
TEST_F(D3D8State, RecordingStoresStatesWithoutTouchingTheDevice) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture), D3D_OK);
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  EXPECT_EQ(device_->BeginStateBlock(), D3DERR_INVALIDCALL);
  device_->SetTexture(0, texture);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAREF, 8);
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  D3DVIEWPORT8 vp{0, 0, 10, 10, 0, 1};
  device_->SetViewport(&vp);
  DWORD block = 0;
  ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
  // Handle zero is never issued, which is why deleting block 0 fails at the end.
  EXPECT_NE(block, 0u);
  EXPECT_EQ(device_->EndStateBlock(&block), D3DERR_INVALIDCALL);

  // Nothing reached the live state.
  EXPECT_EQ(Rs(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(Ts(0, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_POINT));
  IDirect3DBaseTexture8* bound = nullptr;
  device_->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);

  // Apply sets exactly the recorded states.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(device_->ApplyStateBlock(block), D3D_OK);
  EXPECT_EQ(Rs(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_FALSE));
  EXPECT_EQ(Rs(D3DRS_ALPHAREF), 8u);
  EXPECT_EQ(Ts(0, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(Rs(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  device_->GetTexture(0, &bound);
  EXPECT_EQ(bound, texture);
  // GetTexture added a reference to the returned texture, which is dropped here.
  bound->Release();
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 10u);

  // Capture refreshes the block's states, the texture binding included, from the device.
  device_->SetRenderState(D3DRS_ALPHAREF, 100);
  device_->SetTexture(0, nullptr);
  ASSERT_EQ(device_->CaptureStateBlock(block), D3D_OK);
  // Changing the live values after the capture and then applying proves the block holds the
  // captured ALPHAREF of 100 and no texture.
  device_->SetRenderState(D3DRS_ALPHAREF, 5);
  device_->SetTexture(0, texture);
  device_->ApplyStateBlock(block);
  EXPECT_EQ(Rs(D3DRS_ALPHAREF), 100u);
  device_->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);

  EXPECT_EQ(device_->DeleteStateBlock(block), D3D_OK);
  // Once deleted, the handle no longer applies.
  EXPECT_EQ(device_->ApplyStateBlock(block), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DeleteStateBlock(0), D3DERR_INVALIDCALL);
  // Zero here shows that neither the deleted block nor stage 0, left empty by the last apply,
  // still holds the texture.
  EXPECT_EQ(texture->Release(), 0u);
}

// CreateStateBlock snapshots current values by type: the pixel block restores ALPHAREF but not
// CULLMODE, the vertex block restores CULLMODE and light 2's enable, and only the ALL block
// restores the world matrix.
TEST_F(D3D8State, CreatedBlocksHoldTheirTypesStates) {
  DWORD pixel = 0, vertex = 0, all = 0;
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_POINT;
  light.Range = 10;
  device_->SetLight(2, &light);
  device_->LightEnable(2, TRUE);
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_VERTEXSTATE, &vertex), D3D_OK);
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
  D3DMATRIX world{};
  world._11 = 3;
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetRenderState(D3DRS_ALPHAREF, 77);   // pixel state
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);  // vertex state
  device_->LightEnable(2, FALSE);

  device_->ApplyStateBlock(pixel);
  // ALPHAREF returns to its captured 0 while CULLMODE keeps the CW set after the capture.
  EXPECT_EQ(Rs(D3DRS_ALPHAREF), 0u);
  EXPECT_EQ(Rs(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  device_->ApplyStateBlock(vertex);
  EXPECT_EQ(Rs(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  BOOL enabled = FALSE;
  device_->GetLightEnable(2, &enabled);
  EXPECT_TRUE(enabled);
  D3DMATRIX m{};
  device_->GetTransform(D3DTS_WORLD, &m);
  EXPECT_EQ(m._11, 3.0f) << "transforms belong to ALL blocks only";
  device_->ApplyStateBlock(all);
  device_->GetTransform(D3DTS_WORLD, &m);
  EXPECT_EQ(m._11, 1.0f);
  // The value 9 is not a state block type.
  EXPECT_EQ(device_->CreateStateBlock(static_cast<D3DSTATEBLOCKTYPE>(9), &all), D3DERR_INVALIDCALL);
}

// MultiplyTransform stores argument times current with row vectors: scale times translate leaves
// the translation row at (5, 0, 0, 1) and _11 at 2; the reverse order would give _41 = 10.
TEST_F(D3D8State, MultiplyTransformPutsTheArgumentFirst) {
  D3DMATRIX scale{}, translate{};
  scale._11 = scale._22 = scale._33 = 2;
  scale._44 = 1;
  translate._11 = translate._22 = translate._33 = translate._44 = 1;
  translate._41 = 5;
  device_->SetTransform(D3DTS_WORLDMATRIX(1), &translate);
  ASSERT_EQ(device_->MultiplyTransform(D3DTS_WORLDMATRIX(1), &scale), D3D_OK);
  D3DMATRIX m{};
  device_->GetTransform(D3DTS_WORLDMATRIX(1), &m);
  // scale * translate: a point is scaled, then moved; the translation stays 5.
  EXPECT_EQ(m._11, 2.0f);
  EXPECT_EQ(m._41, 5.0f);
  // Transform state 1 is not a valid transform type.
  EXPECT_EQ(device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &m), D3DERR_INVALIDCALL);
}

TEST_F(D3D8State, ReferenceCountsAreDirectReferencesOnly) {
  // The device starts with one reference, so AddRef returns 2.
  EXPECT_EQ(device_->AddRef(), 2u);
  EXPECT_EQ(device_->Release(), 1u);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  // A level count of 0 asks for a full chain: 8x8, 4x4, 2x2 and 1x1 make four levels.
  EXPECT_EQ(texture->GetLevelCount(), 4u);
  device_->SetTexture(0, texture);
  EXPECT_EQ(texture->AddRef(), 3u) << "the caller, the binding and this AddRef";
  texture->Release();
  // Live resources do not keep the device: the last Release destroys it.
  EXPECT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  // The texture survives as memory.
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3D_OK);
  // Level 1 is 4 texels wide at 4 bytes per A8R8G8B8 texel, a pitch of 16.
  EXPECT_EQ(locked.Pitch, 16);
  texture->UnlockRect(1);
  IDirect3DDevice8* owner = nullptr;
  // With the device gone, GetDevice has no device to return.
  EXPECT_EQ(texture->GetDevice(&owner), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D8State, ResourceCreationAndLockingRefuseBadArguments) {
  IDirect3DTexture8* texture = nullptr;
  // These are refused: zero width, four levels where a 4x4 chain has only three, a palette format,
  // and a width beyond the back end's 2048 limit.
  EXPECT_EQ(device_->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateTexture(4096, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->CreateTexture(16, 8, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 16u);
  EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
  // The texture was made with one level, so level 1 does not exist.
  EXPECT_EQ(texture->GetLevelDesc(1, &desc), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT locked{};
  // The right edge of 17 passes the 16-texel width.
  RECT outside{8, 0, 17, 8};
  EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
  RECT inside{2, 3, 4, 5};
  ASSERT_EQ(texture->LockRect(0, &locked, &inside, 0), D3D_OK);
  // Pitch is the full row, 16 texels at 2 bytes, whatever rectangle is locked.
  EXPECT_EQ(locked.Pitch, 32);
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
  EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
  EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
  // The texel is written through the level surface and read back through the texture.
  static_cast<uint16_t*>(locked.pBits)[0] = 0xF00F;
  level->UnlockRect();
  level->Release();
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint16_t*>(locked.pBits)[0], 0xF00F) << "the level surface shares the texture's memory";
  texture->UnlockRect(0);
  texture->Release();

  IDirect3DVertexBuffer8* vb = nullptr;
  // Size zero fails, and 8 bytes with an XYZ format is smaller than one 12-byte XYZ vertex.
  EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &vb), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateVertexBuffer(8, 0, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vb), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->CreateVertexBuffer(100, 0, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  BYTE* data = nullptr;
  // Offset 90 plus 20 bytes passes the 100-byte end, and the failed lock leaves the pointer null;
  // 90 plus 10 ends exactly at the end and succeeds.
  EXPECT_EQ(vb->Lock(90, 20, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(vb->Lock(90, 10, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
  vb->Unlock();
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  D3DVERTEXBUFFER_DESC vbDesc{};
  vb->GetDesc(&vbDesc);
  EXPECT_EQ(vbDesc.Size, 100u);
  EXPECT_EQ(vbDesc.Pool, D3DPOOL_DEFAULT);
  vb->Release();
  IDirect3DIndexBuffer8* ib = nullptr;
  // X8R8G8B8 is not an index format.
  EXPECT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &ib), D3DERR_INVALIDCALL);

  DWORD handle = 1;
  // No programmable vertex shaders are offered, which the zero shader version in the caps also
  // reports; a reserved FVF bit makes the format code invalid.
  EXPECT_EQ(device_->CreateVertexShader(nullptr, nullptr, &handle, 0), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_RESERVED0), D3DERR_INVALIDCALL);
  D3DCAPS8 caps{};
  device_->GetDeviceCaps(&caps);
  // Expected caps: no vertex shader version, four blend matrices, stencil increment, windowed
  // rendering and no pure device.
  EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF, 0u);
  EXPECT_EQ(caps.MaxVertexBlendMatrices, 4u);
  EXPECT_TRUE(caps.StencilCaps & D3DSTENCILCAPS_INCR);
  EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
  EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
}

// This 16-byte vertex, position then diffuse colour, matches D3DFVF_XYZ | D3DFVF_DIFFUSE.
struct Vertex {
  float x, y, z;
  DWORD colour;
};

// The buffer holds four vertices. A two-triangle strip from vertex 0 uses vertices 0 to 3 and
// fits, but one starting at 1 needs vertex 4 and fails; only the first draw reaches the back end.
TEST_F(D3D8State, DrawsNeverReadPastTheirData) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(Vertex), 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "no stream";
  device_->SetStreamSource(0, vb, sizeof(Vertex));
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
  // 0x7FFFFFFF triangles of three vertices overflow 32 bits, and the draw must still be refused
  // rather than wrap to a small range.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x7FFFFFFF), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(9), 0, 1), D3DERR_INVALIDCALL);
  // A 12-byte stride is below the 16-byte vertex, so even one point is refused.
  device_->SetStreamSource(0, vb, sizeof(Vertex) - 4);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL) << "stride below the vertex size";
  ASSERT_EQ(draws_.size(), 1u);

  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data = nullptr;
  ib->Lock(0, 0, &data, 0);
  const uint16_t indices[6] = {1, 2, 3, 3, 2, 9};
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  device_->SetStreamSource(0, vb, sizeof(Vertex));
  device_->SetIndices(ib, 0);
  // The arguments are minimum index 1, three vertices, start index 0 and one triangle, so indices
  // 1, 2 and 3 lie within vertices 1 to 3.
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 3, 0, 1), D3D_OK);
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[1].first, 1u);
  EXPECT_EQ(draws_[1].count, 3u);
  EXPECT_EQ(draws_[1].indices, (std::vector<uint32_t>{1, 2, 3}));
  // Two triangles read the sixth index, 9, which is outside vertices 1 to 3.
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 3, 0, 2), D3DERR_INVALIDCALL) << "index 9";
  // Starting at index 3, two triangles need indices 3 to 8, but the buffer holds only six.
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL) << "past the buffer";
  // A base vertex of 2 moves indices 1 to 3 onto vertices 3 to 5, past the buffer's four.
  device_->SetIndices(ib, 2);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 3, 0, 1), D3DERR_INVALIDCALL)
      << "the base vertex moves the range past the vertices";

  // A user-pointer draw leaves stream 0 unset, as documented.
  Vertex up[3] = {};
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, up, sizeof(Vertex)), D3D_OK);
  IDirect3DVertexBuffer8* stream = vb;
  // Stream and stride are preloaded with non-empty values so that the getter has to overwrite
  // them.
  UINT stride = 1;
  device_->GetStreamSource(0, &stream, &stride);
  EXPECT_EQ(stream, nullptr);
  const uint16_t upIndices[3] = {0, 1, 5};
  // Index 5 lies outside the range 0 to 2 given by minimum 0 and three vertices.
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, upIndices, D3DFMT_INDEX16, up,
                                            sizeof(Vertex)),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(ib->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
}

// Every failed call is counted, whatever kind of call fails and however it
// fails, so that a caller that drops results can still be checked; calls
// that succeed count nothing. Draws that reach the back end are counted
// with their triangles.
TEST_F(D3D8State, CountsFailedCallsAndTheDrawsThatReachTheBackEnd) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(Vertex), 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device_->CreateIndexBuffer(3 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  // Index 7 is past the four vertices, which makes the indexed case below fail.
  const uint16_t indices[3] = {0, 1, 7};
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  D3DLIGHT8 light{};
  IDirect3DVolumeTexture8* volume = nullptr;
  IDirect3DSurface8* depth = nullptr;
  // The cases run in order and depend on it: the vertex format, stream and indices are set by
  // earlier cases before the later draws use them.
  struct Case {
    const char* call;
    std::function<HRESULT()> make;
    bool fails;
  } const cases[] = {
      {"a render state past the last", [&] { return device_->SetRenderState(D3DRENDERSTATETYPE(400), 0); }, true},
      {"a render state", [&] { return device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE); }, false},
      {"a texture stage past the last", [&] { return device_->SetTexture(99, nullptr); }, true},
      {"a light never set", [&] { return device_->GetLight(5, &light); }, true},
      {"an unknown vertex format", [&] { return device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_RESERVED0); }, true},
      {"the vertex format", [&] { return device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE); }, false},
      {"a draw with no stream", [&] { return device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }, true},
      {"the stream", [&] { return device_->SetStreamSource(0, vb, sizeof(Vertex)); }, false},
      {"a draw past the vertices", [&] { return device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2); }, true},
      {"the indices", [&] { return device_->SetIndices(ib, 0); }, false},
      {"an index past the range", [&] { return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1); },
       true},
      {"a scene ended before it began", [&] { return device_->EndScene(); }, true},
      {"a volume texture", [&] { return device_->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8,
                                                                     D3DPOOL_MANAGED, &volume); }, true},
      {"the depth surface", [&] { return device_->GetDepthStencilSurface(&depth); }, true},
      {"a copy from nothing", [&] { return device_->CopyRects(nullptr, nullptr, 0, nullptr, nullptr); }, true},
      {"a reset without parameters", [&] { return device_->Reset(nullptr); }, true},
  };
  for (const Case& c : cases) {
    // Only the change in the counter is checked, so failures counted before this case do not
    // matter.
    const uint64_t before = device_->FailedCalls();
    const HRESULT result = c.make();
    EXPECT_EQ(FAILED(result), c.fails) << c.call;
    EXPECT_EQ(device_->FailedCalls() - before, c.fails ? 1u : 0u) << c.call;
  }

  // The strip of two gives two triangles, the line list none, the zero-count draw is not counted
  // as a draw, and the user-pointer list gives one: three draws and three triangles in all.
  const Device::DrawCounts before = device_->Drawn();
  const uint64_t failedBefore = device_->FailedCalls();
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_LINELIST, 0, 2), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3D_OK) << "nothing to draw";
  Vertex up[3] = {};
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, up, sizeof(Vertex)), D3D_OK);
  EXPECT_EQ(device_->Drawn().draws - before.draws, 3u);
  EXPECT_EQ(device_->Drawn().triangles - before.triangles, 3u) << "two of the strip and one of the list";
  EXPECT_EQ(device_->FailedCalls(), failedBefore);
  // The indices are unbound so that the test holds the last reference; stream 0 was already
  // cleared by the user-pointer draw.
  device_->SetIndices(nullptr, 0);
  EXPECT_EQ(ib->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
}

// With blending on, the device applies the world matrices itself and hands GL world-space
// positions. The last weight is one minus the others, so with two weights of 0.5 and 0.25 the
// third matrix gets 0.25.
TEST_F(D3D8State, VertexBlendingIsDoneOnTheProcessor) {
  struct Blended {
    float x, y, z, w0, w1;
    DWORD colour;
  };
  // Each matrix translates along one axis only, so each output coordinate shows one matrix's
  // weight: for example y is 2 + 0.25 * 20 = 7 under two weights.
  D3DMATRIX m0 = d3d8::IdentityMatrix(), m1 = d3d8::IdentityMatrix(), m2 = d3d8::IdentityMatrix();
  m0._41 = 10;
  m1._42 = 20;
  m2._43 = 40;
  device_->SetTransform(D3DTS_WORLDMATRIX(0), &m0);
  device_->SetTransform(D3DTS_WORLDMATRIX(1), &m1);
  device_->SetTransform(D3DTS_WORLDMATRIX(2), &m2);
  device_->SetVertexShader(D3DFVF_XYZB2 | D3DFVF_DIFFUSE);
  Blended v = {1, 2, 3, 0.5f, 0.25f, 0};
  struct Case {
    DWORD blend;
    float x, y, z;
    bool world;
  } const cases[] = {
      {D3DVBF_DISABLE, 1, 2, 3, false},                             // object space, WORLD applied by GL
      {D3DVBF_1WEIGHTS, 1 + 5, 2 + 10, 3, true},                    // 0.5 M0 + 0.5 M1
      {D3DVBF_2WEIGHTS, 1 + 5, 2 + 5, 3 + 10, true},                // 0.5 M0 + 0.25 M1 + 0.25 M2
      {D3DVBF_3WEIGHTS, 1 + 5, 2 + 5, 3 + 10, true},                // only two weights in the vertex
  };
  for (const Case& c : cases) {
    draws_.clear();
    device_->SetRenderState(D3DRS_VERTEXBLEND, c.blend);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
    ASSERT_EQ(draws_.size(), 1u);
    const float* p = draws_[0].position;
    EXPECT_FLOAT_EQ(p[0], c.x) << c.blend;
    EXPECT_FLOAT_EQ(p[1], c.y) << c.blend;
    EXPECT_FLOAT_EQ(p[2], c.z) << c.blend;
    EXPECT_EQ(draws_[0].worldSpace, c.world);
  }
}

// Offsets are in bytes and -1 marks a missing component. For the blended case, 12 bytes of
// position plus 3 weights give the normal at 24, the first two-float coordinate set at 36, and the
// three-float set 1 at 44, ending at 56.
TEST(D3D8Vertices, FvfLayouts) {
  struct Case {
    DWORD fvf;
    UINT size;
    int weights, normal, diffuse, tex1;
  } const cases[] = {
      {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, 0, -1, 16, -1},  // 0x144, the 28-byte stride
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, 0, 12, -1, -1},
      {D3DFVF_XYZB3 | D3DFVF_NORMAL | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), 56, 3, 24, -1, 44},
      {D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE, 32, 3, -1, 28, -1},
  };
  for (const Case& c : cases) {
    d3d8::FvfLayout l = d3d8::DescribeFvf(c.fvf);
    ASSERT_TRUE(l.valid) << c.fvf;
    EXPECT_EQ(l.size, c.size) << c.fvf;
    EXPECT_EQ(l.blendWeights, c.weights) << c.fvf;
    EXPECT_EQ(l.normalOffset, c.normal) << c.fvf;
    EXPECT_EQ(l.diffuseOffset, c.diffuse) << c.fvf;
    if (c.tex1 >= 0) {
      EXPECT_EQ(l.texOffset[1], c.tex1) << c.fvf;
    }
  }
  // Diffuse alone has no position and is rejected, and the second format's extra bits make it
  // invalid.
  EXPECT_FALSE(d3d8::DescribeFvf(D3DFVF_DIFFUSE).valid);
  EXPECT_FALSE(d3d8::DescribeFvf(D3DFVF_XYZ | 0x900).valid);
}

// MapPretransformed takes x, y, z, rhw and the viewport size and writes a clip position whose
// divide by w gives GL's NDC; x 0 maps to (0 + 0.5) / 640 * 2 - 1 and z 0.25 maps to 2z - 1.
TEST(D3D8Vertices, PretransformedPixelCentresLandOnGlPixelCentres) {
  float clip[4];
  // Direct3D pixel (0,0) has its centre at (0,0); GL's first pixel centre is
  // at NDC (-1 + 1/W, 1 - 1/H) with y pointing up.
  d3d8::MapPretransformed(0, 0, 0.25f, 1, 640, 480, clip);
  EXPECT_FLOAT_EQ(clip[0], -1 + 1.0f / 640);
  EXPECT_FLOAT_EQ(clip[1], 1 - 1.0f / 480);
  EXPECT_FLOAT_EQ(clip[2], -0.5f);
  EXPECT_FLOAT_EQ(clip[3], 1);
  // The -0.5 edge is the pixel edge.
  d3d8::MapPretransformed(-0.5f, 479.5f, 1, 1, 640, 480, clip);
  EXPECT_FLOAT_EQ(clip[0], -1);
  EXPECT_FLOAT_EQ(clip[1], -1);
  // rhw scales the clip position, leaving the same point after the divide.
  d3d8::MapPretransformed(319.5f, 239.5f, 0.5f, 0.25f, 640, 480, clip);
  // An rhw of 0.25 gives w = 4, and x, y and z are scaled by 4 too, so the centre pixel 319.5 +
  // 0.5 = 320 still divides to 0.
  EXPECT_FLOAT_EQ(clip[3], 4);
  EXPECT_NEAR(clip[0] / clip[3], 0, 1e-6);
  EXPECT_NEAR(clip[1] / clip[3], 0, 1e-6);
}

// DecodeDxtBlock writes the sixteen ARGB texels of one 4x4 block in row order, so out[4] is the
// first texel of the second row.
TEST(D3D8Textures, DxtBlocksDecode) {
  uint32_t out[16];
  // DXT1, c0 <= c1: three colours and transparent black for index 3.
  const uint8_t dxt1[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};  // first row indices 0,1,2,3
  d3d8::DecodeDxtBlock(D3DFMT_DXT1, dxt1, out);
  EXPECT_EQ(out[0], 0xFF0000FFu);
  EXPECT_EQ(out[1], 0xFFFF0000u);
  EXPECT_EQ(out[2], 0xFF7F007Fu);
  EXPECT_EQ(out[3], 0x00000000u);
  EXPECT_EQ(out[4], 0xFF0000FFu);

  // DXT3: explicit 4-bit alpha, colour always in four-colour mode.
  uint8_t dxt3[16] = {0x0F, 0xF0};
  const uint8_t colour[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0, 0, 0};  // first row index 3
  std::memcpy(dxt3 + 8, colour, 8);
  d3d8::DecodeDxtBlock(D3DFMT_DXT3, dxt3, out);
  EXPECT_EQ(out[0] >> 24, 0xFFu);
  EXPECT_EQ(out[1] >> 24, 0x00u);
  EXPECT_EQ(out[3] >> 24, 0xFFu);
  EXPECT_EQ(out[0] & 0xFFFFFF, 0xAA0055u) << "index 3 is 1/3 of c0 and 2/3 of c1";
  EXPECT_EQ(out[4] >> 24, 0u);

  // DXT5: interpolated alpha, eight-value and six-value modes.
  uint8_t dxt5[16] = {255, 0};
  dxt5[2] = 0x88;  // indices 0, 1, 2 ... : 000 001 010 -> bits 0b010001000
  dxt5[3] = 0x00;
  std::memcpy(dxt5 + 8, colour, 8);
  d3d8::DecodeDxtBlock(D3DFMT_DXT5, dxt5, out);
  EXPECT_EQ(out[0] >> 24, 255u);
  EXPECT_EQ(out[1] >> 24, 0u) << "index 1 is the second end point";
  // In integer arithmetic, 255 * 6 / 7 is 218, the value between end points 255 and 0 that is
  // expected for the third texel.
  EXPECT_EQ(out[2] >> 24, 0xFFu * 6 / 7);
  dxt5[0] = 0;
  dxt5[1] = 255;
  dxt5[2] = 0x36;  // indices 6, 6, ... : 110 110 -> 0b110110
  d3d8::DecodeDxtBlock(D3DFMT_DXT5, dxt5, out);
  EXPECT_EQ(out[0] >> 24, 0u) << "index 6 is 0 in six-value mode";
  EXPECT_EQ(out[1] >> 24, 0u);

  // Partial blocks of small mip levels stay inside the destination.
  std::vector<uint32_t> two(4, 0xDEADBEEF);
  d3d8::ConvertToArgb(D3DFMT_DXT1, dxt1, 8, 2, 2, two.data());
  EXPECT_EQ(two[0], 0xFF0000FFu);
  EXPECT_EQ(two[2], 0xFF0000FFu);
  // DXT pitch is a row of 4x4 blocks: width 2 rounds up to one 8-byte DXT1 block, and width 10
  // needs three 16-byte DXT5 blocks, 48 bytes.
  EXPECT_EQ(d3d8::RowPitch(D3DFMT_DXT1, 2), 8u);
  EXPECT_EQ(d3d8::RowPitch(D3DFMT_DXT5, 10), 48u);
}

TEST(D3D8Textures, SixteenBitFormatsExpandToFullRange) {
  struct Case {
    D3DFORMAT format;
    uint16_t texel;
    uint32_t argb;
  } const cases[] = {
      {D3DFMT_A4R4G4B4, 0x1FFF, 0x11FFFFFF},  // alpha in bits 15-12
      {D3DFMT_A4R4G4B4, 0xF840, 0xFF884400},
      {D3DFMT_R5G6B5, 0x07E0, 0xFF00FF00},
      {D3DFMT_R5G6B5, 0x8410, 0xFF848284},
      {D3DFMT_A1R5G5B5, 0x7C00, 0x00FF0000},
      {D3DFMT_X1R5G5B5, 0x001F, 0xFF0000FF},
  };
  for (const Case& c : cases) {
    uint32_t out = 0;
    // The texel is read from the two bytes of the value in host byte order, with the row pitch 2
    // and a 1x1 size.
    d3d8::ConvertToArgb(c.format, reinterpret_cast<const uint8_t*>(&c.texel), 2, 1, 1, &out);
    EXPECT_EQ(out, c.argb) << c.format << " " << c.texel;
  }
}

}  // namespace
