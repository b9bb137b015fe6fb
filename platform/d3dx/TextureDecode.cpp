// Image files to ARGB: TGA and BMP through stb_image, DDS by our own reader.
#include "TextureImage.h"

#include <cstring>

// stb_image, private to this file (static functions), TGA and BMP only.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// stb_image refuses a picture with a side above this before decoding it.
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace d3dxtex {

namespace {

// Little-endian. Example: bytes 01 02 03 04 read as 0x04030201.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void FillInfo(D3DXIMAGE_INFO& info, UINT width, UINT height, UINT levels, D3DFORMAT format,
              D3DXIMAGE_FILEFORMAT fileFormat) {
  info.Width = width;
  info.Height = height;
  // Depth stays 1, since only 2D textures are described.
  info.Depth = 1;
  info.MipLevels = levels;
  info.Format = format;
  info.ResourceType = D3DRTYPE_TEXTURE;
  info.ImageFileFormat = fileFormat;
}

// stb_image reads zeros where a file ends early; a cut file is refused here
// instead of becoming a picture with a black part.
bool TgaIsWhole(const uint8_t* data, size_t size) {
  if (size < 18) return false;
  size_t idLength = data[0];
  uint8_t mapType = data[1], type = data[2];
  size_t mapLength = Read16(data + 5), mapBits = data[7];
  size_t width = Read16(data + 12), height = Read16(data + 14), bits = data[16];
  // The pixel data starts after the 18-byte header, the image id and the colour map when there is
  // one. Example: no id and no map give 18.
  size_t offset = 18 + idLength + (mapType ? mapLength * ((mapBits + 7) / 8) : 0);
  size_t pixelBytes = (bits + 7) / 8;
  size_t pixels = width * height;
  if (width == 0 || height == 0 || pixelBytes == 0 || offset > size) return false;
  // Types 1 to 3 are uncompressed and need width x height x pixelBytes bytes. Example: 2 x 2 at 24
  // bits needs 12 bytes after the offset.
  if (type == 1 || type == 2 || type == 3) return pixels * pixelBytes <= size - offset;
  if (type != 9 && type != 10 && type != 11) return false;
  // Types 9 to 11 are run-length packets. Each packet's low seven bits plus one give its pixel
  // count; with the high bit set, one pixel's bytes follow, otherwise count pixels' bytes.
  // Example: at 24 bits, 0x83 covers four pixels with 3 bytes, and 0x03 covers four with 12.
  for (size_t done = 0; done < pixels;) {
    if (offset >= size) return false;
    uint8_t packet = data[offset++];
    size_t count = size_t(packet & 0x7F) + 1;
    size_t bytes = packet & 0x80 ? pixelBytes : count * pixelBytes;
    // A packet that would read past the file's end refuses the file.
    if (bytes > size - offset) return false;
    offset += bytes;
    done += count;
  }
  return true;
}

// Every row of pixels a BMP header claims must be in the file, whatever the
// header's form: stb_image would decode missing rows as zeros, so a few
// bytes could claim 16384 x 16384 pixels. Only the forms stb_image reads
// pass (the OS/2 core header, the 40, 56, 108 and 124-byte headers;
// uncompressed or bit fields; 1, 4, 8, 16, 24 or 32 bits per pixel), so
// nothing is allocated for a file it would refuse.
bool BmpIsWhole(const uint8_t* data, size_t size) {
  if (size < 14 + 12) return false;
  size_t offset = Read32(data + 10);
  uint32_t headerSize = Read32(data + 14);
  int64_t width, height;
  uint32_t bits, compression = 0;
  // The 12-byte core header has 16-bit width, height and bit count; the longer headers share the
  // 40-byte layout with signed 32-bit sizes.
  if (headerSize == 12) {
    width = Read16(data + 18);
    height = Read16(data + 20);
    bits = Read16(data + 24);
  } else if (headerSize == 40 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    if (size < 14 + 40) return false;
    width = int32_t(Read32(data + 18));
    height = int32_t(Read32(data + 22));  // negative: rows from the top
    bits = Read16(data + 28);
    compression = Read32(data + 30);
  } else {
    return false;
  }
  if (width <= 0 || height == 0 || offset > size) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression != 0 && compression != 3) return false;  // RLE, JPEG and PNG are not read
  // Rows are padded to four bytes. Example: width 3 at 24 bits is 72 bits, rounded to 96, so 12
  // bytes per row.
  uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  // A negative height means the same number of rows, stored from the top.
  uint64_t rows = uint64_t(height < 0 ? -height : height);
  return stride * rows <= size - offset;
}

