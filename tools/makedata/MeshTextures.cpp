/*
 * Builds the textures the generated meshes use and saves them as TGA files under root/Textures/.
 * Most are shader functions that map a texture coordinate u, v in [0, 1) to a packed ARGB colour,
 * built on hash-based value noise that repeats across the image. Paint samples one of these
 * shaders over a pixel grid, optionally supersampled. The target and the poster sheet are drawn
 * directly with the shape and text helpers. WriteMeshTextures pairs each shader with a file name
 * and size and writes them all.
 */
#include "tools/makedata/MeshTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/makedata/Geometry.h"
#include "tools/makedata/Paint.h"
#include "tools/makedata/Tga.h"

namespace makedata {
namespace {

// Mixes the cell coordinates and seed with multiplies and xor-shifts; unsigned overflow wraps, so
// equal inputs always give equal output.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Wraps both coordinates into [0, period) so the lattice repeats with that period, negatives
// included: x = -1, period 8 gives -1 % 8 = -1, then +8 = 7, then % 8 = 7. The low 16 bits of the
// hash become a value in [0, 1].
double Lattice(int x, int y, int period, uint32_t seed) {
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  return (Hash(uint32_t(x), uint32_t(y), seed) & 0xFFFF) / 65535.0;
}

// Tileable value noise in [0, 1]; `cells` lattice cells across the image.
double Noise(double u, double v, int cells, uint32_t seed) {
  // The lattice period equals cells, so u = 0 and u = 1 land on the same wrapped corners and the
  // noise tiles across the image.
  const double x = u * cells, y = v * cells;
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  double fx = x - x0, fy = y - y0;
  // Smoothstep 3f² − 2f³ flattens the slope at the cell corners so no creases show; f = 0.25
  // becomes 0.15625, and f = 0.5 stays 0.5.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const double a = Lattice(x0, y0, cells, seed), b = Lattice(x0 + 1, y0, cells, seed);
  const double c = Lattice(x0, y0 + 1, cells, seed), d = Lattice(x0 + 1, y0 + 1, cells, seed);
  // Bilinear blend of the four corner values, so the result stays within [0, 1].
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

double Fractal(double u, double v, int cells, uint32_t seed) {
  // Three octaves at doubling cell counts with weights summing to 1, so the sum stays in [0, 1].
  // Each octave has its own seed so the octaves do not line up.
  return 0.55 * Noise(u, v, cells, seed) + 0.3 * Noise(u, v, cells * 2, seed + 1) +
         0.15 * Noise(u, v, cells * 4, seed + 2);
}

uint32_t Argb(double r, double g, double b, double a = 1) {
  // Each channel is clamped to [0, 1] and rounded to a byte, with alpha in the top byte: Argb(1,
  // 0.5, 0) gives 0xFFFF8000, since 127.5 rounds to 128.
  auto byte = [](double c) { return uint32_t(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

using Shader = std::function<uint32_t(double u, double v)>;

// `samples` x `samples` points per pixel, averaged: smooth hard edges.
Image Paint(int w, int h, const Shader& shade, int samples = 1) {
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx) {
          // Sub-sample centres at (s + 0.5) / samples within the pixel; with samples = 1 this is
          // the pixel centre (x + 0.5) / w.
          const uint32_t c = shade((x + (sx + 0.5) / samples) / w, (y + (sy + 0.5) / samples) / h);
          // Adds up each of the four bytes separately, alpha included, so the average is taken per
          // channel.
          for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 255;
        }
      uint32_t out = 0;
      for (int k = 0; k < 4; ++k) out |= uint32_t(std::lround(sum[k] / (samples * samples))) << (8 * k);
      image.At(x, y) = out;
    }
  return image;
}

uint32_t Fur(double u, double v) {
  const double n = 0.82 + 0.18 * Fractal(u, v, 8, 11);
  return Argb(n, n, n);
}

uint32_t Wool(double u, double v) {
  // Rows of small bright curls with shaded rims.
  const double cx = u * 8 - std::floor(u * 8) - 0.5, cy = v * 8 - std::floor(v * 8) - 0.5;
  const double r = std::sqrt(cx * cx + cy * cy);
  const double n = 0.72 + 0.28 * std::clamp(1 - r * 1.6, 0.0, 1.0) + 0.06 * Noise(u, v, 16, 21);
  return Argb(n, n, n * 0.97);
}

uint32_t Spots(double u, double v) {
  const double n = Fractal(u, v, 4, 31);
  // A hard threshold on the noise gives two flat tones with sharp patch edges.
  const double c = n > 0.58 ? 0.12 : 0.95;
  return Argb(c, c, c);
}

uint32_t Stripes(double u, double v) {
  // Ten stripes across u, bent by a sine that makes two waves down v. Because the threshold is
  // 0.35 rather than 0, each dark stripe is narrower than the light gap beside it.
  const double wave = std::sin((u * 10 + 0.25 * std::sin(v * 2 * kPi * 2)) * 2 * kPi);
  const double c = wave > 0.35 ? 0.15 : 0.97;
  return Argb(c, c, c);
}

uint32_t Wood(double u, double v) {
  const double plank = std::floor(v * 4);
  // Four planks along v. Texels within 0.04 of a plank boundary (distance from the plank centre
  // above 0.46) are darkened to 55% to draw the seam.
  const double edge = std::fabs(v * 4 - plank - 0.5) > 0.46 ? 0.55 : 1.0;
  const double grain = 0.75 + 0.25 * Noise(u * 0.5 + plank * 0.31, v * 16, 16, 41);
  // Each plank takes its own shade from the lattice value at its index.
  const double tone = (0.9 + 0.1 * Lattice(int(plank), 0, 64, 43)) * grain * edge;
  return Argb(0.78 * tone, 0.55 * tone, 0.32 * tone);
}

uint32_t Grass(double u, double v) {
  const double n = Fractal(u, v, 8, 51);
  const double blade = Noise(u, v, 64, 52);
  return Argb(0.22 + 0.15 * n, 0.48 + 0.25 * n + 0.1 * blade, 0.14 + 0.08 * n);
}

uint32_t Gravel(double u, double v) {
  // Multiplying two noises leaves mostly mid tones with scattered dark and light patches.
  const double n = 0.5 + 0.5 * Noise(u, v, 32, 61) * Noise(u, v, 8, 62) + 0.15 * Noise(u, v, 64, 63);
  return Argb(0.55 * n, 0.5 * n, 0.45 * n);
}

uint32_t Canvas(double u, double v) {
  // Eight stripes across u, alternating red and off-white, starting with red at u = 0.
  const bool red = int(std::floor(u * 8)) % 2 == 0;
  const double weave = 0.92 + 0.08 * Noise(u, v, 32, 71);
  return red ? Argb(0.86 * weave, 0.1 * weave, 0.12 * weave) : Argb(0.98 * weave, 0.96 * weave, 0.9 * weave);
}

uint32_t Metal(double u, double v) {
  // Scaling u by 0.1 makes the noise change slowly along u, so the streaks run along u.
  const double n = 0.78 + 0.12 * Noise(u * 0.1, v, 32, 81) + 0.1 * Noise(u, v, 8, 82);
  return Argb(n, n, n * 1.03);
}

uint32_t Sky(double u, double v) {
  // Zenith deep blue, horizon pale; a band of soft clouds in the middle.
  const double t = std::clamp(v, 0.0, 1.0);
  // Colour brightens linearly toward the horizon: v = 0 gives (0.25, 0.5, 0.92), and v = 1 gives
  // (0.8, 0.88, 0.98).
  double r = 0.25 + 0.55 * t, g = 0.5 + 0.38 * t, b = 0.92 + 0.06 * t;
  // A Gaussian band centred at v = 0.6 limits the clouds. Each channel is then pulled toward white
  // by the cloud amount.
  const double band = std::exp(-std::pow((t - 0.6) / 0.22, 2));
  const double cloud = std::clamp((Fractal(u, v * 0.5, 8, 91) - 0.5) * 3.0, 0.0, 1.0) * band;
  r += (1 - r) * cloud;
  g += (1 - g) * cloud;
  b += (1 - b) * cloud;
  return Argb(r, g, b);
}

uint32_t Backdrop(double u, double v) {
  // Dark blue painted boards with gold stars and a lighter lower band.
  double r = 0.1, g = 0.16, b = 0.45;
  if (v > 0.8) r = 0.75, g = 0.12, b = 0.15;
  // A 6 × 4 grid of star cells. The radius 0.12 ± 0.07·cos(5θ) gives five points, and no stars are
  // drawn below v = 0.78, clear of the red band.
  const double su = u * 6 - std::floor(u * 6) - 0.5, sv = v * 4 - std::floor(v * 4) - 0.5;
  const double angle = std::atan2(sv, su), radius = std::sqrt(su * su + sv * sv);
  const double star = 0.12 + 0.07 * std::cos(5 * angle);
  if (v < 0.78 && radius < star) r = 1.0, g = 0.82, b = 0.2;
  const double n = 0.9 + 0.1 * Noise(u, v, 16, 101);
  return Argb(r * n, g * n, b * n);
}


uint32_t Leaves(double u, double v) {
  const double n = Fractal(u, v, 8, 111);
  // Texels where the fine noise exceeds 0.7 are lifted by 15% as highlights.
  const double dots = Noise(u, v, 32, 112) > 0.7 ? 1.15 : 1.0;
  return Argb((0.12 + 0.2 * n) * dots, (0.42 + 0.35 * n) * dots, (0.1 + 0.1 * n) * dots);
}

uint32_t Propeller(double u, double v) {
  // Two blades and the blur of their sweep; the disc maps u, v to the plane.
  const double x = u * 2 - 1, y = v * 2 - 1;
  const double r = std::sqrt(x * x + y * y);
  // Texels outside the unit disc return 0, fully transparent.
  if (r > 1) return 0;
  if (r < 0.12) return Argb(0.25, 0.25, 0.28);
  const double angle = std::atan2(y, x);
  const double blade = std::fabs(std::sin(angle));  // 0 along the blade axis
  // |sin θ| is small near θ = 0 and π, which gives two opposite blades. The blade width shrinks
  // outward: the threshold is 0.09 at r = 0.2 and 0.018 at r = 1.
  if (blade < 0.09 * (1.2 - r)) return Argb(0.18, 0.14, 0.1, 1.0);
  const double blur = 0.1 + 0.22 * (1 - r);
  // The sweep is more transparent toward the rim (alpha 0.1 + 0.22·(1 − r)), while the outer edge
  // beyond r = 0.93 gets alpha 0.55.
  return Argb(0.75, 0.75, 0.78, r > 0.93 ? 0.55 : blur);
}

constexpr uint32_t kRingRed = 0xFFE61414, kRingWhite = 0xFFFFFFFF;

// Rings with smooth edges, red outside and in the middle.
void DrawRings(Image& image, float cx, float cy, float radius) {
  // Five circles from largest to smallest, each one fifth smaller, each painted over the last: k =
  // 0 and 4 are red, so the outer ring and the centre are red.
  for (int k = 0; k < 5; ++k) FillCircle(image, cx, cy, radius * (5 - k) / 5, k % 2 ? kRingWhite : kRingRed);
}

Image Target() {
  Image image(128, 128, 0xFFFAF2D8);
  // A radius of 63.5 about (64, 64) keeps the rings inside the 128-pixel square.
  DrawRings(image, 64, 64, 63.5f);
  return image;
}

std::vector<Point> Star(float cx, float cy, float outer, float inner) {
  std::vector<Point> points;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36° apart starting at −π/2, alternating between the outer and inner radius.
    const float a = float(kPi) * (i / 5.0f - 0.5f);
    const float r = i % 2 ? inner : outer;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return points;
}

// Four fairground posters in the quarters of one sheet, each seen across
// the booth a few paces away: a coloured ground with a white border, a
// target and a line of text.
Image Posters() {
  struct Sheet {
    uint32_t top, bottom;
    const char* text;
  };
  const Sheet sheets[4] = {{0xFF2A7BE8, 0xFF123C9A, "HIT IT!"},
                           {0xFFFFC62A, 0xFFE07A10, "3 SHOTS"},
                           {0xFF3CC850, 0xFF14783A, "WIN A BEAR"},
                           {0xFFF0508C, 0xFFA0185A, "PRIZES!"}};
  const int tile = 256;
  Image image(2 * tile, 2 * tile);
  TextRenderer font;
  for (int k = 0; k < 4; ++k) {
    // k % 2 picks the column and k / 2 the row: k = 3 sits at (256, 256).
    const float x = float(tile * (k % 2)), y = float(tile * (k / 2));
    FillRoundRectGradient(image, x, y, x + tile, y + tile, 0, sheets[k].top, sheets[k].bottom);
    StrokeRoundRect(image, x + 10, y + 10, x + tile - 10, y + tile - 10, 14, 8, 0xFFFFF8E8);
    for (const Point& corner : {Point{x + 40, y + 40}, Point{x + tile - 40, y + 40}})
      FillPolygon(image, Star(corner.x, corner.y, 18, 8), 0xFFFFF0A0);
    // The dark disc is 4 pixels wider than the rings, giving them a dark rim.
    FillCircle(image, x + tile / 2.0f, y + 108, 78, 0xFF200808);
    DrawRings(image, x + tile / 2.0f, y + 108, 74);
    // Without an open font the posters are still written, but without their text.
    if (font.IsOpen()) {
      TextStyle style;
      style.top = 0xFFFFFFFF;
      style.bottom = 0xFFFFE890;
      style.outline = 0xFF200808;
      style.outlineWidth = 4;
      // The text box starts 22 pixels in and is 212 pixels wide, centred in the tile.
      DrawText(image, font, sheets[k].text, int(x) + 22, int(y) + 190, tile - 44, 52, 48, Align::Centre, style);
    }
  }
  return image;
}

}  // namespace

bool WriteMeshTextures(const std::string& root) {
  struct Item {
    const char* name;
    int width, height;
    uint32_t (*shade)(double, double);
    // Only the backdrop overrides this, with 3 × 3 samples per pixel to smooth its star edges.
    int samples = 1;
  };
  const Item items[] = {
      {tex::kFur, 64, 64, Fur},         {tex::kWool, 64, 64, Wool},         {tex::kSpots, 64, 64, Spots},
      {tex::kStripes, 64, 64, Stripes}, {tex::kWood, 64, 64, Wood},         {tex::kGrass, 128, 128, Grass},
      {tex::kGravel, 64, 64, Gravel},   {tex::kCanvas, 64, 64, Canvas},     {tex::kMetal, 32, 32, Metal},
      {tex::kSky, 128, 128, Sky},       {tex::kBackdrop, 512, 256, Backdrop, 3}, {tex::kLeaves, 64, 64, Leaves},
      {tex::kPropeller, 128, 128, Propeller},
  };
  bool ok = true;
  for (const Item& item : items)
    ok = WriteTga(root + "/Textures/" + item.name, Paint(item.width, item.height, item.shade, item.samples)) && ok;
  ok = WriteTga(root + "/Textures/" + tex::kTarget, Target()) && ok;
  ok = WriteTga(root + "/Textures/" + tex::kPosters, Posters()) && ok;
  return ok;
}

}  // namespace makedata
