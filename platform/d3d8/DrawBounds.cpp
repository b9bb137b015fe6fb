#include "platform/d3d8/DrawBounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d8/Resources.h"

namespace d3d8 {

namespace {

// Pixels are widened by this much on each side: rasterising takes pixels
// whose centres fall inside a triangle, never more than one beyond.
constexpr double kMargin = 2;

struct Clip {
  double x, y, z, w;
};

class Bounds {
 public:
  explicit Bounds(const D3DVIEWPORT8& viewport) : vp_(viewport) {}

  void AddPixel(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
      unbounded_ = true;
      return;
    }
    left_ = std::min(left_, x);
    right_ = std::max(right_, x);
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
  }

  // A point in clip space on or beyond the near plane (z >= 0).
  void AddClip(const Clip& c) {
    if (!(c.w > 1e-9)) {
      unbounded_ = true;
      return;
    }
    AddPixel(vp_.X + (c.x / c.w + 1) * 0.5 * vp_.Width, vp_.Y + (1 - c.y / c.w) * 0.5 * vp_.Height);
  }

  // The part of a triangle that the near plane does not cut away.
  void AddTriangle(const Clip& a, const Clip& b, const Clip& c) {
    const Clip* corner[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
      const Clip& p = *corner[i];
      const Clip& q = *corner[(i + 1) % 3];
      if (p.z >= 0) AddClip(p);
      if ((p.z >= 0) != (q.z >= 0)) {
        const double t = p.z / (p.z - q.z);
        AddClip({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), 0, p.w + t * (q.w - p.w)});
      }
    }
  }

  void SetUnbounded() { unbounded_ = true; }

  D3DRECT Rect(const D3DRECT& whole) const {
    if (unbounded_) return whole;
    if (left_ > right_) return D3DRECT{};
    auto clamp = [](double v, LONG high) { return static_cast<LONG>(std::clamp(v, 0.0, static_cast<double>(high))); };
    return Intersection(whole, {clamp(std::floor(left_ - kMargin), whole.x2), clamp(std::floor(top_ - kMargin), whole.y2),
                                clamp(std::ceil(right_ + kMargin), whole.x2), clamp(std::ceil(bottom_ + kMargin), whole.y2)});
  }

 private:
  D3DVIEWPORT8 vp_;
  bool unbounded_ = false;
  double left_ = 1e300, top_ = 1e300, right_ = -1e300, bottom_ = -1e300;
};

// The draw's vertex data from its base vertex, or null when the vertices it
// reads are not all there.
const uint8_t* BaseVertex(const DrawCall& call) {
  const size_t base = static_cast<size_t>(call.vertices.base) * call.vertices.stride;
  if (call.vertices.buffer) {
    const std::vector<uint8_t>& data = call.vertices.buffer->Data();
    const size_t end = base + static_cast<size_t>(call.first + call.count - 1) * call.vertices.stride + 3 * sizeof(float);
    return end <= data.size() ? data.data() + base : nullptr;
  }
  return call.vertices.memory ? call.vertices.memory + base : nullptr;
}

// The vertex index of each element drawn, or false when an index lies
// outside the vertices the draw reads.
bool Elements(const DrawCall& call, std::vector<UINT>& elements) {
  if (!call.indices) {
    elements.resize(call.count);
    for (UINT i = 0; i < call.count; ++i) elements[i] = call.first + i;
    return true;
  }
  const IndexSource& ix = *call.indices;
  const uint8_t* data = ix.memory;
  const size_t begin = static_cast<size_t>(ix.start) * ix.size, bytes = static_cast<size_t>(ix.count) * ix.size;
  if (ix.buffer) {
    if (begin + bytes > ix.buffer->Data().size()) return false;
    data = ix.buffer->Data().data();
  }
  if (!data) return false;
  elements.resize(ix.count);
  for (UINT i = 0; i < ix.count; ++i) {
    uint32_t v = 0;
    if (ix.size == 4) {
      std::memcpy(&v, data + begin + 4 * static_cast<size_t>(i), 4);
    } else {
      uint16_t s = 0;
      std::memcpy(&s, data + begin + 2 * static_cast<size_t>(i), 2);
      v = s;
    }
    if (v < call.first || v >= call.first + call.count) return false;
    elements[i] = v;
  }
  return true;
}

}  // namespace

D3DRECT DrawBounds(const DrawCall& call) {
  const D3DRECT whole{0, 0, static_cast<LONG>(call.targetWidth), static_cast<LONG>(call.targetHeight)};
  const uint8_t* vertices = BaseVertex(call);
  std::vector<UINT> elements;
  if (!vertices || call.count == 0 || call.blendCount > 0 || !Elements(call, elements)) return whole;
  const DeviceState& s = *call.state;
  Bounds bounds(s.viewport);
  auto position = [&](UINT v, float p[3]) { std::memcpy(p, vertices + static_cast<size_t>(v) * call.vertices.stride, 3 * sizeof(float)); };

  if (call.layout->pretransformed) {
    for (UINT v : elements) {
      float p[3];
      position(v, p);
      bounds.AddPixel(p[0], p[1]);
    }
    return bounds.Rect(whole);
  }

  const D3DMATRIX m = MultiplyMatrices(MultiplyMatrices(s.world[0], s.view), s.projection);
  std::vector<Clip> clip(call.count);
  for (UINT i = 0; i < call.count; ++i) {
    float p[3];
    position(call.first + i, p);
    double c[4];
    for (int j = 0; j < 4; ++j) c[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
    clip[i] = {c[0], c[1], c[2], c[3]};
  }
  auto at = [&](size_t element) -> const Clip& { return clip[elements[element] - call.first]; };
  const size_t n = elements.size();
  switch (call.type) {
    case D3DPT_TRIANGLELIST:
      for (size_t i = 0; i + 2 < n; i += 3) bounds.AddTriangle(at(i), at(i + 1), at(i + 2));
      break;
    case D3DPT_TRIANGLESTRIP:
      for (size_t i = 0; i + 2 < n; ++i) bounds.AddTriangle(at(i), at(i + 1), at(i + 2));
      break;
    case D3DPT_TRIANGLEFAN:
      for (size_t i = 1; i + 1 < n; ++i) bounds.AddTriangle(at(0), at(i), at(i + 1));
      break;
    case D3DPT_POINTLIST:  // points may be drawn as large as the point size
      bounds.SetUnbounded();
      break;
    default:  // lines: every vertex, none may lie behind the near plane
      for (size_t i = 0; i < n; ++i) {
        if (at(i).z < 0) bounds.SetUnbounded();
        else bounds.AddClip(at(i));
      }
      break;
  }
  return bounds.Rect(whole);
}

}  // namespace d3d8
