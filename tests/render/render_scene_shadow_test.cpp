// A box over a floor with the shadow pass as the game runs it: the volume's
// front faces counted up, its back faces down, then a dark quad over the
// counted pixels. Exactly the floor pixels in the box's shadow darken.
#include <SDL.h>
#include <d3dx8.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "scene/Bounds.h"
#include "scene/ShadowVolume.h"
#include "tests/render/RenderTestDevice.h"

namespace {

// The back buffer is kSize by kSize. The same value converts pixel positions to normalized device
// coordinates and sizes the darkening quad.
constexpr UINT kSize = 64;

// The field order must match kColourFvf: position first, then the diffuse colour. DrawPrimitiveUP
// reads the vertices with this stride.
struct ColourVertex {  // XYZ | DIFFUSE
  float x, y, z;
  D3DCOLOR colour;
};
constexpr DWORD kColourFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// These vertices are pre-transformed screen positions, given with rhw 1 for the full-screen quad.
struct ScreenVertex {  // XYZRHW | DIFFUSE
  float x, y, z, rhw;
  D3DCOLOR colour;
};

// This layout matches the mesh's XYZ, NORMAL and TEX1 format, which MakeCubeMesh writes through a
// reinterpret_cast.
struct MeshVertex {  // XYZ | NORMAL | TEX1
  D3DXVECTOR3 position, normal;
  float u, v;
};

// The eight corners of a cube of side 1 around the origin, and its twelve
// triangles wound clockwise seen from outside.
std::vector<D3DXVECTOR3> CubeCorners() {
  std::vector<D3DXVECTOR3> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back({(i & 4) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 1) ? 0.5f : -0.5f});
  return corners;
}
std::vector<WORD> CubeTriangles() {
  const std::vector<D3DXVECTOR3> corners = CubeCorners();
  // Each row names one face by four corner indices in order round its edge. For example, {0, 1, 3,
  // 2} is the x = -0.5 face.
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::vector<WORD> indices;
  for (const auto& q : quads) {
    // Each quad is split along its q0 to q2 diagonal into the triangles q0 q1 q2 and q0 q2 q3.
    WORD tri[2][3] = {{WORD(q[0]), WORD(q[1]), WORD(q[2])}, {WORD(q[0]), WORD(q[2]), WORD(q[3])}};
    for (auto& t : tri) {
      // n is (c - b) x (b - a). The cube is centred at the origin, so a positive dot product with
      // corner a means the triangle has one orientation. Swapping two corners flips it, and every
      // triangle leaves with n · a below zero.
      D3DXVECTOR3 a = corners[t[0]], b = corners[t[1]], c = corners[t[2]], n, cb = c - b, ba = b - a;
      D3DXVec3Cross(&n, &cb, &ba);
      if (D3DXVec3Dot(&n, &a) > 0) std::swap(t[1], t[2]);
      indices.insert(indices.end(), t, t + 3);
    }
  }
  return indices;
}

