// Drawing through the Direct3D 8 layer on a real GL context (Xvfb + Mesa),
// asserted on pixels read back from the back buffer.
#include <GL/gl.h>
#include <SDL.h>
#include <d3d8.h>
#include <gtest/gtest.h>
#include <win_sdl.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d8/Device.h"
#include "platform/d3d8/FrameRecorder.h"
#include "platform/d3d8/Resources.h"
#include "platform/d3d8/StencilExtent.h"
#include "tests/render/RenderTestDevice.h"

namespace {

constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;

DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

struct ScreenVertex {  // XYZRHW | DIFFUSE | TEX1
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColourVertex {  // XYZRHW | DIFFUSE
  float x, y, z, rhw;
  DWORD colour;
};
constexpr DWORD kColourFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

class D3D8Draw : public ::testing::Test, protected RenderTestDevice {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenDevice(kWidth, kHeight)); }

  void TearDown() override { EXPECT_EQ(CloseDevice(), 0u); }

  D3DPRESENT_PARAMETERS Windowed() const { return RenderTestDevice::Windowed(kWidth, kHeight); }

  void Quad(float x0, float y0, float x1, float y1, DWORD colour, float z = 0.5f) {
    ColourVertex v[4] = {{x0, y0, z, 1, colour}, {x1, y0, z, 1, colour}, {x0, y1, z, 1, colour},
                         {x1, y1, z, 1, colour}};
    ASSERT_EQ(Device->SetVertexShader(kColourFvf), D3D_OK);
    ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  }
};

TEST_F(D3D8Draw, ClearFillsTheViewportOnlyAndHonoursRects) {
  ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF5987B3, 1.0f, 0), D3D_OK);
  EXPECT_EQ(Pixel(0, 0), 0x5987B3u);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0x5987B3u);

  D3DVIEWPORT8 vp{8, 4, 16, 10, 0.0f, 1.0f};
  ASSERT_EQ(Device->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0), D3D_OK);
  EXPECT_EQ(Pixel(8, 4), 0x112233u);
  EXPECT_EQ(Pixel(23, 13), 0x112233u);
  EXPECT_EQ(Pixel(7, 4), 0x5987B3u);
  EXPECT_EQ(Pixel(24, 13), 0x5987B3u);
  EXPECT_EQ(Pixel(8, 14), 0x5987B3u);

  // A rectangle is cut to the viewport.
  D3DRECT rect{20, 0, 40, 8};
  ASSERT_EQ(Device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  EXPECT_EQ(Pixel(20, 4), 0x00FF00u);
  EXPECT_EQ(Pixel(23, 7), 0x00FF00u);
  EXPECT_EQ(Pixel(24, 7), 0x5987B3u);
  EXPECT_EQ(Pixel(20, 8), 0x112233u);
  EXPECT_EQ(Device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Draw, PretransformedQuadCoversExactlyItsPixels) {
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  // With pixel centres on integers, the -0.5 edges cover pixels 10..19 x 5..14.
  Quad(9.5f, 4.5f, 19.5f, 14.5f, 0xFFFF0000);
  std::vector<uint32_t> p = Pixels();
  int covered = 0;
  for (UINT y = 0; y < kHeight; ++y)
    for (UINT x = 0; x < kWidth; ++x) {
      bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
      EXPECT_EQ(p[y * kWidth + x], inside ? 0xFF0000u : 0u) << x << "," << y;
      covered += inside;
    }
  EXPECT_EQ(covered, 100);
}

TEST_F(D3D8Draw, LitTransformedTriangleFollowsLightAndMaterial) {
  struct LitVertex {
    float x, y, z, nx, ny, nz;
  };
  // Clockwise on screen, so the default CCW culling keeps it; normals face the viewer.
  LitVertex triangle[3] = {{-0.5f, -0.5f, 0.5f, 0, 0, -1}, {0, 0.5f, 0.5f, 0, 0, -1}, {0.5f, -0.5f, 0.5f, 0, 0, -1}};
  D3DMATERIAL8 material{};
  material.Diffuse = {1.0f, 0.5f, 0.0f, 1.0f};
  material.Ambient = {0.0f, 0.0f, 1.0f, 1.0f};
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  light.Direction = {0, 0, 1};  // travelling away from the viewer, onto the front faces
  light.Range = 1000.0f;
  ASSERT_EQ(Device->SetMaterial(&material), D3D_OK);
  ASSERT_EQ(Device->SetLight(0, &light), D3D_OK);
  ASSERT_EQ(Device->LightEnable(0, TRUE), D3D_OK);
  ASSERT_EQ(Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);

  auto drawCentre = [&]() {
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof triangle[0]), D3D_OK);
    return Pixel(kWidth / 2, kHeight / 2);
  };
  uint32_t lit = drawCentre();
  EXPECT_NEAR(static_cast<int>(lit >> 16), 255, 1);
  EXPECT_NEAR(static_cast<int>((lit >> 8) & 0xFF), 128, 2);
  EXPECT_EQ(lit & 0xFF, 0u);

  // Light across the surface: only the ambient term, which is 0 by default.
  light.Direction = {1, 0, 0};
  Device->SetLight(0, &light);
  EXPECT_EQ(drawCentre(), 0u);
  Device->SetRenderState(D3DRS_AMBIENT, 0xFF808080);
  uint32_t ambient = drawCentre();
  EXPECT_EQ(ambient >> 8, 0u);
  EXPECT_NEAR(static_cast<int>(ambient & 0xFF), 128, 2);

  // Specular light alone (no diffuse or ambient colour), with the light 37
  // degrees off the viewer: N.H is 0.949, so the power decides the highlight,
  // and without specular enabled there is none.
  Device->SetRenderState(D3DRS_AMBIENT, 0);
  Device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  light.Direction = {0.6f, 0, 0.8f};
  light.Specular = {1, 1, 1, 0};
  Device->SetLight(0, &light);
  D3DMATERIAL8 shiny{};
  shiny.Specular = {1, 1, 1, 1};
  struct {
    BOOL enabled;
    float power;
    int expected;
  } const highlights[] = {{TRUE, 1, 242}, {TRUE, 50, 19}, {FALSE, 1, 0}, {FALSE, 50, 0}};
  for (const auto& h : highlights) {
    SCOPED_TRACE(std::to_string(h.enabled) + " " + std::to_string(h.power));
    shiny.Power = h.power;
    Device->SetMaterial(&shiny);
    Device->SetRenderState(D3DRS_SPECULARENABLE, h.enabled);
    uint32_t shade = drawCentre();
    EXPECT_NEAR(static_cast<int>(shade >> 16), h.expected, 3);
    EXPECT_NEAR(static_cast<int>(shade & 0xFF), h.expected, 3);
  }
  Device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  Device->SetMaterial(&material);

  // Counter-clockwise on screen: culled by default, drawn with culling off.
  std::swap(triangle[0], triangle[2]);
  EXPECT_EQ(drawCentre(), 0u);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  EXPECT_NE(drawCentre(), 0u);
}

