#include "Interface.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <random>
#include <vector>

#include "Paint.h"

namespace makedata {

namespace {

constexpr float kPi = 3.14159265f;

// Palette: warm fairground gold on dark outlines reads over the dimmed blue view.
const uint32_t kCream = 0xFFFFF6D8;
const uint32_t kGold = 0xFFFFC23A;
const uint32_t kDarkBrown = 0xFF2A1200;
const uint32_t kHotWhite = 0xFFFFFFFF;
const uint32_t kHotOrange = 0xFFFF7A1A;
const uint32_t kHotOutline = 0xFF3A0800;
const uint32_t kHotGlow = 0xB0FFA030;
const uint32_t kPanelTop = 0xE0202A6A;
const uint32_t kPanelBottom = 0xE00C1034;

TextStyle ButtonStyle(int height, bool highlighted) {
  TextStyle style;
  style.outlineWidth = std::max(2.0f, height / 14.0f);
  style.shadowOffset = std::max(1.0f, height / 24.0f);
  if (highlighted) {
    style.top = kHotWhite;
    style.bottom = kHotOrange;
    style.outline = kHotOutline;
    style.glow = kHotGlow;
    style.glowRadius = std::max(3, height / 8);
  } else {
    style.top = kCream;
    style.bottom = kGold;
    style.outline = kDarkBrown;
  }
  return style;
}

TextStyle PlainStyle(uint32_t top, uint32_t bottom, uint32_t outline, float outlineWidth) {
  TextStyle style;
  style.top = top;
  style.bottom = bottom;
  style.outline = outline;
  style.outlineWidth = outlineWidth;
  return style;
}

void FillEllipse(Image& image, float cx, float cy, float rx, float ry, uint32_t color) {
  std::vector<Point> points;
  for (int i = 0; i < 48; ++i) {
    const float a = 2.0f * kPi * i / 48.0f;
    points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  FillPolygon(image, points, color);
}

// Outlined polygon: a dark rim then the fill.
void OutlinedPolygon(Image& image, const std::vector<Point>& points, float rim, uint32_t fill, uint32_t edge) {
  for (size_t i = 0; i < points.size(); ++i)
    DrawLine(image, points[i], points[(i + 1) % points.size()], rim * 2.0f, edge);
  FillPolygon(image, points, fill);
}

std::vector<Point> Transformed(const std::vector<Point>& points, float x, float y, float scale) {
  std::vector<Point> out;
  for (const Point& p : points) out.push_back({x + p.x * scale, y + p.y * scale});
  return out;
}

// Weapon silhouettes in an 80 x 50 design box, placed at (x, y) with a scale.
void DrawBazooka(Image& image, float x, float y, float s, uint32_t metal, uint32_t edge) {
  const float rim = 1.5f * s;
  OutlinedPolygon(image, Transformed({{26, 30}, {34, 30}, {32, 44}, {26, 44}}, x, y, s), rim, metal, edge);  // grip
  OutlinedPolygon(image, Transformed({{2, 16}, {12, 20}, {66, 20}, {78, 15}, {78, 35}, {66, 30}, {12, 30}, {2, 34}},
                                     x, y, s), rim, metal, edge);  // tube with flared ends
  OutlinedPolygon(image, Transformed({{40, 12}, {48, 12}, {48, 20}, {40, 20}}, x, y, s), rim, metal, edge);  // sight
  DrawLine(image, {x + 14 * s, y + 25 * s}, {x + 64 * s, y + 25 * s}, 2.0f * s, WithAlpha(edge, 90));
}

void DrawMachineGun(Image& image, float x, float y, float s, uint32_t metal, uint32_t edge) {
  const float rim = 1.5f * s;
  OutlinedPolygon(image, Transformed({{46, 21}, {79, 21}, {79, 26}, {46, 26}}, x, y, s), rim, metal, edge);  // barrel
  OutlinedPolygon(image, Transformed({{30, 34}, {38, 34}, {42, 48}, {33, 48}}, x, y, s), rim, metal, edge);  // magazine
  OutlinedPolygon(image, Transformed({{14, 16}, {50, 16}, {50, 32}, {14, 32}}, x, y, s), rim, metal, edge);  // body
  OutlinedPolygon(image, Transformed({{1, 18}, {14, 18}, {14, 30}, {4, 38}, {1, 38}}, x, y, s), rim, metal, edge);  // stock
  OutlinedPolygon(image, Transformed({{18, 32}, {25, 32}, {23, 42}, {17, 42}}, x, y, s), rim, metal, edge);  // grip
  for (int i = 0; i < 4; ++i)
    DrawLine(image, {x + (52 + 6 * i) * s, y + 20 * s}, {x + (52 + 6 * i) * s, y + 27 * s}, 1.5f * s,
             WithAlpha(edge, 120));
}

void DrawCannon(Image& image, float x, float y, float s, uint32_t metal, uint32_t edge) {
  const float rim = 1.5f * s;
  OutlinedPolygon(image, Transformed({{14, 32}, {72, 8}, {77, 19}, {20, 43}}, x, y, s), rim, metal, edge);  // barrel
  FillCircle(image, x + 75 * s, y + 13.5f * s, 4.5f * s, edge);  // muzzle
  const float cx = x + 30 * s, cy = y + 36 * s, r = 12 * s;
  FillCircle(image, cx, cy, r + rim, edge);
  FillCircle(image, cx, cy, r, Mix(metal, edge, 0.25f));
  for (int i = 0; i < 6; ++i) {
    const float a = kPi * i / 3.0f;
    DrawLine(image, {cx, cy}, {cx + std::cos(a) * r, cy + std::sin(a) * r}, 2.0f * s, edge);
  }
  FillCircle(image, cx, cy, 3.0f * s, edge);
}

// A thick plus sign centred at (cx, cy), arm length `arm`.
void DrawPlus(Image& image, float cx, float cy, float arm, float thickness, uint32_t top, uint32_t bottom,
              uint32_t edge) {
  auto plus = [&](float grow, uint32_t color) {
    FillRoundRect(image, cx - arm - grow, cy - thickness / 2 - grow, cx + arm + grow, cy + thickness / 2 + grow,
                  thickness / 4 + grow, color);
    FillRoundRect(image, cx - thickness / 2 - grow, cy - arm - grow, cx + thickness / 2 + grow, cy + arm + grow,
                  thickness / 4 + grow, color);
  };
  plus(3.0f, edge);
  plus(0.0f, Mix(top, bottom, 0.5f));
  plus(-thickness * 0.25f, top);
}

// Night sky, bunting awning and a rail of tin ducks: the look of the splash and loading pictures.
void PaintFairground(Image& image, uint32_t skyTop, uint32_t skyBottom, unsigned seed) {
  FillVerticalGradient(image, skyTop, skyBottom);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 90; ++i) {
    const float x = unit(random) * image.width, y = unit(random) * image.height * 0.7f;
    FillCircle(image, x, y, 0.6f + unit(random) * 1.2f, WithAlpha(0xFFFFF4C0, 120 + int(unit(random) * 135)));
  }
  // Striped awning with a scalloped edge.
  const int stripes = 10;
  const float stripeWidth = float(image.width) / stripes;
  for (int i = 0; i < stripes; ++i) {
    const uint32_t color = (i % 2) ? 0xFFF4F0E8 : 0xFFD0202A;
    FillPolygon(image, {{i * stripeWidth, 0}, {(i + 1) * stripeWidth, 0}, {(i + 1) * stripeWidth, 44}, {i * stripeWidth, 44}},
                color);
    FillCircle(image, (i + 0.5f) * stripeWidth, 44, stripeWidth / 2, color);
  }
  // Counter at the bottom with a rail and a row of ducks.
  const float rail = image.height - 70.0f;
  FillRoundRect(image, -10, rail + 28, image.width + 10.0f, image.height + 10.0f, 6, 0xFF6A3A1A);
  FillRoundRect(image, -10, rail + 28, image.width + 10.0f, rail + 36, 3, 0xFF9A5A2A);
  FillRoundRect(image, -10, rail - 2, image.width + 10.0f, rail + 4, 3, 0xFFB8B8C8);
  const uint32_t duckColors[] = {0xFFFFD21F, 0xFF4FC3F7, 0xFFFF8A3D, 0xFF8BE05A, 0xFFF06292};
  for (int i = 0; i < 7; ++i) {
    const float x = 50.0f + i * (image.width - 100.0f) / 6.0f;
    const uint32_t body = duckColors[(i + seed) % 5];
    FillEllipse(image, x, rail - 14, 22, 13, 0xFF1A1A1A);
    FillEllipse(image, x, rail - 14, 20, 11, body);
    FillCircle(image, x + 14, rail - 32, 10, 0xFF1A1A1A);
    FillCircle(image, x + 14, rail - 32, 8.5f, body);
    FillPolygon(image, {{x + 21, rail - 34}, {x + 32, rail - 31}, {x + 21, rail - 28}}, 0xFFFF7A00);
    FillCircle(image, x + 16, rail - 34, 1.8f, 0xFF101010);
    FillPolygon(image, {{x - 22, rail - 22}, {x - 12, rail - 16}, {x - 20, rail - 10}}, Mix(body, 0xFF000000, 0.25f));
  }
}

void DrawTitle(Image& image, const TextRenderer& font, int y, int height) {
  TextStyle title = PlainStyle(0xFFFFF3B0, 0xFFFF9A1A, 0xFF3A1000, 4.0f);
  title.shadowOffset = 4.0f;
  title.glow = 0x90FFC040;
  title.glowRadius = 8;
  DrawText(image, font, "PELMORA", 40, y, image.width - 80, height, height, Align::Centre, title);
}

Image Splash(const TextRenderer& font) {
  Image image(640, 499);
  PaintFairground(image, 0xFF0A1440, 0xFF3A1250, 7);
  DrawTitle(image, font, 90, 120);
  DrawText(image, font, "SHOOTING GALLERY", 60, 210, 520, 50, 40, Align::Centre,
           PlainStyle(0xFFFFFFFF, 0xFF9AD8FF, 0xFF061030, 3.0f));
  DrawText(image, font, "Loading...", 60, 290, 520, 40, 28, Align::Centre,
           PlainStyle(0xFFFFFFFF, 0xFFE0E0E0, 0xFF000000, 2.0f));
  return image;
}

Image Loading(const TextRenderer& font, int index) {
  static const char* const kHints[5][2] = {
      {"Move the mouse to aim,", "the left button fires."},
      {"Hold the left button down", "for machine-gun bursts."},
      {"Wheel or keys 1, 2, 3", "change the weapon."},
      {"Each animal scores 1 point,", "the pilot scores 20."},
      {"Three hits in a row", "earn you another weapon."},
  };
  static const uint32_t kSky[5][2] = {{0xFF0A1440, 0xFF3A1250}, {0xFF101C50, 0xFF30124A}, {0xFF081A3A, 0xFF1E2C60},
                                      {0xFF1A1040, 0xFF48163C}, {0xFF0C1A48, 0xFF3A1A5A}};
  Image image(640, 499);
  PaintFairground(image, kSky[index][0], kSky[index][1], 11 + unsigned(index));
  DrawTitle(image, font, 60, 90);
  DrawText(image, font, "LOADING", 60, 150, 520, 44, 36, Align::Centre,
           PlainStyle(0xFFFFFFFF, 0xFF9AD8FF, 0xFF061030, 3.0f));
  // Progress: one more lamp lit on each picture.
  for (int i = 0; i < 5; ++i) {
    const float x = 240.0f + i * 40.0f;
    FillCircle(image, x, 215, 12, 0xFF101010);
    FillCircle(image, x, 215, 10, i <= index ? 0xFFFFD040 : 0xFF404858);
    if (i <= index) FillCircle(image, x - 3, 212, 3.5f, 0xFFFFFFE0);
  }
  FillRoundRect(image, 70, 250, 570, 350, 14, 0xB0000010);
  StrokeRoundRect(image, 70, 250, 570, 350, 14, 3, 0xFFFFC23A);
  const TextStyle hint = PlainStyle(0xFFFFFFFF, 0xFFFFE6A0, 0xFF000000, 2.0f);
  DrawText(image, font, kHints[index][0], 90, 258, 460, 42, 30, Align::Centre, hint);
  DrawText(image, font, kHints[index][1], 90, 300, 460, 42, 30, Align::Centre, hint);
  return image;
}

Image Logo(const TextRenderer& font) {
  Image image(64, 64);
  const uint32_t rings[] = {0xFFFFFFFF, 0xFFD8202A, 0xFFFFFFFF, 0xFFD8202A};
  FillCircle(image, 32, 32, 31, 0xFF1A0A00);
  for (int i = 0; i < 4; ++i) FillCircle(image, 32, 32, 29.0f - i * 6.5f, rings[i]);
  DrawText(image, font, "P", 12, 10, 40, 44, 40, Align::Centre, PlainStyle(0xFFFFF3B0, 0xFFFFA020, 0xFF1A0A00, 2.5f));
  return image;
}

Image Banner(const TextRenderer& font) {
  // Drawn 442 x 54 at the top left; its right end lies under the score panel, so it stays clear.
  Image image(442, 54);
  FillRoundRect(image, 2, 6, 372, 48, 20, 0x90000018);
  StrokeRoundRect(image, 2, 6, 372, 48, 20, 2, 0xC0FFC23A);
  TextStyle style = PlainStyle(kCream, kGold, kDarkBrown, 2.5f);
  DrawText(image, font, "PELMORA  shooting gallery", 18, 8, 340, 38, 30, Align::Centre, style);
  return image;
}

Image Digit(const TextRenderer& font, int digit, bool alternative) {
  // The game sets the digits of a number side by side, one cell each, so
  // the digit fills its cell: every digit is drawn as tall as the cell
  // allows and widened to its width (the narrow ones less, so that a "1"
  // keeps its shape), and a number then reads as one word.
  const int cell = 64;
  const float outline = 3.5f;
  const int room = cell - 2 * int(std::ceil(outline)) - 2;  // the letters' box inside the outline
  const int detail = 160;                                   // drawn large, then scaled into the box
  auto ink = [&](int d) { return font.Render(std::string(1, char('0' + d)), detail, 0, detail / 24.0f); };
  int tallest = 1;
  for (int d = 0; d < 10; ++d) tallest = std::max(tallest, ink(d).height);
  const Mask glyph = ink(digit);
  const float scaleY = float(room) / tallest;
  const float scaleX = std::min(float(room) / std::max(1, glyph.width), scaleY * 1.7f);
  const int width = std::max(1, int(std::lround(glyph.width * scaleX)));
  const int height = std::max(1, int(std::lround(glyph.height * scaleY)));
  const int pad = int(std::ceil(outline)) + 1;
  Mask fill(width + 2 * pad, height + 2 * pad);
  const Mask small = Scaled(glyph, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      fill.value[size_t(y + pad) * fill.width + x + pad] = small.value[size_t(y) * width + x];
  const int left = (cell - fill.width) / 2, top = (cell - fill.height) / 2;
  const TextStyle style = alternative ? PlainStyle(0xFFE0F0FF, 0xFF5E9AD8, 0xFF06142C, outline)
                                      : PlainStyle(0xFFFFFFFF, 0xFFFFCC30, 0xFF301600, outline);
  Image image(cell, cell);
  const Mask rim = Dilate(fill, outline);
  PaintMask(image, rim, left + 1, top + 1, WithAlpha(style.outline, 128));
  PaintMask(image, rim, left, top, style.outline);
  PaintMaskGradient(image, fill, left, top, style.top, style.bottom);
  return image;
}

Image Marker(bool doubled) {
  Image image(50, 50);
  if (doubled) {
    DrawPlus(image, 14, 25, 10, 7, 0xFFE0F0FF, 0xFF5E9AD8, 0xFF06142C);
    DrawPlus(image, 36, 25, 10, 7, 0xFFE0F0FF, 0xFF5E9AD8, 0xFF06142C);
  } else {
    DrawPlus(image, 25, 25, 18, 11, 0xFFFFFFFF, 0xFFFFCC30, 0xFF301600);
  }
  return image;
}

Image WeaponIcon(const TextRenderer& font, int slot, bool inHand) {
  // 164.5 x 42 at a 640-wide screen. The counter's digits are drawn over the
  // middle, down to about y = 59 here: the weapon sits in the top left
  // corner, its key in the top right and its name along the whole bottom row,
  // as large and heavy as that row allows.
  Image image(329, 84);
  const uint32_t top = inHand ? 0xF0A85A10 : 0xC0283050;
  const uint32_t bottom = inHand ? 0xF0582A00 : 0xC0101428;
  FillRoundRectGradient(image, 2, 2, 327, 83, 14, top, bottom);
  StrokeRoundRect(image, 2, 2, 327, 83, 14, inHand ? 3.5f : 2.5f, inHand ? 0xFFFFE070 : 0xFF8090B0);
  const uint32_t metal = inHand ? 0xFFF2F2F8 : 0xFFA8B0C0;
  const uint32_t edge = 0xFF0A0A12;
  if (slot == 0) DrawBazooka(image, 8, 4, 0.92f, metal, edge);
  if (slot == 1) DrawMachineGun(image, 8, 4, 0.92f, metal, edge);
  if (slot == 2) DrawCannon(image, 8, 4, 0.92f, metal, edge);
  static const char* const kNames[3] = {"BAZOOKA", "MACHINE GUN", "CANNON"};
  TextStyle name = inHand ? PlainStyle(0xFFFFFFFF, 0xFFFFE08A, 0xFF200A00, 2.5f)
                          : PlainStyle(0xFFF0F2F8, 0xFFC0CCE4, 0xFF000000, 2.5f);
  name.weight = 1.5f;
  DrawText(image, font, kNames[slot], 12, 58, 305, 25, 32, Align::Centre, name);
  FillRoundRect(image, 270, 8, 312, 50, 8, inHand ? 0xFFFFE070 : 0xFF7080A0);
  FillRoundRect(image, 273, 11, 309, 47, 6, inHand ? 0xFF502400 : 0xFF182038);
  TextStyle key = PlainStyle(0xFFFFFFFF, inHand ? 0xFFFFD040 : 0xFFB0C0E0, 0xFF000000, 1.5f);
  key.weight = 1.0f;
  DrawText(image, font, std::string(1, char('1' + slot)), 273, 11, 36, 36, 30, Align::Centre, key);
  return image;
}

// A sight is drawn over whatever the player aims at: the red backdrop, the
// brown and the white animals, the dark wall. Every mark is laid three times,
// widest first: a dark outline, a white rim and the weapon's colour in the
// middle, all outlines before all rims before all colours, so that crossing
// marks stay whole. Halved on a 640-wide screen each layer still covers a
// whole pixel and the sight reads on any background.
Image Crosshair(int kind) {
  Image image(32, 32);
  const float c = 16.0f;
  struct Mark {
    bool ring;
    Point a, b;    // a line's ends; a ring's centre in a
    float radius;  // a ring's radius; 0 for a line
  };
  std::vector<Mark> marks;
  auto ring = [&](float radius) { marks.push_back({true, {c, c}, {c, c}, radius}); };
  auto line = [&](Point a, Point b) { marks.push_back({false, a, b, 0}); };
  uint32_t colour = 0;
  if (kind == 0) {  // bazooka: a ring
    colour = 0xFFFF3A28;
    ring(9.0f);
  } else if (kind == 1) {  // machine gun: an open cross
    colour = 0xFF40FF60;
    line({c, 2}, {c, 10}), line({c, 22}, {c, 30});
    line({2, c}, {10, c}), line({22, c}, {30, c});
  } else {  // cannon: a wide ring with four ticks inwards
    colour = 0xFFFFD020;
    ring(11.0f);
    line({c, 5}, {c, 9}), line({c, 23}, {c, 27});
    line({5, c}, {9, c}), line({23, c}, {27, c});
  }
  const float core = 2.0f, rim = 2.0f, outline = 2.0f;
  const struct Layer {
    float width;
    uint32_t color;
  } layers[] = {{core + 2 * (rim + outline), 0xE8000000}, {core + 2 * rim, 0xF8FFFFFF}, {core, colour}};
  for (const Layer& layer : layers)
    for (const Mark& mark : marks) {
      if (mark.ring)
        StrokeCircle(image, mark.a.x, mark.a.y, mark.radius, layer.width, layer.color);
      else
        DrawLine(image, mark.a, mark.b, layer.width, layer.color);
    }
  return image;
}

Image ScorePanel(const TextRenderer& font) {
  // 232 x 44 at a 640-wide screen; the score digits are centred over it.
  Image image(464, 88);
  FillRoundRectGradient(image, 4, 2, 460, 84, 22, kPanelTop, kPanelBottom);
  StrokeRoundRect(image, 4, 2, 460, 84, 22, 4, 0xFFFFC23A);
  DrawText(image, font, "SCORE", 18, 20, 82, 48, 26, Align::Centre, PlainStyle(kCream, kGold, kDarkBrown, 2.0f));
  // A small target at the right end.
  const uint32_t rings[] = {0xFFFFFFFF, 0xFFD8202A, 0xFFFFFFFF, 0xFFD8202A};
  FillCircle(image, 414, 43, 23, 0xFF1A0A00);
  for (int i = 0; i < 4; ++i) FillCircle(image, 414, 43, 21.0f - i * 5.0f, rings[i]);
  return image;
}

// The lit backing of a button or row under the pointer.
void HighlightPill(Image& image, float x0, float y0, float x1, float y1) {
  const float radius = (y1 - y0) / 2.0f;
  FillRoundRectGradient(image, x0, y0, x1, y1, radius, 0x90301000, 0xB0100400);
  StrokeRoundRect(image, x0, y0, x1, y1, radius, 2.0f, 0xF0FFD040);
}

Image Button(const TextRenderer& font, const std::string& text, int width, int height, bool highlighted) {
  Image image(width, height);
  if (highlighted) HighlightPill(image, 2, 2, width - 2.0f, height - 2.0f);
  TextStyle style = ButtonStyle(height, highlighted);
  if (height <= 32) style.weight = 1.5f;  // half as high in the default window: heavier letters
  DrawText(image, font, text, 4, 0, width - 8, height, int(height * 0.95f), Align::Centre, style);
  return image;
}

Image Banner(const TextRenderer& font, const std::string& text, int width, int height, uint32_t top,
             uint32_t bottom) {
  Image image(width, height);
  TextStyle style = PlainStyle(top, bottom, 0xFF140008, 4.0f);
  style.shadowOffset = 3.0f;
  style.glow = WithAlpha(bottom, 140);
  style.glowRadius = 6;
  DrawText(image, font, text, 0, 0, width, height, height, Align::Centre, style);
  return image;
}

// An options row's two pictures (files without ".tga") and their text:
// "label: value0" and "label: value1" on a panel `width` wide.
struct OptionRowText {
  const char* file0;
  const char* file1;
  const char* label;
  const char* value0;
  const char* value1;
  int width;
};

const OptionRowText kRows[] = {
    {"difficulty_usual", "difficulty_baby", "DIFFICULTY", "NORMAL", "EASY", 589},
    {"resolution_hi", "resolution_low", "RESOLUTION", "HIGH", "800 x 600", 354},
    {"color_depth_16", "color_depth_32", "COLOURS", "16 BIT", "32 BIT", 371},
    {"shadows_off", "shadows_on", "SHADOWS", "OFF", "ON", 290},
    {"fullscreen_off", "fullscreen_on", "FULL SCREEN", "OFF", "ON", 348},
    {"sound_off", "sound_on", "SOUND", "OFF", "ON", 235},
    {"music_off", "music_on", "MUSIC", "OFF", "ON", 235},
    {"invert mouse_off", "invert mouse_on", "INVERT MOUSE", "OFF", "ON", 420},
};

constexpr int kRowHeight = 32;

// The rows' text: heavy, with the outline of the buttons.
TextStyle OptionStyle(bool highlighted) {
  TextStyle style = ButtonStyle(kRowHeight, highlighted);
  style.weight = 1.5f;
  return style;
}

int OptionPad(const TextStyle& style) { return int(std::ceil(style.outlineWidth + style.shadowOffset)) + 1; }

// One text size for every row of the options page: the largest at which
// each row's text, in either state, fits inside its backing panel.
int OptionTextSize(const TextRenderer& font) {
  const TextStyle style = OptionStyle(false);
  const int pad = OptionPad(style);
  int size = 40;
  for (const OptionRowText& row : kRows)
    for (const char* value : {row.value0, row.value1})
      size = font.FitSize(std::string(row.label) + ": " + value, size, row.width - 2 * pad - 24,
                          kRowHeight - 2 * pad + 4, style.weight);
  return size;
}

// An option row: the setting's name in cream, its state in a colour of its
// own, on a dark panel that keeps it readable over the moving scene (the
// row under the pointer has its lit panel instead).
Image OptionRow(const TextRenderer& font, const std::string& label, const std::string& value, int width,
                bool highlighted, int size) {
  Image image(width, kRowHeight);
  if (highlighted) {
    HighlightPill(image, 1, 1, width - 1.0f, kRowHeight - 1.0f);
  } else {
    FillRoundRectGradient(image, 1, 1, width - 1.0f, kRowHeight - 1.0f, 15, 0xC0182050, 0xC008102C);
    StrokeRoundRect(image, 1, 1, width - 1.0f, kRowHeight - 1.0f, 15, 1.5f, 0xA0A0B8FF);
  }
  const std::string text = label + ": " + value;
  const TextStyle style = OptionStyle(highlighted);
  const int margin = OptionPad(style) + style.glowRadius;
  const Mask ink = font.Render(text, size, margin, style.weight);
  const int split = font.Render(label + ":", size, margin, style.weight).width - margin;  // where the value begins
  const int left = (width - ink.width) / 2, top = (kRowHeight - ink.height) / 2;
  if (style.glow) PaintMask(image, Blur(Dilate(ink, style.glowRadius * 0.5f), style.glowRadius), left, top, style.glow);
  const Mask outline = Dilate(ink, style.outlineWidth);
  PaintMask(image, outline, left + 1, top + 1, WithAlpha(style.outline, 128));
  PaintMask(image, outline, left, top, style.outline);
  const bool on = value == "ON";
  const uint32_t valueTop = highlighted ? 0xFFFFFFFF : (on ? 0xFFE0FFD0 : 0xFFFFE0D8);
  const uint32_t valueBottom = on || value != "OFF" ? (highlighted ? 0xFF60FF60 : 0xFF58D858)
                                                    : (highlighted ? 0xFFFF6050 : 0xFFE05848);
  Mask labelPart = ink, valuePart = ink;
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x) (x < split ? valuePart : labelPart).value[size_t(y) * ink.width + x] = 0.0f;
  PaintMaskGradient(image, labelPart, left, top, style.top, style.bottom);
  PaintMaskGradient(image, valuePart, left, top, valueTop, valueBottom);
  return image;
}

Image Pointer(bool second) {
  // The tip is the hot spot, so it sits on pixel (0, 0).
  Image image(32, 32);
  const std::vector<Point> arrow = {{0, 0}, {0, 25}, {6.5f, 19.5f}, {11, 29}, {15.5f, 27}, {11, 18}, {19, 18}};
  for (size_t i = 0; i < arrow.size(); ++i)
    DrawLine(image, arrow[i], arrow[(i + 1) % arrow.size()], 2.5f, 0xFF140800);
  FillPolygon(image, arrow, second ? 0xFFFF9A20 : 0xFFFFE040);
  FillPolygon(image, {{2, 5}, {2, 15}, {7, 11}}, second ? 0xFFFFD080 : 0xFFFFFFC0);
  if (second) FillCircle(image, 22, 8, 2.5f, 0xFFFFF0A0);
  return image;
}

Image Panel(int width, int height) {
  Image image(width, height);
  FillRoundRectGradient(image, 0, 0, float(width), float(height), 24, 0xF0182260, 0xF00A0E30);
  StrokeRoundRect(image, 3, 3, width - 3.0f, height - 3.0f, 20, 4, 0xFFFFC23A);
  return image;
}

Image Help(const TextRenderer& font) {
  Image image = Panel(800, 640);
  DrawText(image, font, "HOW TO PLAY", 40, 18, 720, 56, 48, Align::Centre, ButtonStyle(56, false));
  const TextStyle heading = PlainStyle(0xFFFFFFFF, 0xFF9AD8FF, 0xFF061030, 2.5f);
  const TextStyle body = PlainStyle(0xFFFFFFFF, 0xFFF0F0E0, 0xFF000000, 1.5f);
  struct Line {
    const char* text;
    bool isHeading;
  };
  static const Line kLines[] = {
      {"CONTROLS", true},
      {"Mouse: aim.    Left button: fire (hold it for bursts).", false},
      {"Wheel or keys 1, 2, 3: bazooka, machine gun, cannon.", false},
      {"Right button or Escape: pause and resume.", false},
      {"F5: window or full screen.    Alt+X: quit.", false},
      {"RULES", true},
      {"Each animal knocked over scores 1 point, the pilot 20.", false},
      {"The cannon knocks over a whole group of three animals.", false},
      {"Three direct hits in a row with one weapon earn another:", false},
      {"bazooka: 60 machine-gun rounds, machine gun: 10 cannon", false},
      {"balls, cannon: 20 bazooka rockets.", false},
      {"Hitting the pilot refills the weapons you have earned.", false},
      {"An empty weapon is put away; with no weapon left to fire,", false},
      {"the game is over. The easy game never runs out.", false},
  };
  int y = 84;
  for (const Line& line : kLines) {
    if (line.isHeading) {
      y += 6;
      DrawText(image, font, line.text, 50, y, 700, 38, 32, Align::Left, heading);
      y += 40;
    } else {
      DrawText(image, font, line.text, 60, y, 690, 34, 25, Align::Left, body);
      y += 36;
    }
  }
  return image;
}

Image Credits(const TextRenderer& font) {
  Image image = Panel(387, 292);
  DrawText(image, font, "CREDITS", 20, 14, 347, 48, 42, Align::Centre, ButtonStyle(48, false));
  TextStyle name = PlainStyle(0xFFFFF3B0, 0xFFFF9A1A, 0xFF3A1000, 3.0f);
  name.shadowOffset = 2.0f;
  DrawText(image, font, "PELMORA", 20, 72, 347, 56, 52, Align::Centre, name);
  const TextStyle body = PlainStyle(0xFFFFFFFF, 0xFFE8E8F0, 0xFF000000, 1.5f);
  static const char* const kLines[] = {"A fairground shooting gallery", "made by the Pelmora team.",
                                       "Models, pictures, sounds and music", "are made by its own tools."};
  int y = 140;
  for (const char* line : kLines) {
    DrawText(image, font, line, 24, y, 339, 30, 22, Align::Centre, body);
    y += (y == 170) ? 44 : 30;
  }
  return image;
}

Image ScoreHeader(const TextRenderer& font) {
  // The score table's text columns start at about 91, 228 and 888 of this width.
  Image image(1116, 44);
  FillRoundRectGradient(image, 2, 2, 1114, 42, 12, kPanelTop, kPanelBottom);
  StrokeRoundRect(image, 2, 2, 1114, 42, 12, 3, 0xFFFFC23A);
  const TextStyle style = PlainStyle(kCream, kGold, kDarkBrown, 2.0f);
  DrawText(image, font, "#", 86, 4, 60, 36, 30, Align::Left, style);
  DrawText(image, font, "NAME", 223, 4, 300, 36, 30, Align::Left, style);
  DrawText(image, font, "SCORE", 883, 4, 200, 36, 30, Align::Left, style);
  return image;
}

Image ScoreRow() {
  // Drawn behind each of up to fifteen rows: light enough to read the text over.
  Image image(1116, 38);
  FillRoundRectGradient(image, 2, 2, 1114, 36, 10, 0x70405CB0, 0x70182058);
  StrokeRoundRect(image, 2, 2, 1114, 36, 10, 1.5f, 0x80A0B8FF);
  return image;
}

}  // namespace

std::vector<NamedImage> DrawInterfaceImages() {
  TextRenderer font;
  std::vector<NamedImage> images;
  if (!font.IsOpen()) return images;
  auto add = [&](const std::string& name, Image image) { images.push_back({name, std::move(image)}); };

  add("menu.tga", Splash(font));
  for (int i = 0; i < 5; ++i) add("load_" + std::to_string(i) + ".tga", Loading(font, i));
  add("logo.tga", Logo(font));
  add("copyright_1.tga", Banner(font));

  for (int d = 0; d < 10; ++d) {
    add(std::to_string(d) + ".tga", Digit(font, d, false));
    add("c" + std::to_string(d) + ".tga", Digit(font, d, true));
  }
  for (int k = 0; k < 3; ++k) {
    add("on" + std::to_string(k + 1) + ".tga", WeaponIcon(font, k, true));
    add("off" + std::to_string(k + 1) + ".tga", WeaponIcon(font, k, false));
    add("pricel" + std::to_string(k + 1) + ".tga", Crosshair(k));
  }
  add("+.tga", Marker(false));
  add("++.tga", Marker(true));
  add("rzult.tga", ScorePanel(font));

  // A menu button's picture (file without ".tga"), its text and its size.
  struct ButtonText {
    const char* file;
    const char* text;
    int width, height;
  };
  static const ButtonText kButtons[] = {
      {"main_menu", "MAIN MENU", 223, 32},   {"restart_game", "PLAY AGAIN", 302, 32},
      {"start_game", "START GAME", 571, 69}, {"top_scores", "TOP SCORES", 531, 69},
      {"options", "OPTIONS", 361, 69},       {"help", "HELP", 225, 69},
      {"credits", "CREDITS", 361, 69},       {"exit", "EXIT", 209, 69},
      {"resume_game", "RESUME GAME", 278, 32},
  };
  for (const ButtonText& button : kButtons) {
    add(std::string(button.file) + ".tga", Button(font, button.text, button.width, button.height, false));
    add(std::string(button.file) + "#.tga", Button(font, button.text, button.width, button.height, true));
  }
  add("game_ower.tga", Banner(font, "GAME OVER", 512, 64, 0xFFFFB090, 0xFFE0201A));
  add("pause.tga", Banner(font, "PAUSE", 270, 64, 0xFFE8FFFF, 0xFF30A0FF));
  add("a005.tga", Pointer(false));
  add("a000.tga", Pointer(true));
  add("help1.tga", Help(font));
  add("credits_t.tga", Credits(font));

  add("options1.tga", Button(font, "OPTIONS", 168, 32, false));
  const int rowTextSize = OptionTextSize(font);
  for (const OptionRowText& row : kRows) {
    add(std::string(row.file0) + ".tga", OptionRow(font, row.label, row.value0, row.width, false, rowTextSize));
    add(std::string(row.file0) + "#.tga", OptionRow(font, row.label, row.value0, row.width, true, rowTextSize));
    add(std::string(row.file1) + ".tga", OptionRow(font, row.label, row.value1, row.width, false, rowTextSize));
    add(std::string(row.file1) + "#.tga", OptionRow(font, row.label, row.value1, row.width, true, rowTextSize));
  }

  add("top_scores1.tga", Button(font, "TOP SCORES", 250, 32, false));
  add("top_scores_up.tga", ScoreHeader(font));
  add("top_scores_.tga", ScoreRow());
  return images;
}

bool WriteInterfaceImages(const std::string& root) {
  const std::vector<NamedImage> images = DrawInterfaceImages();
  if (images.empty()) {
    std::fprintf(stderr, "makedata: no font found for the interface pictures\n");
    return false;
  }
  bool ok = true;
  for (const NamedImage& named : images) ok = WriteTga(root + "/Textures/" + named.name, named.image) && ok;
  return ok;
}

}  // namespace makedata
