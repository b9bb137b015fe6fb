#pragma once
// A display mode smaller than the desktop, shown scaled on it. The program
// sees the mode's pixels (client rectangle, cursor, mouse messages); the
// window has the desktop's. The picture keeps the mode's shape, with bars
// where the desktop's shape differs. Pure arithmetic, no SDL.
#include "win_sdl.h"
#include "win_types.h"

namespace win32 {

struct ModeMapping {
  int modeWidth = 0;
  int modeHeight = 0;
  RECT picture = {0, 0, 0, 0};  // where the mode is shown, in window pixels
};

ModeMapping MapModeOnto(int modeWidth, int modeHeight, int windowWidth, int windowHeight);

// The window pixel at the middle of a mode pixel.
POINT ModeToWindow(const ModeMapping& mapping, POINT mode);
// The mode pixel under a window pixel; a pixel in the bars or beyond the
// window counts as the nearest edge of the picture.
POINT WindowToMode(const ModeMapping& mapping, POINT window);
// A rectangle of the mode (right and bottom exclusive) in window pixels.
RECT ModeRectToWindow(const ModeMapping& mapping, const RECT& mode);

}  // namespace win32
