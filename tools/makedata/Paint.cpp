/*
 * Draws anti-aliased shapes and text onto non-premultiplied ARGB images, turning coverage into
 * colour through BlendPixel's "over" compositing. Each shape gives a signed distance at every
 * pixel centre, and FillByDistance maps it to coverage as Clamp01(0.5 - d). For text, TextRenderer
 * finds a font through fontconfig and turns FreeType glyphs into a float Mask. DrawText then
 * dilates and blurs that mask and paints it in layers: glow, shadow, outline, then the gradient
 * fill. Masks read as zero outside their bounds, and Dilate and Blur rely on this at the edges.
 * Render only yields ink once the constructor has opened a face; otherwise it returns a blank mask
 * the size of the margins.
 */
#include "Paint.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace makedata {

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Shift 24 picks alpha, 16 red, 8 green and 0 blue.
int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// Signed distance from p to a rounded rectangle (negative inside).
float RoundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius) {
  // h is the half-size of the inner box that the corner circles sweep around. q is how far p lies
  // past that box on each axis. Example: box 0..10 both ways, radius 2, p = (5, 5): h = 3 and q =
  // (-3, -3), so the result is 0 + (-3) - 2 = -5, five pixels inside.
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
  const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Runs paint(x, y, distance) over the pixels of a box, clipped to the image.
template <typename Distance>
void FillByDistance(Image& image, float x0, float y0, float x1, float y1, uint32_t color,
                    Distance distance) {
  // The box is widened by one pixel on each side so that the anti-aliased rim is reached, since
  // coverage stays positive out to a distance of 0.5. It is then clipped to the image.
  const int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
  const int ix1 = std::min(image.width - 1, int(std::ceil(x1)) + 1);
  const int iy1 = std::min(image.height - 1, int(std::ceil(y1)) + 1);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      // Coverage is 1 at d <= -0.5 and 0 at d >= 0.5, linear in between. A centre lying 0.2
      // outside the edge gets 0.3.
      const float coverage = Clamp01(0.5f - distance(x + 0.5f, y + 0.5f));
      if (coverage > 0.0f) BlendPixel(image, x, y, color, coverage);
    }
}

float SegmentDistance(float px, float py, Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length2 = dx * dx + dy * dy;
  // t places the projection of p along a-b. A zero-length segment falls back to t = 0, which is
  // the distance to a. Clamping t to 0..1 gives the round caps.
  float t = length2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / length2 : 0.0f;
  t = Clamp01(t);
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

}  // namespace

uint32_t Argb(int a, int r, int g, int b) {
  // Each value saturates at 0..255, so an out-of-range input cannot spill into the neighbouring
  // channel.
  auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

uint32_t WithAlpha(uint32_t argb, int alpha) { return (argb & 0x00FFFFFFu) | (uint32_t(std::clamp(alpha, 0, 255)) << 24); }

// All four channels are interpolated and rounded. Mix(0xFF000000, 0xFFFFFFFF, 0.5) gives red
// 127.5, which rounds to 128.
uint32_t Mix(uint32_t from, uint32_t to, float t) {
  t = Clamp01(t);
  auto lerp = [&](int shift) {
    return int(std::lround(Channel(from, shift) + (Channel(to, shift) - Channel(from, shift)) * t));
  };
  return Argb(lerp(24), lerp(16), lerp(8), lerp(0));
}

// Pixels outside the image are ignored, so callers may draw past the edges.
void BlendPixel(Image& image, int x, int y, uint32_t color, float coverage) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  const float srcA = Channel(color, 24) / 255.0f * Clamp01(coverage);
  // Returning here also keeps outA above zero for the division below.
  if (srcA <= 0.0f) return;
  uint32_t& dst = image.At(x, y);
  const float dstA = Channel(dst, 24) / 255.0f;
  // This is "over" for straight alpha: each colour is weighted by its effective alpha and the sum
  // is divided by outA. Example: opaque red at coverage 0.5 over a transparent pixel gives srcA
  // 0.5 and outA 0.5, so red = 255 at alpha 128.
  const float outA = srcA + dstA * (1.0f - srcA);
  auto channel = [&](int shift) {
    const float s = float(Channel(color, shift)), d = float(Channel(dst, shift));
    return int(std::lround((s * srcA + d * dstA * (1.0f - srcA)) / outA));
  };
  dst = Argb(int(std::lround(outA * 255.0f)), channel(16), channel(8), channel(0));
}

