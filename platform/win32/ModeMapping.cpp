/*
 * Converts between a display mode's pixel grid and the window pixels where that mode is shown
 * scaled. MapModeOnto stores the mode size and the centred picture rectangle from LetterboxRect,
 * and the three conversions scale through that rectangle with integer arithmetic. Each conversion
 * returns its input unchanged when the mode or the picture has no positive size.
 */
#include "ModeMapping.h"

#include <algorithm>
#include <cstdint>

namespace win32 {

namespace {

long long Clamp(long long value, long long low, long long high) { return std::min(std::max(value, low), high); }

// Floor division: points left of the picture must not round towards it.
long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

}  // namespace win32

// Fits the largest rectangle of the picture's shape into the area, centred. For a 640x480 picture
// in 1920x1080, 1920*480 > 1080*640, so the width becomes 1080*640/480 = 1440 and the result is
// {240, 0, 1680, 1080}. Sizes that are not positive give the whole area.
RECT LetterboxRect(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
    return {0, 0, std::max(areaWidth, 0), std::max(areaHeight, 0)};
  long long width = areaWidth, height = areaHeight;
  // Compare the shapes exactly: widths per height cross-multiplied.
  if (static_cast<long long>(areaWidth) * pictureHeight > static_cast<long long>(areaHeight) * pictureWidth)
    width = static_cast<long long>(areaHeight) * pictureWidth / pictureHeight;
  else
    height = static_cast<long long>(areaWidth) * pictureHeight / pictureWidth;
  const LONG left = static_cast<LONG>((areaWidth - width) / 2);
  const LONG top = static_cast<LONG>((areaHeight - height) / 2);
  return {left, top, left + static_cast<LONG>(width), top + static_cast<LONG>(height)};
}

namespace win32 {

ModeMapping MapModeOnto(int modeWidth, int modeHeight, int windowWidth, int windowHeight) {
  ModeMapping mapping;
  mapping.modeWidth = modeWidth;
  mapping.modeHeight = modeHeight;
  mapping.picture = LetterboxRect(modeWidth, modeHeight, windowWidth, windowHeight);
  return mapping;
}

// Pixel middles map to pixel middles: with a picture at least as large as
// the mode every mode pixel comes back from the window pixel it goes to.
POINT ModeToWindow(const ModeMapping& m, POINT mode) {
  const long long w = m.picture.right - m.picture.left, h = m.picture.bottom - m.picture.top;
  if (m.modeWidth <= 0 || m.modeHeight <= 0 || w <= 0 || h <= 0) return mode;
  // Scales the pixel's middle, (x + 0.5) * w / modeWidth, and floors it. With 640 mode pixels over
  // 1440 window pixels, x = 0 gives 1 and x = 639 gives 1438.
  const long long x = FloorDiv((2LL * mode.x + 1) * w, 2LL * m.modeWidth);
  const long long y = FloorDiv((2LL * mode.y + 1) * h, 2LL * m.modeHeight);
  return {static_cast<LONG>(Clamp(m.picture.left + x, INT32_MIN, INT32_MAX)),
          static_cast<LONG>(Clamp(m.picture.top + y, INT32_MIN, INT32_MAX))};
}

POINT WindowToMode(const ModeMapping& m, POINT window) {
  const long long w = m.picture.right - m.picture.left, h = m.picture.bottom - m.picture.top;
  if (m.modeWidth <= 0 || m.modeHeight <= 0 || w <= 0 || h <= 0) return window;
  // Inverts the scaling at the window pixel's middle. Floor division keeps points left of the
  // picture negative, so the clamp sends them to 0.
  const long long x = FloorDiv((2LL * (window.x - m.picture.left) + 1) * m.modeWidth, 2 * w);
  const long long y = FloorDiv((2LL * (window.y - m.picture.top) + 1) * m.modeHeight, 2 * h);
  return {static_cast<LONG>(Clamp(x, 0, m.modeWidth - 1)), static_cast<LONG>(Clamp(y, 0, m.modeHeight - 1))};
}

RECT ModeRectToWindow(const ModeMapping& m, const RECT& mode) {
  const long long w = m.picture.right - m.picture.left, h = m.picture.bottom - m.picture.top;
  if (m.modeWidth <= 0 || m.modeHeight <= 0 || w <= 0 || h <= 0) return mode;
  // Maps edges rather than middles, so rectangles that touch in the mode also touch in the window.
  // For example, 320 becomes left + 720.
  auto edgeX = [&](LONG x) { return static_cast<LONG>(m.picture.left + FloorDiv(x * w, m.modeWidth)); };
  auto edgeY = [&](LONG y) { return static_cast<LONG>(m.picture.top + FloorDiv(y * h, m.modeHeight)); };
  return {edgeX(mode.left), edgeY(mode.top), edgeX(mode.right), edgeY(mode.bottom)};
}

}  // namespace win32