bool DecodeWithStb(const uint8_t* data, size_t size, ArgbImage& image, D3DXIMAGE_INFO& info) {
  // stb_image takes the size as an int.
  if (size > size_t(INT32_MAX)) return false;
  // Only BMP has a magic checked here, so anything without "BM" is treated as TGA.
  bool bmp = size >= 2 && data[0] == 'B' && data[1] == 'M';
  if (bmp ? !BmpIsWhole(data, size) : !TgaIsWhole(data, size)) return false;
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, int(size), &width, &height, &channels)) return false;
  // stbi_info_from_memory reports the file's own channels, which set the reported format; the
  // pixels themselves are always decoded as four channels.
  D3DFORMAT format = channels == 4 ? D3DFMT_A8R8G8B8
                     : channels == 2 ? D3DFMT_A8L8
                     : channels == 1 ? D3DFMT_L8
                                     : D3DFMT_R8G8B8;
  FillInfo(info, UINT(width), UINT(height), 1, format, bmp ? D3DXIFF_BMP : D3DXIFF_TGA);
  // The size is known from the header alone: nothing is decoded for a
  // picture that is refused for it.
  if (TooLargeToDecode(info)) return false;
  stbi_uc* rgba = stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
  if (!rgba) return false;
  // The sides are checked again on the decoded result before anything is copied.
  if (width <= 0 || height <= 0 || UINT(width) > kMaxImageSide || UINT(height) > kMaxImageSide) {
    stbi_image_free(rgba);
    return false;
  }
  image.Width = UINT(width);
  image.Height = UINT(height);
  image.Pixels.resize(size_t(width) * size_t(height));
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    const stbi_uc* p = rgba + 4 * i;
    // stb_image gives R, G, B, A bytes; these are packed as A in the top byte, then R, G, B.
    image.Pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  stbi_image_free(rgba);
  return true;
}

// ---- DDS -----------------------------------------------------------------------

constexpr uint32_t kDdsMagic = 0x20534444;  // "DDS "
// The four-byte magic, then the 124-byte header checked at the start of DecodeDds.
constexpr size_t kDdsHeader = 4 + 124;
// Flag bits of the DDS header and its pixel format, as tested in DecodeDds.
constexpr uint32_t kDdsdMipMapCount = 0x20000;
constexpr uint32_t kDdpfAlphaPixels = 0x1;
constexpr uint32_t kDdpfAlpha = 0x2;
constexpr uint32_t kDdpfFourCC = 0x4;
constexpr uint32_t kDdpfRgb = 0x40;
constexpr uint32_t kDdpfLuminance = 0x20000;

// One channel of a packed pixel, scaled to 8 bits; `fallback` without a mask.
struct Channel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  explicit Channel(uint32_t mask) : Mask(mask) {
    if (!mask) return;
    while (!((mask >> Shift) & 1)) ++Shift;
    Max = mask >> Shift;
  }
  uint32_t Get(uint32_t pixel, uint32_t fallback) const {
    if (!Mask) return fallback;
    uint32_t value = (pixel & Mask) >> Shift;
    // Scales 0..Max to 0..255, rounding to nearest. Example: mask 0xF800 gives Shift 11 and Max
    // 31, so 31 maps to 255 and 16 to (4080 + 15) / 31 = 132.
    return uint32_t((uint64_t(value) * 255 + Max / 2) / Max);
  }
};

// The file's FourCC is any 32-bit value: it is compared as such, and only a
// known code becomes a format.
D3DFORMAT DxtFormatOf(uint32_t fourCC) {
  for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
    if (fourCC == uint32_t(format)) return format;
  return D3DFMT_UNKNOWN;
}

