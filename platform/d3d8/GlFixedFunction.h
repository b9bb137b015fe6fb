#pragma once
// The device's render states, lights, material and fog set on GL's
// fixed-function pipeline, through the state cache.
#include <d3d8.h>

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/GlStateCache.h"
#include "platform/d3d8/VertexPipeline.h"

namespace d3d8 {

// Depth, alpha test, blending, culling, fill, stencil, colour writes,
// viewport and scissor, on a target of the given size. limit, if given,
// keeps the draw within a rectangle of the target.
void ApplyRenderStates(GlStateCache& state, const GlFunctions& gl, const DeviceState& s, bool pretransformed,
                       const D3DRECT* limit, UINT targetWidth, UINT targetHeight);
// Lighting on: the light model, the material and up to maxLights lights.
void ApplyLighting(GlStateCache& state, const DeviceState& s, const FvfLayout& layout, int maxLights);
// radialFog: GL offers fog by distance from the eye (GL_NV_fog_distance).
void ApplyFog(GlStateCache& state, const DeviceState& s, bool pretransformed, bool radialFog);

}  // namespace d3d8