// The gradient overwrites pixels instead of blending them. A one-row image takes the top colour.
void FillVerticalGradient(Image& image, uint32_t top, uint32_t bottom) {
  for (int y = 0; y < image.height; ++y) {
    const uint32_t color = Mix(top, bottom, image.height > 1 ? float(y) / (image.height - 1) : 0.0f);
    for (int x = 0; x < image.width; ++x) image.At(x, y) = color;
  }
}

void FillRoundRect(Image& image, float x0, float y0, float x1, float y1, float radius, uint32_t color) {
  FillByDistance(image, x0, y0, x1, y1, color,
                 [&](float px, float py) { return RoundRectDistance(px, py, x0, y0, x1, y1, radius); });
}

// This works like FillByDistance, but the colour changes per row. Blend t is measured from y0 at
// the pixel centre. The height term is at least 1, so a flat box does not divide by zero, and Mix
// clamps the rim rows beyond the box.
void FillRoundRectGradient(Image& image, float x0, float y0, float x1, float y1, float radius,
                           uint32_t top, uint32_t bottom) {
  const int iy0 = std::max(0, int(std::floor(y0)) - 1);
  const int iy1 = std::min(image.height - 1, int(std::ceil(y1)) + 1);
  for (int y = iy0; y <= iy1; ++y) {
    const uint32_t color = Mix(top, bottom, (y + 0.5f - y0) / std::max(1.0f, y1 - y0));
    const int ix0 = std::max(0, int(std::floor(x0)) - 1);
    const int ix1 = std::min(image.width - 1, int(std::ceil(x1)) + 1);
    for (int x = ix0; x <= ix1; ++x) {
      const float coverage = Clamp01(0.5f - RoundRectDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius));
      if (coverage > 0.0f) BlendPixel(image, x, y, color, coverage);
    }
  }
}

void StrokeRoundRect(Image& image, float x0, float y0, float x1, float y1, float radius, float width,
                     uint32_t color) {
  // The band is centred on a rectangle inset by half the width, so the stroke's outer edge lands
  // on the given box. |d| - inset is then the distance to a band as thick as width, and the corner
  // radius shrinks by the inset but not below zero.
  const float inset = width * 0.5f;
  FillByDistance(image, x0, y0, x1, y1, color, [&](float px, float py) {
    return std::fabs(RoundRectDistance(px, py, x0 + inset, y0 + inset, x1 - inset, y1 - inset,
                                       std::max(0.0f, radius - inset))) -
           inset;
  });
}

void FillCircle(Image& image, float cx, float cy, float radius, uint32_t color) {
  FillByDistance(image, cx - radius, cy - radius, cx + radius, cy + radius, color,
                 [&](float px, float py) { return std::hypot(px - cx, py - cy) - radius; });
}

void StrokeCircle(Image& image, float cx, float cy, float radius, float width, uint32_t color) {
  // The bounds must reach the stroke's outer edge, not just the radius.
  const float outer = radius + width * 0.5f;
  FillByDistance(image, cx - outer, cy - outer, cx + outer, cy + outer, color, [&](float px, float py) {
    return std::fabs(std::hypot(px - cx, py - cy) - radius) - width * 0.5f;
  });
}

void DrawLine(Image& image, Point a, Point b, float width, uint32_t color) {
  const float r = width * 0.5f;
  FillByDistance(image, std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
                 std::max(a.y, b.y) + r, color,
                 [&](float px, float py) { return SegmentDistance(px, py, a, b) - r; });
}

