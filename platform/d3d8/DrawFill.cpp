#include "platform/d3d8/DrawFill.h"

#include "platform/d3d8/StencilExtent.h"

namespace d3d8 {

bool BlendKeepsDestination(const DWORD* rs) {
  const DWORD blendOp = rs[D3DRS_BLENDOP];
  return rs[D3DRS_ALPHABLENDENABLE] && rs[D3DRS_SRCBLEND] == D3DBLEND_ZERO && rs[D3DRS_DESTBLEND] == D3DBLEND_ONE &&
         (blendOp == D3DBLENDOP_ADD || blendOp == D3DBLENDOP_REVSUBTRACT);
}

DrawFill FillOf(const DeviceState& s, bool pretransformed, const D3DRECT* limit) {
  const DWORD* rs = s.renderStates;
  DrawFill fill;
  fill.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  fill.depthFunction = rs[D3DRS_ZFUNC];
  fill.depthWrite = rs[D3DRS_ZWRITEENABLE] != 0;
  fill.stencilTest = rs[D3DRS_STENCILENABLE] != 0;
  fill.stencilFunction = rs[D3DRS_STENCILFUNC];
  fill.stencilRef = rs[D3DRS_STENCILREF];
  fill.stencilMask = rs[D3DRS_STENCILMASK];
  fill.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
  fill.stencilFail = rs[D3DRS_STENCILFAIL];
  fill.stencilDepthFail = rs[D3DRS_STENCILZFAIL];
  fill.stencilPass = rs[D3DRS_STENCILPASS];
  fill.colourWrites = BlendKeepsDestination(rs) ? 0 : rs[D3DRS_COLORWRITEENABLE];
  // Pre-transformed vertices are already in pixels and only clipped to the
  // viewport rectangle.
  const D3DVIEWPORT8& vp = s.viewport;
  const D3DRECT area{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
                     static_cast<LONG>(vp.Y + vp.Height)};
  fill.scissorTest = pretransformed || limit;
  if (fill.scissorTest) fill.scissor = limit ? Intersection(area, *limit) : area;
  return fill;
}

}  // namespace d3d8
