#pragma once
// A window and a Direct3D device for suites that draw and read the result
// back from the back buffer. Mix it into a fixture beside ::testing::Test
// (or TempFolderTest), or keep one as a local in a plain test.
#include <d3d8.h>
#include <d3dx8.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/WindowedPresent.h"

class RenderTestDevice {
 public:
  RenderTestDevice() = default;
  RenderTestDevice(const RenderTestDevice&) = delete;
  RenderTestDevice& operator=(const RenderTestDevice&) = delete;
  ~RenderTestDevice() { CloseDevice(); }

  // A window of the given size at the corner of the screen.
  ::testing::AssertionResult OpenWindow(UINT width, UINT height, DWORD style = WS_POPUP | WS_VISIBLE) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = kClassName;
    // Fails only while another RenderTestDevice holds the class.
    registeredClass_ = RegisterClassA(&windowClass) != 0;
    Window = CreateWindowExA(0, kClassName, "Pelmora test", style, 0, 0, int(width), int(height), nullptr, nullptr,
                             nullptr, nullptr);
    if (!Window)
      return ::testing::AssertionFailure() << "CreateWindowExA " << width << "x" << height << " failed"
                                           << (registeredClass_ ? "" : " (class not registered)");
    return ::testing::AssertionSuccess();
  }

  // A windowed device on the window (see WindowedPresent).
  D3DPRESENT_PARAMETERS Windowed(UINT width, UINT height) const { return WindowedPresent(width, height, Window); }

  // The device on the open window, with the caller's present parameters.
  ::testing::AssertionResult CreateDevice(D3DPRESENT_PARAMETERS present,
                                          DWORD behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING) {
    if (!Direct3D) Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!Direct3D) return ::testing::AssertionFailure() << "Direct3DCreate8 failed";
    HRESULT result = Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, Window, behaviour, &present, &Device);
    if (result != D3D_OK) return ::testing::AssertionFailure() << "CreateDevice returned " << std::hex << result;
    return ::testing::AssertionSuccess();
  }

  // Window and windowed device of the given size in one step.
  ::testing::AssertionResult OpenDevice(UINT width, UINT height) {
    ::testing::AssertionResult opened = OpenWindow(width, height);
    if (!opened) return opened;
    return CreateDevice(Windowed(width, height));
  }

  // Releases the device, then Direct3D, then destroys the window and drops
  // its class. Returns the device's last reference count: 0 unless
  // something still holds it.
  ULONG CloseDevice() {
    ULONG left = 0;
    if (Device) left = Device->Release();
    if (Direct3D) Direct3D->Release();
    if (Window) DestroyWindow(Window);
    if (registeredClass_) UnregisterClassA(kClassName, nullptr);
    Device = nullptr;
    Direct3D = nullptr;
    Window = nullptr;
    registeredClass_ = false;
    return left;
  }

  // One pixel of the back buffer as 0xAARRGGBB. An X8R8G8B8 buffer has no
  // alpha and reads with AA = 0, so its colours compare as 0xRRGGBB.
  uint32_t Pixel(UINT x, UINT y) {
    uint32_t pixel = 0;
    ReadBackBuffer([&](const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& locked) {
      EXPECT_TRUE(x < desc.Width && y < desc.Height) << "pixel " << x << "," << y << " is off the back buffer";
      if (x < desc.Width && y < desc.Height) pixel = Read(desc, locked, x, y);
    });
    return pixel;
  }

  // The whole back buffer, row by row, read as Pixel reads one.
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> pixels;
    ReadBackBuffer([&](const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& locked) {
      pixels.resize(size_t(desc.Width) * desc.Height);
      for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x) pixels[size_t(y) * desc.Width + x] = Read(desc, locked, x, y);
    });
    return pixels;
  }

  // Window and device of the given size with the eye at the origin looking
  // down +z through a perspective of the given vertical field of view, near
  // and far planes at 0.1 and 500; unlit, with the depth test on.
  ::testing::AssertionResult OpenUnlitView(UINT width, UINT height, float fieldOfView) {
    ::testing::AssertionResult opened = OpenDevice(width, height);
    if (!opened) return opened;
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    D3DXMatrixPerspectiveFovLH(&projection, fieldOfView, float(width) / float(height), 0.1f, 500.0f);
    Device->SetTransform(D3DTS_VIEW, &view);
    Device->SetTransform(D3DTS_PROJECTION, &projection);
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Device->SetRenderState(D3DRS_ZENABLE, TRUE);
    return opened;
  }

  // The game's projection for the back buffer's shape (its field of view,
  // near plane 0.1, far plane 9000) and texture stage (texture times
  // diffuse colour); lit, with the depth test on.
  void UseGameProjectionLit() {
    D3DSURFACE_DESC desc = BackBufferDesc();
    const float aspect = float(desc.Width) / float(desc.Height);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.81681406f / aspect, aspect, 0.1f, 9000.0f);
    Device->SetTransform(D3DTS_PROJECTION, &projection);
    Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  }

  // Clears the back buffer to an opaque 0xRRGGBB and depth to the far plane.
  void ClearTo(uint32_t rgb) {
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | rgb, 1.0f, 0);
  }

  // The pixels of another colour than 0xRRGGBB: how many, and their centre.
  struct Coverage {
    int count = 0;
    double meanX = 0, meanY = 0;
  };
  Coverage CoverageOtherThan(uint32_t rgb) {
    Coverage c;
    const D3DSURFACE_DESC desc = BackBufferDesc();
    const std::vector<uint32_t> pixels = Pixels();
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x)
        if ((pixels[size_t(y) * desc.Width + x] & 0xFFFFFF) != (rgb & 0xFFFFFF)) {
          ++c.count;
          c.meanX += x;
          c.meanY += y;
        }
    if (c.count) c.meanX /= c.count, c.meanY /= c.count;
    return c;
  }

  HWND Window = nullptr;
  IDirect3D8* Direct3D = nullptr;
  IDirect3DDevice8* Device = nullptr;

 private:
  static constexpr const char* kClassName = "PelmoraRenderTest";

  D3DSURFACE_DESC BackBufferDesc() {
    D3DSURFACE_DESC desc{};
    IDirect3DSurface8* surface = nullptr;
    if (Device && Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface) == D3D_OK) {
      surface->GetDesc(&desc);
      surface->Release();
    }
    return desc;
  }
  bool registeredClass_ = false;

  // Locks the back buffer for reading and hands it to read; only the
  // 32-bit formats the suites draw to are read.
  template <typename Reader>
  void ReadBackBuffer(Reader read) {
    ASSERT_NE(Device, nullptr);
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    if (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8) {
      ADD_FAILURE() << "back buffer format " << desc.Format << " is not read";
    } else if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
      ADD_FAILURE() << "LockRect on the back buffer failed";
    } else {
      read(desc, locked);
      surface->UnlockRect();
    }
    surface->Release();
  }

  static uint32_t Read(const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& locked, UINT x, UINT y) {
    uint32_t pixel;
    std::memcpy(&pixel, static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch + 4 * size_t(x), 4);
    return desc.Format == D3DFMT_X8R8G8B8 ? pixel & 0xFFFFFF : pixel;
  }
};