// Scanline fill under the even-odd rule. Each pixel row is sampled at four sub-rows, and each
// sub-row adds its exact horizontal overlap divided by four.
void FillPolygon(Image& image, const std::vector<Point>& points, uint32_t color) {
  // Fewer than three points enclose nothing.
  if (points.size() < 3) return;
  float minY = points[0].y, maxY = minY;
  for (const Point& p : points) minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  const int iy0 = std::max(0, int(std::floor(minY))), iy1 = std::min(image.height - 1, int(std::ceil(maxY)));
  constexpr int kSubRows = 4;  // vertical samples per pixel; horizontal coverage is exact
  std::vector<float> coverage(size_t(image.width) + 1);
  std::vector<float> crossings;
  for (int y = iy0; y <= iy1; ++y) {
    std::fill(coverage.begin(), coverage.end(), 0.0f);
    bool any = false;
    for (int sub = 0; sub < kSubRows; ++sub) {
      const float sy = y + (sub + 0.5f) / kSubRows;
      crossings.clear();
      // j trails i, so every edge is visited, the closing edge from the last point to the first
      // included.
      for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point& a = points[i];
        const Point& b = points[j];
        // The half-open test counts a shared vertex only once and skips horizontal edges, so b.y -
        // a.y is never zero here.
        if ((a.y > sy) != (b.y > sy)) crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
      }
      std::sort(crossings.begin(), crossings.end());
      for (size_t k = 0; k + 1 < crossings.size(); k += 2) {  // even-odd spans
        const float x0 = std::max(0.0f, crossings[k]), x1 = std::min(float(image.width), crossings[k + 1]);
        for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
          // Example: a span from 2.25 to 4.5 gives pixel 2 an overlap of 0.75, pixel 3 of 1 and
          // pixel 4 of 0.5, each added as a quarter.
          const float overlap = std::min(x1, x + 1.0f) - std::max(x0, float(x));
          if (overlap > 0.0f) coverage[size_t(x)] += overlap / kSubRows, any = true;
        }
      }
    }
    // Rows that no span touched are skipped.
    if (!any) continue;
    for (int x = 0; x < image.width; ++x)
      if (coverage[size_t(x)] > 0.0f) BlendPixel(image, x, y, color, std::min(1.0f, coverage[size_t(x)]));
  }
}

// Each output is the largest neighbour value times that offset's reach, so the mask keeps its
// size. Example at radius 2: offset (1,1) lies 1.41 away and has reach 1; offset (2,0) lies 2 away
// and has reach 0.5.
Mask Dilate(const Mask& mask, float radius) {
  // A round pen with a soft rim: each offset reaches with its own weight.
  const int r = int(std::ceil(radius));
  struct Tap {
    int dx, dy;
    float reach;
  };
  std::vector<Tap> taps;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const float reach = Clamp01(radius + 0.5f - std::hypot(float(dx), float(dy)));
      if (reach > 0.0f) taps.push_back({dx, dy, reach});
    }
  Mask out(mask.width, mask.height);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      float best = 0.0f;
      for (const Tap& tap : taps) {
        const float v = mask.At(x + tap.dx, y + tap.dy) * tap.reach;
        // No tap can give more than 1, so the search stops once 1 is reached.
        if (v > best && (best = v) >= 1.0f) break;
      }
      out.value[size_t(y) * out.width + x] = best;
    }
  return out;
}

// Separable box blur, horizontal then vertical. Outside samples read as zero, so ink near the mask
// border fades instead of spreading past it. With radius 2, each pass averages five samples. A
// radius of zero or less returns the mask unchanged.
Mask Blur(const Mask& mask, int radius) {
  if (radius <= 0) return mask;
  Mask horizontal(mask.width, mask.height), out(mask.width, mask.height);
  const float scale = 1.0f / float(2 * radius + 1);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      float sum = 0.0f;
      for (int d = -radius; d <= radius; ++d) sum += mask.At(x + d, y);
      horizontal.value[size_t(y) * mask.width + x] = sum * scale;
    }
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      float sum = 0.0f;
      for (int d = -radius; d <= radius; ++d) sum += horizontal.At(x, y + d);
      out.value[size_t(y) * mask.width + x] = sum * scale;
    }
  return out;
}

// Area-weighted downsampling. Example: from 4 wide to 3 wide, sx is 1.33. New pixel 1 covers
// 1.33..2.67, taking 0.67 of source pixel 1 and 0.67 of source pixel 2.
Mask Scaled(const Mask& mask, int width, int height) {
  Mask out(width, height);
  // With an empty size on either side, the result is the all-zero mask of the requested size.
  if (mask.width <= 0 || mask.height <= 0 || width <= 0 || height <= 0) return out;
  const float sx = float(mask.width) / width, sy = float(mask.height) / height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The source rectangle under this pixel, with partial edge pixels weighted.
      const float x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
      float sum = 0.0f, area = 0.0f;
      for (int my = int(y0); my < int(std::ceil(y1)) && my < mask.height; ++my) {
        const float h = std::min(y1, my + 1.0f) - std::max(y0, float(my));
        for (int mx = int(x0); mx < int(std::ceil(x1)) && mx < mask.width; ++mx) {
          const float w = (std::min(x1, mx + 1.0f) - std::max(x0, float(mx))) * h;
          sum += mask.value[size_t(my) * mask.width + mx] * w;
          area += w;
        }
      }
      out.value[size_t(y) * width + x] = area > 0.0f ? sum / area : 0.0f;
    }
  return out;
}

