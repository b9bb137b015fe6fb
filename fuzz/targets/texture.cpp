// The texture loaders (TGA, BMP, DDS, told apart by their first bytes) from
// memory: first as the game loads every texture, then, for small pictures,
// scaled into another format with a colour key.
#include <d3dx8.h>

#include "tests/support/StubDevice.h"
#include "fuzz/FuzzTarget.h"

namespace {

void CheckTexture(IDirect3DTexture8* texture) {
  for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
    D3DSURFACE_DESC desc;
    FUZZ_CHECK(SUCCEEDED(texture->GetLevelDesc(level, &desc)));
    const UINT most = stub::Device::MaxTextureSide;
    FUZZ_CHECK(desc.Width <= most && desc.Height <= most);
  }
}

}  // namespace

PELMORA_FUZZ_TARGET(texture) {
  if (size > 0xFFFFFFFFu) return;
  stub::Device device;
  device.textureResult = D3D_OK;  // textures in memory
  D3DXIMAGE_INFO info{};
  IDirect3DTexture8* texture = nullptr;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(&device, data, UINT(size), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                   0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   &info, nullptr, &texture);
  if (FAILED(hr)) {
    FUZZ_CHECK(!texture);
    return;
  }
  // No file makes more pixels than its data can fill: one byte of a run
  // of a TGA stands for at most 64 of them.
  FUZZ_CHECK(uint64_t(info.Width) * info.Height <= 64 * uint64_t(size) + 64);
  CheckTexture(texture);
  texture->Release();
  if (uint64_t(info.Width) * info.Height > 256 * 256) return;

  const D3DFORMAT formats[] = {D3DFMT_A4R4G4B4, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                               D3DFMT_L8,       D3DFMT_A8L8,   D3DFMT_R3G3B2,   D3DFMT_DXT1};
  const DWORD filters[] = {D3DX_FILTER_NONE, D3DX_FILTER_POINT, D3DX_FILTER_LINEAR, D3DX_FILTER_TRIANGLE,
                           D3DX_FILTER_BOX};
  const size_t pick = size + data[size / 2];
  hr = D3DXCreateTextureFromFileInMemoryEx(&device, data, UINT(size), 48, 20, 0, 0, formats[pick % 8],
                                           D3DPOOL_MANAGED, filters[pick % 5], filters[(pick / 5) % 5], 0xFF000000,
                                           nullptr, nullptr, &texture);
  if (SUCCEEDED(hr)) {
    CheckTexture(texture);
    texture->Release();
  }
}
