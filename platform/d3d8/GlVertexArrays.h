#pragma once
// GL's vertex arrays pointed into a draw's buffer objects by its vertex
// layout: positions, colours, normals, specular colours and the coordinate
// sets of the texture units the draw samples.
#include "platform/d3d8/GlBuffers.h"
#include "platform/d3d8/GlStateCache.h"
#include "platform/d3d8/RenderBackend.h"

namespace d3d8 {

// lighting: normals are read; colourSum: unlit specular colours are added
// after texturing; unitUsed: the first `units` units the draw samples.
void SetVertexArrays(GlStateCache& state, const GlFunctions& gl, const DrawCall& call, const ResolvedDraw& r,
                     bool lighting, bool colourSum, int units, const bool unitUsed[kStageCount]);

}  // namespace d3d8
