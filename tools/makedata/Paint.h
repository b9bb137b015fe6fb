#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Tga.h"

// Anti-aliased drawing on a makedata::Image (non-premultiplied ARGB), and text
// through FreeType. Enough to draw the interface pictures of the data set.
namespace makedata {

struct Point {
  float x, y;
};

uint32_t Argb(int a, int r, int g, int b);
uint32_t WithAlpha(uint32_t argb, int alpha);
uint32_t Mix(uint32_t from, uint32_t to, float t);  // all four channels

// Composites `color` over the pixel with the given extra coverage (0..1).
void BlendPixel(Image& image, int x, int y, uint32_t color, float coverage);

// Fills a vertical gradient over the whole image (replacing what was there).
void FillVerticalGradient(Image& image, uint32_t top, uint32_t bottom);

// Shapes, composited over the image. Coordinates in pixels, pixel centres at +0.5.
void FillRoundRect(Image& image, float x0, float y0, float x1, float y1, float radius, uint32_t color);
void FillRoundRectGradient(Image& image, float x0, float y0, float x1, float y1, float radius,
                           uint32_t top, uint32_t bottom);
void StrokeRoundRect(Image& image, float x0, float y0, float x1, float y1, float radius, float width,
                     uint32_t color);
void FillCircle(Image& image, float cx, float cy, float radius, uint32_t color);
void StrokeCircle(Image& image, float cx, float cy, float radius, float width, uint32_t color);
void DrawLine(Image& image, Point a, Point b, float width, uint32_t color);  // round caps
void FillPolygon(Image& image, const std::vector<Point>& points, uint32_t color);

// A coverage mask (0..1 per pixel).
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<float> value;
  Mask() = default;
  Mask(int w, int h) : width(w), height(h), value(size_t(w) * h, 0.0f) {}
  float At(int x, int y) const {
    return (x < 0 || y < 0 || x >= width || y >= height) ? 0.0f : value[size_t(y) * width + x];
  }
};

// The mask grown by `radius` pixels (a round pen), for outlines and glows.
Mask Dilate(const Mask& mask, float radius);
// A box blur of the mask, `radius` pixels each way.
Mask Blur(const Mask& mask, int radius);
// The mask resampled to a new size, each new pixel the mean of what it covers.
Mask Scaled(const Mask& mask, int width, int height);
// Composites `color` through the mask placed with its top-left at (x, y).
void PaintMask(Image& image, const Mask& mask, int x, int y, uint32_t color);
// The same with a vertical colour gradient across the mask's rows.
void PaintMaskGradient(Image& image, const Mask& mask, int x, int y, uint32_t top, uint32_t bottom);

// Text rendered with a packaged font found through fontconfig (a Comic Sans
// look-alike first, then DejaVu). One instance holds the FreeType face.
class TextRenderer {
 public:
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  bool IsOpen() const { return face_ != nullptr; }
  const std::string& FontFile() const { return fontFile_; }

  // The text's coverage at a pixel size; the mask is cropped to the ink, plus
  // `margin` on each side. `weight` thickens every stroke by that many pixels
  // (the letters move apart by as much), for small text that must stay legible.
  Mask Render(const std::string& text, int pixelSize, int margin, float weight = 0) const;
  // The largest pixel size (at most `maxSize`) whose ink fits in the box.
  int FitSize(const std::string& text, int maxSize, int boxWidth, int boxHeight, float weight = 0) const;

 private:
  std::string fontFile_;
  void* library_ = nullptr;
  void* face_ = nullptr;
};

enum class Align { Left, Centre, Right };

struct TextStyle {
  uint32_t top = 0xFFFFFFFF;      // fill colour at the top of the letters
  uint32_t bottom = 0xFFFFFFFF;   // and at the bottom
  uint32_t outline = 0xFF000000;
  float outlineWidth = 2.0f;      // in pixels; 0 for none
  uint32_t glow = 0;              // soft halo colour, 0 for none
  int glowRadius = 0;
  float shadowOffset = 0.0f;      // a drop shadow in the outline colour, 0 for none
  float weight = 0.0f;            // extra stroke thickness of the letters, in pixels
};

// Draws one line of text in the box (x, y, w, h): the size is the largest that
// fits (at most maxSize), centred vertically, aligned horizontally.
// Returns the pixel size used.
int DrawText(Image& image, const TextRenderer& font, const std::string& text, int x, int y, int w,
             int h, int maxSize, Align align, const TextStyle& style);

}  // namespace makedata
