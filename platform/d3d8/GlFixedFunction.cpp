/*
 * Turns Direct3D 8 device state into GL fixed-function state through GlStateCache, making each GL
 * call only when Differs finds the cached value changed. ApplyRenderStates first calls ApplyFill
 * for depth, stencil, colour mask and scissor, then sets alpha test, blending, culling, fill and
 * shade mode, point size, viewport and depth range. ApplyLighting sets the light model, material,
 * colour material and lights, and ApplyFog sets fog. When a feature is off, only its enable is
 * changed and its cached parameters stay, so turning it back on with the same values sends nothing
 * more.
 */
#include "platform/d3d8/GlFixedFunction.h"

#include <algorithm>

#include "platform/d3d8/GlStateTables.h"

namespace d3d8 {

void ApplyFill(GlStateCache& state, const DrawFill& fill, UINT targetHeight) {
  using S = GlStateCache;
  state.Enable(S::kDepthTest, GL_DEPTH_TEST, fill.depthTest);
  if (fill.depthTest) {
    GLenum f = CompareFunction(fill.depthFunction);
    if (state.Differs(S::kDepthFunc, f)) glDepthFunc(f);
  }
  state.DepthMask(fill.depthWrite);

  state.Enable(S::kStencilTest, GL_STENCIL_TEST, fill.stencilTest);
  if (fill.stencilTest) {
    // Function, reference and mask are compared as one value, so a change in any of them resends
    // all three.
    const DWORD f[3] = {CompareFunction(fill.stencilFunction), fill.stencilRef, fill.stencilMask};
    if (state.Differs(S::kStencilFunc, f)) glStencilFunc(f[0], static_cast<GLint>(f[1]), f[2]);
    const GLenum op[3] = {StencilOperation(fill.stencilFail), StencilOperation(fill.stencilDepthFail),
                          StencilOperation(fill.stencilPass)};
    if (state.Differs(S::kStencilOp, op)) glStencilOp(op[0], op[1], op[2]);
    state.StencilMask(fill.stencilWriteMask);
  }

  const DWORD cw = fill.colourWrites;
  state.ColourMask((cw & D3DCOLORWRITEENABLE_RED) != 0, (cw & D3DCOLORWRITEENABLE_GREEN) != 0,
                   (cw & D3DCOLORWRITEENABLE_BLUE) != 0, (cw & D3DCOLORWRITEENABLE_ALPHA) != 0);
  state.Enable(S::kScissorTest, GL_SCISSOR_TEST, fill.scissorTest);
  if (fill.scissorTest) state.ScissorTopDown(fill.scissor, targetHeight);
}

void ApplyRenderStates(GlStateCache& state, const GlFunctions& gl, const DeviceState& s, const DrawFill& fill,
                       bool pretransformed, UINT targetWidth, UINT targetHeight) {
  using S = GlStateCache;
  const DWORD* rs = s.renderStates;
  ApplyFill(state, fill, targetHeight);

  bool alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
  state.Enable(S::kAlphaTest, GL_ALPHA_TEST, alphaTest);
  if (alphaTest) {
    // Only the low byte of the reference is kept, scaled to 0..1. Example: 128 gives about 0.502.
    const DWORD f[2] = {CompareFunction(rs[D3DRS_ALPHAFUNC]), rs[D3DRS_ALPHAREF] & 0xFF};
    if (state.Differs(S::kAlphaFunc, f)) glAlphaFunc(f[0], f[1] / 255.0f);
  }

  // Blending that keeps the destination writes no colour at all (the
  // fill's colour writes are off): the rasteriser then neither reads nor
  // blends it. One that keeps the source (ONE, ZERO, added or subtracted)
  // is no blending.
  DWORD blendOp = rs[D3DRS_BLENDOP];
  bool keepsColour = BlendKeepsDestination(rs);
  bool keepsSource = rs[D3DRS_SRCBLEND] == D3DBLEND_ONE && rs[D3DRS_DESTBLEND] == D3DBLEND_ZERO &&
                     (blendOp == D3DBLENDOP_ADD || blendOp == D3DBLENDOP_SUBTRACT);
  // Example: SRCBLEND ONE, DESTBLEND ZERO with ADD leaves blending off, since the source passes
  // through unchanged.
  bool blend = rs[D3DRS_ALPHABLENDENABLE] && !keepsColour && !keepsSource;
  state.Enable(S::kBlend, GL_BLEND, blend);
  if (blend) {
    DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
    GLenum f[2];
    // The BOTH modes set both factors from the source blend alone, so DESTBLEND is not read.
    if (src == D3DBLEND_BOTHSRCALPHA) {
      f[0] = GL_SRC_ALPHA;
      f[1] = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
      f[0] = GL_ONE_MINUS_SRC_ALPHA;
      f[1] = GL_SRC_ALPHA;
    } else {
      f[0] = BlendFactor(src);
      f[1] = BlendFactor(dst);
    }
    if (state.Differs(S::kBlendFunc, f)) glBlendFunc(f[0], f[1]);
    const GLenum equation = BlendEquation(rs[D3DRS_BLENDOP]);
    // The equation goes through the gl function table, while the other calls here are made
    // directly.
    if (state.Differs(S::kBlendEquation, equation)) gl.BlendEquation(equation);
  }

  // Direct3D culls by the winding seen on screen, GL's window coordinates
  // keep that orientation: CCW culls counter-clockwise, i.e. GL front = CW.
  DWORD cull = rs[D3DRS_CULLMODE];
  state.Enable(S::kCullFace, GL_CULL_FACE, cull != D3DCULL_NONE);
  if (cull != D3DCULL_NONE) {
    // Front faces are always clockwise, so CW culls clockwise triangles through GL_FRONT and CCW
    // culls counter-clockwise ones through GL_BACK. glFrontFace is resent only together with a
    // cull-face change.
    GLenum face = cull == D3DCULL_CW ? GL_FRONT : GL_BACK;
    if (state.Differs(S::kCullMode, face)) {
      glFrontFace(GL_CW);
      glCullFace(face);
    }
  }

  // Every fill mode other than point and wireframe is drawn solid.
  GLenum polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                       : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                 : GL_FILL;
  if (state.Differs(S::kPolygonMode, polygonMode)) glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
  GLenum shadeModel = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH;
  if (state.Differs(S::kShadeModel, shadeModel)) glShadeModel(shadeModel);
  state.Enable(S::kDither, GL_DITHER, rs[D3DRS_DITHERENABLE] != 0);

  // Normals are rescaled only for vertices GL transforms itself.
  state.Enable(S::kNormalize, GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] && !pretransformed);
  // Sizes below 1, zero included, become 1.
  float pointSize = std::max(1.0f, FloatOf(rs[D3DRS_POINTSIZE]));
  if (state.Differs(S::kPointSize, pointSize)) glPointSize(pointSize);

