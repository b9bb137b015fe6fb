#pragma once
// CPU side of vertex processing: the layout of flexible-vertex-format data
// (which GL reads as it is), mapping pre-transformed (screen-space)
// vertices to GL clip space with Direct3D's pixel-centre rule, and
// non-indexed vertex blending, which GL's fixed function lacks. Pure
// functions, tested without a context.
#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/DeviceState.h"

namespace d3d8 {

struct FvfLayout {
  bool valid = false;
  UINT size = 0;          // bytes per vertex
  bool pretransformed = false;
  int blendWeights = 0;   // beta floats used as weights
  int normalOffset = -1;
  int pointSizeOffset = -1;
  int diffuseOffset = -1;
  int specularOffset = -1;
  int texCount = 0;
  int texOffset[8] = {};
  int texSize[8] = {};    // floats per coordinate set
};

// The layout of an FVF code; invalid for codes without a position or with
// reserved bits set.
FvfLayout DescribeFvf(DWORD fvf);

// Screen-space (x, y, z, rhw) to clip space for a target of the given size:
// Direct3D puts pixel centres on integers, GL at +0.5, and y runs downwards.
// The position is scaled by 1/rhw so that interpolation stays perspective
// correct.
void MapPretransformed(float x, float y, float z, float rhw, UINT targetWidth, UINT targetHeight,
                       float clip[4]);

// The projection as GL takes it: Direct3D's clip z runs 0..w, GL's -w..w,
// so z' = 2z - w.
D3DMATRIX ClipProjection(const D3DMATRIX& projection);

// The number of world matrices a draw blends with (0: no blending), from
// D3DRS_VERTEXBLEND and the weights the vertices carry.
int BlendMatrixCount(DWORD vertexBlend, int weightsInVertex);

// Screen-space positions of count vertices (stride bytes apart) to clip
// space for a target of the given size: four floats per vertex into clip.
void ConvertPretransformed(const uint8_t* data, UINT stride, UINT count, UINT targetWidth, UINT targetHeight,
                           float* clip);

// Positions and normals of count vertices (stride bytes apart) blended into
// world space with world[0..blendCount]: six floats per vertex into out
// (position, then normal; a zero normal where the vertices have none).
void BlendVertices(const FvfLayout& layout, const uint8_t* data, UINT stride, UINT count,
                   const DeviceState& state, int blendCount, float* out);

// The number of vertices a draw of primitiveCount primitives uses; 0 for an
// unknown type.
UINT VertexCountFor(D3DPRIMITIVETYPE type, UINT primitiveCount);

}  // namespace d3d8
