// The texture font on a real device (Xvfb + Mesa): the glyph atlas it builds
// and the text it draws, read back from the back buffer.
#include <d3d8.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "app/TextureFont.h"
#include "tests/render/RenderTestDevice.h"

namespace {
// Back-buffer size the device is opened with. The draw test splits it into lines by height: the
// first line is y < 32, the second 32 to 63.
constexpr UINT kWidth = 256;
constexpr UINT kHeight = 128;

// Each test opens its own kWidth x kHeight device in SetUp, and TearDown requires CloseDevice to
// report 0.
class TextureFontRender : public ::testing::Test, protected RenderTestDevice {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenDevice(kWidth, kHeight)); }
  void TearDown() override { EXPECT_EQ(CloseDevice(), 0u); }

  // Copies level 0 into a packed Width*Height vector. It steps rows by locked.Pitch because a
  // locked row may be longer than Width texels. Each texel is read as 16 bits, which matches the
  // A4R4G4B4 format checked in the next test. The level's width comes back through width so
  // callers can index the result.
  static std::vector<uint16_t> Texels(IDirect3DTexture8* texture, UINT* width) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    *width = desc.Width;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint16_t> out(size_t(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x)
        out[size_t(y) * desc.Width + x] =
            reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch)[x];
    texture->UnlockRect(0);
    return out;
  }
};

// The rows read as follows: up to 20 points the atlas is 256 square, from 21 to 40 it is 512, and
// 41 already needs 1024. TextScale stays 1 in every case.
TEST_F(TextureFontRender, AtlasSizeFollowsThePointSize) {
  const struct {
    DWORD points;
    DWORD size;
  } cases[] = {{18, 256}, {20, 256}, {21, 512}, {40, 512}, {41, 1024}};
  for (const auto& c : cases) {
    TextureFont font("Comic Sans MS", c.points, Bold);
    ASSERT_EQ(font.CreateDeviceResources(Device), S_OK) << c.points;
    EXPECT_EQ(font.TextureWidth, c.size) << c.points;
    EXPECT_EQ(font.TextureHeight, c.size) << c.points;
    EXPECT_EQ(font.TextScale, 1.0f);
    D3DSURFACE_DESC desc{};
    font.Texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Width, c.size);
  }
}

// GlyphRects[c - 32] holds a glyph's left, top, right and bottom as fractions of the atlas side,
// so multiplying by size gives texels. Each glyph is checked against the one before it. On the
// same row its left is one texel past the previous right: a previous right of 40 gives a left of
// 41. On a new row it starts at 0, one texel below the previous bottom.
TEST_F(TextureFontRender, GlyphsLieInOrderWithOneTexelGapsAsWhiteWithAlpha) {
  TextureFont font("Comic Sans MS", 18, Bold);
  ASSERT_EQ(font.CreateDeviceResources(Device), S_OK);
  UINT width = 0;
  const std::vector<uint16_t> texels = Texels(font.Texture, &width);
  const float size = float(font.TextureWidth);
  int rows = 1;
  for (int c = 33; c < 127; ++c) {
    const float* previous = font.GlyphRects[c - 33];
    const float* rect = font.GlyphRects[c - 32];
    if (rect[1] == previous[1]) {
      EXPECT_FLOAT_EQ(rect[0] * size, previous[2] * size + 1) << char(c);
    } else {
      ++rows;
      EXPECT_EQ(rect[0], 0.0f) << char(c);
      EXPECT_FLOAT_EQ(rect[1] * size, previous[3] * size + 1) << char(c);
    }
    EXPECT_LE(rect[2] * size, size) << char(c);
  }
  EXPECT_GT(rows, 1) << "95 glyphs do not fit one 256-texel row";
  // Character 126 is the last one placed, so a bottom at or under 1.0 means every glyph fits the
  // atlas.
  EXPECT_LE(font.GlyphRects[126 - 32][3], 1.0f) << "18 points fit the atlas";
  // The slot after the printable range stays all zero.
  for (float value : font.GlyphRects[127 - 32]) EXPECT_EQ(value, 0.0f);

  // Every texel is either zero or has all twelve colour bits set, so the glyph shapes are carried
  // by alpha alone.
  for (uint16_t texel : texels) ASSERT_TRUE(texel == 0 || (texel & 0x0FFF) == 0x0FFF) << std::hex << texel;
  // 'M' has ink; its gap column and the space have none.
  auto inkIn = [&](const float* rect, int left, int right) {
    int ink = 0;
    for (int y = int(rect[1] * size); y < int(rect[3] * size); ++y)
      for (int x = left; x < right; ++x) ink += texels[size_t(y) * width + x] != 0;
    return ink;
  };
  // inkIn counts non-zero texels in columns [left, right) across the glyph's rows.
  const float* m = font.GlyphRects['M' - 32];
  EXPECT_GT(inkIn(m, int(m[0] * size), int(m[2] * size)), 20);
  // The single column right of 'M' is the gap texel between glyphs.
  EXPECT_EQ(inkIn(m, int(m[2] * size), int(m[2] * size) + 1), 0);
  const float* space = font.GlyphRects[0];
  EXPECT_EQ(inkIn(space, int(space[0] * size), int(space[2] * size)), 0);

  // Width is that of the widest line, "MM", so twice the 'M' width. Height is two lines, each as
  // tall as the space glyph's rect.
  SIZE measured{};
  ASSERT_EQ(font.MeasureText("MM\nM", &measured), S_OK);
  EXPECT_EQ(measured.cx, LONG(2 * (m[2] - m[0]) * size));
  EXPECT_EQ(measured.cy, LONG(2 * (space[3] - space[1]) * size));
}

