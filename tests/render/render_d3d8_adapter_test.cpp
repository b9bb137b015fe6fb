// The Direct3D 8 object: one adapter with SDL's display modes, format and
// device-type checks, and caps available before any window exists.
#include <SDL.h>
#include <d3d8.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// A wrong SDK version gets null. A valid object starts at one reference, so AddRef gives 2 and two
// Releases reach 0.
TEST(D3D8Adapter, CreationChecksTheSdkVersion) {
  EXPECT_EQ(Direct3DCreate8(120), nullptr);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->AddRef(), 2u);
  EXPECT_EQ(d3d->Release(), 1u);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST(D3D8Adapter, ModesComeInBothFormatsWithTheClassicSizes) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  // There is one adapter, whose desktop mode matches SDL's display 0 and is either 32- or 16-bit.
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  D3DDISPLAYMODE desktop{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  SDL_DisplayMode sdl{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &sdl), 0);
  EXPECT_EQ(desktop.Width, static_cast<UINT>(sdl.w));
  EXPECT_EQ(desktop.Height, static_cast<UINT>(sdl.h));
  EXPECT_TRUE(desktop.Format == D3DFMT_X8R8G8B8 || desktop.Format == D3DFMT_R5G6B5);

  std::set<std::pair<UINT, UINT>> sixteen, thirtyTwo;
  UINT count = d3d->GetAdapterModeCount(0);
  // Each mode goes into the set for its format, and no mode may be wider than the desktop.
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE m{};
    ASSERT_EQ(d3d->EnumAdapterModes(0, i, &m), D3D_OK);
    EXPECT_LE(m.Width, desktop.Width);
    (m.Format == D3DFMT_R5G6B5 ? sixteen : thirtyTwo).insert({m.Width, m.Height});
    EXPECT_TRUE(m.Format == D3DFMT_R5G6B5 || m.Format == D3DFMT_X8R8G8B8);
  }
  // Every size is offered in both formats.
  EXPECT_EQ(sixteen, thirtyTwo);
  // The screen of the test server is 1280x1024: every classic size fits.
  for (auto size : {std::make_pair(640u, 480u), std::make_pair(800u, 600u), std::make_pair(1024u, 768u),
                    std::make_pair(1280u, 1024u)})
    if (size.first <= desktop.Width && size.second <= desktop.Height) {
      // Only classic sizes that fit within the desktop are required.
      EXPECT_TRUE(sixteen.count(size)) << size.first;
    }
  D3DDISPLAYMODE m{};
  // Index count is one past the last mode, and adapter 1 does not exist.
  EXPECT_EQ(d3d->EnumAdapterModes(0, count, &m), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->GetAdapterModeCount(1), 0u);
  d3d->Release();
}

TEST(D3D8Adapter, OnlyTheHardwareDeviceIsOffered) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  // Both display formats pass for the HAL device, and the reference device is refused for each.
  for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, f, f, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, f, f, FALSE), D3DERR_NOTAVAILABLE);
  }
  // A4R4G4B4 is not accepted as a display format.
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4, FALSE), D3DERR_NOTAVAILABLE);
  // D24S8 works as depth-stencil with either display format and D15S1 does not; DXT5 textures are
  // accepted.
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   D3DFMT_D24S8),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D24S8), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   D3DFMT_D15S1),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE), D3D_OK);

  // Caps before any window or GL context.
  D3DCAPS8 caps{};
  // Caps are available before any device exists: windowed rendering and hardware transform are
  // set, there is no pure device, and the maximum texture width is 2048.
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
  EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE);
  EXPECT_EQ(caps.MaxTextureWidth, 2048u);
  EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);

  // A device needs a window of our Win32 layer.
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  // Preset to a non-null value so the test can see CreateDevice write null on failure.
  IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(1);
  // Without a window the call is refused as invalid.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  // The reference device is refused as unavailable.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
            D3DERR_NOTAVAILABLE);
  d3d->Release();
}

}  // namespace
