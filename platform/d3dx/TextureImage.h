#pragma once
// The CPU side of the D3DX texture loaders: image files decoded to 32-bit
// ARGB, scaling, mip halving and conversion to texture formats.
#include <d3d8.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3dx8tex.h"

namespace d3dxtex {

// Pixels row by row from the top, 0xAARRGGBB.
struct ArgbImage {
  UINT Width = 0;
  UINT Height = 0;
  std::vector<uint32_t> Pixels;
};

// Largest width or height of an image we decode.
constexpr UINT kMaxImageSide = 16384;
// Most pixels of an image we decode: sixteen times the game's largest
// picture. Decoding takes about eight bytes a pixel before the texture is
// made, so a small run-length file of 16384 x 16384 would cost gigabytes.
constexpr uint64_t kMaxImagePixels = 4096 * 4096;

// TGA and BMP (stb_image) or DDS (by its magic); false for anything else or
// a malformed file. info describes the file as it stands; when the image is
// refused for its size (TooLargeToDecode), info still gives that size.
bool DecodeImageFile(const uint8_t* data, size_t size, ArgbImage& image, D3DXIMAGE_INFO& info);
bool DecodeDds(const uint8_t* data, size_t size, ArgbImage& image, D3DXIMAGE_INFO& info);
inline bool TooLargeToDecode(const D3DXIMAGE_INFO& info) { return uint64_t(info.Width) * info.Height > kMaxImagePixels; }
// One 4x4 block of DXT1 (also DXT2-5's colour part), DXT2/3 or DXT4/5 to
// 16 ARGB pixels, row by row.
void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t pixels[16]);

// Scales to width x height with the filter's kind (D3DX_FILTER_*; NONE
// copies to the top-left corner and leaves the rest transparent black). A
// source of that size already comes back as it is, without a copy when it
// is moved in.
ArgbImage ScaleImage(ArgbImage source, UINT width, UINT height, DWORD filter);
// The next mip level of the given size: 2x2 averages, or the top-left pixel
// of each 2x2 for point and none.
ArgbImage HalveImage(const ArgbImage& source, UINT width, UINT height, DWORD filter);

// Whether WriteArgb can write the format.
bool CanWriteFormat(D3DFORMAT format);
void WriteArgb(D3DFORMAT format, const ArgbImage& image, uint8_t* destination, int pitch);

}  // namespace d3dxtex
