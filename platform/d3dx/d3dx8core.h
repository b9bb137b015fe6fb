#pragma once
// D3DX core: memory buffers, result codes, and the shader assembler (which
// answers that vertex shaders are not supported: the device has none).
#include <d3d8.h>

#define PELMORA_D3DXERR(code) MAKE_HRESULT(1, 0x876, code)
#define D3DXERR_CANNOTMODIFYINDEXBUFFER PELMORA_D3DXERR(2900)
#define D3DXERR_INVALIDMESH PELMORA_D3DXERR(2901)
#define D3DXERR_CANNOTATTRSORT PELMORA_D3DXERR(2902)
#define D3DXERR_SKINNINGNOTSUPPORTED PELMORA_D3DXERR(2903)
#define D3DXERR_TOOMANYINFLUENCES PELMORA_D3DXERR(2904)
#define D3DXERR_INVALIDDATA PELMORA_D3DXERR(2905)
#define D3DXERR_LOADEDMESHASNODATA PELMORA_D3DXERR(2906)

#ifndef D3DX_DEFAULT
#define D3DX_DEFAULT ((UINT)-1)
#endif

struct ID3DXBuffer : public IUnknown {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A zero-filled buffer of the given size (0 allowed).
HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer);

// Always fails with E_NOTIMPL; the error buffer says why.
HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR srcFile, DWORD flags, LPD3DXBUFFER* constants,
                                           LPD3DXBUFFER* compiledShader, LPD3DXBUFFER* compilationErrors);
#define D3DXAssembleShaderFromFile D3DXAssembleShaderFromFileA
