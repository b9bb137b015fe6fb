#pragma once
// The device's render states, lights, material and fog set on GL's
// fixed-function pipeline, through the state cache.
#include <d3d8.h>

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/DrawFill.h"
#include "platform/d3d8/GlStateCache.h"
#include "platform/d3d8/VertexPipeline.h"

namespace d3d8 {

// Depth, stencil, colour writes and scissor, on a target targetHeight rows high.
void ApplyFill(GlStateCache& state, const DrawFill& fill, UINT targetHeight);
// The fill, and alpha test, blending, culling, polygon mode, shading and
// the viewport, on a target of the given size.
void ApplyRenderStates(GlStateCache& state, const GlFunctions& gl, const DeviceState& s, const DrawFill& fill,
                       bool pretransformed, UINT targetWidth, UINT targetHeight);
// Lighting on: the light model, the material and up to maxLights lights.
void ApplyLighting(GlStateCache& state, const DeviceState& s, const FvfLayout& layout, int maxLights);
// radialFog: GL offers fog by distance from the eye (GL_NV_fog_distance).
void ApplyFog(GlStateCache& state, const DeviceState& s, bool pretransformed, bool radialFog);

}  // namespace d3d8
