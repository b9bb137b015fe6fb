/*
 * Provides a headless Direct3D 8 texture whose mip levels are plain byte vectors, plus a test
 * device that creates such textures. TextureDevice::CreateTexture checks the size against
 * MaxTextureSide and the format against d3d8::IsTextureFormatSupported. It then works out the mip
 * chain length and returns a MemoryTexture holding one reference. Each level is sized with
 * d3d8::RowPitch and d3d8::RowCount. LockRect hands out a pointer straight into that level's
 * vector, so callers write pixel data in place. Only whole-level locks are granted, and a level
 * must be unlocked before it can be locked again.
 */
#pragma once
// The headless test device with textures: each level a byte array, at most
// MaxTextureSide wide and high like a real adapter's; nothing is drawn.
#include <algorithm>
#include <vector>

#include "platform/d3d8/TextureFormats.h"
#include "tests/d3dx_test_device.h"

namespace d3dxtest {

// A texture whose levels are byte arrays.
class MemoryTexture final : public IDirect3DTexture8 {
 public:
  // Each level halves the previous width and height but never goes below 1, e.g. 8 x 4 gives 8 x
  // 4, 4 x 2, 2 x 1 and 1 x 1. Every level starts zero-filled and unlocked.
  MemoryTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    for (UINT i = 0; i < levels; ++i) {
      D3DSURFACE_DESC desc{};
      desc.Format = format;
      desc.Type = D3DRTYPE_SURFACE;
      desc.Usage = usage;
      desc.Pool = pool;
      desc.Width = std::max(1u, width >> i);
      desc.Height = std::max(1u, height >> i);
      desc.Size = d3d8::RowPitch(format, desc.Width) * d3d8::RowCount(format, desc.Height);
      levels_.push_back({desc, std::vector<BYTE>(desc.Size), false});
    }
  }

  // Every interface query fails and clears the out pointer.
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  // The object starts with one reference and deletes itself when the count reaches zero. The count
  // is copied into a local first, so nothing is read from the object after deletion.
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetDevice(IDirect3DDevice8**) override { return E_NOTIMPL; }
  HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT FreePrivateData(REFGUID) override { return E_NOTIMPL; }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD) override { return 0; }
  DWORD GetLOD() override { return 0; }
  DWORD GetLevelCount() override { return DWORD(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    if (level >= levels_.size() || !desc) return D3DERR_INVALIDCALL;
    *desc = levels_[level].desc;
    return D3D_OK;
  }
  HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8** surface) override {
    if (surface) *surface = nullptr;
    return E_NOTIMPL;
  }
  // Partial locks with a non-null rect are refused, as is a second lock of a level already locked.
  // The pitch is recomputed from the same format and width that sized the level.
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
    if (level >= levels_.size() || !locked || rect || levels_[level].locked) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    l.locked = true;
    locked->Pitch = INT(d3d8::RowPitch(l.desc.Format, l.desc.Width));
    locked->pBits = l.bytes.data();
    return D3D_OK;
  }
  // Unlocking a level that is not locked is refused, so lock and unlock calls must pair.
  HRESULT UnlockRect(UINT level) override {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    levels_[level].locked = false;
    return D3D_OK;
  }
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

 private:
  // One mip level: its description, its desc.Size bytes, and whether it is currently locked.
  struct Level {
    D3DSURFACE_DESC desc;
    std::vector<BYTE> bytes;
    bool locked;
  };
  std::vector<Level> levels_;
  ULONG refs_ = 1;
};

class TextureDevice : public TestDevice {
 public:
  // Reported as both MaxTextureWidth and MaxTextureHeight in the caps, and enforced by
  // CreateTexture.
  static constexpr UINT MaxTextureSide = 2048;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Zero or over-large sides and unsupported formats are refused, after the out pointer has
    // already been set to null.
    if (width == 0 || height == 0 || width > MaxTextureSide || height > MaxTextureSide ||
        !d3d8::IsTextureFormatSupported(format))
      return D3DERR_INVALIDCALL;
    UINT chain = 1;
    // Counts levels from the longer side down to 1, e.g. 2048 gives 12. A levels argument of 0
    // asks for the whole chain, and a larger request is clipped to it.
    for (UINT side = std::max(width, height); side > 1; side >>= 1) ++chain;
    *texture = new MemoryTexture(width, height, levels == 0 ? chain : std::min(levels, chain), usage, format, pool);
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
    // The base device fills in the caps first; only the two texture limits are overwritten.
    HRESULT hr = TestDevice::GetDeviceCaps(caps);
    caps->MaxTextureWidth = caps->MaxTextureHeight = MaxTextureSide;
    return hr;
  }
};

}  // namespace d3dxtest
