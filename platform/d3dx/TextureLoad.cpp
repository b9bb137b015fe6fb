// D3DXCreateTextureFromFileA / ExA over the device's CreateTexture and LockRect.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "TextureImage.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WholeFile.h"

namespace {

using d3dxtex::ArgbImage;

// Files larger than this are not images we make textures of.
constexpr DWORD kMaxFileBytes = 256u << 20;

// Smallest power of two not below value. The loop stops at 2^31 so the shift cannot overflow: 300
// gives 512, 0 and 1 give 1, and anything above 2^31 gives 2^31.
UINT RoundUpToPowerOfTwo(UINT value) {
  UINT power = 1;
  while (power < value && power < (1u << 31)) power <<= 1;
  return power;
}

// Largest power of two not above value, used to cap sizes by the device's limits: 3000 gives 2048,
// 2048 stays 2048, and 0 gives 1.
UINT RoundDownToPowerOfTwo(UINT value) {
  UINT power = 1;
  while (power * 2 <= value && power < (1u << 31)) power <<= 1;
  return power;
}

// MakeTexture replaces these formats with A8R8G8B8, since WriteArgb has no compressor.
bool IsDxt(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
         format == D3DFMT_DXT5;
}

bool ValidFilter(DWORD filter) {
  DWORD kind = filter & 0xFFFF;
  // Accepts D3DX_DEFAULT, or a low word from 1 to 5, the D3DX_FILTER_ kinds none through box.
  // Flags in the high word are not checked, and a low word of 0 is refused.
  return filter == D3DX_DEFAULT || (kind >= 1 && kind <= 5);
}

// The format a texture of this file is made in when the caller names none.
D3DFORMAT NaturalFormat(D3DFORMAT fileFormat) {
  // A three-byte file becomes a four-byte texture with an unused top byte. Every other file format
  // is passed on and then checked against what WriteArgb can write.
  if (fileFormat == D3DFMT_R8G8B8) return D3DFMT_X8R8G8B8;
  return fileFormat;
}

// Why a file's bytes make no picture, for the line that names the file.
std::string RefusalReason(const D3DXIMAGE_INFO& info) {
  // Only an oversized picture gets its own message, naming its size and the limit; every other
  // decoding failure shares one message.
  if (!d3dxtex::TooLargeToDecode(info)) return "not a picture of a supported format, or damaged";
  return "a picture of " + std::to_string(info.Width) + " x " + std::to_string(info.Height) +
         " pixels is refused; textures are made from at most " + std::to_string(d3dxtex::kMaxImagePixels) + " pixels";
}

// Locks the whole level and writes image.Width x image.Height pixels at the pitch the lock
// reports, so the image must already be the level's size.
HRESULT FillLevel(IDirect3DTexture8* texture, UINT level, D3DFORMAT format, const ArgbImage& image) {
  D3DLOCKED_RECT locked;
  HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  d3dxtex::WriteArgb(format, image, static_cast<uint8_t*>(locked.pBits), locked.Pitch);
  return texture->UnlockRect(level);
}

// The texture of a decoded image file, as both loaders make it.
HRESULT MakeTexture(IDirect3DDevice8* device, ArgbImage& image, const D3DXIMAGE_INFO& info, UINT width, UINT height,
                    UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                    D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, IDirect3DTexture8** texture) {
  // srcInfo describes the file, not the texture, and is filled before any step that can fail.
  if (srcInfo) *srcInfo = info;

  // A colour key of 0 turns keying off. Only exact matches, alpha included, become transparent
  // black: a key of 0xFFFF00FF clears opaque magenta but leaves 0x80FF00FF.
  if (colorKey)
    for (uint32_t& pixel : image.Pixels)
      if (pixel == colorKey) pixel = 0;

  // Sizes: powers of two, no larger than the device takes.
  UINT textureWidth = RoundUpToPowerOfTwo(width == 0 || width == D3DX_DEFAULT ? info.Width : width);
  // Zero or D3DX_DEFAULT takes the file's own side, which is then rounded up: a 640 x 480 file
  // gives 1024 x 512.
  UINT textureHeight = RoundUpToPowerOfTwo(height == 0 || height == D3DX_DEFAULT ? info.Height : height);
  D3DCAPS8 caps;
  // If the caps cannot be read, or a maximum is zero, that side stays uncapped.
  if (SUCCEEDED(device->GetDeviceCaps(&caps))) {
    if (caps.MaxTextureWidth) textureWidth = std::min(textureWidth, RoundDownToPowerOfTwo(caps.MaxTextureWidth));
    if (caps.MaxTextureHeight) textureHeight = std::min(textureHeight, RoundDownToPowerOfTwo(caps.MaxTextureHeight));
  }
  UINT fullChain = 1;
  // Counts the levels down to 1 along the longer side: 1024 x 512 gives 11.
  for (UINT side = std::max(textureWidth, textureHeight); side > 1; side >>= 1) ++fullChain;
  UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? fullChain : std::min(mipLevels, fullChain);

  // No compressor is offered, and the device may lack a format: both end in
  // A8R8G8B8, which every device takes.
  D3DFORMAT textureFormat = format == D3DFMT_UNKNOWN || UINT(format) == D3DX_DEFAULT ? NaturalFormat(info.Format) : format;
  if (IsDxt(textureFormat) || !d3dxtex::CanWriteFormat(textureFormat)) textureFormat = D3DFMT_A8R8G8B8;
  IDirect3DTexture8* created = nullptr;
  HRESULT hr = device->CreateTexture(textureWidth, textureHeight, levels, usage, textureFormat, pool, &created);
  // Only one retry, in A8R8G8B8, so a failure in that format is final.
  if (FAILED(hr) && textureFormat != D3DFMT_A8R8G8B8) {
    textureFormat = D3DFMT_A8R8G8B8;
    hr = device->CreateTexture(textureWidth, textureHeight, levels, usage, textureFormat, pool, &created);
  }
  // A success that returns no texture counts as an invalid call.
  if (FAILED(hr) || !created) return FAILED(hr) ? hr : D3DERR_INVALIDCALL;

  // Level 0 from the file, each further level from the one above it.
  ArgbImage level;
  // Levels and their sizes come from the created texture itself, and each level's size is taken
  // from its own description.
  UINT levelCount = created->GetLevelCount();
  for (UINT i = 0; i < levelCount; ++i) {
    D3DSURFACE_DESC desc;
    hr = created->GetLevelDesc(i, &desc);
    if (SUCCEEDED(hr)) {
      // Level 0 takes the decoded image by move, leaving the caller's image empty. Each later
      // level halves the one before with mipFilter, so levels must be filled in order.
      level = i == 0 ? d3dxtex::ScaleImage(std::move(image), desc.Width, desc.Height, filter)
                     : d3dxtex::HalveImage(level, desc.Width, desc.Height, mipFilter);
      hr = FillLevel(created, i, textureFormat, level);
    }
    // Any failure releases the texture, and *texture keeps the null the loader set.
    if (FAILED(hr)) {
      created->Release();
      return hr;
    }
  }
  *texture = created;
  // Only here does the caller receive the texture and its reference.
  return S_OK;
}

}  // namespace

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 device, LPCSTR srcFile, LPDIRECT3DTEXTURE8* texture) {
  // Passes every default: powers of two from the file's size, a full mip chain, the file's format,
  // the managed pool, triangle filtering and no colour key.
  return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE8 device, LPCSTR srcFile, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            LPDIRECT3DTEXTURE8* texture) {
  // *texture is cleared before any other check, so every later failure leaves it null.
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!device || !srcFile || !ValidFilter(filter) || !ValidFilter(mipFilter)) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  ArgbImage image;
  D3DXIMAGE_INFO info;
  // Reads at most kMaxFileBytes; a file over that limit gets a different message from one that
  // cannot be opened.
  if (!win32::ReadWholeFile(srcFile, bytes, kMaxFileBytes)) {
    ReportUnusableDataFile(srcFile, GetLastError() == ERROR_FILE_TOO_LARGE_TO_READ
                                        ? "too large for a picture"
                                        : "cannot open: " + win32::LastErrorReason());
    return D3DXERR_INVALIDDATA;
  }
  if (!d3dxtex::DecodeImageFile(bytes.data(), bytes.size(), image, info)) {
    ReportUnusableDataFile(srcFile, RefusalReason(info));
    return D3DXERR_INVALIDDATA;
  }
  // Swapping with an empty vector frees the file's bytes, so they are not held while the texture
  // is made.
  std::vector<uint8_t>().swap(bytes);
  return MakeTexture(device, image, info, width, height, mipLevels, usage, format, pool, filter, mipFilter, colorKey,
                     srcInfo, texture);
}

// Follows the same path as the file loader, but has no file name to report, so a decoding failure
// just returns D3DXERR_INVALIDDATA.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE8 device, LPCVOID srcData, UINT srcDataSize,
                                                   UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                   D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                   D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                                   LPDIRECT3DTEXTURE8* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!device || !srcData || !ValidFilter(filter) || !ValidFilter(mipFilter)) return D3DERR_INVALIDCALL;
  ArgbImage image;
  D3DXIMAGE_INFO info;
  if (!d3dxtex::DecodeImageFile(static_cast<const uint8_t*>(srcData), srcDataSize, image, info))
    return D3DXERR_INVALIDDATA;
  return MakeTexture(device, image, info, width, height, mipLevels, usage, format, pool, filter, mipFilter, colorKey,
                     srcInfo, texture);
}