void PaintMask(Image& image, const Mask& mask, int x, int y, uint32_t color) {
  PaintMaskGradient(image, mask, x, y, color, color);
}

// The gradient runs over the mask's rows, not the image's rows. A one-row mask uses top, and
// zero-valued pixels are skipped.
void PaintMaskGradient(Image& image, const Mask& mask, int x, int y, uint32_t top, uint32_t bottom) {
  for (int my = 0; my < mask.height; ++my) {
    const uint32_t color = Mix(top, bottom, mask.height > 1 ? float(my) / (mask.height - 1) : 0.0f);
    for (int mx = 0; mx < mask.width; ++mx) {
      const float v = mask.value[size_t(my) * mask.width + mx];
      if (v > 0.0f) BlendPixel(image, x + mx, y + my, color, v);
    }
  }
}

// The patterns are tried in order. A match counts only when its family equals the family the query
// asked for, because FcFontMatch returns its nearest font even when the wanted one is missing. If
// neither family is found, face_ stays null and IsOpen reports false.
TextRenderer::TextRenderer() {
  // Comic Neue is the packaged look-alike of the face the game's texts were drawn in.
  std::string file;
  // A private configuration, released below, so that nothing stays behind.
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    for (const char* pattern : {"Comic Neue:bold", "DejaVu Sans:bold"}) {
      FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
      FcConfigSubstitute(config, query, FcMatchPattern);
      FcDefaultSubstitute(query);
      FcResult result = FcResultNoMatch;
      FcPattern* match = FcFontMatch(config, query, &result);
      FcChar8* path = nullptr;
      FcChar8* family = nullptr;
      FcChar8* wanted = nullptr;
      FcPatternGetString(query, FC_FAMILY, 0, &wanted);
      // The file path points into match, so it is copied into a std::string before match is
      // destroyed.
      if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
          FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && wanted &&
          std::string(reinterpret_cast<char*>(family)) == reinterpret_cast<char*>(wanted))
        file = reinterpret_cast<char*>(path);
      if (match) FcPatternDestroy(match);
      FcPatternDestroy(query);
      if (!file.empty()) break;
    }
    FcConfigDestroy(config);
  }
  if (file.empty()) return;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  FT_Face face = nullptr;
  // On failure the library is released here. The members are only set once both the library and
  // the face have opened.
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(library);
    return;
  }
  library_ = library;
  face_ = face;
  fontFile_ = file;
}

TextRenderer::~TextRenderer() {
  // The face is freed before the library it was opened from.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

Mask TextRenderer::Render(const std::string& text, int pixelSize, int margin, float weight) const {
  if (!face_ || text.empty() || pixelSize <= 0) return Mask(2 * margin, 2 * margin);
  FT_Face face = static_cast<FT_Face>(face_);
  // Render changes the size on the shared face, so every call sets its own size first.
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));

  struct Glyph {
    int x, y;  // top-left of the bitmap relative to the pen origin on the baseline
    Mask bitmap;
  };
  std::vector<Glyph> glyphs;
  // penX is in 26.6 fixed point (64ths of a pixel). Kerning and advances are added unconverted,
  // and >> 6 floors the sum to whole pixels, so 200 becomes 3.
  long penX = 0;  // 26.6
  FT_UInt previous = 0;
  int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
  // Each byte is looked up as one character code.
  for (unsigned char c : text) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // Kerning applies only between two glyphs that the face contains.
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector kerning;
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning) == 0) penX += kerning.x;
    }
    previous = index;
    const FT_GlyphSlot slot = face->glyph;
    if (weight > 0.0f) {
      // Thicker strokes: grow the outline, then make room for the growth.
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0) continue;
      // weight * 64 is weight pixels in 26.6 units. The advance grows by the same amount so the
      // thicker letters do not collide.
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, FT_Pos(weight * 64));
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
      slot->advance.x += FT_Pos(weight * 64);
    } else if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
      continue;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    // y is negated bitmap_top, so ink above the baseline has negative y.
    Glyph glyph{int(penX >> 6) + slot->bitmap_left, -slot->bitmap_top,
                Mask(int(bitmap.width), int(bitmap.rows))};
    for (int y = 0; y < int(bitmap.rows); ++y)
      for (int x = 0; x < int(bitmap.width); ++x)
        glyph.bitmap.value[size_t(y) * bitmap.width + x] = bitmap.buffer[y * bitmap.pitch + x] / 255.0f;
    // Blank glyphs such as spaces still move the pen but do not widen the ink bounds.
    if (bitmap.width > 0 && bitmap.rows > 0) {
      minX = std::min(minX, glyph.x), maxX = std::max(maxX, glyph.x + int(bitmap.width));
      minY = std::min(minY, glyph.y), maxY = std::max(maxY, glyph.y + int(bitmap.rows));
    }
    glyphs.push_back(std::move(glyph));
    penX += slot->advance.x;
  }
  // With no ink at all, only the margins are returned.
  if (maxX <= minX) return Mask(2 * margin, 2 * margin);
  Mask out(maxX - minX + 2 * margin, maxY - minY + 2 * margin);
  for (const Glyph& glyph : glyphs)
    for (int y = 0; y < glyph.bitmap.height; ++y)
      for (int x = 0; x < glyph.bitmap.width; ++x) {
        float& v = out.value[size_t(glyph.y - minY + margin + y) * out.width + (glyph.x - minX + margin + x)];
        // Where glyphs overlap their coverage adds, capped at 1.
        v = std::min(1.0f, v + glyph.bitmap.value[size_t(y) * glyph.bitmap.width + x]);
      }
  return out;
}

