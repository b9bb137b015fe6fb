#pragma once
// A texture whose levels are byte arrays, made by the stub device or held
// by a test itself.
#include <d3d8.h>

#include <algorithm>
#include <vector>

#include "platform/d3d8/TextureFormats.h"
#include "tests/support/StubResource.h"

namespace stub {

class Texture final : public Resource<IDirect3DTexture8> {
 public:
  // levels 0 asks for the whole chain down to 1 x 1; rowPitch 0 packs the
  // rows, a wider pitch leaves bytes between them.
  Texture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, UINT rowPitch = 0) {
    UINT chain = 1;
    for (UINT side = std::max(width, height); side > 1; side >>= 1) ++chain;
    levels = levels == 0 ? chain : std::min(levels, chain);
    for (UINT i = 0; i < levels; ++i) {
      Level level;
      level.desc.Format = format;
      level.desc.Type = D3DRTYPE_SURFACE;
      level.desc.Usage = usage;
      level.desc.Pool = pool;
      level.desc.Width = std::max(1u, width >> i);
      level.desc.Height = std::max(1u, height >> i);
      level.pitch = std::max(rowPitch, d3d8::RowPitch(format, level.desc.Width));
      level.desc.Size = level.pitch * d3d8::RowCount(format, level.desc.Height);
      level.bytes.assign(level.desc.Size, 0);
      levels_.push_back(level);
    }
  }
  // One as the stub device hands it out: freed by its last release.
  static Texture* FreedByLastRelease(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool) {
    auto* texture = new Texture(width, height, levels, usage, format, pool);
    texture->FreeByLastRelease();
    return texture;
  }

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
  // Whole levels only, one lock at a time.
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
    if (level >= levels_.size() || !locked || rect || levels_[level].locked) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    l.locked = true;
    ++locks;
    locked->Pitch = INT(l.pitch);
    locked->pBits = l.bytes.data();
    return D3D_OK;
  }
  HRESULT UnlockRect(UINT level) override {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    levels_[level].locked = false;
    --locks;
    return D3D_OK;
  }
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

  std::vector<BYTE>& Bytes(UINT level = 0) { return levels_.at(level).bytes; }
  UINT Pitch(UINT level = 0) const { return levels_.at(level).pitch; }

  int locks = 0;  // levels locked and not yet unlocked

 private:
  struct Level {
    D3DSURFACE_DESC desc{};
    UINT pitch = 0;
    std::vector<BYTE> bytes;
    bool locked = false;
  };
  std::vector<Level> levels_;
};

}  // namespace stub
