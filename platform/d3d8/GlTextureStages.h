#pragma once
// The device's texture stages as GL texture units: each stage's colour and
// alpha operations become a GL_COMBINE combiner on its unit, and a stage
// that only hands the running colour on is switched off.
#include "platform/d3d8/GlStateCache.h"
#include "platform/d3d8/GlTextures.h"
#include "platform/d3d8/RenderBackend.h"

namespace d3d8 {

// Sets the first `units` units for the draw; unitUsed tells, per unit,
// whether the draw samples it.
void ApplyTextureStages(GlStateCache& state, GlTextures& textures, const DrawCall& call, int units,
                        bool unitUsed[kStageCount]);

}  // namespace d3d8
