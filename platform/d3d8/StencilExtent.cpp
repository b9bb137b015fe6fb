#include "platform/d3d8/StencilExtent.h"

#include <algorithm>

namespace d3d8 {

PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
  PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  return r.Empty() ? PixelRect{} : r;
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool StencilPasses(DWORD function, DWORD ref, DWORD mask, DWORD stored) {
  // GL clamps the reference to the buffer's 8 bits, and so do we.
  const DWORD r = std::min<DWORD>(ref, 0xFF) & mask, s = stored & mask;
  switch (function) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return r < s;
    case D3DCMP_EQUAL: return r == s;
    case D3DCMP_LESSEQUAL: return r <= s;
    case D3DCMP_GREATER: return r > s;
    case D3DCMP_NOTEQUAL: return r != s;
    case D3DCMP_GREATEREQUAL: return r >= s;
    default: return true;
  }
}

void StencilExtent::Forget(UINT width, UINT height) {
  whole_ = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  cleared_ = false;
  dirty_ = whole_;
}

PixelRect StencilExtent::ClearArea(const PixelRect& area, DWORD value) const {
  // The buffer holds 8 bits; a clear keeps those of the value.
  if (!cleared_ || (value & 0xFF) != value_) return area;
  return Intersection(area, dirty_);
}

void StencilExtent::Cleared(const PixelRect& area, DWORD value) {
  if (area.Contains(whole_)) {
    cleared_ = true;
    value_ = value & 0xFF;
    dirty_ = PixelRect{};
  } else if (!cleared_ || (value & 0xFF) != value_) {
    Written(area);
  }
}

void StencilExtent::Written(const PixelRect& area) { dirty_ = Union(dirty_, Intersection(area, whole_)); }

PixelRect StencilExtent::TestArea(DWORD function, DWORD ref, DWORD mask, DWORD failOperation) const {
  if (!cleared_ || failOperation != D3DSTENCILOP_KEEP || StencilPasses(function, ref, mask, value_)) return whole_;
  return dirty_;
}

}  // namespace d3d8
