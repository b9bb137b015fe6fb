// Image files decoded to ARGB: TGA (both origins, 24/32 bits, RLE), BMP, DDS.
#include "platform/d3dx/TextureImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FileContents.h"
#include "tests/support/TgaFile.h"

namespace {

using d3dxtex::ArgbImage;

// Reads a fixture from the folder named by PELMORA_FIXTURES. An empty result fails the calling
// test but is still returned, so the decode assertion that follows also reports the file name.
std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> bytes = ReadFileBytes(std::string(PELMORA_FIXTURES) + "/d3dx/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// An OS/2 BMP: the 12-byte core header, 24 bits per pixel, rows bottom-up.
std::vector<uint8_t> CoreHeaderBmp(uint16_t width, uint16_t height, const std::vector<uint8_t>& rows) {
  // Builds the header by hand, with width and height stored as little-endian 16-bit values. The
  // caller's rows are appended unchanged right after it, so a test can cut them short or pad them.
  std::vector<uint8_t> bytes = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0,
                                uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 1, 0, 24, 0};
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  return bytes;
}

// The fixtures' picture, top row first.
const std::vector<uint32_t> kPicture = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x80000000, 0xFFFFFF00};

// Every fixture holds the same 3 x 2 picture in a different layout. After decoding, each must give
// kPicture in the same top-row-first order, whatever its origin, depth or RLE.
TEST(TextureDecode, TgaAndBmpComeOutTopRowFirst) {
  struct Case {
    const char* file;
    D3DFORMAT format;
    D3DXIMAGE_FILEFORMAT type;
    bool alpha;
  } cases[] = {
      {"bottomup24.tga", D3DFMT_R8G8B8, D3DXIFF_TGA, false},
      {"topdown32.tga", D3DFMT_A8R8G8B8, D3DXIFF_TGA, true},
      {"rle_bottomup32.tga", D3DFMT_A8R8G8B8, D3DXIFF_TGA, true},
      {"rle_topdown24.tga", D3DFMT_R8G8B8, D3DXIFF_TGA, false},
      {"picture.bmp", D3DFMT_R8G8B8, D3DXIFF_BMP, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Fixture(c.file);
    ArgbImage image;
    D3DXIMAGE_INFO info;
    ASSERT_TRUE(d3dxtex::DecodeImageFile(bytes.data(), bytes.size(), image, info)) << c.file;
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, c.format) << c.file;
    EXPECT_EQ(info.ImageFileFormat, c.type) << c.file;
    std::vector<uint32_t> expected = kPicture;
    // kPicture[4] is 0x80000000, half-transparent black. A 24-bit file has no alpha, so the
    // decoder gives that pixel alpha 0xFF and it reads 0xFF000000.
    if (!c.alpha) expected[4] = 0xFF000000;  // no alpha in the file: opaque
    EXPECT_EQ(image.Pixels, expected) << c.file;
  }
}

TEST(TextureDecode, BmpWithTheCoreHeader) {
  // Two pixels in one row, three bytes each in BGR order, then two padding bytes that round the
  // row up to eight bytes. The first pixel decodes to red, the second to green.
  std::vector<uint8_t> bytes = CoreHeaderBmp(2, 1, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0});
  ArgbImage image;
  D3DXIMAGE_INFO info;
  ASSERT_TRUE(d3dxtex::DecodeImageFile(bytes.data(), bytes.size(), image, info));
  EXPECT_EQ(image.Pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00}));
}

// A run that continues past the end of a row must carry on into the next row, so all six pixels of
// both rows come out the same colour.
TEST(TextureDecode, RleRunsMayCrossRows) {
  std::vector<uint8_t> bytes = Fixture("rle_run_across_rows.tga");
  ArgbImage image;
  D3DXIMAGE_INFO info;
  ASSERT_TRUE(d3dxtex::DecodeImageFile(bytes.data(), bytes.size(), image, info));
  EXPECT_EQ(image.Pixels, std::vector<uint32_t>(6, 0xFF302010));
}