D3DFORMAT UncompressedFormat(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool luminance) {
  struct Known {
    uint32_t bits, r, g, b, a;
    D3DFORMAT format;
  } known[] = {
      {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8}, {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
      {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},           {16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
      {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},       {16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
      {16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},          {16, 0xF00, 0xF0, 0xF, 0, D3DFMT_X4R4G4B4},
      {8, 0, 0, 0, 0xFF, D3DFMT_A8},
  };
  // Luminance ignores the masks for the format: 16 bits is A8L8, any other size L8.
  if (luminance) return bits == 16 ? D3DFMT_A8L8 : D3DFMT_L8;
  for (const Known& k : known)
    if (k.bits == bits && k.r == r && k.g == g && k.b == b && k.a == a) return k.format;
  // The pixels are still read through their own masks, so an unlisted layout decodes correctly
  // whatever format is reported.
  return a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;  // some other mask layout, read through the masks
}

}  // namespace

void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t pixels[16]) {
  bool dxt1 = format == D3DFMT_DXT1;
  // A DXT1 block is 8 bytes of colour alone; the other formats put 8 bytes of alpha first.
  const uint8_t* colourBlock = dxt1 ? block : block + 8;
  uint16_t c0 = Read16(colourBlock), c1 = Read16(colourBlock + 2);
  uint32_t indices = Read32(colourBlock + 4);
  auto expand = [](uint16_t c, uint32_t rgb[3]) {
    // 5:6:5 to 8 bits by repeating the top bits in the low ones. Example: red 31 gives 248 | 7 =
    // 255, and 16 gives 128 | 4 = 132.
    uint32_t r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
  };
  uint32_t rgb[4][3];
  expand(c0, rgb[0]);
  expand(c1, rgb[1]);
  // DXT1 with c0 <= c1 has three colours: index 2 is the midpoint and index 3 is black.
  bool fourColours = !dxt1 || c0 > c1;  // the other formats always use four
  for (int ch = 0; ch < 3; ++ch) {
    if (fourColours) {
      rgb[2][ch] = (2 * rgb[0][ch] + rgb[1][ch]) / 3;
      rgb[3][ch] = (rgb[0][ch] + 2 * rgb[1][ch]) / 3;
    } else {
      rgb[2][ch] = (rgb[0][ch] + rgb[1][ch]) / 2;
      rgb[3][ch] = 0;
    }
  }
  uint32_t alpha[16];
  for (int i = 0; i < 16; ++i) alpha[i] = 255;
  if (dxt1) {
    if (!fourColours)
      for (int i = 0; i < 16; ++i)
        if (((indices >> (2 * i)) & 3) == 3) alpha[i] = 0;
  } else if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    // Four bits of alpha per pixel, low nibble first; multiplying by 17 maps 15 to 255 and 8 to
    // 136.
    for (int i = 0; i < 16; ++i) alpha[i] = ((block[i / 2] >> (4 * (i & 1))) & 0xF) * 17;
  } else {
    uint32_t a0 = block[0], a1 = block[1];
    uint32_t values[8] = {a0, a1};
    if (a0 > a1) {
      // Eight-value mode: six values between a0 and a1. Example: a0 255 and a1 0 give values[2] =
      // 6 x 255 / 7 = 218.
      for (int i = 1; i <= 6; ++i) values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
      // Six-value mode: four between a0 and a1, then 0 and 255.
      for (int i = 1; i <= 4; ++i) values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
      values[6] = 0;
      values[7] = 255;
    }
    uint64_t bits = 0;
    // 48 bits of 3-bit indices, one for each of the 16 pixels, little-endian.
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) alpha[i] = values[(bits >> (3 * i)) & 7];
  }
  for (int i = 0; i < 16; ++i) {
    const uint32_t* c = rgb[(indices >> (2 * i)) & 3];
    pixels[i] = alpha[i] << 24 | c[0] << 16 | c[1] << 8 | c[2];
  }
}