class ShadowPass : public ::testing::Test, protected RenderTestDevice {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenDevice(kSize, kSize)); }
  void TearDown() override { CloseDevice(); }

  ID3DXMesh* MakeCubeMesh() {
    const std::vector<D3DXVECTOR3> corners = CubeCorners();
    const std::vector<WORD> indices = CubeTriangles();
    ID3DXMesh* mesh = nullptr;
    // The mesh is created with 12 faces, 8 vertices and 16-bit indices, so the 36 WORDs from
    // CubeTriangles fit the index buffer exactly.
    EXPECT_EQ(D3DXCreateMeshFVF(12, 8, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, Device, &mesh),
              D3D_OK);
    BYTE* data;
    mesh->LockVertexBuffer(0, &data);
    // Normals and texture coordinates are constants here. Only the positions and the indices
    // describe the cube.
    for (int i = 0; i < 8; ++i) reinterpret_cast<MeshVertex*>(data)[i] = {corners[i], {0, 1, 0}, 0, 0};
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &data);
    std::memcpy(data, indices.data(), indices.size() * sizeof(WORD));
    mesh->UnlockIndexBuffer();
    return mesh;
  }

  // The game controller's two stencil passes over the volumes.
  void DrawShadowVolumes(const D3DXMATRIX& world, ShadowVolume& volume) {
    // The stencil argument is the last one, 0. The 1 before 1.0f is the colour, which this clear
    // does not touch. Every count therefore starts from 0.
    Device->Clear(0, nullptr, D3DCLEAR_STENCIL, 1, 1.0f, 0);
    Device->SetTexture(0, nullptr);
    // With depth writes off, the volume cannot hide the floor from later passes. ZERO/ONE blending
    // keeps it out of the colour buffer as well.
    Device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // Only faces that pass the depth test change the count. Parts of the volume hidden behind the
    // floor leave it unchanged.
    Device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    Device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    Device->SetRenderState(D3DRS_STENCILREF, 1);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Device->SetTransform(D3DTS_WORLD, &world);
    // The first draw uses the counter-clockwise culling set after the scene and increments the
    // count. The second draw, under clockwise culling, decrements it. For a floor pixel in shadow,
    // the near face passes (0 to 1) and the far face lies below the floor and fails, so the count
    // stays 1. For a pixel the volume merely crosses, the count goes up by one and back down to 0.
    volume.Draw(Device);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    Device->SetTransform(D3DTS_WORLD, &world);
    volume.Draw(Device);
    Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // Culling, depth writes, stencil and blending go back to the scene's settings once the count
    // is done.
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }

  // The game controller's darkening quad over the counted pixels.
  void DrawShadowQuad(IDirect3DVertexBuffer8* quad) {
    // With depth testing off, the quad reaches every pixel. The stencil test alone decides which
    // pixels darken.
    Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    Device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    Device->SetRenderState(D3DRS_STENCILREF, 1);
    // The test passes where the reference, 1, is less than or equal to the stored count. Only
    // pixels counted 1 or more are darkened, and the pass leaves the counts as they are.
    Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    Device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    Device->SetStreamSource(0, quad, sizeof(ScreenVertex));
    Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    Device->SetRenderState(D3DRS_ZENABLE, TRUE);
    Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    // After the quad, depth testing and fog are back on, while stencil and blending are off.
    Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
};

enum class Seen { Background, Box, Floor, Shadow };

// Each of the three colour channels may differ by up to 4. Alpha is not compared.
bool Near(uint32_t pixel, uint32_t expected) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 4) return false;
  return true;
}