TEST_F(TextureFontRender, DrawsTextAtTheViewportCornerAndRestoresStates) {
  TextureFont font("Comic Sans MS", 18, Bold);
  ASSERT_EQ(font.CreateDeviceResources(Device), S_OK);
  ASSERT_EQ(font.RestoreDeviceResources(), S_OK);
  // These states are set to values that are read back after EndScene, so drawing text must leave
  // them as it found them.
  Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  Device->SetRenderState(D3DRS_ZENABLE, TRUE);
  ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(Device->BeginScene(), D3D_OK);
  // Lines a quarter of the viewport high, starting at its top-left corner.
  EXPECT_EQ(font.DrawScaledText(-1, -1, 0, 0.25f, 0.25f, 0xFFFFFF00, "MW\nM", Filtered), S_OK);
  ASSERT_EQ(Device->EndScene(), D3D_OK);

  // A pixel counts as lit text when red and green are both above 0x80. Lit pixels are sorted into
  // the first line (top quarter) and the second line (next quarter, left half only, since it holds
  // a single 'M'). Any lit pixel elsewhere fails the test.
  const std::vector<uint32_t> pixels = Pixels();
  int litTop = 0, litSecondLine = 0, litElsewhere = 0;
  for (UINT y = 0; y < kHeight; ++y)
    for (UINT x = 0; x < kWidth; ++x) {
      const uint32_t p = pixels[size_t(y) * kWidth + x];
      const bool lit = ((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) > 0x80;
      if (!lit) continue;
      EXPECT_LT(p & 0xFF, 0x40u) << "yellow text: no blue";
      if (y < kHeight / 4) ++litTop;
      else if (y < kHeight / 2 && x < kWidth / 2) ++litSecondLine;
      else ++litElsewhere;
    }
  EXPECT_GT(litTop, 50);
  EXPECT_GT(litSecondLine, 20);
  EXPECT_EQ(litElsewhere, 0);

  DWORD value = 0;
  Device->GetTextureStageState(0, D3DTSS_MINFILTER, &value);
  EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
  Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, DWORD(FALSE));
  Device->GetRenderState(D3DRS_ZENABLE, &value);
  EXPECT_EQ(value, DWORD(TRUE));

  // Between the release and restore passes nothing is drawn, and nothing breaks.
  font.ReleaseVolatileResources();
  // After ReleaseVolatileResources the saved state block is gone, and DrawScaledText refuses with
  // E_FAIL instead of drawing.
  EXPECT_EQ(font.SavedStateBlock, 0u);
  EXPECT_EQ(font.DrawScaledText(-1, -1, 0, 0.25f, 0.25f, 0xFFFFFFFF, "M", 0), E_FAIL);
  // DestroyDeviceResources drops both the device pointer and the texture.
  font.DestroyDeviceResources();
  EXPECT_EQ(font.Device, nullptr);
  EXPECT_EQ(font.Texture, nullptr);
}

TEST_F(TextureFontRender, LongTextsDrawInBatchesWithoutOverrunningTheBuffer) {
  TextureFont font("Comic Sans MS", 18, 0);
  ASSERT_EQ(font.CreateDeviceResources(Device), S_OK);
  ASSERT_EQ(font.RestoreDeviceResources(), S_OK);
  ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(Device->BeginScene(), D3D_OK);
  // 60 visible characters: the last ten come in a second batch, at the right.
  const std::string text = std::string(50, 'i') + std::string(10, 'M');
  EXPECT_EQ(font.DrawScaledText(-1, -1, 0, 0.02f, 0.25f, 0xFFFFFFFF, text.c_str(), 0), S_OK);
  // A 100-character 3D string must also draw without error in the same scene.
  EXPECT_EQ(font.DrawText3D(std::string(100, 'M').c_str(), Centered | TwoSided), S_OK);
  ASSERT_EQ(Device->EndScene(), D3D_OK);
  SIZE iWidth{}, total{};
  font.MeasureText("i", &iWidth);
  font.MeasureText(text.c_str(), &total);
  // Pixels per atlas texel: 0.02 of the 256-pixel width is 5.12 pixels of line height, divided by
  // the space glyph's height in texels.
  const float scale = kWidth * 0.02f / float((font.GlyphRects[0][3] - font.GlyphRects[0][1]) * font.TextureHeight);
  // lastM sits two pixels inside the right end of the measured text, so the sampled span stays on
  // the last 'M'.
  const UINT lastM = UINT(float(total.cx) * scale) - 2;
  ASSERT_LT(lastM, kWidth);
  int lit = 0;
  // The scan covers the first line's rows, from where the ten 'M's begin to lastM. The start is
  // the total width less the part beyond the fifty 'i's, which is 50 * iWidth.cx, scaled. Pixels
  // with blue above 0x80 are counted, so white text must appear there.
  for (UINT y = 0; y < kHeight / 4; ++y)
    for (UINT x = UINT(float(total.cx - 10 * (total.cx - 50 * iWidth.cx) / 10) * scale); x <= lastM; ++x)
      lit += (Pixel(x, y) & 0xFF) > 0x80;
  EXPECT_GT(lit, 10);
}
}  // namespace
