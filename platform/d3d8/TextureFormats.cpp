/*
 * Sizes texture memory for each supported format and converts its pixels to and from 32-bit ARGB
 * words, decoding DXT blocks in software. ConvertToArgb reads pixel rows through PixelToArgb or
 * 4x4 blocks through DecodeDxtBlock into a packed array, and ConvertFromArgb writes back only the
 * uncompressed formats that have a case of their own.
 */
#include "platform/d3d8/TextureFormats.h"

#include <cstring>

namespace d3d8 {

bool IsDxtFormat(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// Zero marks DXT and any format not listed, which IsTextureFormatSupported then accepts only when
// it is DXT.
UINT BytesPerPixel(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: case D3DFMT_A8L8: return 2;
    case D3DFMT_L8: case D3DFMT_A8: return 1;
    default: return 0;
  }
}

bool IsTextureFormatSupported(D3DFORMAT f) { return BytesPerPixel(f) != 0 || IsDxtFormat(f); }

UINT RowPitch(D3DFORMAT f, UINT width) {
  // Width 10 makes 3 blocks per row: 24 bytes in DXT1, 48 in the other DXT formats.
  if (IsDxtFormat(f)) return ((width + 3) / 4) * (f == D3DFMT_DXT1 ? 8 : 16);
  return width * BytesPerPixel(f);
}

UINT RowCount(D3DFORMAT f, UINT height) { return IsDxtFormat(f) ? (height + 3) / 4 : height; }

namespace {

uint32_t Expand(uint32_t value, int bits) {
  // Replicate the high bits into the low ones so that full scale maps to 255.
  uint32_t v = value << (8 - bits);
  // With 5 bits, 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
  for (int filled = bits; filled < 8; filled += bits) v |= v >> bits;
  return v & 0xFF;
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

uint32_t From565(uint16_t c) { return Argb(255, Expand(c >> 11, 5), Expand((c >> 5) & 63, 6), Expand(c & 31, 5)); }

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t PixelToArgb(D3DFORMAT f, const uint8_t* p) {
  switch (f) {
    // Memory holds blue, green, red, alpha, the byte order of the ARGB word read little-endian;
    // X8R8G8B8 and R8G8B8 force alpha to 255.
    case D3DFMT_A8R8G8B8: return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    case D3DFMT_X8R8G8B8: return p[0] | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
    case D3DFMT_R8G8B8: return p[0] | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
    case D3DFMT_R5G6B5: return From565(Read16(p));
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      uint16_t c = Read16(p);
      // X1R5G5B5 is always opaque; A1R5G5B5 turns its top bit into alpha 255 or 0.
      uint32_t a = (f == D3DFMT_X1R5G5B5 || (c & 0x8000)) ? 255 : 0;
      return Argb(a, Expand((c >> 10) & 31, 5), Expand((c >> 5) & 31, 5), Expand(c & 31, 5));
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
      uint16_t c = Read16(p);
      uint32_t a = f == D3DFMT_X4R4G4B4 ? 255 : Expand(c >> 12, 4);
      return Argb(a, Expand((c >> 8) & 15, 4), Expand((c >> 4) & 15, 4), Expand(c & 15, 4));
    }
    case D3DFMT_L8: return Argb(255, p[0], p[0], p[0]);
    case D3DFMT_A8: return Argb(p[0], 0, 0, 0);
    case D3DFMT_A8L8: return Argb(p[1], p[0], p[0], p[0]);
    default: return 0;
  }
}

}  // namespace

void DecodeDxtBlock(D3DFORMAT f, const uint8_t* block, uint32_t out[16]) {
  // DXT2 to DXT5 put 8 alpha bytes first, so their colour half starts at byte 8; it holds two
  // RGB565 endpoints and 16 two-bit indices.
  const uint8_t* colourBlock = f == D3DFMT_DXT1 ? block : block + 8;
  uint16_t c0 = Read16(colourBlock), c1 = Read16(colourBlock + 2);
  uint32_t a0 = From565(c0), a1 = From565(c1);
  uint32_t palette[4] = {a0, a1, 0, 0};
  auto channel = [](uint32_t c, int shift) { return (c >> shift) & 0xFF; };
  // Weighted per-channel average with integer division, always opaque: red 255 and 0 weighted 2
  // and 1 over 3 give 170.
  auto mix = [&](uint32_t x, uint32_t y, int wx, int wy, int div) {
    uint32_t r = (channel(x, 16) * wx + channel(y, 16) * wy) / div;
    uint32_t g = (channel(x, 8) * wx + channel(y, 8) * wy) / div;
    uint32_t b = (channel(x, 0) * wx + channel(y, 0) * wy) / div;
    return Argb(255, r, g, b);
  };
  // Only DXT1 has the three-colour mode with transparent black.
  if (f != D3DFMT_DXT1 || c0 > c1) {
    palette[2] = mix(a0, a1, 2, 1, 3);
    palette[3] = mix(a0, a1, 1, 2, 3);
  } else {
    // Reached only by DXT1 blocks whose raw 565 words have c0 <= c1; index 2 becomes the midpoint.
    palette[2] = mix(a0, a1, 1, 1, 2);
    palette[3] = 0;
  }
  uint32_t indices = colourBlock[4] | (colourBlock[5] << 8) | (colourBlock[6] << 16) |
                     (static_cast<uint32_t>(colourBlock[7]) << 24);
  // Pixel i takes bits 2i and 2i+1, so pixel 0 is the low two bits of byte 4.
  for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
  if (f == D3DFMT_DXT1) return;

  uint32_t alpha[16];
  if (f == D3DFMT_DXT2 || f == D3DFMT_DXT3) {
    // Two pixels per byte with the even one in the low nibble: byte 0xF0 gives pixel 0 alpha 0 and
    // pixel 1 alpha 255.
    for (int i = 0; i < 16; ++i) alpha[i] = Expand((block[i / 2] >> (4 * (i & 1))) & 15, 4);
  } else {
    uint32_t al[8] = {block[0], block[1]};
    // Endpoints 255 and 0 give six steps between them, the first being 6 * 255 / 7 = 218;
    // otherwise four steps follow and then fixed 0 and 255.
    if (al[0] > al[1]) {
      for (int i = 1; i < 7; ++i) al[i + 1] = ((7 - i) * al[0] + i * al[1]) / 7;
    } else {
      for (int i = 1; i < 5; ++i) al[i + 1] = ((5 - i) * al[0] + i * al[1]) / 5;
      al[6] = 0;
      al[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) alpha[i] = al[(bits >> (3 * i)) & 7];
  }
  // Keeps the palette colour and puts the decoded alpha in the top byte.
  for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFF) | (alpha[i] << 24);
}

void ConvertToArgb(D3DFORMAT f, const uint8_t* source, UINT pitch, UINT width, UINT height,
                   uint32_t* destination) {
  // Edge blocks are decoded whole but only pixels inside width x height are stored; width 6 keeps
  // two of the second block's four columns.
  if (IsDxtFormat(f)) {
    UINT blockBytes = f == D3DFMT_DXT1 ? 8 : 16;
    uint32_t pixels[16];
    for (UINT by = 0; by < (height + 3) / 4; ++by)
      for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
        // Here pitch steps between block rows, not pixel rows.
        DecodeDxtBlock(f, source + static_cast<size_t>(by) * pitch + bx * blockBytes, pixels);
        for (UINT y = 0; y < 4 && by * 4 + y < height; ++y)
          for (UINT x = 0; x < 4 && bx * 4 + x < width; ++x)
            destination[static_cast<size_t>(by * 4 + y) * width + bx * 4 + x] = pixels[y * 4 + x];
      }
    return;
  }
  UINT bpp = BytesPerPixel(f);
  for (UINT y = 0; y < height; ++y) {
    const uint8_t* row = source + static_cast<size_t>(y) * pitch;
    for (UINT x = 0; x < width; ++x) destination[static_cast<size_t>(y) * width + x] = PixelToArgb(f, row + x * bpp);
  }
}

