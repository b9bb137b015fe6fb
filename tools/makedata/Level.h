#pragma once
#include "tools/makedata/XWriter.h"

// The fairground around the player: 148 flat top-level frames with identity
// matrices and world-space meshes. The game addresses them by index only:
// 141 is the sky (drawn first), 24 the counter in front of the player (drawn
// after the shadows), the colour-blended set holds lamps and coloured glass,
// and the shadow-less set holds ground, walls, thin and flat things.
namespace makedata {

constexpr int kLevelMeshCount = 148;
constexpr int kSkyIndex = 141;
constexpr int kCounterIndex = 24;

bool LevelIsColourBlended(int index);
bool LevelCastsShadow(int index);

XScene LevelScene();

}  // namespace makedata