// GL state is sent only where it changed: what a draw leaves behind (vertex
// colours tracked into the material, the current colour after a colour
// array, a bound texture) must not show in the next draw.
TEST_F(D3D8Draw, NothingOfOneDrawLeaksIntoTheNext) {
  struct ColouredVertex {
    float x, y, z, nx, ny, nz;
    DWORD colour;
  };
  auto triangle = [](DWORD colour, ColouredVertex out[3]) {
    out[0] = {-0.5f, -0.5f, 0.5f, 0, 0, -1, colour};
    out[1] = {0, 0.5f, 0.5f, 0, 0, -1, colour};
    out[2] = {0.5f, -0.5f, 0.5f, 0, 0, -1, colour};
  };
  D3DMATERIAL8 material{};
  material.Diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  light.Direction = {0, 0, 1};
  light.Range = 1000.0f;
  Device->SetMaterial(&material);
  Device->SetLight(0, &light);
  Device->LightEnable(0, TRUE);
  IDirect3DTexture8* red = nullptr;
  ASSERT_EQ(Device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &red), D3D_OK);
  D3DLOCKED_RECT texel{};
  ASSERT_EQ(red->LockRect(0, &texel, nullptr, 0), D3D_OK);
  *static_cast<DWORD*>(texel.pBits) = 0xFFFF0000;
  red->UnlockRect(0);

  const DWORD coloured = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
  const DWORD plain = D3DFVF_XYZ | D3DFVF_NORMAL;
  struct Draw {
    BOOL lighting;
    DWORD fvf;
    DWORD colour;
    IDirect3DTexture8* texture;
  };
  struct Case {
    const char* name;
    Draw first, second;
    uint32_t expected;
  } const cases[] = {
      // The vertex colour fed the material's diffuse; the material is green.
      {"material after vertex colours", {TRUE, coloured, 0xFFFF0000, nullptr}, {TRUE, plain, 0, nullptr}, 0x00FF00},
      // Without a diffuse colour the vertices are opaque white.
      {"white after a colour array", {FALSE, coloured, 0xFF0000FF, nullptr}, {FALSE, plain, 0, nullptr}, 0xFFFFFF},
      {"vertex colour after a texture", {FALSE, coloured, 0xFF0000FF, red}, {FALSE, coloured, 0xFF00FF00, nullptr},
       0x00FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Draw* d : {&c.first, &c.second}) {
      ColouredVertex v[3];
      triangle(d->colour, v);
      // Vertices without a colour: the same positions and normals, packed.
      ColouredVertex packed[3];
      std::memcpy(packed, v, sizeof v);
      if (d->fvf == plain)
        for (int i = 0; i < 3; ++i) std::memcpy(reinterpret_cast<float*>(packed) + 6 * i, &v[i], 24);
      Device->SetRenderState(D3DRS_LIGHTING, d->lighting);
      Device->SetTexture(0, d->texture);
      Device->SetVertexShader(d->fvf);
      Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, packed, d->fvf == plain ? 24 : sizeof v[0]), D3D_OK);
    }
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), c.expected);
  }
  Device->SetTexture(0, nullptr);
  red->Release();
}

TEST_F(D3D8Draw, LinearFogBlendsTowardsTheFogColour) {
  struct FogVertex {
    float x, y, z;
    DWORD colour;
  };
  const DWORD white = 0xFFFFFFFF;
  FogVertex quad[4] = {{-1, -1, 0.5f, white}, {-1, 1, 0.5f, white}, {1, -1, 0.5f, white}, {1, 1, 0.5f, white}};
  Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  Device->SetRenderState(D3DRS_FOGCOLOR, 0x00FF0000);
  Device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  Device->SetRenderState(D3DRS_FOGSTART, Bits(0.0f));  // float bit patterns, as Direct3D takes them
  Device->SetRenderState(D3DRS_FOGEND, Bits(1.0f));
  Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
  // Halfway between start and end: half white, half red.
  uint32_t fogged = Pixel(kWidth / 2, kHeight / 2);
  EXPECT_EQ(fogged >> 16, 0xFFu);
  EXPECT_NEAR(static_cast<int>((fogged >> 8) & 0xFF), 128, 3);
  EXPECT_NEAR(static_cast<int>(fogged & 0xFF), 128, 3);
  // Range fog measures from the eye to each vertex: the corners are 1.5 away,
  // beyond the end, and vertex fog is interpolated between them.
  Device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
  ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0xFF0000u);
  Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0xFFFFFFu);
}

TEST_F(D3D8Draw, AlphaTestAndBlending) {
  Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  Device->SetRenderState(D3DRS_ALPHAREF, 8);
  Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0x07FF0000);  // alpha 7: rejected
  Quad(7.5f, -0.5f, 15.5f, 7.5f, 0x08FF0000);  // alpha 8: kept
  EXPECT_EQ(Pixel(3, 3), 0x0000FFu);
  EXPECT_EQ(Pixel(11, 3), 0xFF0000u);

  Device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Quad(-0.5f, 9.5f, 7.5f, 17.5f, 0x80FF0000);
  uint32_t mixed = Pixel(3, 13);
  EXPECT_NEAR(static_cast<int>(mixed >> 16), 128, 2);
  EXPECT_EQ((mixed >> 8) & 0xFF, 0u);
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 127, 2);
}

TEST_F(D3D8Draw, DepthTestDefaultsToLessOrEqual) {
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  Quad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFF00FF00, 0.3f);
  Quad(-0.5f, -0.5f, 7.5f, 15.5f, 0xFFFF0000, 0.6f);   // behind: hidden
  Quad(7.5f, -0.5f, 15.5f, 15.5f, 0xFF0000FF, 0.3f);   // equal depth: drawn
  EXPECT_EQ(Pixel(3, 3), 0x00FF00u);
  EXPECT_EQ(Pixel(11, 3), 0x0000FFu);
  Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  Quad(-0.5f, -0.5f, 7.5f, 15.5f, 0xFFFF0000, 0.6f);
  EXPECT_EQ(Pixel(3, 3), 0xFF0000u);
  // Without z writes the depth stays, so an equal draw still passes afterwards.
  Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  Device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  Quad(-0.5f, 16.5f, 7.5f, 23.5f, 0xFFFFFFFF, 0.1f);
  Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  Quad(-0.5f, 16.5f, 7.5f, 23.5f, 0xFFFF00FF, 0.9f);
  EXPECT_EQ(Pixel(3, 20), 0xFF00FFu);
}

// Fills a 4x4 texture row by row with red, green, blue and white.
struct FormatCase {
  D3DFORMAT format;
  uint32_t texel[4];  // one texel value per row, in the format's own bits
  UINT bytes;
};

