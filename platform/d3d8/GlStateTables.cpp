/*
 * Pure conversions from Direct3D 8 state values to GL enums, floats and matrices, with no GL calls
 * and no shared state. Each switch maps values it does not list to a fixed default: GL_ALWAYS,
 * GL_ONE, GL_FUNC_ADD, GL_KEEP, GL_TRIANGLES or GL_REPEAT.
 */
#include "platform/d3d8/GlStateTables.h"

#include <cstring>

#include "platform/d3d8/VertexPipeline.h"

namespace d3d8 {

float FloatOf(DWORD bits) {
  // memcpy reads the bits as a float without breaking aliasing rules; for example, 0x3F800000
  // gives 1.0f.
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void ColourOf(D3DCOLOR c, GLfloat out[4]) {
  // D3DCOLOR packs alpha, red, green and blue from the top byte down. For example, 0x80FF0000
  // gives red 1, green 0, blue 0 and alpha 128/255, about 0.502.
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  // The shift alone keeps only the top byte of the 32-bit colour, so no mask is needed.
  out[3] = (c >> 24) / 255.0f;
}

GLenum CompareFunction(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum BlendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum StencilOperation(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    // The saturating operations map to GL_INCR and GL_DECR, which clamp at the ends of the stencil
    // range.
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    // Direct3D's plain increment and decrement wrap around.
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

GLint AddressMode(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

D3DMATRIX GlView(const D3DMATRIX& view) {
  D3DMATRIX m = view;
  // With row vectors, column 2 produces eye z, so negating it in every row flips z. A point 5
  // units in front of a Direct3D eye comes out at z = -5, where GL's eye looks.
  for (int i = 0; i < 4; ++i) m.m[i][2] = -m.m[i][2];
  return m;
}

D3DMATRIX GlProjection(const D3DMATRIX& projection) {
  D3DMATRIX m = ClipProjection(projection);
  // Row 2 multiplies the incoming eye z, so negating it undoes the view's flip: (-z)(-m) = zm.
  // Every clip coordinate is then the same as Direct3D's.
  for (int j = 0; j < 4; ++j) m.m[2][j] = -m.m[2][j];
  return m;
}

}  // namespace d3d8
