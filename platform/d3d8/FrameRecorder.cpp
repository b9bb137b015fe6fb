#include "platform/d3d8/FrameRecorder.h"

#include <cstring>

#include "platform/d3d8/Resources.h"
#include "platform/d3d8/VertexPipeline.h"

namespace d3d8 {

namespace {

uint64_t NextStamp() {
  static uint64_t recorded = 0;
  return ++recorded;
}

float ReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

void Transform(const float p[4], const D3DMATRIX& m, float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + p[3] * m.m[3][j];
}

// Whether the draw's culling drops the triangle: Direct3D culls by the
// winding as seen on screen; with y up, clockwise has a negative area.
bool Culled(const RecordedFrame::Vertex& a, const RecordedFrame::Vertex& b, const RecordedFrame::Vertex& c,
            DWORD cullMode) {
  if (cullMode == D3DCULL_NONE || a.clip[3] <= 0 || b.clip[3] <= 0 || c.clip[3] <= 0) return false;
  float ax = a.clip[0] / a.clip[3], ay = a.clip[1] / a.clip[3];
  float bx = b.clip[0] / b.clip[3], by = b.clip[1] / b.clip[3];
  float cx = c.clip[0] / c.clip[3], cy = c.clip[1] / c.clip[3];
  float area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
  return cullMode == D3DCULL_CCW ? area > 0 : area < 0;
}

}  // namespace

void RecordedFrame::Clear() {
  vertices.clear();
  indices.clear();
  draws.clear();
  stencilClears.clear();
  stamp = NextStamp();
}

void FrameRecorder::RecordStencilClear(const D3DRECT& area, DWORD value) {
  frame.stencilClears.push_back({frame.draws.size(), area, value});
  frame.stamp = NextStamp();
}

void FrameRecorder::Record(const DrawCall& call, const DrawFill& fill) {
  if (call.type != D3DPT_TRIANGLELIST && call.type != D3DPT_TRIANGLESTRIP && call.type != D3DPT_TRIANGLEFAN) return;
  const FvfLayout& layout = *call.layout;
  const DeviceState& s = *call.state;
  const VertexSource& source = call.vertices;
  const uint8_t* data = (source.buffer ? source.buffer->Data().data() : source.memory) +
                        (static_cast<size_t>(source.base) + call.first) * source.stride;

  D3DMATRIX toClip = call.blendCount > 0 ? MultiplyMatrices(s.view, ClipProjection(s.projection))
                                         : MultiplyMatrices(MultiplyMatrices(s.world[0], s.view),
                                                            ClipProjection(s.projection));
  // Vertex k of the draw (from first on), kept the first time a triangle uses it.
  auto vertex = [&](UINT k) -> RecordedFrame::Vertex {
    const uint8_t* v = data + static_cast<size_t>(k) * source.stride;
    RecordedFrame::Vertex out{};
    if (layout.pretransformed) {
      ConvertPretransformed(v, source.stride, 1, call.targetWidth, call.targetHeight, out.clip);
    } else {
      float position[4] = {ReadFloat(v), ReadFloat(v + 4), ReadFloat(v + 8), 1.0f};
      if (call.blendCount > 0) {
        float blended[6];
        BlendVertices(layout, v, source.stride, 1, s, call.blendCount, blended);
        std::memcpy(position, blended, 3 * sizeof(float));
      }
      Transform(position, toClip, out.clip);
    }
    out.colour = 0xFFFFFFFF;
    if (layout.diffuseOffset >= 0) std::memcpy(&out.colour, v + layout.diffuseOffset, 4);
    if (layout.texCount > 0) {
      out.u = ReadFloat(v + layout.texOffset[0]);
      if (layout.texSize[0] > 1) out.v = ReadFloat(v + layout.texOffset[0] + 4);
    }
    return out;
  };
  std::vector<int64_t> kept(call.count, -1);
  auto keep = [&](UINT k) -> uint32_t {
    if (kept[k] < 0) {
      kept[k] = static_cast<int64_t>(frame.vertices.size());
      frame.vertices.push_back(vertex(k));
    }
    return static_cast<uint32_t>(kept[k]);
  };

  // The draw's triangles, in the order they are drawn, as positions among
  // its vertices.
  UINT positions = call.count;
  const uint8_t* indexData = nullptr;
  UINT indexSize = 0;
  if (const IndexSource* ix = call.indices) {
    positions = ix->count;
    indexSize = ix->size;
    indexData = (ix->buffer ? ix->buffer->Data().data() : ix->memory) + static_cast<size_t>(ix->start) * ix->size;
  }
  auto at = [&](UINT k) -> uint32_t {
    if (!indexData) return k;
    uint32_t index = 0;
    std::memcpy(&index, indexData + static_cast<size_t>(k) * indexSize, indexSize);
    return index - call.first;
  };
  size_t firstIndex = frame.indices.size();
  UINT triangles = call.type == D3DPT_TRIANGLELIST ? positions / 3 : (positions >= 3 ? positions - 2 : 0);
  DWORD cull = s.renderStates[D3DRS_CULLMODE];
  for (UINT t = 0; t < triangles; ++t) {
    uint32_t k[3];
    if (call.type == D3DPT_TRIANGLELIST) {
      k[0] = at(3 * t), k[1] = at(3 * t + 1), k[2] = at(3 * t + 2);
    } else if (call.type == D3DPT_TRIANGLEFAN) {
      k[0] = at(0), k[1] = at(t + 1), k[2] = at(t + 2);
    } else if (t % 2 == 0) {
      k[0] = at(t), k[1] = at(t + 1), k[2] = at(t + 2);
    } else {
      k[0] = at(t + 1), k[1] = at(t), k[2] = at(t + 2);
    }
    uint32_t kept3[3] = {keep(k[0]), keep(k[1]), keep(k[2])};
    if (Culled(frame.vertices[kept3[0]], frame.vertices[kept3[1]], frame.vertices[kept3[2]], cull)) continue;
    frame.indices.insert(frame.indices.end(), kept3, kept3 + 3);
  }
  frame.draws.push_back({firstIndex, frame.indices.size() - firstIndex, fill});
  frame.stamp = NextStamp();
}

}  // namespace d3d8