TEST_F(D3D8Draw, TexturedQuadInEveryFormat) {
  const FormatCase cases[] = {
      {D3DFMT_A8R8G8B8, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 4},
      {D3DFMT_X8R8G8B8, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF}, 4},
      {D3DFMT_A4R4G4B4, {0xFF00, 0xF0F0, 0xF00F, 0xFFFF}, 2},
      {D3DFMT_R5G6B5, {0xF800, 0x07E0, 0x001F, 0xFFFF}, 2},
      {D3DFMT_A1R5G5B5, {0xFC00, 0x83E0, 0x801F, 0xFFFF}, 2},
      {D3DFMT_X1R5G5B5, {0x7C00, 0x03E0, 0x001F, 0x7FFF}, 2},
  };
  const uint32_t expected[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  Device->SetVertexShader(kScreenFvf);
  ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {3.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                          {-0.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0, 1}, {3.5f, 3.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(Device->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, static_cast<INT>(4 * c.bytes));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * c.bytes, &c.texel[y], c.bytes);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    Device->SetTexture(0, texture);
    ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    std::vector<uint32_t> p = Pixels();
    for (int y = 0; y < 4; ++y) EXPECT_EQ(p[y * kWidth + 2], expected[y]) << "row " << y;
    EXPECT_EQ(p[4], 0u);
    // Texel centres sit on pixel centres, so linear filtering reproduces them.
    Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    Device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    Device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    Device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    p = Pixels();
    for (int y = 0; y < 4; ++y) EXPECT_EQ(p[y * kWidth + 1], expected[y]) << "linear, row " << y;
    Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    Device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    Device->SetTexture(0, nullptr);
    texture->Release();
  }
}

TEST_F(D3D8Draw, Dxt1TextureIsDecodedAtUpload) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(Device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 8);
  // Red and blue end points (four-colour mode); row r uses index r.
  const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
  std::memcpy(locked.pBits, block, 8);
  texture->UnlockRect(0);
  Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  Device->SetVertexShader(kScreenFvf);
  Device->SetTexture(0, texture);
  ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {3.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                          {-0.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0, 1}, {3.5f, 3.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
  Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
  EXPECT_EQ(Pixel(1, 0), 0xFF0000u);
  EXPECT_EQ(Pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(Pixel(1, 2), 0xAA0055u);
  EXPECT_EQ(Pixel(1, 3), 0x5500AAu);
  Device->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(D3D8Draw, StencilIncrementAndDecrementWrap) {
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);  // 0 -> 255
  Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFF);
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);  // 255 -> 0 and 0 -> 1
  Quad(7.5f, -0.5f, 23.5f, 7.5f, 0xFFFFFFFF);
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);  // stays 0
  Quad(29.5f, -0.5f, 39.5f, 7.5f, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(3, 3), 0u) << "colour writes were off";

  Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  Device->SetRenderState(D3DRS_STENCILREF, 255);
  Quad(-0.5f, -0.5f, 63.5f, 7.5f, 0xFFFF0000);
  Device->SetRenderState(D3DRS_STENCILREF, 1);
  Quad(-0.5f, -0.5f, 63.5f, 7.5f, 0xFF00FF00);
  Device->SetRenderState(D3DRS_STENCILREF, 0);
  Quad(-0.5f, -0.5f, 63.5f, 7.5f, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(3, 3), 0xFF0000u);    // 255 after the wrapping decrement
  EXPECT_EQ(Pixel(11, 3), 0xFFFFFFu);   // wrapped back to 0
  EXPECT_EQ(Pixel(19, 3), 0x00FF00u);   // 1
  EXPECT_EQ(Pixel(33, 3), 0xFFFFFFu);   // saturated at 0
  EXPECT_EQ(Pixel(50, 3), 0xFFFFFFu);

  // The shadow pass's rule: LESSEQUAL with ref 1 passes where 1 <= stencil.
  Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
  Device->SetRenderState(D3DRS_STENCILREF, 1);
  Quad(-0.5f, -0.5f, 63.5f, 7.5f, 0xFF0000FF);
  EXPECT_EQ(Pixel(3, 3), 0x0000FFu);
  EXPECT_EQ(Pixel(19, 3), 0x0000FFu);
  EXPECT_EQ(Pixel(11, 3), 0xFFFFFFu);
}

TEST_F(D3D8Draw, VertexBlendingMixesTwoWorldMatrices) {
  struct BlendVertex {
    float x, y, z, weight;
    DWORD colour;
  };
  auto tri = [](float weight, DWORD colour, BlendVertex* out) {
    out[0] = {-0.1f, -0.1f, 0.5f, weight, colour};
    out[1] = {0.0f, 0.1f, 0.5f, weight, colour};
    out[2] = {0.1f, -0.1f, 0.5f, weight, colour};
  };
  BlendVertex v[9];
  tri(1.0f, 0xFFFF0000, v);      // all on WORLD: moved left
  tri(0.0f, 0xFF00FF00, v + 3);  // all on WORLD1: moved right
  tri(0.5f, 0xFF0000FF, v + 6);  // half and half: stays in the middle
  D3DMATRIX left{}, right{};
  left._11 = left._22 = left._33 = left._44 = 1.0f;
  right = left;
  left._41 = -0.5f;
  right._41 = 0.5f;
  Device->SetTransform(D3DTS_WORLDMATRIX(0), &left);
  Device->SetTransform(D3DTS_WORLDMATRIX(1), &right);
  Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  Device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
  ASSERT_EQ(Device->SetVertexShader(D3DFVF_XYZB1 | D3DFVF_DIFFUSE), D3D_OK);
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 3, v, sizeof v[0]), D3D_OK);
  EXPECT_EQ(Pixel(kWidth / 4, kHeight / 2), 0xFF0000u);
  EXPECT_EQ(Pixel(3 * kWidth / 4, kHeight / 2), 0x00FF00u);
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0x0000FFu);

  // Blending off: every vertex uses WORLD alone.
  Device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 3, v, sizeof v[0]), D3D_OK);
  EXPECT_EQ(Pixel(3 * kWidth / 4, kHeight / 2), 0u);
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0u);
  EXPECT_NE(Pixel(kWidth / 4, kHeight / 2), 0u);
}

