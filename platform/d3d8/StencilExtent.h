#pragma once
// Where the stencil buffer may hold something other than the value it was
// last cleared to: a rectangle that grows with each draw that can write
// stencil. Two things follow, neither changing a pixel: clearing the
// stencil alone to that same value only has to touch the rectangle, and a
// draw whose stencil test the cleared value fails (and keeps) can only pass
// inside it. Shadow volumes cover a small part of the screen, while their
// stencil clear and the darkening drawn through the stencil test cover all
// of it.
#include <d3d8.h>

namespace d3d8 {

// Pixels [left, right) x [top, bottom) of the target, rows from the top.
struct PixelRect {
  LONG left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
  bool Contains(const PixelRect& r) const {
    return r.Empty() || (left <= r.left && top <= r.top && right >= r.right && bottom >= r.bottom);
  }
};

PixelRect Intersection(const PixelRect& a, const PixelRect& b);
PixelRect Union(const PixelRect& a, const PixelRect& b);

// Direct3D's stencil test: (ref & mask) compared with (stored & mask).
bool StencilPasses(DWORD function, DWORD ref, DWORD mask, DWORD stored);

class StencilExtent {
 public:
  // The contents are not known (a new or resized buffer, another buffer):
  // all of the target may hold anything.
  void Forget(UINT width, UINT height);

  // The part of area that a clear of the stencil alone to value must touch.
  PixelRect ClearArea(const PixelRect& area, DWORD value) const;
  // A clear of area to value has been made.
  void Cleared(const PixelRect& area, DWORD value);
  // A draw that may write stencil within area has been made.
  void Written(const PixelRect& area);

  // Where a stencil test (function, ref, read mask) with the given
  // operation on failing can pass or change anything: all of the target
  // unless the cleared value fails it and stays as it is.
  PixelRect TestArea(DWORD function, DWORD ref, DWORD mask, DWORD failOperation) const;

 private:
  PixelRect whole_;
  bool cleared_ = false;  // everything outside dirty_ holds value_
  DWORD value_ = 0;
  PixelRect dirty_;
};

}  // namespace d3d8
