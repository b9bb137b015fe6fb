#pragma once
// Pixel formats of textures and surfaces: sizes, pitches and conversion to
// 32-bit ARGB (the layout GL takes as GL_BGRA / GL_UNSIGNED_BYTE), including
// the CPU decoding of DXT1-5 blocks.
#include <d3d8.h>

#include <cstdint>

namespace d3d8 {

bool IsTextureFormatSupported(D3DFORMAT format);
bool IsDxtFormat(D3DFORMAT format);
// Bytes of one row of pixels, or of one row of 4x4 blocks for DXT formats.
UINT RowPitch(D3DFORMAT format, UINT width);
// Rows of the pitch above that a surface of this height has.
UINT RowCount(D3DFORMAT format, UINT height);
// Bytes per pixel of an uncompressed format (0 for DXT and unknown).
UINT BytesPerPixel(D3DFORMAT format);

// Converts width x height pixels (rows pitch bytes apart) to ARGB.
void ConvertToArgb(D3DFORMAT format, const uint8_t* source, UINT pitch, UINT width, UINT height,
                   uint32_t* destination);
// Converts ARGB pixels to an uncompressed format (the back buffer and image
// surfaces); false for formats it cannot write.
bool ConvertFromArgb(D3DFORMAT format, const uint32_t* source, UINT width, UINT height, uint8_t* destination,
                     UINT pitch);

// Decodes one 4x4 block into 16 ARGB pixels, row by row.
void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t out[16]);

}  // namespace d3d8
