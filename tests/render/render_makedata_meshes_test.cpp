// A generated animal drawn by the real device with back faces culled as the
// game culls them: the figure shows in its own colours, facing +x.
#include <SDL.h>
#include <d3dx8.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/makedata/MakeData.h"

namespace {

constexpr UINT kWidth = 96;
constexpr UINT kHeight = 96;
constexpr uint32_t kClear = 0x203040;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

class GeneratedMeshDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/pelmora_meshes_draw_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    root_ = new std::string(pattern);
    ASSERT_TRUE(makedata::WriteMeshes(*root_));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*root_);
    delete root_;
    root_ = nullptr;
  }

  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = "GeneratedMeshDrawTest";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "GeneratedMeshDrawTest", "meshes", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window_;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
  }

  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
  }

  // Draws a model file's merged mesh seen from -z (its +x to the right),
  // lit from the viewer's side, untextured, with counter-clockwise culling.
  void DrawModel(const std::string& file, const D3DXVECTOR3& lookAt, float distance) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    const std::string path = *root_ + "/Meshes/" + file;
    ASSERT_EQ(D3D_OK, D3DXLoadMeshFromX(path.c_str(), D3DXMESH_MANAGED, device_, nullptr, &materials, &count, &mesh));
    D3DXMATRIX world, view, projection;
    D3DXMatrixIdentity(&world);
    const D3DXVECTOR3 eye(lookAt.x, lookAt.y, lookAt.z - distance), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &lookAt, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.0f, 0.1f, 100.0f);
    device_->SetTransform(D3DTS_WORLD, &world);
    device_->SetTransform(D3DTS_VIEW, &view);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    light.Direction = D3DXVECTOR3(0.2f, -0.3f, 1.0f);
    device_->SetLight(0, &light);
    device_->LightEnable(0, TRUE);
    device_->SetTexture(0, nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kClear, 1.0f, 0);
    device_->BeginScene();
    const auto* list = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    for (DWORD i = 0; i < count; ++i) {
      D3DMATERIAL8 material = list[i].MatD3D;
      material.Ambient = material.Diffuse;
      device_->SetMaterial(&material);
      mesh->DrawSubset(i);
    }
    device_->EndScene();
    materials->Release();
    mesh->Release();
  }

  // The back buffer as 0xRRGGBB pixels, row by row.
  std::vector<uint32_t> ReadBack() {
    std::vector<uint32_t> pixels(kWidth * kHeight);
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < kHeight; ++y) {
      std::memcpy(&pixels[y * kWidth], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 4 * kWidth);
      for (UINT x = 0; x < kWidth; ++x) pixels[y * kWidth + x] &= 0xFFFFFF;
    }
    surface->UnlockRect();
    surface->Release();
    return pixels;
  }

  static int Red(uint32_t p) { return (p >> 16) & 255; }
  static int Green(uint32_t p) { return (p >> 8) & 255; }
  static int Blue(uint32_t p) { return p & 255; }

  static std::string* root_;
  HWND window_ = nullptr;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
};
std::string* GeneratedMeshDraw::root_ = nullptr;

TEST_F(GeneratedMeshDraw, DuckShowsYellowWithItsOrangeBeakAhead) {
  DrawModel("utka.x", D3DXVECTOR3(0, 1.2f, 0), 5.0f);
  const std::vector<uint32_t> frame = ReadBack();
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
