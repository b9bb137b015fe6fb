#pragma once
// CPU side of vertex processing: reading flexible-vertex-format data,
// mapping pre-transformed (screen-space) vertices to GL clip space with
// Direct3D's pixel-centre rule, and non-indexed vertex blending, which GL's
// fixed function lacks. Pure functions, tested without a context.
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

// A vertex ready for GL: position (object, world or clip space), normal,
// colours as RGBA bytes, and up to eight coordinate sets.
struct GlVertex {
  float position[4];
  float normal[3];
  uint8_t diffuse[4];
  uint8_t specular[4];
  float tex[8][4];
};

// Direct3D ARGB to GL's RGBA byte order.
void ArgbToRgba(DWORD argb, uint8_t out[4]);

// Screen-space (x, y, z, rhw) to clip space for a target of the given size:
// Direct3D puts pixel centres on integers, GL at +0.5, and y runs downwards.
// The position is scaled by 1/rhw so that interpolation stays perspective
// correct.
void MapPretransformed(float x, float y, float z, float rhw, UINT targetWidth, UINT targetHeight,
                       float clip[4]);

// The number of world matrices a draw blends with (0: no blending), from
// D3DRS_VERTEXBLEND and the weights the vertices carry.
int BlendMatrixCount(DWORD vertexBlend, int weightsInVertex);

// Decodes count vertices starting at data (stride bytes apart). With
// blendCount > 0 positions and normals are blended into world space with
// world[0..blendCount]; pre-transformed positions are mapped to clip space.
void DecodeVertices(const FvfLayout& layout, const uint8_t* data, UINT stride, UINT count,
                    const DeviceState& state, int blendCount, UINT targetWidth, UINT targetHeight,
                    std::vector<GlVertex>& out);

// The number of vertices a draw of primitiveCount primitives uses; 0 for an
// unknown type.
UINT VertexCountFor(D3DPRIMITIVETYPE type, UINT primitiveCount);

}  // namespace d3d8
