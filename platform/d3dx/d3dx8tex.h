#pragma once
// D3DX texture creation from image files: TGA and BMP (decoded with
// stb_image) and DDS (uncompressed and DXT1-5, our own reader). Sizes are
// rounded up to powers of two and the image is scaled to fill the texture;
// the mip chain is made by halving.
#include <d3d8.h>

#ifndef PELMORA_D3DXERR
#define PELMORA_D3DXERR(code) MAKE_HRESULT(1, 0x876, code)
#endif
#ifndef D3DXERR_INVALIDDATA
#define D3DXERR_INVALIDDATA PELMORA_D3DXERR(2905)
#endif
#ifndef D3DX_DEFAULT
#define D3DX_DEFAULT ((UINT)-1)
#endif

// Filters (the low bits choose one; the others are flags).
#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (8 << 16)

typedef enum _D3DXIMAGE_FILEFORMAT {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

// What the file holds, before any conversion.
typedef struct _D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

// Width, height and format from the file, a full mip chain, the managed pool.
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 device, LPCSTR srcFile, LPDIRECT3DTEXTURE8* texture);

// width, height: D3DX_DEFAULT or 0 for the file's size; either way rounded up
// to a power of two (and down to the device's largest texture). mipLevels:
// D3DX_DEFAULT or 0 for the full chain. format: D3DFMT_UNKNOWN or
// D3DX_DEFAULT for the file's; a format the device cannot make, or a DXT
// format for which no compressor is offered, becomes A8R8G8B8. filter scales
// the image to the texture (D3DX_FILTER_NONE: copied to the top-left corner,
// the rest transparent black); mipFilter makes the smaller levels. Pixels
// equal to a non-zero colorKey (ARGB) become transparent black. On failure
// *texture is null: D3DERR_INVALIDCALL for bad arguments, D3DXERR_INVALIDDATA
// for a file that is missing, unreadable or not an image we read.
HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE8 device, LPCSTR srcFile, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            LPDIRECT3DTEXTURE8* texture);

// The same from a whole image file held in memory.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE8 device, LPCVOID srcData, UINT srcDataSize,
                                                   UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                   D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                   D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                                   LPDIRECT3DTEXTURE8* texture);

#define D3DXCreateTextureFromFile D3DXCreateTextureFromFileA
#define D3DXCreateTextureFromFileEx D3DXCreateTextureFromFileExA
