#pragma once
// Where the stencil buffer may hold something other than the value it was
// last cleared to: a rectangle that grows with each draw that can write
// stencil. Two things follow, neither changing a pixel: clearing the
// stencil alone to that same value only has to touch the rectangle, and a
// draw whose stencil test the cleared value fails (and keeps) can only pass
// inside it. The game's shadow volumes cover part of the screen, while
// their stencil clear and the darkening drawn through the stencil test are
// screen-wide.
#include <d3d8.h>

namespace d3d8 {

// Rectangles of pixels [x1, x2) x [y1, y2) of the target, rows from the top.
bool IsEmpty(const D3DRECT& r);
bool Contains(const D3DRECT& outer, const D3DRECT& inner);
D3DRECT Intersection(const D3DRECT& a, const D3DRECT& b);
D3DRECT Union(const D3DRECT& a, const D3DRECT& b);

// Direct3D's stencil test: (ref & mask) compared with (stored & mask).
bool StencilPasses(DWORD function, DWORD ref, DWORD mask, DWORD stored);

class StencilExtent {
 public:
  // The contents are not known (a new or resized buffer, another buffer):
  // all of the target may hold anything.
  void Forget(UINT width, UINT height);

  // The part of area that a clear of the stencil alone to value must touch.
  D3DRECT ClearArea(const D3DRECT& area, DWORD value) const;
  // A clear of area to value has been made.
  void Cleared(const D3DRECT& area, DWORD value);
  // A draw that may write stencil within area has been made.
  void Written(const D3DRECT& area);

  // Where a stencil test (function, ref, read mask) with the given
  // operation on failing can pass or change anything: all of the target
  // unless the cleared value fails it and stays as it is.
  D3DRECT TestArea(DWORD function, DWORD ref, DWORD mask, DWORD failOperation) const;

 private:
  D3DRECT whole_;
  bool cleared_ = false;  // everything outside dirty_ holds value_
  DWORD value_ = 0;
  D3DRECT dirty_;
};

}  // namespace d3d8