TEST(TextureDecode, Dxt1BlocksInBothModes) {
  std::vector<uint8_t> bytes = Fixture("dxt1.dds");
  ArgbImage image;
  D3DXIMAGE_INFO info;
  ASSERT_TRUE(d3dxtex::DecodeImageFile(bytes.data(), bytes.size(), image, info));
  EXPECT_EQ(info.Format, D3DFMT_DXT1);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
  // The 8 x 4 image is two DXT1 blocks side by side. Row y of the left block starts at index y * 8
  // and row y of the right block at y * 8 + 4.
  ASSERT_EQ(image.Width, 8u);
  ASSERT_EQ(image.Height, 4u);
  // Every row of each block uses the indices 0, 1, 2, 3 from the left.
  const uint32_t fourColour[4] = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA};
  // Right block in three-colour mode: index 2 is the midpoint, (0xFF + 0) / 2 = 0x7F, and index 3
  // is transparent black, so its alpha drops to zero.
  const uint32_t threeColour[4] = {0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0x00000000};
  for (UINT y = 0; y < 4; ++y)
    for (UINT x = 0; x < 4; ++x) {
      EXPECT_EQ(image.Pixels[y * 8 + x], fourColour[x]) << x << "," << y;
      EXPECT_EQ(image.Pixels[y * 8 + 4 + x], threeColour[x]) << x << "," << y;
    }
}

