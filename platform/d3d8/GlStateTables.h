#pragma once
// Direct3D's state values as GL's: comparisons, blend factors, stencil
// operations, primitives, texture addressing, colours, and the view and
// projection turned round for GL's eye.
#include <d3d8.h>

#include "platform/d3d8/GlFunctions.h"

namespace d3d8 {

// A render state that holds a float in its bits.
float FloatOf(DWORD bits);
void ColourOf(D3DCOLOR c, GLfloat out[4]);
GLenum CompareFunction(DWORD f);
GLenum BlendFactor(DWORD b);
GLenum BlendEquation(DWORD op);
GLenum StencilOperation(DWORD op);
GLenum PrimitiveMode(D3DPRIMITIVETYPE t);
GLint AddressMode(DWORD a);

// GL's eye looks down -z, Direct3D's down +z. GL is given the view with z
// turned round and a projection that turns it back: positions come out
// exactly as before (only signs change), and the distant viewer GL assumes
// for specular light without a local viewer stands where Direct3D has it.
D3DMATRIX GlView(const D3DMATRIX& view);
D3DMATRIX GlProjection(const D3DMATRIX& projection);

}  // namespace d3d8
