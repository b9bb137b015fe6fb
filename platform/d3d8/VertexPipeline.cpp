/*
 * Turns FVF codes into byte offsets, maps screen-space vertices into GL clip space, rewrites
 * Direct3D projections for GL's depth range and blends vertices across world matrices on the CPU.
 * A layout from DescribeFvf tells BlendVertices where normals sit, BlendMatrixCount decides how
 * many stored weights it reads, and VertexCountFor sizes the range a draw reads.
 */
#include "platform/d3d8/VertexPipeline.h"

#include <cstring>

namespace d3d8 {

FvfLayout DescribeFvf(DWORD fvf) {
  FvfLayout l;
  if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) return l;
  UINT offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; l.pretransformed = true; break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5: {
      // Blend position codes step by 2 from XYZB1, so XYZB3 gives 3 betas and a 24-byte position.
      int betas = ((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1;
      offset = 12 + 4 * betas;
      // With UBYTE4 the last beta holds matrix indices, not a weight.
      l.blendWeights = (fvf & D3DFVF_LASTBETA_UBYTE4) ? betas - 1 : betas;
      break;
    }
    default: return l;
  }
  // Fields follow a fixed order; XYZ, NORMAL, DIFFUSE and one 2D set put the normal at 12, diffuse
  // at 24, texture at 28, size 36.
  if (fvf & D3DFVF_NORMAL) { l.normalOffset = offset; offset += 12; }
  if (fvf & D3DFVF_PSIZE) { l.pointSizeOffset = offset; offset += 4; }
  if (fvf & D3DFVF_DIFFUSE) { l.diffuseOffset = offset; offset += 4; }
  if (fvf & D3DFVF_SPECULAR) { l.specularOffset = offset; offset += 4; }
  l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // Beyond eight sets the layout stays invalid.
  if (l.texCount > 8) return l;
  for (int i = 0; i < l.texCount; ++i) {
    // Two bits per set, starting at bit 16, choose 2, 3, 4 or 1 floats.
    static const int kSizes[4] = {2, 3, 4, 1};
    l.texSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
    l.texOffset[i] = offset;
    offset += 4 * l.texSize[i];
  }
  l.size = offset;
  l.valid = true;
  return l;
}

void MapPretransformed(float x, float y, float z, float rhw, UINT targetWidth, UINT targetHeight,
                       float clip[4]) {
  // Zero rhw is treated as w = 1, and a negative w is made positive.
  float w = (rhw != 0.0f) ? 1.0f / rhw : 1.0f;
  if (w < 0) w = -w;
  // On a 640-wide target x = 0 lands at 1/640 - 1 = -0.9984, the centre of GL's first pixel
  // column.
  float ndcX = (x + 0.5f) * 2.0f / targetWidth - 1.0f;
  float ndcY = 1.0f - (y + 0.5f) * 2.0f / targetHeight;
  float ndcZ = 2.0f * z - 1.0f;
  clip[0] = ndcX * w;
  clip[1] = ndcY * w;
  clip[2] = ndcZ * w;
  clip[3] = w;
}

D3DMATRIX ClipProjection(const D3DMATRIX& projection) {
  // For row vectors these two entries give z' = 2z - w, leaving x, y and w alone.
  D3DMATRIX depthFix = IdentityMatrix();
  depthFix._33 = 2.0f;
  depthFix._43 = -1.0f;
  return MultiplyMatrices(projection, depthFix);
}

int BlendMatrixCount(DWORD vertexBlend, int weightsInVertex) {
  // Settings outside 1 to 3 weights mean no blending; otherwise the smaller of setting and stored
  // weights wins, so 3 set with 2 stored gives 2.
  if (vertexBlend < D3DVBF_1WEIGHTS || vertexBlend > D3DVBF_3WEIGHTS) return 0;
  int n = static_cast<int>(vertexBlend);
  return n < weightsInVertex ? n : weightsInVertex;
}

namespace {

void TransformPoint(const float p[3], const D3DMATRIX& m, float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
}

// Directions only: the translation row is ignored.
void TransformNormal(const float n[3], const D3DMATRIX& m, float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = n[0] * m.m[0][j] + n[1] * m.m[1][j] + n[2] * m.m[2][j];
}

float ReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

}  // namespace

void ConvertPretransformed(const uint8_t* data, UINT stride, UINT count, UINT targetWidth, UINT targetHeight,
                           float* clip) {
  for (UINT i = 0; i < count; ++i) {
    const uint8_t* v = data + static_cast<size_t>(i) * stride;
    MapPretransformed(ReadFloat(v), ReadFloat(v + 4), ReadFloat(v + 8), ReadFloat(v + 12), targetWidth, targetHeight,
                      clip + 4 * static_cast<size_t>(i));
  }
}

void BlendVertices(const FvfLayout& layout, const uint8_t* data, UINT stride, UINT count,
                   const DeviceState& state, int blendCount, float* out) {
  for (UINT i = 0; i < count; ++i) {
    const uint8_t* v = data + static_cast<size_t>(i) * stride;
    float pos[3] = {ReadFloat(v), ReadFloat(v + 4), ReadFloat(v + 8)};
    float normal[3] = {0, 0, 0};
    if (layout.normalOffset >= 0)
      for (int k = 0; k < 3; ++k) normal[k] = ReadFloat(v + layout.normalOffset + 4 * k);
    // Sum of w_j * (v * M_j) for j < n, plus the remaining weight on M_n.
    float acc[3] = {0, 0, 0}, accN[3] = {0, 0, 0}, rest = 1.0f;
    for (int j = 0; j <= blendCount; ++j) {
      // Weights start at byte 12, right after the position: blendCount 1 with 0.25 stored gives
      // world[0] 0.25 and world[1] 0.75.
      float w = j < blendCount ? ReadFloat(v + 12 + 4 * j) : rest;
      if (j < blendCount) rest -= w;
      float p[3], n[3];
      TransformPoint(pos, state.world[j], p);
      TransformNormal(normal, state.world[j], n);
      for (int k = 0; k < 3; ++k) {
        acc[k] += w * p[k];
        accN[k] += w * n[k];
      }
    }
    float* o = out + 6 * static_cast<size_t>(i);
    std::memcpy(o, acc, sizeof acc);
    std::memcpy(o + 3, accN, sizeof accN);
  }
}

// Four triangles use 6 vertices as a strip or fan and 12 as a list.
UINT VertexCountFor(D3DPRIMITIVETYPE type, UINT n) {
  if (n == 0) return 0;
  switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return 2 * n;
    case D3DPT_LINESTRIP: return n + 1;
    case D3DPT_TRIANGLELIST: return 3 * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n + 2;
    default: return 0;
  }
}

}  // namespace d3d8
