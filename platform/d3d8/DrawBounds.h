#pragma once
// Where on the target a draw can put pixels, told from its vertices.
#include "platform/d3d8/RenderBackend.h"
#include "platform/d3d8/StencilExtent.h"

namespace d3d8 {

// The bounds on screen of the vertices the draw reads, a little widened,
// within the draw's target; all of the target where they cannot be told (vertices
// blended on the processor, or any of them at or behind the eye).
D3DRECT DrawBounds(const DrawCall& call);

}  // namespace d3d8
