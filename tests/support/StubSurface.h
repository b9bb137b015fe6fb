/*
 * Keeps a surface's pixels in one byte vector that LockRect exposes whole, so the code under test
 * can write rows and the test can read them back from `pixels`.
 */
#pragma once
// A surface of the stub device: its pixels in memory, rows `pitch` bytes
// apart, filled with 0xAB so that what nobody wrote shows.
#include <d3d8.h>

#include <cstring>
#include <vector>

namespace stub {

class Surface : public IDirect3DSurface8 {
 public:
  // Holds pitch * height bytes: 32 rows with pitch 144 take 4608.
  Surface(UINT width, UINT height, D3DFORMAT format, INT pitch)
      : width(width), height(height), format(format), pitch(pitch),
        pixels(static_cast<size_t>(pitch) * height, 0xAB) {}

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  // Unlike Resource, every surface is freed by its last release.
  ULONG Release() override {
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT FreePrivateData(REFGUID) override { return D3DERR_INVALIDCALL; }
  HRESULT GetContainer(REFIID, void**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDesc(D3DSURFACE_DESC* description) override {
    std::memset(description, 0, sizeof *description);
    description->Width = width;
    description->Height = height;
    description->Format = format;
    return D3D_OK;
  }
  // The rectangle and flags are ignored and locks are not counted; unlocking does nothing.
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT*, DWORD) override {
    locked->pBits = pixels.data();
    locked->Pitch = pitch;
    return D3D_OK;
  }
  HRESULT UnlockRect() override { return D3D_OK; }

  UINT width, height;
  D3DFORMAT format;
  INT pitch;
  std::vector<BYTE> pixels;
  ULONG references = 1;
};

}  // namespace stub
