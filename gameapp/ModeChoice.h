#pragma once
// Which display modes the options' resolution and colour depth stand for:
// 800 x 600 or the highest mode, in a 16-bit or a 32-bit format.
#include <d3d8.h>

#include "app/RenderApp.h"

constexpr INT NoMode = -1;

struct ModeIndices {
  INT Mode800x600x16 = NoMode;
  INT Mode800x600x32 = NoMode;
  INT ModeHighest16 = NoMode;
  INT ModeHighest32 = NoMode;
};

// 800 x 600 searched from the front, the highest from the back of a list
// sorted by format, width and height. An index for which no mode qualifies
// keeps its value.
void FindModeIndices(const ModeEntry* modes, UINT count, ModeIndices* indices);

// The mode the options ask for (resolution 1: 800 x 600, else the highest;
// colour depth 1: 32-bit, else 16-bit); NoMode when the device has none.
INT ModeForOptions(BYTE resolution, BYTE colorDepth, const ModeIndices& indices);