bool ConvertFromArgb(D3DFORMAT f, const uint32_t* source, UINT width, UINT height, uint8_t* destination,
                     UINT pitch) {
  for (UINT y = 0; y < height; ++y) {
    uint8_t* row = destination + static_cast<size_t>(y) * pitch;
    for (UINT x = 0; x < width; ++x) {
      uint32_t c = source[static_cast<size_t>(y) * width + x];
      uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      switch (f) {
        case D3DFMT_A8R8G8B8:
          std::memcpy(row + 4 * x, &c, 4);
          break;
        case D3DFMT_X8R8G8B8: {
          uint32_t opaque = c | 0xFF000000u;
          std::memcpy(row + 4 * x, &opaque, 4);
          break;
        }
        case D3DFMT_R5G6B5: {
          // Channels are truncated to their top bits: red 200 stores 25, which reads back through
          // Expand as 206.
          uint16_t v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
          std::memcpy(row + 2 * x, &v, 2);
          break;
        }
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
          // Alpha of 128 or more sets the top bit; X1R5G5B5 always sets it.
          uint16_t v = static_cast<uint16_t>(((a >= 128 || f == D3DFMT_X1R5G5B5) ? 0x8000 : 0) | ((r >> 3) << 10) |
                                             ((g >> 3) << 5) | (b >> 3));
          std::memcpy(row + 2 * x, &v, 2);
          break;
        }
        case D3DFMT_A4R4G4B4: {
          uint16_t v = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
          std::memcpy(row + 2 * x, &v, 2);
          break;
        }
        default:
          // The format is checked per pixel, so an unwritable one returns false before any byte is
          // written, while zero width or height returns true.
          return false;
      }
    }
  }
  return true;
}

}  // namespace d3d8
