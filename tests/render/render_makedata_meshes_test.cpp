// A generated animal drawn by the real device with back faces culled as the
// game culls them: the figure shows in its own colours, facing +x.
#include <SDL.h>
#include <d3dx8.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/render/RenderTestDevice.h"
#include "tests/support/GeneratedData.h"

namespace {

constexpr UINT kWidth = 96;
constexpr UINT kHeight = 96;
constexpr uint32_t kClear = 0x203040;

class GeneratedMeshDraw : public ::testing::Test, protected RenderTestDevice {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    ASSERT_TRUE(OpenDevice(kWidth, kHeight));
  }

  void TearDown() override { CloseDevice(); }

  // Draws a model file's merged mesh seen from -z (its +x to the right),
  // lit from the viewer's side, untextured, with counter-clockwise culling.
  void DrawModel(const std::string& file, const D3DXVECTOR3& lookAt, float distance) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    const std::string path = root_ + "/Meshes/" + file;
    ASSERT_EQ(D3D_OK, D3DXLoadMeshFromX(path.c_str(), D3DXMESH_MANAGED, Device, nullptr, &materials, &count, &mesh));
    D3DXMATRIX world, view, projection;
    D3DXMatrixIdentity(&world);
    const D3DXVECTOR3 eye(lookAt.x, lookAt.y, lookAt.z - distance), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &lookAt, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.0f, 0.1f, 100.0f);
    Device->SetTransform(D3DTS_WORLD, &world);
    Device->SetTransform(D3DTS_VIEW, &view);
    Device->SetTransform(D3DTS_PROJECTION, &projection);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    Device->SetRenderState(D3DRS_ZENABLE, TRUE);
    Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    Device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    light.Direction = D3DXVECTOR3(0.2f, -0.3f, 1.0f);
    Device->SetLight(0, &light);
    Device->LightEnable(0, TRUE);
    Device->SetTexture(0, nullptr);
    ClearTo(kClear);
    Device->BeginScene();
    const auto* list = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    for (DWORD i = 0; i < count; ++i) {
      D3DMATERIAL8 material = list[i].MatD3D;
      material.Ambient = material.Diffuse;
      Device->SetMaterial(&material);
      mesh->DrawSubset(i);
    }
    Device->EndScene();
    materials->Release();
    mesh->Release();
  }

  static int Red(uint32_t p) { return (p >> 16) & 255; }
  static int Green(uint32_t p) { return (p >> 8) & 255; }
  static int Blue(uint32_t p) { return p & 255; }

  const std::string root_ = GeneratedDataFolder();
};

TEST_F(GeneratedMeshDraw, DuckShowsYellowWithItsOrangeBeakAhead) {
  DrawModel("utka.x", D3DXVECTOR3(0, 1.2f, 0), 5.0f);
  const std::vector<uint32_t> frame = Pixels();
  auto at = [&](UINT x, UINT y) { return frame[y * kWidth + x]; };
  const uint32_t body = at(kWidth / 2, kHeight / 2 + 8);
  EXPECT_GT(Red(body), 150) << std::hex << body;
  EXPECT_GT(Green(body), 120) << std::hex << body;
  EXPECT_LT(Blue(body), 90) << std::hex << body;
  EXPECT_EQ(kClear, at(2, 2));
  // The beak points to +x, which is the right half of this view: orange
  // pixels (red well above green, little blue) are found there and not left.
  auto orange = [&](UINT x0, UINT x1) {
    int n = 0;
    for (UINT y = 0; y < kHeight; ++y)
      for (UINT x = x0; x < x1; ++x) {
        const uint32_t p = at(x, y);
        if (Red(p) > 150 && Green(p) < Red(p) * 3 / 4 && Blue(p) < 60) ++n;
      }
    return n;
  };
  EXPECT_GT(orange(kWidth / 2, kWidth), 3);
  EXPECT_EQ(0, orange(0, kWidth / 2 - 8));
}

}  // namespace
