#pragma once
#include "tools/makedata/XWriter.h"

// The fairground around the player: 148 flat top-level frames with identity
// matrices and world-space meshes. The game addresses them by index only:
// 141 is the sky (drawn first), 24 the counter in front of the player (drawn
// after the shadows), the colour-blended set holds lamps and coloured glass,
// and the shadow-less set holds walls, cloth, thin poles, round, large and
// distant things. The shadow-casting set holds a few props whose shadows are
// clean and cheap, and things that throw none because every face of theirs
// looks towards the light: the ground, the track, slopes and domes.
namespace makedata {

constexpr int kLevelMeshCount = 148;
constexpr int kSkyIndex = 141;
constexpr int kCounterIndex = 24;

bool LevelIsColourBlended(int index);
bool LevelCastsShadow(int index);

XScene LevelScene();

}  // namespace makedata
