/*
 * Turns the options' resolution and colour depth into display-mode indices. FindModeIndices scans
 * the mode list once for each of the four kinds and fills a ModeIndices. ModeForOptions then picks
 * one of those four indices from two option bytes.
 */
#include "gameapp/ModeChoice.h"

namespace {

bool Is16Bit(D3DFORMAT format) {
  return format == D3DFMT_R5G6B5 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
}
bool Is32Bit(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }
bool Is800x600(const ModeEntry& mode) { return mode.Width == 800 && mode.Height == 600; }

}  // namespace

void FindModeIndices(const ModeEntry* modes, UINT count, ModeIndices* indices) {
  for (UINT i = 0; i < count; ++i)
    if (Is800x600(modes[i]) && Is16Bit(modes[i].Format)) {
      indices->Mode800x600x16 = INT(i);
      break;
    }
  for (UINT i = 0; i < count; ++i)
    if (Is800x600(modes[i]) && Is32Bit(modes[i].Format)) {
      indices->Mode800x600x32 = INT(i);
      break;
    }
  // Scanning from the back takes the last qualifying entry; i-- > 0 tests before it decrements, so
  // a count of 0 runs no pass and index 0 is still visited.
  for (UINT i = count; i-- > 0;)
    if (Is16Bit(modes[i].Format)) {
      indices->ModeHighest16 = INT(i);
      break;
    }
  for (UINT i = count; i-- > 0;)
    if (Is32Bit(modes[i].Format)) {
      indices->ModeHighest32 = INT(i);
      break;
    }
}

// Any value other than 1 counts as "the other choice": resolution 0 with colour depth 0 gives
// ModeHighest16.
INT ModeForOptions(BYTE resolution, BYTE colorDepth, const ModeIndices& indices) {
  if (resolution == 1) return colorDepth == 1 ? indices.Mode800x600x32 : indices.Mode800x600x16;
  return colorDepth == 1 ? indices.ModeHighest32 : indices.ModeHighest16;
}