// If the ink at maxSize is too big, the start is scaled by the tighter of the width and height
// ratios, plus one. Sizes then step down until the ink fits. Example: ink 400 wide in a 200 box at
// maxSize 40 starts at 21. The function returns 6 even when that size still does not fit.
int TextRenderer::FitSize(const std::string& text, int maxSize, int boxWidth, int boxHeight, float weight) const {
  // Ink scales almost linearly with the size: start near the answer and step down.
  const Mask full = Render(text, maxSize, 0, weight);
  int start = maxSize;
  if (full.width > boxWidth || full.height > boxHeight)
    start = std::min(maxSize, 1 + int(maxSize * std::min(float(boxWidth) / std::max(1, full.width),
                                                         float(boxHeight) / std::max(1, full.height))));
  for (int size = start; size > 6; --size) {
    const Mask mask = Render(text, size, 0, weight);
    if (mask.width <= boxWidth && mask.height <= boxHeight) return size;
  }
  return 6;
}

int DrawText(Image& image, const TextRenderer& font, const std::string& text, int x, int y, int w,
             int h, int maxSize, Align align, const TextStyle& style) {
  // The glow may fade out at the box edge; only the outline and shadow must fit,
  // so a highlighted twin keeps the size of its plain picture.
  const int pad = int(std::ceil(style.outlineWidth + style.shadowOffset));
  // The box is shrunk by pad on each side, but kept at least one pixel.
  const int size = font.FitSize(text, maxSize, std::max(1, w - 2 * pad), std::max(1, h - 2 * pad), style.weight);
  // Dilate and Blur never grow a mask, so the margin reserves room for the outline, the shadow,
  // one spare pixel and the glow.
  const Mask ink = font.Render(text, size, pad + 1 + style.glowRadius, style.weight);
  int left = x + (w - ink.width) / 2;
  if (align == Align::Left) left = x;
  if (align == Align::Right) left = x + w - ink.width;
  const int top = y + (h - ink.height) / 2;
  if (style.glow && style.glowRadius > 0)
    PaintMask(image, Blur(Dilate(ink, style.glowRadius * 0.5f), style.glowRadius), left, top, style.glow);
  if (style.outlineWidth > 0.0f) {
    const Mask outline = Dilate(ink, style.outlineWidth);
    if (style.shadowOffset > 0.0f) {
      const int d = int(std::lround(style.shadowOffset));
      // The shadow reuses the outline shape at half the outline's alpha. It is painted first, so
      // the outline and letters cover it.
      PaintMask(image, outline, left + d, top + d, WithAlpha(style.outline, Channel(style.outline, 24) / 2));
    }
    PaintMask(image, outline, left, top, style.outline);
  }
  // The fill goes last, over the glow, shadow and outline.
  PaintMaskGradient(image, ink, left, top, style.top, style.bottom);
  return size;
}

}  // namespace makedata
