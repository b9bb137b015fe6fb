#include "platform/d3d8/GlTextureStages.h"

#include "platform/d3d8/GlStateTables.h"

namespace d3d8 {

namespace {

// One texture-stage argument as a GL_COMBINE source and operand.
void CombineArgument(DWORD arg, bool alpha, GLenum& source, GLenum& operand) {
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: source = GL_PRIMARY_COLOR; break;
    case D3DTA_TEXTURE: source = GL_TEXTURE; break;
    case D3DTA_TFACTOR: source = GL_CONSTANT; break;
    // GL's combiner has no specular or temporary register; the diffuse
    // colour and the running result are the nearest it offers.
    case D3DTA_SPECULAR: source = GL_PRIMARY_COLOR; break;
    default: source = GL_PREVIOUS; break;
  }
  bool complement = (arg & D3DTA_COMPLEMENT) != 0;
  if (alpha || (arg & D3DTA_ALPHAREPLICATE))
    operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  else
    operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

bool ReadsTexture(DWORD op, DWORD arg1, DWORD arg2) {
  if (op == D3DTOP_DISABLE) return false;
  if (op == D3DTOP_BLENDTEXTUREALPHA) return true;
  bool first = (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && op != D3DTOP_SELECTARG2;
  bool second = (arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && op != D3DTOP_SELECTARG1;
  return first || second;
}

// Whether one half of a stage hands the running colour on unchanged. A
// stage without a texture passes the running colour through wherever it
// would read the texture, so untextured draws show vertex colour and vertex
// alpha under the default stage states.
bool HalfPassesThrough(DWORD op, DWORD arg1, DWORD arg2, bool textured, bool alpha) {
  auto plainCurrent = [](DWORD arg) { return arg == D3DTA_CURRENT; };
  if (!textured && ReadsTexture(op, arg1, arg2)) return true;
  if (alpha && op == D3DTOP_DISABLE) return true;
  return (op == D3DTOP_SELECTARG1 && plainCurrent(arg1)) || (op == D3DTOP_SELECTARG2 && plainCurrent(arg2));
}

bool PassesThrough(const DWORD* ts, bool textured) {
  return HalfPassesThrough(ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], textured, false) &&
         HalfPassesThrough(ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2], textured, true);
}

// Sets the colour or alpha half of a unit's combiner from a stage's
// operation and arguments.
void SetCombiner(bool alpha, DWORD op, DWORD arg1, DWORD arg2) {
  const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum scaleName = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
  const GLenum sources[3] = {alpha ? GLenum(GL_SOURCE0_ALPHA) : GLenum(GL_SOURCE0_RGB),
                             alpha ? GLenum(GL_SOURCE1_ALPHA) : GLenum(GL_SOURCE1_RGB),
                             alpha ? GLenum(GL_SOURCE2_ALPHA) : GLenum(GL_SOURCE2_RGB)};
  const GLenum operands[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                              alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                              alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
  auto arg = [&](int slot, DWORD d3dArg) {
    GLenum s, o;
    CombineArgument(d3dArg, alpha, s, o);
    glTexEnvi(GL_TEXTURE_ENV, sources[slot], s);
    glTexEnvi(GL_TEXTURE_ENV, operands[slot], o);
  };
  auto select = [&](DWORD d3dArg) {
    glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
    arg(0, d3dArg);
  };
  auto combineTwo = [&](GLint function) {
    glTexEnvi(GL_TEXTURE_ENV, combine, function);
    arg(0, arg1);
    arg(1, arg2);
  };
  auto blendBy = [&](GLenum source) {
    combineTwo(GL_INTERPOLATE);
    glTexEnvi(GL_TEXTURE_ENV, sources[2], source);
    glTexEnvi(GL_TEXTURE_ENV, operands[2], GL_SRC_ALPHA);
  };
  GLfloat scale = 1.0f;
  switch (op) {
    case D3DTOP_DISABLE: select(D3DTA_CURRENT); break;  // alpha disabled under an enabled colour: pass through
    case D3DTOP_SELECTARG1: select(arg1); break;
    case D3DTOP_SELECTARG2: select(arg2); break;
    case D3DTOP_MODULATE4X: scale = 4.0f; [[fallthrough]];
    case D3DTOP_MODULATE2X: if (scale == 1.0f) scale = 2.0f; [[fallthrough]];
    default: combineTwo(GL_MODULATE); break;  // MODULATE, and the operations the caps do not offer
    case D3DTOP_ADD: combineTwo(GL_ADD); break;
    case D3DTOP_ADDSIGNED2X: scale = 2.0f; [[fallthrough]];
    case D3DTOP_ADDSIGNED: combineTwo(GL_ADD_SIGNED); break;
    case D3DTOP_SUBTRACT: combineTwo(GL_SUBTRACT); break;
    case D3DTOP_BLENDDIFFUSEALPHA: blendBy(GL_PRIMARY_COLOR); break;
    case D3DTOP_BLENDTEXTUREALPHA: blendBy(GL_TEXTURE); break;
    case D3DTOP_BLENDFACTORALPHA: blendBy(GL_CONSTANT); break;
    case D3DTOP_BLENDCURRENTALPHA: blendBy(GL_PREVIOUS); break;
    case D3DTOP_DOTPRODUCT3: combineTwo(alpha ? GL_MODULATE : GL_DOT3_RGBA); break;
  }
  glTexEnvf(GL_TEXTURE_ENV, scaleName, scale);
}

}  // namespace

void ApplyTextureStages(GlStateCache& state, GlTextures& textures, const DrawCall& call, int units,
                        bool unitUsed[kStageCount]) {
  using S = GlStateCache;
  const DeviceState& s = *call.state;
  GLfloat factor[4];
  ColourOf(s.renderStates[D3DRS_TEXTUREFACTOR], factor);
  bool active = true;
  for (int i = 0; i < units; ++i) {
    const DWORD* ts = s.stageStates[i];
    active = active && ts[D3DTSS_COLOROP] != D3DTOP_DISABLE;
    // A stage that only passes the running colour on is switched off in
    // GL, which passes it on as well, without sampling anything.
    bool textured = call.textures[i] != nullptr;
    unitUsed[i] = active && !PassesThrough(ts, textured);
    if (state.Differs(S::kUnitTexturing + i, unitUsed[i])) {
      state.SelectUnit(i);
      if (unitUsed[i]) glEnable(GL_TEXTURE_2D);
      else glDisable(GL_TEXTURE_2D);
    }
    if (!unitUsed[i]) continue;
    textures.Bind(i, call.textures[i], ts);
    const DWORD combiner[7] = {textured,           ts[D3DTSS_COLOROP],   ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2],
                               ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]};
    if (state.Differs(S::kUnitCombiner + i, combiner)) {
      state.SelectUnit(i);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      auto set = [&](bool alpha, DWORD op, DWORD arg1, DWORD arg2) {
        if (!textured && ReadsTexture(op, arg1, arg2)) SetCombiner(alpha, D3DTOP_SELECTARG1, D3DTA_CURRENT, 0);
        else SetCombiner(alpha, op, arg1, arg2);
      };
      set(false, combiner[1], combiner[2], combiner[3]);
      set(true, combiner[4], combiner[5], combiner[6]);
    }
    if (state.Differs(S::kUnitFactor + i, factor)) {
      state.SelectUnit(i);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    }
  }
}

}  // namespace d3d8
