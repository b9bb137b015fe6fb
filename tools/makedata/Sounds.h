#pragma once
#include <vector>

#include "SoundPack.h"

namespace makedata {

// Every sound effect the game plays, synthesised: the cries of the thirty
// animals ("oops1".."oops30") and of the pilot ("oops0"), the comeback pops
// ("restore1".."restore4"), the track rattle loops ("vag1".."vag4"), the
// airplane engine loop ("airplane"), projectile falls ("loose1".."loose4"),
// the three weapon shots ("shot1".."shot3"), the ricochet ("ping") and the
// menu click ("dblclick"). Mono, 16-bit, 22050 Hz.
std::vector<PackSound> MakeGameSounds();

}  // namespace makedata
