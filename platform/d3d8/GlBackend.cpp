#include "platform/d3d8/GlBackend.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "platform/d3d8/Resources.h"
#include "platform/d3d8/TextureFormats.h"

namespace d3d8 {

namespace {

// Entry points beyond OpenGL 1.1, loaded from the context.
struct GlFunctions {
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
  PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
  PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
  PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;
  PFNGLSECONDARYCOLORPOINTERPROC SecondaryColorPointer = nullptr;
  PFNGLPROVOKINGVERTEXPROC ProvokingVertex = nullptr;

  template <typename F>
  static bool Load(F& f, const char* name, const char* alternative = nullptr) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    if (!f && alternative) f = reinterpret_cast<F>(SDL_GL_GetProcAddress(alternative));
    return f != nullptr;
  }

  bool LoadAll() {
    bool ok = Load(GenFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT") &&
              Load(DeleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT") &&
              Load(BindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT") &&
              Load(FramebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT") &&
              Load(CheckFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT") &&
              Load(GenRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT") &&
              Load(DeleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT") &&
              Load(BindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT") &&
              Load(RenderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT") &&
              Load(BlitFramebuffer, "glBlitFramebuffer", "glBlitFramebufferEXT") &&
              Load(ActiveTexture, "glActiveTexture", "glActiveTextureARB") &&
              Load(ClientActiveTexture, "glClientActiveTexture", "glClientActiveTextureARB") &&
              Load(BlendEquation, "glBlendEquation", "glBlendEquationEXT");
    // Optional: specular vertex colours without lighting, first-vertex flat shading.
    Load(SecondaryColorPointer, "glSecondaryColorPointer", "glSecondaryColorPointerEXT");
    Load(ProvokingVertex, "glProvokingVertex", "glProvokingVertexEXT");
    return ok;
  }
};

float FloatOf(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void ColourOf(D3DCOLOR c, GLfloat out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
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

GLenum StencilOperation(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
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
  auto blendBy = [&](GLenum source) {
    glTexEnvi(GL_TEXTURE_ENV, combine, GL_INTERPOLATE);
    arg(0, arg1);
    arg(1, arg2);
    glTexEnvi(GL_TEXTURE_ENV, sources[2], source);
    glTexEnvi(GL_TEXTURE_ENV, operands[2], GL_SRC_ALPHA);
  };
  GLfloat scale = 1.0f;
  switch (op) {
    case D3DTOP_DISABLE:  // alpha disabled under an enabled colour: pass through
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      arg(0, D3DTA_CURRENT);
      break;
    case D3DTOP_SELECTARG1:
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      arg(0, arg1);
      break;
    case D3DTOP_SELECTARG2:
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      arg(0, arg2);
      break;
    case D3DTOP_MODULATE4X: scale = 4.0f; [[fallthrough]];
    case D3DTOP_MODULATE2X: if (scale == 1.0f) scale = 2.0f; [[fallthrough]];
    default:  // MODULATE, and the operations the caps do not offer
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
      arg(0, arg1);
      arg(1, arg2);
      break;
    case D3DTOP_ADD:
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD);
      arg(0, arg1);
      arg(1, arg2);
      break;
    case D3DTOP_ADDSIGNED2X: scale = 2.0f; [[fallthrough]];
    case D3DTOP_ADDSIGNED:
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD_SIGNED);
      arg(0, arg1);
      arg(1, arg2);
      break;
    case D3DTOP_SUBTRACT:
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_SUBTRACT);
      arg(0, arg1);
      arg(1, arg2);
      break;
    case D3DTOP_BLENDDIFFUSEALPHA: blendBy(GL_PRIMARY_COLOR); break;
    case D3DTOP_BLENDTEXTUREALPHA: blendBy(GL_TEXTURE); break;
    case D3DTOP_BLENDFACTORALPHA: blendBy(GL_CONSTANT); break;
    case D3DTOP_BLENDCURRENTALPHA: blendBy(GL_PREVIOUS); break;
    case D3DTOP_DOTPRODUCT3:
      glTexEnvi(GL_TEXTURE_ENV, combine, alpha ? GL_MODULATE : GL_DOT3_RGBA);
      arg(0, arg1);
      arg(1, arg2);
      break;
  }
  glTexEnvf(GL_TEXTURE_ENV, scaleName, scale);
}

class GlBackend final : public RenderBackend {
 public:
  GlBackend(SDL_Window* window, SDL_GLContext context, std::function<bool()> windowAlive)
      : window_(window), context_(context), windowAlive_(std::move(windowAlive)) {}

  ~GlBackend() override {
    // The context's objects go with it; a destroyed window cannot be made current.
    if (MakeCurrent()) SDL_GL_MakeCurrent(window_, nullptr);
    else if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context_);
  }

  bool Initialise() {
    if (!MakeCurrent()) return false;
    if (!gl_.LoadAll()) return false;
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    units_ = std::min<int>(units, kStageCount);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize_ = static_cast<UINT>(size);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    radialFog_ = extensions && std::strstr(extensions, "GL_NV_fog_distance");
    // An opaque white texture stands in for a stage without a texture, so
    // that texture arguments read as 1 as they do in Direct3D.
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const uint32_t white = 0xFFFFFFFF;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (gl_.ProvokingVertex) gl_.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
  }

  bool ResizeBackBuffer(UINT width, UINT height) override {
    if (!MakeCurrent()) return false;
    ClearErrors();
    if (!framebuffer_) {
      gl_.GenFramebuffers(1, &framebuffer_);
      gl_.GenRenderbuffers(1, &colour_);
      gl_.GenRenderbuffers(1, &depth_);
    }
    gl_.BindRenderbuffer(GL_RENDERBUFFER, colour_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, depth_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    width_ = width;
    height_ = height;
    return gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
  }

  void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
             DWORD stencil) override {
    if (!BindTarget()) return;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
      GLfloat c[4];
      ColourOf(color, c);
      glClearColor(c[0], c[1], c[2], c[3]);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
      glClearDepth(z);
      glDepthMask(GL_TRUE);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
      glClearStencil(static_cast<GLint>(stencil));
      glStencilMask(0xFFFFFFFF);
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears the viewport only, and within it the given rectangles.
    const D3DVIEWPORT8& vp = state.viewport;
    D3DRECT area{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
                 static_cast<LONG>(vp.Y + vp.Height)};
    glEnable(GL_SCISSOR_TEST);
    if (count == 0 || !rects) {
      ScissorTopDown(area);
      glClear(mask);
    } else {
      for (DWORD i = 0; i < count; ++i) {
        D3DRECT r{std::max(area.x1, rects[i].x1), std::max(area.y1, rects[i].y1), std::min(area.x2, rects[i].x2),
                  std::min(area.y2, rects[i].y2)};
        if (r.x1 >= r.x2 || r.y1 >= r.y2) continue;
        ScissorTopDown(r);
        glClear(mask);
      }
    }
    glDisable(GL_SCISSOR_TEST);
  }

  void Draw(const DrawCall& call) override;

  bool ReadBackBuffer(std::vector<uint32_t>& argb) override {
    if (!framebuffer_ || !BindTarget()) return false;
    ClearErrors();
    std::vector<uint32_t> rows(static_cast<size_t>(width_) * height_);
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    argb.resize(rows.size());
    for (UINT y = 0; y < height_; ++y)
      std::memcpy(&argb[static_cast<size_t>(y) * width_], &rows[static_cast<size_t>(height_ - 1 - y) * width_],
                  width_ * 4);
    return glGetError() == GL_NO_ERROR;
  }

  void Present(const RECT* source, const RECT* dest) override {
    if (!MakeCurrent()) return;
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(window_, &windowWidth, &windowHeight);
    RECT s = source ? *source : RECT{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    RECT d = dest ? *dest : RECT{0, 0, windowWidth, windowHeight};
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Rectangles are top-down; GL's rows run bottom-up.
    bool sameSize = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
    gl_.BlitFramebuffer(s.left, height_ - s.bottom, s.right, height_ - s.top, d.left, windowHeight - d.bottom,
                        d.right, windowHeight - d.top, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  }

  void DeleteTexture(unsigned name) override {
    if (!MakeCurrent()) return;
    GLuint n = name;
    glDeleteTextures(1, &n);
  }

  UINT MaxTextureSize() override { return maxTextureSize_; }

 private:
  bool MakeCurrent() {
    if (!windowAlive_()) return false;
    if (SDL_GL_GetCurrentContext() != context_ && SDL_GL_MakeCurrent(window_, context_) != 0) return false;
    return true;
  }

  // Errors are checked right after the calls that can fail; older ones
  // (from drawing) must not be taken for theirs.
  static void ClearErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
  }

  bool BindTarget() {
    if (!MakeCurrent()) return false;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
  }

  void ScissorTopDown(const D3DRECT& r) {
    glScissor(r.x1, static_cast<GLint>(height_) - r.y2, r.x2 - r.x1, r.y2 - r.y1);
  }

  void ApplyFixedStates(const DeviceState& s, bool pretransformed);
  void ApplyLighting(const DeviceState& s, const FvfLayout& layout);
  void ApplyFog(const DeviceState& s, bool pretransformed);
  void ApplyStages(const DrawCall& call);
  void BindTexture(Texture* texture, const DWORD* stage);

  SDL_Window* window_;
  SDL_GLContext context_;
  std::function<bool()> windowAlive_;
  GlFunctions gl_;
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0, white_ = 0;
  UINT width_ = 0, height_ = 0;
  int units_ = 1;
  UINT maxTextureSize_ = 2048;
  bool radialFog_ = false;
};

void GlBackend::ApplyFixedStates(const DeviceState& s, bool pretransformed) {
  const DWORD* rs = s.renderStates;
  if (rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(rs[D3DRS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);

  if (rs[D3DRS_ALPHATESTENABLE]) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(CompareFunction(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
  } else {
    glDisable(GL_ALPHA_TEST);
  }

  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
    if (src == D3DBLEND_BOTHSRCALPHA) {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
      glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    } else {
      glBlendFunc(BlendFactor(src), BlendFactor(dst));
    }
    switch (rs[D3DRS_BLENDOP]) {
      case D3DBLENDOP_SUBTRACT: gl_.BlendEquation(GL_FUNC_SUBTRACT); break;
      case D3DBLENDOP_REVSUBTRACT: gl_.BlendEquation(GL_FUNC_REVERSE_SUBTRACT); break;
      case D3DBLENDOP_MIN: gl_.BlendEquation(GL_MIN); break;
      case D3DBLENDOP_MAX: gl_.BlendEquation(GL_MAX); break;
      default: gl_.BlendEquation(GL_FUNC_ADD); break;
    }
  } else {
    glDisable(GL_BLEND);
  }

  // Direct3D culls by the winding seen on screen, GL's window coordinates
  // keep that orientation: CCW culls counter-clockwise, i.e. GL front = CW.
  switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
    case D3DCULL_CW:
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glCullFace(GL_FRONT);
      break;
    default:
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glCullFace(GL_BACK);
      break;
  }

  switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case D3DFILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
  }
  glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
  if (rs[D3DRS_DITHERENABLE]) glEnable(GL_DITHER); else glDisable(GL_DITHER);

  if (rs[D3DRS_STENCILENABLE]) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunction(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                  rs[D3DRS_STENCILMASK]);
    glStencilOp(StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                StencilOperation(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }

  DWORD cw = rs[D3DRS_COLORWRITEENABLE];
  glColorMask((cw & D3DCOLORWRITEENABLE_RED) != 0, (cw & D3DCOLORWRITEENABLE_GREEN) != 0,
              (cw & D3DCOLORWRITEENABLE_BLUE) != 0, (cw & D3DCOLORWRITEENABLE_ALPHA) != 0);
  if (rs[D3DRS_NORMALIZENORMALS] && !pretransformed) glEnable(GL_NORMALIZE); else glDisable(GL_NORMALIZE);
  glPointSize(std::max(1.0f, FloatOf(rs[D3DRS_POINTSIZE])));

  // Viewport: pre-transformed vertices are already in pixels and only
  // clipped to the viewport rectangle.
  const D3DVIEWPORT8& vp = s.viewport;
  D3DRECT area{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
               static_cast<LONG>(vp.Y + vp.Height)};
  if (pretransformed) {
    glViewport(0, 0, width_, height_);
    glDepthRange(0.0, 1.0);
    glEnable(GL_SCISSOR_TEST);
    ScissorTopDown(area);
  } else {
    glViewport(vp.X, static_cast<GLint>(height_) - static_cast<GLint>(vp.Y + vp.Height), vp.Width, vp.Height);
    glDepthRange(vp.MinZ, vp.MaxZ);
    glDisable(GL_SCISSOR_TEST);
  }
}

void GlBackend::ApplyLighting(const DeviceState& s, const FvfLayout& layout) {
  const DWORD* rs = s.renderStates;
  glEnable(GL_LIGHTING);
  GLfloat ambient[4];
  ColourOf(rs[D3DRS_AMBIENT], ambient);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);

  const D3DMATERIAL8& m = s.material;
  const GLfloat zero[4] = {0, 0, 0, 0};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
  bool specular = rs[D3DRS_SPECULARENABLE] != 0;
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &m.Specular.r : zero);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(128.0f, std::max(0.0f, m.Power)));

  // Vertex colours as material sources; GL tracks one set of parameters.
  bool diffuseFromVertex = rs[D3DRS_COLORVERTEX] && layout.diffuseOffset >= 0 &&
                           rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
  bool ambientFromVertex = rs[D3DRS_COLORVERTEX] && layout.diffuseOffset >= 0 &&
                           rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
  if (diffuseFromVertex || ambientFromVertex) {
    glColorMaterial(GL_FRONT_AND_BACK, diffuseFromVertex && ambientFromVertex ? GL_AMBIENT_AND_DIFFUSE
                                       : diffuseFromVertex                    ? GL_DIFFUSE
                                                                              : GL_AMBIENT);
    glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisable(GL_COLOR_MATERIAL);
  }

  // Lights are given in world space: specify them under the view matrix.
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&s.view.m[0][0]);
  GLint maxLights = 8;
  glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
  int used = 0;
  for (const auto& entry : s.lights) {
    if (!entry.second.enabled || used >= maxLights) continue;
    const D3DLIGHT8& l = entry.second.light;
    GLenum id = GL_LIGHT0 + used++;
    glEnable(id);
    glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
    glLightfv(id, GL_SPECULAR, &l.Specular.r);
    glLightfv(id, GL_AMBIENT, &l.Ambient.r);
    if (l.Type == D3DLIGHT_DIRECTIONAL) {
      // Direct3D gives the direction the light travels; GL the way to the light.
      GLfloat position[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
      glLightfv(id, GL_POSITION, position);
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
        glLightf(id, GL_SPOT_CUTOFF, std::min(90.0f, l.Phi * 0.5f * 57.29578f));
        glLightf(id, GL_SPOT_EXPONENT, std::min(128.0f, std::max(0.0f, l.Falloff)));
      } else {
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
      }
    }
  }
  for (int i = used; i < maxLights; ++i) glDisable(GL_LIGHT0 + i);
}

void GlBackend::ApplyFog(const DeviceState& s, bool pretransformed) {
  const DWORD* rs = s.renderStates;
  DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
  if (!rs[D3DRS_FOGENABLE] || mode == D3DFOG_NONE || pretransformed) {
    glDisable(GL_FOG);
    return;
  }
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
  glFogf(GL_FOG_START, FloatOf(rs[D3DRS_FOGSTART]));
  glFogf(GL_FOG_END, FloatOf(rs[D3DRS_FOGEND]));
  glFogf(GL_FOG_DENSITY, FloatOf(rs[D3DRS_FOGDENSITY]));
  GLfloat colour[4];
  ColourOf(rs[D3DRS_FOGCOLOR], colour);
  glFogfv(GL_FOG_COLOR, colour);
  if (radialFog_) {
    bool range = rs[D3DRS_RANGEFOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE;
    glFogi(GL_FOG_DISTANCE_MODE_NV, range ? GL_EYE_RADIAL_NV : GL_EYE_PLANE_ABSOLUTE_NV);
  }
}

void GlBackend::BindTexture(Texture* texture, const DWORD* ts) {
  if (!texture) {
    glBindTexture(GL_TEXTURE_2D, white_);
    return;
  }
  auto& levels = texture->Levels();
  if (!texture->glName) {
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->glName = name;
    texture->dirty = true;
  }
  glBindTexture(GL_TEXTURE_2D, texture->glName);
  if (texture->dirty) {
    std::vector<uint32_t> argb;
    for (size_t i = 0; i < levels.size(); ++i) {
      const SurfaceMemory& level = levels[i];
      argb.resize(static_cast<size_t>(level.width) * level.height);
      ConvertToArgb(texture->Format(), level.bits.data(), level.pitch, level.width, level.height, argb.data());
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, level.width, level.height, 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, argb.data());
    }
    texture->dirty = false;
  }
  GLint top = static_cast<GLint>(levels.size()) - 1;
  GLint base = std::min<GLint>(top, static_cast<GLint>(std::max(texture->GetLOD(), ts[D3DTSS_MAXMIPLEVEL])));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, base);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, top);

  bool linearMin = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
  GLint minFilter;
  switch (ts[D3DTSS_MIPFILTER]) {
    case D3DTEXF_POINT: minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case D3DTEXF_LINEAR: minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    default: minFilter = linearMin ? GL_LINEAR : GL_NEAREST; break;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, AddressMode(ts[D3DTSS_ADDRESSU]));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, AddressMode(ts[D3DTSS_ADDRESSV]));
  GLfloat border[4];
  ColourOf(ts[D3DTSS_BORDERCOLOR], border);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

void GlBackend::ApplyStages(const DrawCall& call) {
  const DeviceState& s = *call.state;
  GLfloat factor[4];
  ColourOf(s.renderStates[D3DRS_TEXTUREFACTOR], factor);
  bool active = true;
  for (int i = 0; i < units_; ++i) {
    const DWORD* ts = s.stageStates[i];
    gl_.ActiveTexture(GL_TEXTURE0 + i);
    gl_.ClientActiveTexture(GL_TEXTURE0 + i);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    active = active && ts[D3DTSS_COLOROP] != D3DTOP_DISABLE;
    if (!active) {
      glDisable(GL_TEXTURE_2D);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      continue;
    }
    glEnable(GL_TEXTURE_2D);
    BindTexture(call.textures[i], ts);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    // A stage without a texture passes the running colour through wherever
    // it would read the texture, so untextured draws show vertex colour and
    // vertex alpha under the default stage states.
    bool textured = call.textures[i] != nullptr;
    auto combiner = [&](bool alpha, DWORD op, DWORD arg1, DWORD arg2) {
      if (!textured && ReadsTexture(op, arg1, arg2)) SetCombiner(alpha, D3DTOP_SELECTARG1, D3DTA_CURRENT, 0);
      else SetCombiner(alpha, op, arg1, arg2);
    };
    combiner(false, ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]);
    combiner(true, ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]);
    // Generated coordinates are not offered by the caps; the low bits pick the set.
    int set = ts[D3DTSS_TEXCOORDINDEX] & 7;
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(4, GL_FLOAT, sizeof(GlVertex), (*call.vertices)[0].tex[set]);
  }
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.ClientActiveTexture(GL_TEXTURE0);
}

void GlBackend::Draw(const DrawCall& call) {
  if (!call.vertices || call.vertices->empty() || !BindTarget()) return;
  const DeviceState& s = *call.state;
  const FvfLayout& layout = *call.layout;
  bool pretransformed = layout.pretransformed;
  ApplyFixedStates(s, pretransformed);

  bool lighting = !pretransformed && s.renderStates[D3DRS_LIGHTING];
  if (lighting) {
    ApplyLighting(s, layout);
  } else {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
  }
  ApplyFog(s, pretransformed);

  glMatrixMode(GL_PROJECTION);
  if (pretransformed) {
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  } else {
    // Direct3D's clip z runs 0..w, GL's -w..w: z' = 2z - w.
    D3DMATRIX depthFix = IdentityMatrix();
    depthFix._33 = 2.0f;
    depthFix._43 = -1.0f;
    D3DMATRIX projection = MultiplyMatrices(s.projection, depthFix);
    glLoadMatrixf(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    D3DMATRIX modelView = call.worldSpace ? s.view : MultiplyMatrices(s.world[0], s.view);
    glLoadMatrixf(&modelView.m[0][0]);
  }

  ApplyStages(call);

  const GlVertex* v = call.vertices->data();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(4, GL_FLOAT, sizeof(GlVertex), v->position);
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), v->diffuse);
  if (lighting) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, sizeof(GlVertex), v->normal);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  // Unlit specular vertex colours are added after texturing.
  bool colourSum = !lighting && s.renderStates[D3DRS_SPECULARENABLE] && layout.specularOffset >= 0 &&
                   gl_.SecondaryColorPointer;
  if (colourSum) {
    glEnable(GL_COLOR_SUM);
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    gl_.SecondaryColorPointer(3, GL_UNSIGNED_BYTE, sizeof(GlVertex), v->specular);
  } else {
    glDisable(GL_COLOR_SUM);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
  }

  GLenum mode = PrimitiveMode(call.type);
  if (call.indices)
    glDrawElements(mode, static_cast<GLsizei>(call.indices->size()), GL_UNSIGNED_INT, call.indices->data());
  else
    glDrawArrays(mode, 0, static_cast<GLsizei>(call.vertices->size()));
}

}  // namespace

std::unique_ptr<RenderBackend> CreateGlBackend(SDL_Window* window, std::function<bool()> windowAlive) {
  if (!window || !windowAlive) return nullptr;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return nullptr;
  auto backend = std::make_unique<GlBackend>(window, context, std::move(windowAlive));
  if (!backend->Initialise()) return nullptr;
  return backend;
}

}  // namespace d3d8