TEST_F(D3D8Draw, IndexedDrawFromBuffers) {
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(Device->CreateVertexBuffer(6 * sizeof(ColourVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kColourFvf,
                                       D3DPOOL_DEFAULT, &vb),
            D3D_OK);
  ASSERT_EQ(Device->CreateIndexBuffer(6 * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  // Two unused vertices first: the base vertex index skips them.
  ColourVertex verts[6] = {{0, 0, 0, 1, 0},           {0, 0, 0, 1, 0},
                           {9.5f, 9.5f, 0.5f, 1, 0xFFFFFF00}, {19.5f, 9.5f, 0.5f, 1, 0xFFFFFF00},
                           {9.5f, 19.5f, 0.5f, 1, 0xFFFFFF00}, {19.5f, 19.5f, 0.5f, 1, 0xFFFFFF00}};
  std::memcpy(data, verts, sizeof verts);
  vb->Unlock();
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  Device->SetVertexShader(kColourFvf);
  Device->SetStreamSource(0, vb, sizeof(ColourVertex));
  Device->SetIndices(ib, 2);
  ASSERT_EQ(Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF00u);
  EXPECT_EQ(Pixel(19, 19), 0xFFFF00u);
  EXPECT_EQ(Pixel(20, 19), 0u);
  // An index outside the declared vertex range is refused, not read.
  EXPECT_EQ(Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2), D3DERR_INVALIDCALL);
  Device->SetStreamSource(0, nullptr, 0);
  Device->SetIndices(nullptr, 0);
  ib->Release();
  vb->Release();
}

// A rectangle of pixels [x0, x1) x [y0, y1) as a strip of four vertices,
// either in screen space (XYZRHW, converted on the processor) or already in
// clip space (XYZ, read by GL as it is, under identity transforms).
struct StripVertex {
  float x, y, z, rhw;
  DWORD colour;
};
constexpr DWORD kClipFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

void WriteRect(bool screenSpace, UINT x0, UINT y0, UINT x1, UINT y1, DWORD colour, BYTE* out) {
  const float xs[2] = {float(x0), float(x1)}, ys[2] = {float(y0), float(y1)};
  for (int i = 0; i < 4; ++i) {
    float x = xs[i & 1], y = ys[i >> 1];
    if (screenSpace) {
      ColourVertex v{x - 0.5f, y - 0.5f, 0.5f, 1.0f, colour};
      std::memcpy(out + i * sizeof v, &v, sizeof v);
    } else {
      struct {
        float x, y, z;
        DWORD colour;
      } v{x * 2 / kWidth - 1, 1 - y * 2 / kHeight, 0.5f, colour};
      std::memcpy(out + i * sizeof v, &v, sizeof v);
    }
  }
}

UINT VertexSize(bool screenSpace) { return screenSpace ? sizeof(ColourVertex) : 16; }

TEST_F(D3D8Draw, BufferChangedAfterADrawDrawsItsNewContents) {
  struct Case {
    const char* name;
    DWORD usage;
    D3DPOOL pool;
    DWORD flags;
  } const cases[] = {
      {"managed", 0, D3DPOOL_MANAGED, 0},
      {"dynamic, discarded", D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3DLOCK_DISCARD},
      {"dynamic, not overwritten", D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3DLOCK_NOOVERWRITE},
  };
  Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  for (bool screenSpace : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (screenSpace ? ", screen space" : ", clip space"));
      UINT size = VertexSize(screenSpace);
      IDirect3DVertexBuffer8* vb = nullptr;
      ASSERT_EQ(Device->CreateVertexBuffer(4 * size, c.usage, 0, c.pool, &vb), D3D_OK);
      Device->SetVertexShader(screenSpace ? kColourFvf : kClipFvf);
      Device->SetStreamSource(0, vb, size);
      BYTE* data = nullptr;
      ASSERT_EQ(vb->Lock(0, 0, &data, c.flags), D3D_OK);
      WriteRect(screenSpace, 4, 4, 12, 12, 0xFFFF0000, data);
      vb->Unlock();
      Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      ASSERT_EQ(Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
      EXPECT_EQ(Pixel(8, 8), 0xFF0000u);

      // Moved and recoloured: the old rectangle is gone.
      ASSERT_EQ(vb->Lock(0, 0, &data, c.flags), D3D_OK);
      WriteRect(screenSpace, 30, 20, 40, 30, 0xFF00FF00, data);
      vb->Unlock();
      Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      ASSERT_EQ(Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
      EXPECT_EQ(Pixel(8, 8), 0u);
      EXPECT_EQ(Pixel(35, 25), 0x00FF00u);

      // Only the vertices from the second on locked, the right edge moved:
      // the rectangle widens.
      ASSERT_EQ(vb->Lock(size, 3 * size, &data, c.flags & ~DWORD(D3DLOCK_DISCARD)), D3D_OK);
      BYTE whole[4 * sizeof(ColourVertex)];
      WriteRect(screenSpace, 30, 20, 50, 30, 0xFF00FF00, whole);
      std::memcpy(data, whole + size, 3 * size);
      vb->Unlock();
      Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      ASSERT_EQ(Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
      EXPECT_EQ(Pixel(35, 25), 0x00FF00u);
      EXPECT_EQ(Pixel(45, 25), 0x00FF00u);

      Device->SetStreamSource(0, nullptr, 0);
      EXPECT_EQ(vb->Release(), 0u);
    }
}

TEST_F(D3D8Draw, OneLockFeedsSeveralDrawsAndChangedIndicesPickOtherVertices) {
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(Device->CreateVertexBuffer(8 * sizeof(ColourVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                       D3DPOOL_DEFAULT, &vb),
            D3D_OK);
  ASSERT_EQ(Device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  WriteRect(true, 4, 4, 12, 12, 0xFFFF0000, data);
  WriteRect(true, 30, 20, 40, 30, 0xFF0000FF, data + 4 * sizeof(ColourVertex));
  vb->Unlock();
  Device->SetVertexShader(kColourFvf);
  Device->SetStreamSource(0, vb, sizeof(ColourVertex));
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  ASSERT_EQ(Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
  EXPECT_EQ(Pixel(8, 8), 0xFF0000u);
  EXPECT_EQ(Pixel(35, 25), 0x0000FFu);

  auto drawIndexed = [&](uint16_t first) {
    BYTE* indices = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &indices, 0), D3D_OK);
    const uint16_t quad[6] = {uint16_t(first), uint16_t(first + 1), uint16_t(first + 2),
                              uint16_t(first + 2), uint16_t(first + 1), uint16_t(first + 3)};
    std::memcpy(indices, quad, sizeof quad);
    ib->Unlock();
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, first, 4, 0, 2), D3D_OK);
  };
  Device->SetIndices(ib, 0);
  drawIndexed(0);
  EXPECT_EQ(Pixel(8, 8), 0xFF0000u);
  EXPECT_EQ(Pixel(35, 25), 0u);
  drawIndexed(4);
  EXPECT_EQ(Pixel(8, 8), 0u);
  EXPECT_EQ(Pixel(35, 25), 0x0000FFu);
  Device->SetStreamSource(0, nullptr, 0);
  Device->SetIndices(nullptr, 0);
  EXPECT_EQ(ib->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(D3D8Draw, ResetKeepsManagedBuffersDrawing) {
  // Filled once, before the resets; screen-space vertices follow a new
  // back-buffer size, clip-space ones scale with it.
  IDirect3DVertexBuffer8* screen = nullptr;
  IDirect3DVertexBuffer8* clip = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(Device->CreateVertexBuffer(4 * sizeof(ColourVertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &screen),
            D3D_OK);
  ASSERT_EQ(Device->CreateVertexBuffer(4 * 16, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &clip), D3D_OK);
  ASSERT_EQ(Device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(screen->Lock(0, 0, &data, 0), D3D_OK);
  WriteRect(true, 2, 2, 6, 6, 0xFFFF0000, data);
  screen->Unlock();
  ASSERT_EQ(clip->Lock(0, 0, &data, 0), D3D_OK);
  WriteRect(false, kWidth / 2, kHeight / 2, kWidth, kHeight, 0xFF00FF00, data);
  clip->Unlock();
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(data, quad, sizeof quad);
  ib->Unlock();

  auto drawBoth = [&] {
    // Reset returned every state to its default and dropped the bindings.
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Device->SetIndices(ib, 0);
    Device->SetVertexShader(kColourFvf);
    Device->SetStreamSource(0, screen, sizeof(ColourVertex));
    ASSERT_EQ(Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    Device->SetVertexShader(kClipFvf);
    Device->SetStreamSource(0, clip, 16);
    ASSERT_EQ(Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  };
  struct Size {
    UINT width, height;
  } const sizes[] = {{kWidth, kHeight}, {kWidth, kHeight}, {kWidth / 2, kHeight / 2}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    D3DPRESENT_PARAMETERS params = RenderTestDevice::Windowed(size.width, size.height);
    ASSERT_EQ(Device->Reset(&params), D3D_OK);
    drawBoth();
    EXPECT_EQ(Pixel(4, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(7, 7), 0u);
    EXPECT_EQ(Pixel(size.width / 2 + 2, size.height / 2 + 2), 0x00FF00u);
    EXPECT_EQ(Pixel(size.width - 1, size.height - 1), 0x00FF00u);
    EXPECT_EQ(Pixel(size.width / 2 - 2, size.height / 2 - 2), 0u);
  }
  Device->SetStreamSource(0, nullptr, 0);
  Device->SetIndices(nullptr, 0);
  EXPECT_EQ(ib->Release(), 0u);
  EXPECT_EQ(clip->Release(), 0u);
  EXPECT_EQ(screen->Release(), 0u);
}

TEST_F(D3D8Draw, IndexedDrawsWhoseDeclaredRangeIsWiderThanTheirIndices) {
  // Ten clip-space rectangles of four vertices; each draw names one of them
  // but declares a vertex range around it, from a buffer (with a base
  // vertex) and from caller memory (with a first vertex above zero).
  constexpr UINT kRects = 10, kStride = 16;
  std::vector<BYTE> vertices(kRects * 4 * kStride);
  for (UINT i = 0; i < kRects; ++i)
    WriteRect(false, 4 * i, 0, 4 * i + 3, 3, 0xFF000000 | (0x10 * (i + 1)), &vertices[i * 4 * kStride]);
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(Device->CreateVertexBuffer(UINT(vertices.size()), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(Device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, vertices.data(), vertices.size());
  vb->Unlock();
  // Rectangle 5 from base vertex 4: indices 16..19, declared 0..35.
  const uint16_t fromBuffer[6] = {16, 17, 18, 18, 17, 19};
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, fromBuffer, sizeof fromBuffer);
  ib->Unlock();
  Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  Device->SetVertexShader(kClipFvf);
  Device->SetStreamSource(0, vb, kStride);
  Device->SetIndices(ib, 4);
  ASSERT_EQ(Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 36, 0, 2), D3D_OK);
  // Rectangle 8 from caller memory: indices 32..35, declared 6..39.
  const uint16_t fromMemory[6] = {32, 33, 34, 34, 33, 35};
  ASSERT_EQ(Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 6, 34, 2, fromMemory, D3DFMT_INDEX16,
                                           vertices.data(), kStride),
            D3D_OK);
  for (UINT i = 0; i < kRects; ++i) {
    SCOPED_TRACE(i);
    const uint32_t expected = (i == 5 || i == 8) ? 0x10 * (i + 1) : 0;
    EXPECT_EQ(Pixel(4 * i + 1, 1), expected);
  }
  Device->SetStreamSource(0, nullptr, 0);
  Device->SetIndices(nullptr, 0);
  EXPECT_EQ(ib->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
}

// A 4 x 4 texture with three levels, every texel of every level its own
// colour, the top byte as given.
uint32_t Texel(UINT level, UINT x, UINT y, uint32_t top) {
  return (top << 24) | ((40 * x + 7 * level) << 16) | ((40 * y + 100) << 8) | (60 * level + 11);
}

void FillLevels(IDirect3DTexture8* texture, uint32_t top) {
  for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    const UINT side = 4u >> level;
    for (UINT y = 0; y < side; ++y)
      for (UINT x = 0; x < side; ++x) {
        const uint32_t texel = Texel(level, x, y, top);
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
      }
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
  }
}

// Every level of the texture reads back as FillLevels wrote it.
void ExpectLevels(IDirect3DTexture8* texture, uint32_t top) {
  for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const UINT side = 4u >> level;
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    EXPECT_EQ(desc.Size, side * side * 4);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < side; ++y)
      for (UINT x = 0; x < side; ++x) {
        uint32_t texel = 0;
        std::memcpy(&texel, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        EXPECT_EQ(texel, Texel(level, x, y, top)) << x << "," << y;
      }
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
  }
}

bool HasSystemCopy(IDirect3DTexture8* texture) { return static_cast<d3d8::Texture*>(texture)->HasSystemCopy(); }

// Draws level 0 of the texture at the top left corner, texel for pixel.
void DrawTexture(IDirect3DDevice8* device, IDirect3DTexture8* texture) {
  const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {3.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                {-0.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0, 1}, {3.5f, 3.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetVertexShader(kScreenFvf);
  device->SetTexture(0, texture);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
  device->SetTexture(0, nullptr);
}

// Once drawn, a managed texture filled once lives in GL alone: it still
// draws after a reset, locks with the very bytes it was given, and draws
// what a later lock writes. Where GL could not give its bytes back (an
// unused byte that is not 0xFF), the texture keeps them in system memory.
TEST_F(D3D8Draw, ManagedTextureHeldByGlAloneDrawsAndLocksAsBefore) {
  struct Case {
    const char* name;
    D3DFORMAT format;
    uint32_t top;
    bool glAlone;
  } const cases[] = {
      {"A8R8G8B8, translucent", D3DFMT_A8R8G8B8, 0x80, true},
      {"X8R8G8B8, unused byte 0xFF", D3DFMT_X8R8G8B8, 0xFF, true},
      {"X8R8G8B8, unused byte 0", D3DFMT_X8R8G8B8, 0x00, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(Device->CreateTexture(4, 4, 3, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
    FillLevels(texture, c.top);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass ? "after a reset" : "first draw");
      if (pass == 1) {
        D3DPRESENT_PARAMETERS params = Windowed();
        ASSERT_EQ(Device->Reset(&params), D3D_OK);
      }
      DrawTexture(Device, texture);
      std::vector<uint32_t> p = Pixels();
      for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) EXPECT_EQ(p[y * kWidth + x], Texel(0, x, y, 0)) << x << "," << y;
      EXPECT_EQ(HasSystemCopy(texture), !c.glAlone);
    }
    ExpectLevels(texture, c.top);

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint32_t changed = (c.top << 24) | 0x123456;
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + locked.Pitch + 4, &changed, 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    DrawTexture(Device, texture);
    EXPECT_EQ(Pixel(1, 1), 0x123456u);
    EXPECT_EQ(Pixel(2, 1), Texel(0, 2, 1, 0));
    // Locked again after GL had it: the copy stays for the next lock.
    EXPECT_TRUE(HasSystemCopy(texture));
    EXPECT_EQ(texture->Release(), 0u);
  }
}

TEST_F(D3D8Draw, TextureHeldByGlAloneKeepsItsPixelsWhenItsDeviceGoesFirst) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(Device->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  FillLevels(texture, 0xC0);
  DrawTexture(Device, texture);
  ASSERT_FALSE(HasSystemCopy(texture));
  EXPECT_EQ(CloseDevice(), 0u);
  ExpectLevels(texture, 0xC0);
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D8Draw, FullscreenDeviceIsLostWhileUnfocusedAndResetRestoresIt) {
  SDL_Window* sdl = GetSdlWindow(Window);
  ASSERT_NE(sdl, nullptr);
  auto windowEvent = [&](Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sdl);
    e.window.event = kind;
    SDL_PushEvent(&e);
  };
  // Windowed devices are never lost.
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(Device->TestCooperativeLevel(), D3D_OK);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);

  D3DPRESENT_PARAMETERS full = Windowed();
  full.Windowed = FALSE;
  full.BackBufferWidth = 640;
  full.BackBufferHeight = 480;
  ASSERT_EQ(Device->Reset(&full), D3D_OK);
  EXPECT_EQ(Device->TestCooperativeLevel(), D3D_OK);
  IDirect3DSurface8* back = nullptr;
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  back->GetDesc(&desc);
  back->Release();
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(desc.Height, 480u);

  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(Device->Reset(&full), D3DERR_DEVICELOST);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(Device->Reset(&full), D3D_OK);
  EXPECT_EQ(Device->TestCooperativeLevel(), D3D_OK);

  windowEvent(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  windowEvent(SDL_WINDOWEVENT_RESTORED);
  EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  // Back to a window: the back buffer follows the new parameters.
  D3DPRESENT_PARAMETERS windowed = Windowed();
  ASSERT_EQ(Device->Reset(&windowed), D3D_OK);
  EXPECT_EQ(Device->TestCooperativeLevel(), D3D_OK);
  Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0x102030u);
  EXPECT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D8Draw, ImageSurfaceBecomesTheDeviceCursor) {
  IDirect3DSurface8* surface = nullptr;
  ASSERT_EQ(Device->CreateImageSurface(32, 32, D3DFMT_A8R8G8B8, &surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 32 * 4);  // callers address y * w + x
  static_cast<uint32_t*>(locked.pBits)[0] = 0xFFFFFFFF;
  ASSERT_EQ(surface->UnlockRect(), D3D_OK);
  EXPECT_EQ(Device->SetCursorProperties(1, 1, surface), D3D_OK);
  EXPECT_EQ(Device->SetCursorProperties(32, 0, surface), D3DERR_INVALIDCALL);
  EXPECT_FALSE(Device->ShowCursor(TRUE));
  EXPECT_TRUE(Device->ShowCursor(TRUE));
  surface->Release();

  IDirect3DSurface8* wrongFormat = nullptr;
  ASSERT_EQ(Device->CreateImageSurface(32, 32, D3DFMT_R5G6B5, &wrongFormat), D3D_OK);
  EXPECT_EQ(Device->SetCursorProperties(0, 0, wrongFormat), D3DERR_INVALIDCALL);
  wrongFormat->Release();
}

TEST_F(D3D8Draw, DestroyedWindowLeavesTheDeviceLostNotCrashing) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  Device->SetTexture(0, texture);
  Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);  // uploads the texture
  Device->SetTexture(0, nullptr);
  DestroyWindow(Window);
  Window = nullptr;
  EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
  EXPECT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS pp = Windowed();
  EXPECT_EQ(Device->Reset(&pp), D3DERR_DEVICELOST);
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D8Draw, PresentScalesTheBackBufferOntoTheWindow) {
  // A back buffer of half the window's size fills the whole window.
  D3DPRESENT_PARAMETERS half = Windowed();
  half.BackBufferWidth = kWidth / 2;
  half.BackBufferHeight = kHeight / 2;
  ASSERT_EQ(Device->Reset(&half), D3D_OK);
  Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  D3DRECT corner{0, 0, 4, 4};
  Device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The device's context is current. Mesa's software swap copies, so the
  // window's back buffer still holds the presented image.
  using BindFramebuffer = void (*)(GLenum, GLuint);
  auto bind = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
  ASSERT_NE(bind, nullptr);
  bind(0x8CA8 /* GL_READ_FRAMEBUFFER */, 0);
  glReadBuffer(GL_BACK);
  std::vector<uint8_t> rgba(kWidth * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  auto at = [&](UINT x, UINT yFromTop) {
    const uint8_t* p = &rgba[((kHeight - 1 - yFromTop) * kWidth + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  };
  EXPECT_EQ(at(1, 1), 0xFF0000u);
  EXPECT_EQ(at(6, 6), 0xFF0000u);  // the 4x4 corner became 8x8
  EXPECT_EQ(at(10, 10), 0x00FF00u);
  EXPECT_EQ(at(kWidth - 1, kHeight - 1), 0x00FF00u);
}

}  // namespace

// What the window shows after a Present, read from its GL back buffer
// (Mesa's software swap copies, so it still holds the presented image), as
// 0xRRGGBB top row first.
std::vector<uint32_t> WindowPicture(UINT width, UINT height) {
  using BindFramebuffer = void (*)(GLenum, GLuint);
  auto bind = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
  std::vector<uint32_t> picture;
  if (!bind) return picture;
  bind(0x8CA8 /* GL_READ_FRAMEBUFFER */, 0);
  glReadBuffer(GL_BACK);
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  picture.resize(size_t(width) * height);
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[(size_t(height - 1 - y) * width + x) * 4];
      picture[size_t(y) * width + x] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  return picture;
}

GLint DrawnFramebuffer() {
  GLint name = -1;
  glGetIntegerv(0x8CA6 /* GL_DRAW_FRAMEBUFFER_BINDING */, &name);
  return name;
}

TEST_F(D3D8Draw, FramesDrawnIntoTheWindowMatchTheBackBufferObjectAndFollowResizes) {
  // Once the window has had the back buffer's size for a frame, frames are
  // drawn into the window's own buffers: the same pixels (blending, depth
  // and stencil included), and a Present that only swaps. After a resize
  // the new size is drawn whole from the first frame; a partial Present
  // still scales.
  auto frame = [&](UINT width, UINT height) {
    float w = float(width), h = float(height);
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF203040, 1.0f, 0);
    Device->SetRenderState(D3DRS_ZENABLE, TRUE);
    Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    Quad(0, 0, w / 2, h, 0xFFFF0000, 0.3f);
    Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    Device->SetRenderState(D3DRS_STENCILREF, 1);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(w / 4, h / 4, w, h, 0x8000FF00, 0.2f);  // blends only over the red half
    Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  };
  auto rgb = [](std::vector<uint32_t> argb) {
    for (uint32_t& p : argb) p &= 0xFFFFFF;
    return argb;
  };

  frame(kWidth, kHeight);
  EXPECT_NE(DrawnFramebuffer(), 0) << "the first frame goes to the back buffer object";
  const std::vector<uint32_t> expected = rgb(Pixels());
  ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(WindowPicture(kWidth, kHeight), expected);
  for (int i = 0; i < 3; ++i) {
    frame(kWidth, kHeight);
    if (i > 0) {
      EXPECT_EQ(DrawnFramebuffer(), 0) << "frame " << i + 2 << " is drawn into the window";
    }
    EXPECT_EQ(rgb(Pixels()), expected) << "frame " << i + 2;
    ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(WindowPicture(kWidth, kHeight), expected) << "frame " << i + 2;
  }

  // Half of the frame, onto the whole window.
  frame(kWidth, kHeight);
  RECT leftHalf{0, 0, LONG(kWidth / 2), LONG(kHeight)};
  ASSERT_EQ(Device->Present(&leftHalf, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> shown = WindowPicture(kWidth, kHeight);
  const size_t middleRow = size_t(kHeight / 2) * kWidth;
  EXPECT_EQ(shown[middleRow + kWidth - 2], expected[middleRow + kWidth / 2 - 1])
      << "the window's right edge shows the middle of the frame: its left half, scaled";

  // A larger window: every frame after the resize shows the whole picture.
  // (The driver sizes the window's buffers at their first use after a swap;
  // the frame before the resize is not read from the window, so that first
  // use comes after the resize, as in the game.)
  frame(kWidth, kHeight);
  ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  constexpr UINT kWide = 2 * kWidth, kTall = 2 * kHeight;
  SetWindowPos(Window, nullptr, 0, 0, int(kWide), int(kTall), SWP_NOZORDER | SWP_NOMOVE);
  D3DPRESENT_PARAMETERS large = RenderTestDevice::Windowed(kWide, kTall);
  ASSERT_EQ(Device->Reset(&large), D3D_OK);
  std::vector<uint32_t> first;
  for (int i = 0; i < 4; ++i) {
    frame(kWide, kTall);
    if (i > 0) {
      EXPECT_EQ(DrawnFramebuffer(), 0) << "frame " << i + 1 << " after the resize is drawn into the window";
    }
    std::vector<uint32_t> drawn = rgb(Pixels());
    if (i == 0) first = drawn;
    EXPECT_EQ(drawn, first) << "frame " << i + 1 << " after the resize";
    ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(WindowPicture(kWide, kTall), drawn) << "frame " << i + 1 << " after the resize";
  }
  // Green blends over red only where the red quad counted the stencil up.
  EXPECT_EQ(first[size_t(kTall - 1) * kWide + kWide - 1], 0x203040u) << "the far corner is cleared";
  const uint32_t blended = first[size_t(kTall - 1) * kWide + kWide / 2 - 1];
  EXPECT_NEAR(double(blended >> 16), 127.5, 1.5);
  EXPECT_NEAR(double((blended >> 8) & 0xFF), 127.5, 1.5);
}

TEST_F(D3D8Draw, StencilTestedDrawsAndStencilClearsReachEveryPixelTheStencilWasWrittenTo) {
  // Shadow volumes count into the stencil buffer; a screen-wide quad then
  // colours the pixels they counted. The quad must colour exactly the
  // pixels a volume covers, whether the volume lies in front of the eye or
  // reaches behind it, and a clear of the stencil alone must undo all of it.
  struct Vertex {  // XYZ | DIFFUSE
    float x, y, z;
    DWORD colour;
  };
  D3DXMATRIX identity, projection;
  D3DXMatrixIdentity(&identity);
  D3DXMatrixPerspectiveFovLH(&projection, 1.2f, float(kWidth) / float(kHeight), 1.0f, 100.0f);
  Device->SetTransform(D3DTS_WORLD, &identity);
  Device->SetTransform(D3DTS_VIEW, &identity);
  Device->SetTransform(D3DTS_PROJECTION, &projection);
  Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Device->SetRenderState(D3DRS_ZENABLE, TRUE);
  auto draw = [&](const Vertex (&triangle)[3]) {
    ASSERT_EQ(Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof triangle[0]), D3D_OK);
  };
  auto mask = [&](uint32_t rgb) {
    std::vector<uint32_t> pixels = Pixels();
    for (uint32_t& p : pixels) p = (p & 0xFFFFFF) == rgb ? 1 : 0;
    return pixels;
  };
  auto stencilQuad = [&](DWORD colour) {
    Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    Device->SetRenderState(D3DRS_STENCILREF, 1);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    Quad(0, 0, float(kWidth), float(kHeight), colour);
    Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  };

  const Vertex inFront[3] = {{-1, -1, 5, 0xFFFFFFFF}, {2, -1, 6, 0xFFFFFFFF}, {-1, 1.5f, 4, 0xFFFFFFFF}};
  const Vertex reachingBehind[3] = {{0.5f, 0, 3, 0xFFFFFFFF}, {3, 0.5f, 3, 0xFFFFFFFF}, {1, -4, -30, 0xFFFFFFFF}};
  for (const auto* triangle : {&inFront, &reachingBehind}) {
    // The pixels the triangle covers, drawn in white.
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    draw(*triangle);
    const std::vector<uint32_t> covered = mask(0xFFFFFF);
    size_t count = 0;
    for (uint32_t c : covered) count += c;
    ASSERT_GT(count, 20u);
    ASSERT_LT(count, size_t(kWidth) * kHeight / 2);

    // The same triangle counted into the stencil only, then the quad.
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    draw(*triangle);
    Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    stencilQuad(0xFFFF0000);
    EXPECT_EQ(mask(0xFF0000), covered) << "the quad colours exactly the counted pixels";

    // The stencil cleared alone: a second quad finds nothing counted.
    Device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
    stencilQuad(0xFF00FF00);
    EXPECT_EQ(mask(0xFF0000), covered) << "the first quad's pixels stay";
    EXPECT_EQ(mask(0x00FF00), std::vector<uint32_t>(covered.size(), 0)) << "no pixel is still counted";
    ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
}

// The frame benchmark's recording: each draw's triangles in clip space,
// strips unfolded in drawing order, and only those the cull mode keeps.
TEST_F(D3D8Draw, RecordedFramesKeepTheTrianglesTheCullModeKeeps) {
  // Two triangles of a strip, both clockwise on screen.
  const ColourVertex strip[4] = {{-0.5f, -0.5f, 0, 1, 0xFF000001},
                                 {kWidth - 0.5f, -0.5f, 0, 1, 0xFF000002},
                                 {-0.5f, kHeight - 0.5f, 0, 1, 0xFF000003},
                                 {kWidth - 0.5f, kHeight - 0.5f, 0, 1, 0xFF000004}};
  ASSERT_EQ(Device->SetVertexShader(kColourFvf), D3D_OK);
  d3d8::FrameRecorder recorder;
  auto* device = static_cast<d3d8::Device*>(Device);
  device->SetFrameRecorder(&recorder);
  struct Case {
    DWORD cull;
    size_t triangles;
  } const cases[] = {{D3DCULL_NONE, 2}, {D3DCULL_CCW, 2}, {D3DCULL_CW, 0}};
  for (const Case& c : cases) {
    recorder.frame.Clear();
    Device->SetRenderState(D3DRS_CULLMODE, c.cull);
    ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]), D3D_OK);
    const d3d8::RecordedFrame& frame = recorder.frame;
    ASSERT_EQ(frame.draws.size(), 1u);
    EXPECT_EQ(frame.draws[0].indexCount, 3 * c.triangles) << c.cull;
  }
  // The second triangle of a strip is drawn as 2, 1, 3; corners land on
  // the clip-space corners.
  const d3d8::RecordedFrame& frame = recorder.frame;
  recorder.frame.Clear();
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]), D3D_OK);
  ASSERT_EQ(frame.indices.size(), 6u);
  std::vector<DWORD> colours;
  for (uint32_t i : frame.indices) colours.push_back(frame.vertices[i].colour & 0xFF);
  EXPECT_EQ(colours, (std::vector<DWORD>{1, 2, 3, 3, 2, 4}));
  const d3d8::RecordedFrame::Vertex& last = frame.vertices[frame.indices[5]];
  EXPECT_FLOAT_EQ(last.clip[0] / last.clip[3], 1.0f);
  EXPECT_FLOAT_EQ(last.clip[1] / last.clip[3], -1.0f);
  device->SetFrameRecorder(nullptr);
}

// The recording holds what GL was asked to draw, so that its replay does
// the frame's work: the game's shadow pass (a stencil clear, a volume
// counted into the stencil with depth and colour writes off, a screen-wide
// quad through the stencil test with depth off), before them a draw whose
// stencil test cannot pass, and a depth-tested quad after them. The screen-wide quad is
// recorded cut to where the volume wrote; the unpassable draw is not
// recorded; and replayed over the same clear, the recording gives the
// frame's picture (nothing here is textured or blended).
TEST_F(D3D8Draw, RecordedFrameHoldsTheStencilCutAndFillAndReplaysThePicture) {
  auto* device = static_cast<d3d8::Device*>(Device);
  d3d8::FrameRecorder recorder;
  ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  device->SetFrameRecorder(&recorder);
  ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
  Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // A count of 5 is nowhere yet.
  Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  Device->SetRenderState(D3DRS_STENCILREF, 5);
  Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  Quad(0, 0, kWidth, kHeight, 0xFFFFFFFF, 0.5f);
  // The volume: counted into the stencil only.
  Device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  Quad(8, 8, 24, 20, 0xFFFF0000, 0.2f);
  // The darkening quad where the count is at least 1.
  Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  Device->SetRenderState(D3DRS_STENCILREF, 1);
  Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  Quad(0, 0, kWidth, kHeight, 0xFF0000FF, 0.5f);
  // Behind where the volume was, which wrote no depth.
  Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  Quad(16, 0, 40, 24, 0xFF00FF00, 0.6f);
  device->SetFrameRecorder(nullptr);
  const std::vector<uint32_t> drawn = Pixels();
  ASSERT_EQ(drawn[size_t(10) * kWidth + 10] & 0xFFFFFF, 0x0000FFu);  // darkened, left of the green quad
  ASSERT_EQ(drawn[size_t(10) * kWidth + 20] & 0xFFFFFF, 0x00FF00u);

  const d3d8::RecordedFrame& frame = recorder.frame;
  ASSERT_EQ(frame.draws.size(), 3u);
  ASSERT_EQ(frame.stencilClears.size(), 1u);
  EXPECT_EQ(frame.stencilClears[0].beforeDraw, 0u);
  const d3d8::DrawFill& volume = frame.draws[0].fill;
  EXPECT_TRUE(volume.depthTest);
  EXPECT_FALSE(volume.depthWrite);
  EXPECT_EQ(volume.colourWrites, 0u);
  EXPECT_TRUE(volume.stencilTest);
  EXPECT_EQ(volume.stencilPass, DWORD(D3DSTENCILOP_INCR));
  const d3d8::DrawFill& darkening = frame.draws[1].fill;
  EXPECT_FALSE(darkening.depthTest);
  EXPECT_EQ(darkening.stencilFunction, DWORD(D3DCMP_LESSEQUAL));
  ASSERT_TRUE(darkening.scissorTest);
  const D3DRECT volumeRect{8, 8, 24, 20}, screen{0, 0, LONG(kWidth), LONG(kHeight)};
  EXPECT_TRUE(d3d8::Contains(darkening.scissor, volumeRect));
  EXPECT_FALSE(d3d8::Contains(darkening.scissor, screen));
  EXPECT_TRUE(frame.draws[2].fill.depthWrite);

  ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  device->Backend()->UploadReplay({&frame});
  ASSERT_TRUE(device->Backend()->Replay(frame));
  EXPECT_EQ(Pixels(), drawn);
}

// Recorded frames go to GL once, each into buffers of its own: replaying
// them in turn draws each one's own picture and uploads nothing more. A
// frame that was not uploaded, or was recorded into since, is not drawn.
TEST_F(D3D8Draw, ReplayedFramesAreUploadedOnceEachAndOnlyUploadedOnesDraw) {
  auto* device = static_cast<d3d8::Device*>(Device);
  d3d8::RenderBackend* backend = device->Backend();
  Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  struct Recorded {
    d3d8::FrameRecorder recorder;
    DWORD colour;
  } frames[] = {{{}, 0xFFFF0000}, {{}, 0xFF00FF00}, {{}, 0xFF0000FF}};
  for (Recorded& f : frames) {
    device->SetFrameRecorder(&f.recorder);
    Quad(0, 0, kWidth, kHeight, f.colour);
    device->SetFrameRecorder(nullptr);
  }
  auto replay = [&](const Recorded& f) {
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const bool drawn = backend->Replay(f.recorder.frame);
    return std::make_pair(drawn, Pixel(kWidth / 2, kHeight / 2));
  };
  EXPECT_EQ(replay(frames[0]), std::make_pair(false, 0x000000u)) << "nothing uploaded yet";

  const uint64_t before = backend->ReplayUploads();
  backend->UploadReplay({&frames[0].recorder.frame, &frames[1].recorder.frame, &frames[2].recorder.frame});
  EXPECT_EQ(backend->ReplayUploads() - before, 3u);
  for (int round = 0; round < 3; ++round)
    for (const Recorded& f : frames) EXPECT_EQ(replay(f), std::make_pair(true, uint32_t(f.colour & 0xFFFFFF))) << round;
  EXPECT_EQ(backend->ReplayUploads() - before, 3u) << "replaying uploads nothing";

  // Uploading a set again keeps what is already there and lets go of the rest.
  backend->UploadReplay({&frames[1].recorder.frame});
  EXPECT_EQ(backend->ReplayUploads() - before, 3u);
  EXPECT_EQ(replay(frames[1]), std::make_pair(true, 0x00FF00u));
  EXPECT_EQ(replay(frames[0]), std::make_pair(false, 0x000000u)) << "let go";

  // A frame recorded into after its upload is not drawn as it was.
  device->SetFrameRecorder(&frames[1].recorder);
  Quad(0, 0, kWidth, kHeight, 0xFFFFFFFF);
  device->SetFrameRecorder(nullptr);
  EXPECT_EQ(replay(frames[1]), std::make_pair(false, 0x000000u));
  ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}