bool DecodeDds(const uint8_t* data, size_t size, ArgbImage& image, D3DXIMAGE_INFO& info) {
  if (size < kDdsHeader || Read32(data) != kDdsMagic || Read32(data + 4) != 124) return false;
  const uint8_t* header = data + 4;
  uint32_t flags = Read32(header + 4);
  // The header stores height before width.
  uint32_t height = Read32(header + 8), width = Read32(header + 12);
  uint32_t mipCount = Read32(header + 24);
  const uint8_t* pf = header + 72;
  uint32_t pfFlags = Read32(pf + 4), fourCC = Read32(pf + 8), bits = Read32(pf + 12);
  uint32_t rMask = Read32(pf + 16), gMask = Read32(pf + 20), bMask = Read32(pf + 24), aMask = Read32(pf + 28);
  // The sides are checked before FillInfo so that TooLargeToDecode can judge the header's size
  // before any allocation; the format is set properly once it is known.
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  FillInfo(info, width, height, 1, D3DFMT_UNKNOWN, D3DXIFF_DDS);
  if (TooLargeToDecode(info)) return false;
  const uint8_t* pixels = data + kDdsHeader;
  size_t available = size - kDdsHeader;
  // The level count is only reported; only the top level is decoded.
  UINT levels = (flags & kDdsdMipMapCount) && mipCount ? mipCount : 1;

  // The pixels are allocated only once the file is known to hold them, so
  // that a header claiming a huge picture costs nothing.
  auto allocate = [&] {
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(size_t(width) * height, 0);
  };
  D3DFORMAT format;
  if (pfFlags & kDdpfFourCC) {
    format = DxtFormatOf(fourCC);
    if (format == D3DFMT_UNKNOWN) return false;
    size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    // Partial blocks at the right and bottom edges count as whole blocks. Example: width 5 takes 2
    // blocks wide.
    size_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    if (blocksWide * blocksHigh * blockBytes > available) return false;
    allocate();
    for (size_t by = 0; by < blocksHigh; ++by)
      for (size_t bx = 0; bx < blocksWide; ++bx) {
        uint32_t block[16];
        DecodeDxtBlock(format, pixels + (by * blocksWide + bx) * blockBytes, block);
        // Pixels of an edge block that fall outside the picture are dropped.
        for (size_t y = 0; y < 4 && by * 4 + y < height; ++y)
          for (size_t x = 0; x < 4 && bx * 4 + x < width; ++x)
            image.Pixels[(by * 4 + y) * width + bx * 4 + x] = block[y * 4 + x];
      }
  } else if (pfFlags & (kDdpfRgb | kDdpfLuminance | kDdpfAlpha)) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    bool luminance = pfFlags & kDdpfLuminance;
    bool hasAlpha = pfFlags & (kDdpfAlphaPixels | kDdpfAlpha);
    // Without an alpha flag the alpha mask is cleared, so a.Get falls back to 255.
    if (!hasAlpha) aMask = 0;
    format = UncompressedFormat(bits, rMask, gMask, bMask, aMask, luminance);
    size_t bytesPerPixel = bits / 8;
    // Rows are read without padding.
    size_t pitch = size_t(width) * bytesPerPixel;
    if (pitch * height > available) return false;
    allocate();
    Channel r(rMask), g(gMask), b(bMask), a(aMask);
    for (size_t y = 0; y < height; ++y)
      for (size_t x = 0; x < width; ++x) {
        const uint8_t* p = pixels + y * pitch + x * bytesPerPixel;
        uint32_t value = 0;
        // The pixel is read little-endian from its bytes.
        for (size_t i = 0; i < bytesPerPixel; ++i) value |= uint32_t(p[i]) << (8 * i);
        uint32_t red = r.Get(value, 0);
        // For luminance, the value read through rMask is copied to green and blue.
        uint32_t green = luminance ? red : g.Get(value, 0);
        uint32_t blue = luminance ? red : b.Get(value, 0);
        image.Pixels[y * width + x] = a.Get(value, 255) << 24 | red << 16 | green << 8 | blue;
      }
  } else {
    return false;
  }
  FillInfo(info, width, height, levels, format, D3DXIFF_DDS);
  return true;
}

bool DecodeImageFile(const uint8_t* data, size_t size, ArgbImage& image, D3DXIMAGE_INFO& info) {
  // Both outputs are reset first, so any failure leaves them empty.
  image = ArgbImage();
  info = D3DXIMAGE_INFO();
  if (!data || size < 4) return false;
  // The DDS magic picks the DDS reader; every other file goes to stb_image.
  if (Read32(data) == kDdsMagic) return DecodeDds(data, size, image, info);
  return DecodeWithStb(data, size, image, info);
}

}  // namespace d3dxtex
