// Drawing through the Direct3D 8 layer on a real GL context (Xvfb + Mesa),
// asserted on pixels read back from the back buffer.
#include <d3d8.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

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

class D3D8Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = "D3D8DrawTest";
    RegisterClassA(&wc);  // fails harmlessly when a previous test registered it
    window_ = CreateWindowExA(0, "D3D8DrawTest", "d3d8", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp = Windowed();
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
  }

  void TearDown() override {
    if (device_) EXPECT_EQ(device_->Release(), 0u);
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
  }

  D3DPRESENT_PARAMETERS Windowed() const {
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
    return pp;
  }

  // The back buffer, read through GetBackBuffer and LockRect, as 0xRRGGBB.
  std::vector<uint32_t> Pixels() {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> out(desc.Width * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x) {
        uint32_t p;
        std::memcpy(&p, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
        out[y * desc.Width + x] = p & 0xFFFFFF;
      }
    surface->UnlockRect();
    surface->Release();
    return out;
  }

  uint32_t Pixel(UINT x, UINT y) { return Pixels()[y * kWidth + x]; }

  void Quad(float x0, float y0, float x1, float y1, DWORD colour, float z = 0.5f) {
    ColourVertex v[4] = {{x0, y0, z, 1, colour}, {x1, y0, z, 1, colour}, {x0, y1, z, 1, colour},
                         {x1, y1, z, 1, colour}};
    ASSERT_EQ(device_->SetVertexShader(kColourFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  }

  HWND window_ = nullptr;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
};

TEST_F(D3D8Draw, ClearFillsTheViewportOnlyAndHonoursRects) {
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF5987B3, 1.0f, 0), D3D_OK);
  EXPECT_EQ(Pixel(0, 0), 0x5987B3u);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0x5987B3u);

  D3DVIEWPORT8 vp{8, 4, 16, 10, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0), D3D_OK);
  EXPECT_EQ(Pixel(8, 4), 0x112233u);
  EXPECT_EQ(Pixel(23, 13), 0x112233u);
  EXPECT_EQ(Pixel(7, 4), 0x5987B3u);
  EXPECT_EQ(Pixel(24, 13), 0x5987B3u);
  EXPECT_EQ(Pixel(8, 14), 0x5987B3u);

  // A rectangle is cut to the viewport.
  D3DRECT rect{20, 0, 40, 8};
  ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  EXPECT_EQ(Pixel(20, 4), 0x00FF00u);
  EXPECT_EQ(Pixel(23, 7), 0x00FF00u);
  EXPECT_EQ(Pixel(24, 7), 0x5987B3u);
  EXPECT_EQ(Pixel(20, 8), 0x112233u);
  EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Draw, PretransformedQuadCoversExactlyItsPixels) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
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

}  // namespace
