/*
 * Tests the GDI calls the font code relies on, and TextureFont's measuring, atlas sizing and
 * argument checks. The GDI tests draw into a TextCanvas, which is a top-down 32-bit memory bitmap
 * with a bold 24-pixel font selected, and read pixels back through At. The TextureFont tests set
 * TextureWidth, TextureHeight and GlyphRects by hand, so MeasureText runs without any device. A
 * device whose capabilities and texture result the test sets checks how CreateDeviceResources
 * sizes the atlas and passes back a texture failure.
 */
#include "app/TextureFont.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "tests/support/StubDevice.h"

namespace {
TEST(GdiText, MulDivRoundsAndRefusesBadResults) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {18, 96, 72, 24}, {5, 1, 2, 3},   {-5, 1, 2, -3},        {7, -3, 2, -11},
      {1, 1, 0, -1},    {1 << 30, 8, 1, -1}, {1 << 30, 8, 16, 1 << 29},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// A memory DC with a top-down 32-bit DIB section and the game's font.
struct TextCanvas {
  TextCanvas(int width, int height) : Width(width) {
    Dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top line and At can index
    // Bits[y * Width + x].
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    Bitmap = CreateDIBSection(Dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&Bits), nullptr, 0);
    OldBitmap = SelectObject(Dc, Bitmap);
    // A negative height asks for a character height of 24 pixels rather than a cell height, which
    // is why the measured cell may be taller than 24.
    Font = CreateFontA(-24, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Comic Sans MS");
    OldFont = SelectObject(Dc, Font);
  }
  // The old objects go back into the DC first because GDI will not delete an object still selected
  // into a DC; the EXPECT_TRUE checks catch that case.
  ~TextCanvas() {
    SelectObject(Dc, OldFont);
    SelectObject(Dc, OldBitmap);
    EXPECT_TRUE(DeleteObject(Font));
    EXPECT_TRUE(DeleteObject(Bitmap));
    DeleteDC(Dc);
  }
  uint32_t At(int x, int y) const { return Bits[y * Width + x]; }
  int Width;
  HDC Dc;
  HBITMAP Bitmap;
  uint32_t* Bits = nullptr;
  HFONT Font;
  HGDIOBJ OldBitmap, OldFont;
};

TEST(GdiText, DrawsInsideTheMeasuredCellOnly) {
  TextCanvas canvas(128, 64);
  ASSERT_NE(canvas.Bitmap, nullptr);
  ASSERT_NE(canvas.Bits, nullptr);
  ASSERT_NE(canvas.Font, nullptr);
  SIZE wide = {}, narrow = {};
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.Dc, "W", 1, &wide));
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.Dc, "i", 1, &narrow));
  EXPECT_GT(wide.cx, narrow.cx);
  EXPECT_GE(wide.cy, 24);
  EXPECT_LT(wide.cy, 48);

  SetTextColor(canvas.Dc, RGB(255, 255, 255));
  SetBkColor(canvas.Dc, RGB(0, 0, 255));  // blue: bytes B, G, R
  SetTextAlign(canvas.Dc, TA_TOP | TA_LEFT);
  // ETO_OPAQUE fills the text cell with the blue background, then the antialiased white ink is
  // blended over it.
  ASSERT_TRUE(ExtTextOutA(canvas.Dc, 10, 5, ETO_OPAQUE, nullptr, "W", 1, nullptr));
  int lit = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      const bool inside = x >= 10 && x < 10 + wide.cx && y >= 5 && y < 5 + wide.cy;
      // Ink may overhang the advance by a pixel or two, as on Windows.
      const bool near = x >= 7 && x < 13 + wide.cx && y >= 5 && y < 5 + wide.cy;
      const uint32_t pixel = canvas.At(x, y);
      // Outside the cell and its overhang margin every pixel must still be 0, so any drawing that
      // leaks out fails at once.
      if (!near) {
        ASSERT_EQ(pixel, 0u) << x << "," << y;
      } else if (inside) {
        // A 32-bit BI_RGB pixel is 0x00RRGGBB. White ink and the blue background both have blue
        // 255, so any blend keeps the low byte full. A red byte above 0x80 marks a pixel that is
        // mostly ink.
        EXPECT_EQ(pixel & 0xFF, 0xFFu) << "blue under white text stays full";
        if ((pixel & 0xFF0000) >> 16 > 0x80) ++lit;
      }
    }
  EXPECT_GT(lit, 20);
}