  // Viewport: pre-transformed vertices are already in pixels (the fill
  // clips them to the viewport rectangle).
  const D3DVIEWPORT8& vp = s.viewport;
  GLint viewport[4];
  double depthRange[2];
  if (pretransformed) {
    viewport[0] = 0;
    viewport[1] = 0;
    viewport[2] = static_cast<GLint>(targetWidth);
    viewport[3] = static_cast<GLint>(targetHeight);
    depthRange[0] = 0.0;
    depthRange[1] = 1.0;
  } else {
    viewport[0] = static_cast<GLint>(vp.X);
    // GL's viewport is measured from the bottom. Example: target height 600, Y 100, Height 200
    // gives 600 - 300 = 300.
    viewport[1] = static_cast<GLint>(targetHeight) - static_cast<GLint>(vp.Y + vp.Height);
    viewport[2] = static_cast<GLint>(vp.Width);
    viewport[3] = static_cast<GLint>(vp.Height);
    depthRange[0] = vp.MinZ;
    depthRange[1] = vp.MaxZ;
  }
  if (state.Differs(S::kViewport, viewport)) glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (state.Differs(S::kDepthRange, depthRange)) glDepthRange(depthRange[0], depthRange[1]);
}

void ApplyLighting(GlStateCache& state, const DeviceState& s, const FvfLayout& layout, int maxLights) {
  using S = GlStateCache;
  const DWORD* rs = s.renderStates;
  // Lighting is switched on unconditionally here.
  state.Enable(S::kLighting, GL_LIGHTING, true);
  struct {
    GLfloat ambient[4];
    GLint localViewer;
    GLint colourControl;
  } model;
  ColourOf(rs[D3DRS_AMBIENT], model.ambient);
  model.localViewer = rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE;
  // Without specular light the secondary colour is zero: a single colour
  // gives the same pixels and one value less to carry to each fragment.
  const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
  model.colourControl = specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR;
  // Ambient, local viewer and colour control are compared as one block, so any change resends all
  // three.
  if (state.Differs(S::kLightModel, model)) {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model.ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, model.localViewer);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, model.colourControl);
  }

  // Without specular light the material's specular colour and power are
  // sent as zero: GL then leaves out the power term of every light.
  const D3DMATERIAL8& m = s.material;
  struct {
    D3DCOLORVALUE diffuse, ambient, emissive, specular;
    float shininess;
  } material{m.Diffuse, m.Ambient, m.Emissive, specular ? m.Specular : D3DCOLORVALUE{0, 0, 0, 0},
             specular ? std::min(128.0f, std::max(0.0f, m.Power)) : 0.0f};
  // Materials of one model mostly differ in one colour: each is sent alone.
  if (state.Differs(S::kMaterialDiffuse, material.diffuse))
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.diffuse.r);
  if (state.Differs(S::kMaterialAmbient, material.ambient))
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material.ambient.r);
  if (state.Differs(S::kMaterialEmissive, material.emissive))
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material.emissive.r);
  if (state.Differs(S::kMaterialSpecular, material.specular))
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &material.specular.r);
  if (state.Differs(S::kMaterialShininess, material.shininess))
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.shininess);

  // Vertex colours as material sources; GL tracks one set of parameters.
  bool diffuseFromVertex = rs[D3DRS_COLORVERTEX] && layout.diffuseOffset >= 0 &&
                           rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
  bool ambientFromVertex = rs[D3DRS_COLORVERTEX] && layout.diffuseOffset >= 0 &&
                           rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
  if (diffuseFromVertex || ambientFromVertex) {
    // When both come from the vertex, a single AMBIENT_AND_DIFFUSE mode covers them.
    GLenum mode = diffuseFromVertex && ambientFromVertex ? GL_AMBIENT_AND_DIFFUSE
                  : diffuseFromVertex                    ? GL_DIFFUSE
                                                         : GL_AMBIENT;
    if (state.Differs(S::kColourMaterialMode, mode)) glColorMaterial(GL_FRONT_AND_BACK, mode);
    state.Enable(S::kColourMaterial, GL_COLOR_MATERIAL, true);
  } else {
    state.Enable(S::kColourMaterial, GL_COLOR_MATERIAL, false);
  }

  // Lights are given in world space: GL takes them under the view matrix.
  struct LightValue {
    D3DLIGHT8 light;
    D3DMATRIX view;
  };
  // Enabled lights fill GL slots in the order of s.lights, skipping disabled ones, up to
  // maxLights. Example: with light 0 off and light 3 on, light 3 takes GL_LIGHT0.
  int used = 0;
  for (const auto& entry : s.lights) {
    if (!entry.second.enabled || used >= maxLights) continue;
    const D3DLIGHT8& l = entry.second.light;
    GLenum id = GL_LIGHT0 + used;
    state.Enable(S::kLightEnable + used, id, true);
    // The view matrix is part of the compared value because GL fixes a light's position with the
    // modelview current at glLightfv. A view change therefore resends even unchanged lights.
    LightValue value{l, s.view};
    // used is incremented inside this call, so the slot is counted even when the continue skips
    // resending.
    if (!state.Differs(S::kLightParameters + used++, value)) continue;
    // Loading the view here puts positions and directions into eye space as GL stores them.
    state.LoadMatrix(S::kModelView, GL_MODELVIEW, GlView(s.view));
    glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
    glLightfv(id, GL_SPECULAR, &l.Specular.r);
    glLightfv(id, GL_AMBIENT, &l.Ambient.r);
    if (l.Type == D3DLIGHT_DIRECTIONAL) {
      // Direct3D gives the direction the light travels; GL the way to the light.
      GLfloat position[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
      glLightfv(id, GL_POSITION, position);
      // Cutoff and attenuation are reset because this slot may have held a spot or point light
      // before.
      glLightf(id, GL_SPOT_CUTOFF, 180.0f);
      glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
      glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
      glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
    } else {
      GLfloat position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
      glLightfv(id, GL_POSITION, position);
      glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
      glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
      glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
      if (l.Type == D3DLIGHT_SPOT) {
        GLfloat direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
        glLightfv(id, GL_SPOT_DIRECTION, direction);
        // Phi is the full cone angle in radians and GL wants the half angle in degrees, capped at
        // 90. Example: Phi 1.0 gives about 28.6. Falloff becomes the exponent, clamped to 0..128.
        glLightf(id, GL_SPOT_CUTOFF, std::min(90.0f, l.Phi * 0.5f * 57.29578f));
        glLightf(id, GL_SPOT_EXPONENT, std::min(128.0f, std::max(0.0f, l.Falloff)));
      } else {
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
      }
    }
  }
  // Slots past those used are switched off, so lights left from an earlier draw go dark.
  for (int i = used; i < maxLights; ++i) state.Enable(S::kLightEnable + i, GL_LIGHT0 + i, false);
}