TEST_F(ShadowPass, DarkensExactlyTheFloorInTheBoxShadow) {
  // light is a direction, not a position. The trace below follows it from a floor point back
  // toward the light.
  const D3DXVECTOR3 eye(0, 5, -5), at(0, 0, 0), up(0, 1, 0), light(0.3f, 1, 0.2f);
  const D3DXVECTOR3 boxCentre(0, 1.5f, 0), boxHalf(0.5f, 0.5f, 0.5f);
  D3DXMATRIX view, projection, world, identity;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // The projection uses a 60 degree field of view, a square aspect, and near and far planes at 1
  // and 50.
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3, 1, 1, 50);
  D3DXMatrixTranslation(&world, boxCentre.x, boxCentre.y, boxCentre.z);
  D3DXMatrixIdentity(&identity);
  Device->SetTransform(D3DTS_VIEW, &view);
  Device->SetTransform(D3DTS_PROJECTION, &projection);
  Device->SetRenderState(D3DRS_LIGHTING, FALSE);

  // The scene: a white floor and a red box, lit by nothing but their colours.
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  // Culling is off while the scene is drawn, so the winding of the floor and the box does not
  // matter. Counter-clockwise culling comes back at the end, and the volume's first pass relies on
  // it.
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Device->SetVertexShader(kColourFvf);
  const ColourVertex floor[4] = {{-4, 0, -4, 0xFFFFFFFF}, {-4, 0, 4, 0xFFFFFFFF}, {4, 0, -4, 0xFFFFFFFF},
                                 {4, 0, 4, 0xFFFFFFFF}};
  Device->SetTransform(D3DTS_WORLD, &identity);
  ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floor, sizeof(ColourVertex)), D3D_OK);
  std::vector<ColourVertex> box;
  const std::vector<D3DXVECTOR3> corners = CubeCorners();
  // The 36 indices are expanded into 36 separate red vertices, because DrawPrimitiveUP here takes
  // no index list.
  for (WORD i : CubeTriangles()) box.push_back({corners[i].x, corners[i].y, corners[i].z, 0xFFFF0000});
  Device->SetTransform(D3DTS_WORLD, &world);
  ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, box.data(), sizeof(ColourVertex)), D3D_OK);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);

  // The box's volume, built in its own space (a translation leaves the light
  // as it is).
  ID3DXMesh* mesh = MakeCubeMesh();
  std::unique_ptr<ShadowVolume> volume(new ShadowVolume);
  ASSERT_EQ(volume->BuildFromMesh(mesh, light), S_OK);
  ASSERT_EQ(volume->VertexCount, 36u);
  mesh->Release();
  DrawShadowVolumes(world, *volume);

  IDirect3DVertexBuffer8* quad = nullptr;
  ASSERT_EQ(Device->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
                                       D3DPOOL_MANAGED, &quad),
            D3D_OK);
  BYTE* data;
  quad->Lock(0, 0, &data, 0);
  const float s = float(kSize);
  // The strip order (0, s), (0, 0), (s, s), (s, 0) makes two triangles that cover the whole 64 by
  // 64 target. Each vertex is black with alpha 0x80.
  const ScreenVertex corners2d[4] = {
      {0, s, 0, 1, 0x80000000}, {0, 0, 0, 1, 0x80000000}, {s, s, 0, 1, 0x80000000}, {s, 0, 0, 1, 0x80000000}};
  std::memcpy(data, corners2d, sizeof corners2d);
  quad->Unlock();
  DrawShadowQuad(quad);
  quad->Release();

  // What each pixel should show, traced from the eye: the box, the floor in
  // or out of the box's shadow, or the background.
  D3DXMATRIX viewProjection, unproject;
  D3DXMatrixMultiply(&viewProjection, &view, &projection);
  D3DXMatrixInverse(&unproject, nullptr, &viewProjection);
  auto trace = [&](float px, float py) {
    // A pixel position becomes normalized device coordinates at the far plane (z = 1). For
    // example, px = 32 maps to x = 0.
    D3DXVECTOR3 ndc(px / s * 2 - 1, 1 - py / s * 2, 1), far;
    D3DXVec3TransformCoord(&far, &ndc, &unproject);
    D3DXVECTOR3 direction = far - eye;
    if (RayIntersectsBox(eye, direction, boxCentre, boxHalf)) return Seen::Box;
    // A ray that does not point downward never meets the floor at y = 0.
    if (direction.y >= 0) return Seen::Background;
    // The ray is scaled so that its y reaches 0. For example, with eye.y = 5 and direction.y =
    // -10, the scale is 0.5.
    D3DXVECTOR3 ground = eye + direction * (-eye.y / direction.y);
    if (std::abs(ground.x) > 4 || std::abs(ground.z) > 4) return Seen::Background;
    // A floor point is in shadow when the ray from it toward the light passes through the box.
    return RayIntersectsBox(ground, light, boxCentre, boxHalf) ? Seen::Shadow : Seen::Floor;
  };

  int counted[4] = {0, 0, 0, 0};
  for (UINT y = 0; y < kSize; ++y) {
    for (UINT x = 0; x < kSize; ++x) {
      Seen seen = trace(x + 0.5f, y + 0.5f);
      // Pixels on an outline could go either way.
      bool clear = true;
      // The four corners of each pixel are traced as well. A pixel is checked only if they all
      // agree with its centre, because edge pixels can rasterize either way.
      for (float dy : {0.0f, 1.0f})
        for (float dx : {0.0f, 1.0f}) clear &= trace(x + dx, y + dy) == seen;
      // Box pixels are never compared. They only stop the floor behind them from being counted.
      if (!clear || seen == Seen::Box) continue;
      ++counted[int(seen)];
      // Black at alpha 0x80 over white leaves 255 * (255 - 128) / 255 = 127, which is 0x7F in each
      // channel.
      uint32_t expected = seen == Seen::Background ? 0x0000FF : seen == Seen::Floor ? 0xFFFFFF : 0x7F7F7F;
      EXPECT_TRUE(Near(Pixel(x, y), expected))
          << "pixel " << x << "," << y << " is " << std::hex << Pixel(x, y) << ", expected " << expected;
    }
  }
  // These lower bounds make sure each category was actually sampled, so a view that misses the
  // shadow or the floor cannot pass.
  EXPECT_GT(counted[int(Seen::Shadow)], 30);
  EXPECT_GT(counted[int(Seen::Floor)], 300);
  EXPECT_GT(counted[int(Seen::Background)], 30);
}

}  // namespace