// Requires this GDI to refuse rotated text (escapement 900, in tenths of a degree), a bottom-up
// DIB, TA_UPDATECP alignment, and measuring with no font selected. bits starts non-null so that
// clearing it on failure is visible.
TEST(GdiText, RefusesWhatItCannotDraw) {
  EXPECT_EQ(CreateFontA(-24, 0, 900, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans"), nullptr);
  BITMAPINFO bottomUp = {};
  bottomUp.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bottomUp.bmiHeader.biWidth = 8;
  bottomUp.bmiHeader.biHeight = 8;
  bottomUp.bmiHeader.biPlanes = 1;
  bottomUp.bmiHeader.biBitCount = 32;
  void* bits = &bottomUp;
  EXPECT_EQ(CreateDIBSection(nullptr, &bottomUp, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetTextAlign(dc, TA_UPDATECP), UINT(GDI_ERROR));
  SIZE size;
  EXPECT_FALSE(GetTextExtentPoint32A(dc, "a", 1, &size)) << "no font selected";
  DeleteDC(dc);
}

TEST(TextureFontMeasure, LinesAndSkippedBytes) {
  TextureFont font("Comic Sans MS", 18, Bold);
  font.TextureWidth = font.TextureHeight = 256;
  for (auto& rect : font.GlyphRects) {
    rect[2] = 8 / 256.0f;
    rect[3] = 20 / 256.0f;
  }
  font.GlyphRects['a' - 32][2] = 10 / 256.0f;
  font.GlyphRects['b' - 32][2] = 14 / 256.0f;
  // Width is the widest line and height is 20 per line, so an empty string is one line of 20 and
  // two newlines make three lines, 60. The tab and the bytes 0x80 and 0xFF add no width, while a
  // space adds its 8, so "a b" is 10+8+14 = 32.
  struct Case {
    const char* text;
    LONG width, height;
  } cases[] = {
      {"", 0, 20}, {"a\nb", 14, 40}, {"b\na", 14, 40}, {"ab", 24, 20},
      {"a\tb", 24, 20}, {"a\x80\xff" "b", 24, 20}, {"a b", 32, 20}, {"\n\n", 0, 60},
  };
  for (const Case& c : cases) {
    SIZE size = {-1, -1};
    ASSERT_EQ(font.MeasureText(c.text, &size), S_OK);
    EXPECT_EQ(size.cx, c.width) << c.text;
    EXPECT_EQ(size.cy, c.height) << c.text;
  }
  // A failed call must leave *size as it was.
  SIZE untouched = {7, 7};
  EXPECT_EQ(font.MeasureText(nullptr, &untouched), E_FAIL);
  EXPECT_EQ(untouched.cx, 7);
  EXPECT_EQ(font.MeasureText("a", nullptr), E_FAIL);
  // No device resources were created, so drawing must fail.
  EXPECT_EQ(font.DrawScaledText(-1, -1, 0, 0.03f, 0.03f, 0xFFFFFFFF, "a", 0), E_FAIL) << "no device";
}

TEST(TextureFontAtlas, LargeFontsShrinkToTheDeviceAndTextureFailuresAreReturned) {
  // Textures at most 512 wide, and none can be made.
  stub::Device device;
  // The device allows at most 512 texels per side and fails every texture creation.
  // CreateDeviceResources must still settle the atlas size and scale, then return that failure.
  device.caps = {};
  device.caps.MaxTextureWidth = device.caps.MaxTextureHeight = 512;
  device.textureResult = E_OUTOFMEMORY;
  const struct {
    DWORD points;
    DWORD size;
    float scale;
  } cases[] = {{18, 256, 1.0f}, {41, 512, 0.5f}};
  for (const auto& c : cases) {
    TextureFont font("Comic Sans MS", c.points, Bold);
    EXPECT_EQ(font.CreateDeviceResources(&device), E_OUTOFMEMORY);
    EXPECT_EQ(font.TextureWidth, c.size);
    EXPECT_EQ(font.TextScale, c.scale);
    ASSERT_FALSE(device.textureRequests.empty());
    const stub::TextureRequest& asked = device.textureRequests.back();
    // The last request must be a single square A4R4G4B4 level in the managed pool, as wide as
    // TextureWidth.
    EXPECT_EQ((std::vector<UINT>{asked.width, asked.height, asked.levels, UINT(asked.format), UINT(asked.pool)}),
              (std::vector<UINT>{c.size, c.size, 1, UINT(D3DFMT_A4R4G4B4), UINT(D3DPOOL_MANAGED)}));
    EXPECT_EQ(font.Texture, nullptr);
    // Called after the failed create, while Texture is still null.
    font.DestroyDeviceResources();
  }
}

// A 200-character face name is cut to 79 characters, which leaves room for the terminator.
TEST(TextureFontMeasure, FaceNameIsBounded) {
  const std::string longName(200, 'F');
  TextureFont font(longName.c_str(), 18, 0);
  EXPECT_EQ(std::strlen(font.FaceName), 79u);
}
}  // namespace