void ApplyFog(GlStateCache& state, const DeviceState& s, bool pretransformed, bool radialFog) {
  using S = GlStateCache;
  const DWORD* rs = s.renderStates;
  // A table fog mode takes precedence; the vertex fog mode is used only when the table mode is
  // none.
  DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
  bool fog = rs[D3DRS_FOGENABLE] && mode != D3DFOG_NONE && !pretransformed;
  state.Enable(S::kFog, GL_FOG, fog);
  if (!fog) return;
  struct {
    GLint mode;
    GLfloat start, end, density, colour[4];
    GLint distance;
  } value;
  // Any mode other than EXP and EXP2 is drawn as linear fog.
  value.mode = mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR;
  value.start = FloatOf(rs[D3DRS_FOGSTART]);
  value.end = FloatOf(rs[D3DRS_FOGEND]);
  value.density = FloatOf(rs[D3DRS_FOGDENSITY]);
  ColourOf(rs[D3DRS_FOGCOLOR], value.colour);
  // Range-based fog applies only to vertex fog, that is, when the table mode is none.
  bool range = rs[D3DRS_RANGEFOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE;
  value.distance = range ? GL_EYE_RADIAL_NV : GL_EYE_PLANE_ABSOLUTE_NV;
  // All fog parameters are compared as one value; any change resends them all, and the distance
  // mode is sent only when radialFog is set.
  if (!state.Differs(S::kFogParameters, value)) return;
  glFogi(GL_FOG_MODE, value.mode);
  glFogf(GL_FOG_START, value.start);
  glFogf(GL_FOG_END, value.end);
  glFogf(GL_FOG_DENSITY, value.density);
  glFogfv(GL_FOG_COLOR, value.colour);
  if (radialFog) glFogi(GL_FOG_DISTANCE_MODE_NV, value.distance);
}

}  // namespace d3d8