TEST(TextureDecode, Dxt3AndDxt5Alpha) {
  uint8_t dxt3[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  uint32_t pixels[16];
  d3dxtex::DecodeDxtBlock(D3DFMT_DXT3, dxt3, pixels);
  // Each pixel i carries the 4-bit alpha i scaled by 17, so pixel 0 is fully transparent and pixel
  // 15 gets 15 * 17 = 255. The colour part is red 0xFF0000 for all sixteen.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pixels[i], uint32_t(i * 17) << 24 | 0xFF0000) << i;

  // a0 = 200 > a1 = 60: eight values; indices 0, 1, 2, 7 in the first four pixels.
  uint8_t dxt5[16] = {200, 60, 0x88, 0x0E, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  d3dxtex::DecodeDxtBlock(D3DFMT_DXT5, dxt5, pixels);
  EXPECT_EQ(pixels[0] >> 24, 200u);
  EXPECT_EQ(pixels[1] >> 24, 60u);
  // Index 2 weights a0 by six sevenths: (6 * 200 + 60) / 7 = 180.
  EXPECT_EQ(pixels[2] >> 24, (6u * 200 + 60) / 7);
  // Index 7 is the last interpolated step, weighted towards a1: (200 + 6 * 60) / 7 = 80.
  EXPECT_EQ(pixels[3] >> 24, (200u + 6 * 60) / 7);
  // a0 <= a1: six values plus 0 and 255.
  uint8_t dxt5b[16] = {60, 200, 0xF0, 0x01, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  // With a0 = 60 not above a1 = 200, the decoder must switch modes, and indices 6 and 7 become the
  // fixed values 0 and 255 instead of interpolations.
  d3dxtex::DecodeDxtBlock(D3DFMT_DXT5, dxt5b, pixels);
  EXPECT_EQ(pixels[0] >> 24, 60u);
  EXPECT_EQ(pixels[1] >> 24, 0u);    // index 6
  EXPECT_EQ(pixels[2] >> 24, 255u);  // index 7
}

TEST(TextureDecode, UncompressedDdsThroughItsMasks) {
  std::vector<uint8_t> bytes = Fixture("a1r5g5b5.dds");
  ArgbImage image;
  D3DXIMAGE_INFO info;
  ASSERT_TRUE(d3dxtex::DecodeImageFile(bytes.data(), bytes.size(), image, info));
  EXPECT_EQ(info.Format, D3DFMT_A1R5G5B5);
  // A1R5G5B5 keeps one alpha bit. The first pixel has it set and decodes to opaque red; the second
  // has it clear and comes out as fully transparent green.
  EXPECT_EQ(image.Pixels, (std::vector<uint32_t>{0xFFFF0000, 0x0000FF00}));
}

TEST(TextureDecode, MalformedFilesAreRefused) {
  std::vector<uint8_t> dds = Fixture("dxt1.dds");
  std::vector<uint8_t> tga = Fixture("rle_topdown24.tga");
  std::vector<uint8_t> raw = Fixture("topdown32.tga");
  std::vector<uint8_t> bmp = Fixture("picture.bmp");
  // Takes the bytes by value, so each case edits its own copy of the fixture. Calls can be nested
  // to change several bytes.
  auto with = [](std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  // Offsets written as 4 + n address DDS header fields that follow the four-byte signature. The
  // text case is eighteen bytes long, the size of a TGA header.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"DDS header cut", std::vector<uint8_t>(dds.begin(), dds.begin() + 100)},
      {"DXT data cut", std::vector<uint8_t>(dds.begin(), dds.end() - 1)},
      {"DDS width 0", with(dds, 4 + 12, 0)},
      {"DDS huge height", with(with(dds, 4 + 8, 0), 4 + 11, 0x40)},
      {"DDS 16384 square without its data", with(with(with(with(dds, 4 + 8, 0), 4 + 9, 0x40), 4 + 12, 0), 4 + 13, 0x40)},
      {"DDS unknown fourCC", with(dds, 4 + 80, 'Q')},
      {"DDS header size", with(dds, 4, 99)},
      {"TGA data cut", std::vector<uint8_t>(tga.begin(), tga.end() - 4)},
      {"TGA colour type", with(tga, 2, 7)},
      {"TGA width 0", with(tga, 12, 0)},
      {"TGA raw packet past the data", with(tga, 18, 0x7F)},
      {"TGA uncompressed cut", std::vector<uint8_t>(raw.begin(), raw.end() - 1)},
      {"DDS fourCC of 0x80000000 or more", with(dds, 4 + 83, 0x80)},
      {"BMP cut", std::vector<uint8_t>(bmp.begin(), bmp.end() - 2)},
      {"BMP core header claiming 16384 x 16384", CoreHeaderBmp(16384, 16384, std::vector<uint8_t>(10, 0))},
      {"BMP core header cut", CoreHeaderBmp(2, 1, {0, 0, 0xFF, 0, 0xFF, 0, 0})},
      {"BMP bit fields claiming rows it lacks", with(with(with(bmp, 28, 32), 30, 3), 19, 0x40)},
      {"BMP without bits per pixel", with(bmp, 28, 0)},
      {"BMP RLE", with(bmp, 30, 1)},
      {"BMP header of unknown size", with(bmp, 14, 64)},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!'}},
  };
  // Each case must simply be refused. Only the return value is checked, not what image or info
  // hold afterwards.
  for (const Case& c : cases) {
    ArgbImage image;
    D3DXIMAGE_INFO info;
    EXPECT_FALSE(d3dxtex::DecodeImageFile(c.bytes.data(), c.bytes.size(), image, info)) << c.what;
  }
}

// The budget is 4096 x 4096 = 16,777,216 pixels: the exact square decodes, and one column more is
// refused. The refusal comes from the header alone, because info still carries the claimed size
// while no pixels are allocated.
TEST(TextureDecode, PicturesBeyondThePixelBudgetAreRefusedFromTheirHeader) {
  struct Case {
    uint16_t width, height;
    bool decoded;
  } cases[] = {{4096, 4096, true}, {4097, 4096, false}, {16384, 16384, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = RunLengthGreyTga(c.width, c.height);
    ArgbImage image;
    D3DXIMAGE_INFO info;
    EXPECT_EQ(d3dxtex::DecodeImageFile(bytes.data(), bytes.size(), image, info), c.decoded) << c.width;
    // TooLargeToDecode must agree with the decoder's verdict, judged only from the info the
    // decoder filled in.
    EXPECT_EQ(d3dxtex::TooLargeToDecode(info), !c.decoded) << c.width;
    EXPECT_EQ(info.Width, c.width);
    EXPECT_EQ(info.Height, c.height);
    EXPECT_EQ(image.Pixels.size(), c.decoded ? size_t(c.width) * c.height : 0u);
  }
}

TEST(TextureScale, FiltersAndMipHalving) {
  ArgbImage two;
  two.Width = 2;
  two.Height = 1;
  two.Pixels = {0xFF000000, 0xFFFFFFFF};
  ArgbImage none = d3dxtex::ScaleImage(two, 4, 2, D3DX_FILTER_NONE);
  // D3DX_FILTER_NONE copies the source into the top-left corner and leaves every other destination
  // pixel zero.
  EXPECT_EQ(none.Pixels, (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0}));
  ArgbImage point = d3dxtex::ScaleImage(two, 4, 1, D3DX_FILTER_POINT);
  // Point filtering repeats each source pixel twice across the doubled width.
  EXPECT_EQ(point.Pixels, (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}));
  ArgbImage smooth = d3dxtex::ScaleImage(two, 4, 1, D3DX_DEFAULT);
  ASSERT_EQ(smooth.Pixels.size(), 4u);
  EXPECT_EQ(smooth.Pixels[0], 0xFF000000u) << "edges keep their colour";
  EXPECT_EQ(smooth.Pixels[3], 0xFFFFFFFFu);
  // The low byte is blue. The two inner pixels must lie strictly between black and white and rise
  // from left to right.
  EXPECT_GT(smooth.Pixels[1] & 0xFF, 0u) << "inner pixels blend";
  EXPECT_LT(smooth.Pixels[1] & 0xFF, smooth.Pixels[2] & 0xFF);

  ArgbImage uniform;
  uniform.Width = 5;
  uniform.Height = 3;
  uniform.Pixels.assign(15, 0x80402010);
  // Upscaling 5 x 3 to 8 x 4 with the default filter must not change any channel of a flat colour,
  // including alpha 0x80.
  EXPECT_EQ(d3dxtex::ScaleImage(uniform, 8, 4, D3DX_DEFAULT).Pixels, std::vector<uint32_t>(32, 0x80402010))
      << "a flat picture stays flat";
  EXPECT_EQ(d3dxtex::ScaleImage(uniform, 2, 1, D3DX_FILTER_BOX).Pixels, std::vector<uint32_t>(2, 0x80402010));

  ArgbImage quad;
  quad.Width = 2;
  quad.Height = 2;
  quad.Pixels = {0xFF000000, 0xFF0000FF, 0x000000FF, 0x00000000};
  // The default filter averages the four pixels and rounds halves up. Alpha (0xFF + 0xFF) / 4 =
  // 127.5 and blue (0xFF + 0xFF) / 4 = 127.5 both become 0x80.
  EXPECT_EQ(d3dxtex::HalveImage(quad, 1, 1, D3DX_DEFAULT).Pixels[0], 0x80000080u);
  // Point filtering keeps the top-left pixel.
  EXPECT_EQ(d3dxtex::HalveImage(quad, 1, 1, D3DX_FILTER_POINT).Pixels[0], 0xFF000000u);
}

TEST(TextureScale, WritesTextureFormats) {
  ArgbImage image;
  image.Width = 2;
  image.Height = 1;
  image.Pixels = {0x80FF8000, 0xFF0000FF};
  // In A4R4G4B4, the first pixel keeps the high nibble of alpha 0x80, red 0xFF, green 0x80 and
  // blue 0x00, giving 0x8F80, stored low byte first as 0x80, 0x8F. X8R8G8B8 forces the alpha byte
  // to 0xFF.
  struct Case {
    D3DFORMAT format;
    std::vector<uint8_t> bytes;  // both pixels, little-endian
  } cases[] = {
      {D3DFMT_A8R8G8B8, {0x00, 0x80, 0xFF, 0x80, 0xFF, 0x00, 0x00, 0xFF}},
      {D3DFMT_X8R8G8B8, {0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF}},
      {D3DFMT_R8G8B8, {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00}},
      {D3DFMT_R5G6B5, {0x00, 0xFC, 0x1F, 0x00}},      // 11111 100000 00000, 00000 000000 11111
      {D3DFMT_A1R5G5B5, {0x00, 0xFE, 0x1F, 0x80}},    // alpha 0x80 counts as opaque
      {D3DFMT_A4R4G4B4, {0x80, 0x8F, 0x0F, 0xF0}},
      {D3DFMT_L8, {0x98, 0x1D}},
      {D3DFMT_A8, {0x80, 0xFF}},
  };
  for (const Case& c : cases) {
    // Four spare bytes are preset to 0xEE, so any write past the two pixels shows up as a changed
    // sentinel.
    std::vector<uint8_t> out(c.bytes.size() + 4, 0xEE);
    ASSERT_TRUE(d3dxtex::CanWriteFormat(c.format));
    d3dxtex::WriteArgb(c.format, image, out.data(), int(out.size()));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.bytes.size()), c.bytes) << c.format;
    EXPECT_EQ(out[c.bytes.size()], 0xEE) << "nothing past the row";
  }
  // DXT1 is block-compressed and is not among the formats WriteArgb accepts.
  EXPECT_FALSE(d3dxtex::CanWriteFormat(D3DFMT_DXT1));
}

}  // namespace
