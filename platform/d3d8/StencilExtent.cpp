/*
 * Rectangle helpers, Direct3D's stencil comparison done on the CPU, and StencilExtent, which keeps
 * the last full-target clear value beside a dirty rectangle. Forget, Cleared and Written update
 * that record in the order the device touches the buffer, and ClearArea and TestArea read it to
 * shrink a clear or a test.
 */
#include "platform/d3d8/StencilExtent.h"

#include <algorithm>

namespace d3d8 {

// Zero or negative width or height counts as empty, so a zeroed rectangle stands for no area.
bool IsEmpty(const D3DRECT& r) { return r.x1 >= r.x2 || r.y1 >= r.y2; }

bool Contains(const D3DRECT& outer, const D3DRECT& inner) {
  return IsEmpty(inner) || (outer.x1 <= inner.x1 && outer.y1 <= inner.y1 && outer.x2 >= inner.x2 && outer.y2 >= inner.y2);
}

D3DRECT Intersection(const D3DRECT& a, const D3DRECT& b) {
  D3DRECT r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
  return IsEmpty(r) ? D3DRECT{} : r;
}

D3DRECT Union(const D3DRECT& a, const D3DRECT& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

bool StencilPasses(DWORD function, DWORD ref, DWORD mask, DWORD stored) {
  // GL clamps the reference to the buffer's 8 bits, and so do we.
  const DWORD r = std::min<DWORD>(ref, 0xFF) & mask, s = stored & mask;
  switch (function) {
    case D3DCMP_NEVER: return false;
    // The reference is the left operand: LESS with ref 1 passes over a stored 2.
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

D3DRECT StencilExtent::ClearArea(const D3DRECT& area, DWORD value) const {
  // The buffer holds 8 bits; a clear keeps those of the value.
  if (!cleared_ || (value & 0xFF) != value_) return area;
  return Intersection(area, dirty_);
}

void StencilExtent::Cleared(const D3DRECT& area, DWORD value) {
  // Only a clear covering all of whole_ restarts the record; a partial clear to the current value_
  // leaves dirty_ as it is, an overestimate that stays correct.
  if (Contains(area, whole_)) {
    cleared_ = true;
    value_ = value & 0xFF;
    dirty_ = D3DRECT{};
  } else if (!cleared_ || (value & 0xFF) != value_) {
    Written(area);
  }
}

void StencilExtent::Written(const D3DRECT& area) { dirty_ = Union(dirty_, Intersection(area, whole_)); }

D3DRECT StencilExtent::TestArea(DWORD function, DWORD ref, DWORD mask, DWORD failOperation) const {
  // Any fail operation other than KEEP could write stencil outside dirty_.
  if (!cleared_ || failOperation != D3DSTENCILOP_KEEP || StencilPasses(function, ref, mask, value_)) return whole_;
  return dirty_;
}

}  // namespace d3d8
