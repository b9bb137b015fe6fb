#include "platform/d3d8/GlBackend.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "platform/d3d8/DrawBounds.h"
#include "platform/d3d8/FrameRecorder.h"
#include "platform/d3d8/Resources.h"
#include "platform/d3d8/ServerDrawableSize.h"
#include "platform/d3d8/StencilExtent.h"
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
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
  PFNGLDRAWRANGEELEMENTSPROC DrawRangeElements = nullptr;
  PFNGLMULTITEXCOORD4FARBPROC MultiTexCoord4f = nullptr;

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
              Load(BlendEquation, "glBlendEquation", "glBlendEquationEXT") &&
              Load(GenBuffers, "glGenBuffers", "glGenBuffersARB") &&
              Load(DeleteBuffers, "glDeleteBuffers", "glDeleteBuffersARB") &&
              Load(BindBuffer, "glBindBuffer", "glBindBufferARB") &&
              Load(BufferData, "glBufferData", "glBufferDataARB") &&
              Load(BufferSubData, "glBufferSubData", "glBufferSubDataARB") &&
              Load(DrawRangeElements, "glDrawRangeElements", "glDrawRangeElementsEXT") &&
              Load(MultiTexCoord4f, "glMultiTexCoord4f", "glMultiTexCoord4fARB");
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

// GL's eye looks down -z, Direct3D's down +z. GL is given the view with z
// turned round and a projection that turns it back: positions come out
// exactly as before (only signs change), and the distant viewer GL assumes
// for specular light without a local viewer stands where Direct3D has it.
D3DMATRIX GlView(const D3DMATRIX& view) {
  D3DMATRIX m = view;
  for (int i = 0; i < 4; ++i) m.m[i][2] = -m.m[i][2];
  return m;
}

D3DMATRIX GlProjection(const D3DMATRIX& projection) {
  D3DMATRIX m = ClipProjection(projection);
  for (int j = 0; j < 4; ++j) m.m[2][j] = -m.m[2][j];
  return m;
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

constexpr int kMaxLights = 8;

// What GL was last told, so that a draw sends only what changed: each slot
// holds the arguments of the call that set one piece of state. A slot that
// is not known (at first, or after GL changed the state by itself) always
// differs.
class GlStateShadow {
 public:
  enum Slot : int {
    kFramebuffer, kDepthTest, kDepthFunc, kDepthMask, kAlphaTest, kAlphaFunc, kBlend, kBlendFunc, kBlendEquation,
    kCullFace, kCullMode, kPolygonMode, kShadeModel, kDither, kStencilTest, kStencilFunc, kStencilOp,
    kStencilMask, kColourMask, kNormalize, kPointSize, kViewport, kDepthRange, kScissorTest, kScissorBox,
    kClearColour, kClearDepth, kClearStencil, kLighting, kLightModel, kMaterialDiffuse, kMaterialAmbient,
    kMaterialEmissive, kMaterialSpecular, kMaterialShininess, kColourMaterial,
    kColourMaterialMode, kFog, kFogParameters, kColourSum, kMatrixMode, kProjection, kModelView, kActiveUnit,
    kClientUnit, kArrayBuffer, kElementBuffer, kVertexArray, kColourArray, kNormalArray, kSecondaryArray,
    kVertexPointer, kColourPointer, kNormalPointer, kSecondaryPointer, kCurrentColour, kCurrentNormal,
    kLightEnable,
    kLightParameters = kLightEnable + kMaxLights,
    kUnitTexturing = kLightParameters + kMaxLights,
    kUnitTexture = kUnitTexturing + kStageCount,
    kUnitCombiner = kUnitTexture + kStageCount,
    kUnitFactor = kUnitCombiner + kStageCount,
    kUnitCoordArray = kUnitFactor + kStageCount,
    kUnitCoordPointer = kUnitCoordArray + kStageCount,
    kUnitCurrentCoord = kUnitCoordPointer + kStageCount,
    kSlotCount = kUnitCurrentCoord + kStageCount
  };

  // True when value differs from what the slot holds; the slot then holds it.
  template <typename T>
  bool Differs(int slot, const T& value) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kSlotBytes, "slot value");
    Entry& e = entries_[slot];
    if (e.known && e.size == sizeof(T) && std::memcmp(e.bytes, &value, sizeof(T)) == 0) return false;
    std::memcpy(e.bytes, &value, sizeof(T));
    e.size = sizeof(T);
    e.known = true;
    return true;
  }
  void Forget(int slot) { entries_[slot].known = false; }
  void Forget(int first, int count) {
    for (int i = first; i < first + count; ++i) Forget(i);
  }
  void ForgetAll() { Forget(0, kSlotCount); }

 private:
  static constexpr size_t kSlotBytes = 176;
  struct Entry {
    bool known = false;
    size_t size = 0;
    unsigned char bytes[kSlotBytes];
  };
  Entry entries_[kSlotCount];
};

// A buffer object that caller memory is copied into, draw after draw. When
// it is full its storage is orphaned: GL hands out fresh storage and keeps
// the old one for the draws still reading it, so a write never waits.
struct StreamBuffer {
  GLuint name = 0;
  size_t capacity = 0;
  size_t used = 0;
};

// Where GL finds a draw's data once it is in buffer objects.
struct ResolvedDraw {
  GLuint vertexBuffer = 0;
  size_t vertexBase = 0;  // byte offset of vertex 0
  UINT first = 0;         // first vertex drawn, or the smallest index
  GLuint convertedBuffer = 0;  // positions (and normals) converted on the processor, if any
  size_t convertedBase = 0;
  GLsizei convertedStride = 0;
  GLuint indexBuffer = 0;
  size_t indexOffset = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
};

// Mesa's software rasteriser starts on what was drawn only once it is
// flushed; handing it the frame in parts of about this many vertices (or
// indices) lets it draw while the rest of the frame is built. On two cores
// this took about a tenth off the game's frame.
constexpr UINT kFlushAfterPositions = 24000;

constexpr size_t kVertexStreamBytes = 1u << 20;
constexpr size_t kIndexStreamBytes = 256u << 10;
constexpr GLsizei kPretransformedStride = 4 * sizeof(float);  // clip-space x, y, z, w
constexpr GLsizei kBlendedStride = 6 * sizeof(float);         // world position, normal

template <typename T>
void AppendBytes(std::vector<uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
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
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Direct3D's colours are read as they lie in the vertices, as BGRA bytes.
    if (!extensions || (!std::strstr(extensions, "GL_ARB_vertex_array_bgra") &&
                        !std::strstr(extensions, "GL_EXT_vertex_array_bgra")))
      return false;
    radialFog_ = std::strstr(extensions, "GL_NV_fog_distance") != nullptr;
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    units_ = std::min<int>(units, kStageCount);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize_ = static_cast<UINT>(size);
    // The window's buffers can stand in for the back buffer only with the
    // same colour, depth and stencil precision and no multisampling.
    int red = 0, green = 0, blue = 0, depthBits = 0, stencilBits = 0, sampleBuffers = 0, doubleBuffered = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &sampleBuffers);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered);
    windowBuffersFit_ = red == 8 && green == 8 && blue == 8 && depthBits == 24 && stencilBits == 8 &&
                        sampleBuffers == 0 && doubleBuffered;
    GLint lights = kMaxLights;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    maxLights_ = std::min<int>(lights, kMaxLights);
    // An opaque white texture stands in for a stage without a texture, so
    // that texture arguments read as 1 as they do in Direct3D.
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const uint32_t white = 0xFFFFFFFF;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (gl_.ProvokingVertex) gl_.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    shadow_.ForgetAll();
    return true;
  }

  bool ResizeBackBuffer(UINT width, UINT height, bool windowMayHoldIt) override {
    if (!MakeCurrent()) return false;
    windowMayHold_ = windowMayHoldIt;
    direct_ = false;
    frameOpen_ = false;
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
    BindFramebuffer(framebuffer_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    width_ = width;
    height_ = height;
    stencil_.Forget(width, height);
    return gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
  }

  void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
             DWORD stencil) override {
    if (!BindTarget()) return;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
      GLfloat c[4];
      ColourOf(color, c);
      if (shadow_.Differs(GlStateShadow::kClearColour, c)) glClearColor(c[0], c[1], c[2], c[3]);
      ColourMask(true, true, true, true);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
      if (shadow_.Differs(GlStateShadow::kClearDepth, z)) glClearDepth(z);
      DepthMask(true);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
      if (shadow_.Differs(GlStateShadow::kClearStencil, stencil)) glClearStencil(static_cast<GLint>(stencil));
      StencilMask(0xFFFFFFFF);
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears the viewport only, and within it the given rectangles.
    const D3DVIEWPORT8& vp = state.viewport;
    D3DRECT area{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
                 static_cast<LONG>(vp.Y + vp.Height)};
    Enable(GlStateShadow::kScissorTest, GL_SCISSOR_TEST, true);
    const bool clearsStencil = (flags & D3DCLEAR_STENCIL) != 0;
    if (count == 0 || !rects) {
      // The stencil alone needs clearing only where it may differ from the value.
      const D3DRECT part = flags == D3DCLEAR_STENCIL ? stencil_.ClearArea(area, stencil) : area;
      if (!IsEmpty(part)) {
        ScissorTopDown(part);
        glClear(mask);
      }
      if (clearsStencil) stencil_.Cleared(area, stencil);
    } else {
      for (DWORD i = 0; i < count; ++i) {
        const D3DRECT r = Intersection(area, rects[i]);
        if (IsEmpty(r)) continue;
        ScissorTopDown(r);
        glClear(mask);
        if (clearsStencil) stencil_.Cleared(r, stencil);
      }
    }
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
    frameOpen_ = false;
    swapped_ = true;
    Enable(GlStateShadow::kScissorTest, GL_SCISSOR_TEST, false);
    ColourMask(true, true, true, true);
    shadow_.Forget(GlStateShadow::kFramebuffer);
    if (direct_) {
      const RECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
      auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
      };
      if (same(s, whole) && same(d, whole)) {
        SDL_GL_SwapWindow(window_);
        positionsSinceFlush_ = 0;
        return;
      }
      // Only part of the frame, or scaled: it goes through the back buffer object.
      gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
      gl_.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (d.left > 0 || d.top > 0 || d.right < windowWidth || d.bottom < windowHeight) {
      glClearColor(0, 0, 0, 1);  // the bars beside a picture of another shape
      glClear(GL_COLOR_BUFFER_BIT);
      shadow_.Forget(GlStateShadow::kClearColour);
    }
    // Rectangles are top-down; GL's rows run bottom-up.
    bool sameSize = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
    gl_.BlitFramebuffer(s.left, height_ - s.bottom, s.right, height_ - s.top, d.left, windowHeight - d.bottom,
                        d.right, windowHeight - d.top, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    positionsSinceFlush_ = 0;
  }

  void DeleteTexture(unsigned name) override {
    if (!MakeCurrent()) return;
    GLuint n = name;
    glDeleteTextures(1, &n);
    // GL unbinds a deleted texture from every unit.
    shadow_.Forget(GlStateShadow::kUnitTexture, kStageCount);
  }

  bool ReadTextureLevel(unsigned name, UINT level, UINT width, UINT height, void* bgra) override {
    if (!name || !MakeCurrent()) return false;
    ClearErrors();
    BindUnitTexture(0, name);
    SelectUnit(0);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(level), GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(level), GL_TEXTURE_HEIGHT, &h);
    if (w != static_cast<GLint>(width) || h != static_cast<GLint>(height)) return false;
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    return glGetError() == GL_NO_ERROR;
  }

  void DeleteBuffer(unsigned name) override {
    if (!MakeCurrent()) return;
    GLuint n = name;
    gl_.DeleteBuffers(1, &n);
    // GL resets the bindings and array pointers that named it.
    shadow_.Forget(GlStateShadow::kArrayBuffer);
    shadow_.Forget(GlStateShadow::kElementBuffer);
    shadow_.Forget(GlStateShadow::kVertexPointer);
    shadow_.Forget(GlStateShadow::kColourPointer);
    shadow_.Forget(GlStateShadow::kNormalPointer);
    shadow_.Forget(GlStateShadow::kSecondaryPointer);
    shadow_.Forget(GlStateShadow::kUnitCoordPointer, kStageCount);
  }

  UINT MaxTextureSize() override { return maxTextureSize_; }

  void Replay(const RecordedFrame& frame) override;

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
    if (!frameOpen_) OpenFrame();
    BindFramebuffer(Target());
    return true;
  }

  // Where this frame is drawn: the window's own buffers or the back buffer object.
  GLuint Target() const { return direct_ ? 0 : framebuffer_; }

  // At a frame's first drawing: the window's buffers serve as the back
  // buffer when the server has had the window at the back buffer's size
  // since the last frame began. The driver takes the size of the window's
  // buffers from the server at the first drawing after each swap, that is
  // just after this question, so it finds that same size; a window still
  // being resized keeps the frame in the back buffer object, which Present
  // then scales onto whatever size the window has.
  void OpenFrame() {
    frameOpen_ = true;
    const bool wasDirect = direct_;
    int width = -1, height = -1;
    bool known = windowMayHold_ && windowBuffersFit_ && ServerDrawableSize(window_, width, height);
    if (!known) width = height = -1;
    direct_ = known && swapped_ && width == static_cast<int>(width_) && height == static_cast<int>(height_) &&
              width == lastServerWidth_ && height == lastServerHeight_;
    lastServerWidth_ = width;
    lastServerHeight_ = height;
    // The window's stencil buffer is another than the back buffer object's.
    if (direct_ != wasDirect) stencil_.Forget(width_, height_);
  }

  // ------------------------------------------------ state through the shadow

  void BindFramebuffer(GLuint name) {
    if (shadow_.Differs(GlStateShadow::kFramebuffer, name)) gl_.BindFramebuffer(GL_FRAMEBUFFER, name);
  }
  void Enable(int slot, GLenum cap, bool on) {
    if (!shadow_.Differs(slot, on)) return;
    if (on) glEnable(cap);
    else glDisable(cap);
  }
  void EnableArray(int slot, GLenum array, bool on) {
    if (!shadow_.Differs(slot, on)) return;
    if (on) glEnableClientState(array);
    else glDisableClientState(array);
  }
  void ColourMask(bool r, bool g, bool b, bool a) {
    const bool mask[4] = {r, g, b, a};
    if (shadow_.Differs(GlStateShadow::kColourMask, mask)) glColorMask(r, g, b, a);
  }
  void DepthMask(bool on) {
    if (shadow_.Differs(GlStateShadow::kDepthMask, on)) glDepthMask(on ? GL_TRUE : GL_FALSE);
  }
  void StencilMask(DWORD mask) {
    if (shadow_.Differs(GlStateShadow::kStencilMask, mask)) glStencilMask(mask);
  }
  void ScissorTopDown(const D3DRECT& r) {
    const GLint box[4] = {r.x1, static_cast<GLint>(height_) - r.y2, r.x2 - r.x1, r.y2 - r.y1};
    if (shadow_.Differs(GlStateShadow::kScissorBox, box)) glScissor(box[0], box[1], box[2], box[3]);
  }
  void MatrixMode(GLenum mode) {
    if (shadow_.Differs(GlStateShadow::kMatrixMode, mode)) glMatrixMode(mode);
  }
  void LoadMatrix(int slot, GLenum mode, const D3DMATRIX& m) {
    if (!shadow_.Differs(slot, m)) return;
    MatrixMode(mode);
    glLoadMatrixf(&m.m[0][0]);
  }
  void SelectUnit(int unit) {
    if (shadow_.Differs(GlStateShadow::kActiveUnit, unit)) gl_.ActiveTexture(GL_TEXTURE0 + unit);
  }
  void SelectClientUnit(int unit) {
    if (shadow_.Differs(GlStateShadow::kClientUnit, unit)) gl_.ClientActiveTexture(GL_TEXTURE0 + unit);
  }
  void BindUnitTexture(int unit, GLuint name) {
    if (!shadow_.Differs(GlStateShadow::kUnitTexture + unit, name)) return;
    SelectUnit(unit);
    glBindTexture(GL_TEXTURE_2D, name);
  }
  void BindBuffer(GLenum target, GLuint name) {
    int slot = target == GL_ELEMENT_ARRAY_BUFFER ? GlStateShadow::kElementBuffer : GlStateShadow::kArrayBuffer;
    if (shadow_.Differs(slot, name)) gl_.BindBuffer(target, name);
  }

  // An array pointer into a buffer object: {buffer, size, type, stride, offset}.
  using PointerValue = std::array<uint64_t, 5>;
  bool PointerDiffers(int slot, GLuint buffer, GLint size, GLenum type, GLsizei stride, size_t offset) {
    PointerValue value{buffer, uint64_t(size), type, uint64_t(stride), offset};
    if (!shadow_.Differs(slot, value)) return false;
    BindBuffer(GL_ARRAY_BUFFER, buffer);
    return true;
  }
  static const void* Offset(size_t offset) { return reinterpret_cast<const void*>(offset); }

  void ApplyFixedStates(const DeviceState& s, bool pretransformed, const D3DRECT* limit);
  void ApplyLighting(const DeviceState& s, const FvfLayout& layout);
  void ApplyFog(const DeviceState& s, bool pretransformed);
  void ApplyStages(const DrawCall& call);
  void BindTexture(int unit, Texture* texture, const DWORD* stage);
  void UploadTexture(Texture* texture);
  void SetArrays(const DrawCall& call, const ResolvedDraw& r, bool lighting, bool colourSum);

  // ------------------------------------------------ buffer objects

  GLuint Upload(BufferUpload& upload, const std::vector<uint8_t>& data, bool dynamic, GLenum target, size_t begin,
                size_t end);
  void Reserve(StreamBuffer& stream, GLenum target, size_t bytes);
  size_t Append(StreamBuffer& stream, GLenum target, const void* data, size_t bytes);
  bool ResolveVertices(const DrawCall& call, ResolvedDraw& r);
  void ResolveIndices(const DrawCall& call, ResolvedDraw& r);
  void ConvertedKey(const DrawCall& call, uint64_t version);
  void Convert(const DrawCall& call, const uint8_t* vertices, UINT count);

  SDL_Window* window_;
  SDL_GLContext context_;
  std::function<bool()> windowAlive_;
  GlFunctions gl_;
  GlStateShadow shadow_;
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0, white_ = 0;
  UINT width_ = 0, height_ = 0;
  // Drawing straight into the window's buffers (see OpenFrame).
  bool windowBuffersFit_ = false;  // the window's colour, depth, stencil and sampling match the back buffer's
  bool windowMayHold_ = false;     // the presentation parameters allow it
  bool direct_ = false;            // this frame is drawn into the window's buffers
  bool frameOpen_ = false;         // drawing has begun since the last Present
  bool swapped_ = false;           // the driver has sized the window's buffers since the context was made
  int lastServerWidth_ = -1, lastServerHeight_ = -1;
  StencilExtent stencil_;  // of the buffer frames are drawn into
  int units_ = 1;
  int maxLights_ = kMaxLights;
  UINT maxTextureSize_ = 2048;
  bool radialFog_ = false;
  StreamBuffer vertexStream_, indexStream_;
  // Scratch space reused draw after draw.
  std::vector<float> converted_;
  std::vector<uint8_t> key_;
  std::vector<uint8_t> rebasedIndices_;
  bool unitUsed_[kStageCount] = {};  // the texture units the current draw uses
  UINT positionsSinceFlush_ = 0;
  // The frame benchmark's replay: its geometry, uploaded once per frame recorded.
  GLuint replayVertices_ = 0, replayIndices_ = 0;
  uint64_t replayedStamp_ = 0;
};

// ---------------------------------------------------------------- states

// limit, if given, keeps the draw within a rectangle of the target.
void GlBackend::ApplyFixedStates(const DeviceState& s, bool pretransformed, const D3DRECT* limit) {
  using S = GlStateShadow;
  const DWORD* rs = s.renderStates;
  bool depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  Enable(S::kDepthTest, GL_DEPTH_TEST, depthTest);
  if (depthTest) {
    GLenum f = CompareFunction(rs[D3DRS_ZFUNC]);
    if (shadow_.Differs(S::kDepthFunc, f)) glDepthFunc(f);
  }
  DepthMask(rs[D3DRS_ZWRITEENABLE] != 0);

  bool alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
  Enable(S::kAlphaTest, GL_ALPHA_TEST, alphaTest);
  if (alphaTest) {
    const DWORD f[2] = {CompareFunction(rs[D3DRS_ALPHAFUNC]), rs[D3DRS_ALPHAREF] & 0xFF};
    if (shadow_.Differs(S::kAlphaFunc, f)) glAlphaFunc(f[0], f[1] / 255.0f);
  }

  // Blending that keeps the destination (ZERO, ONE, added) writes no
  // colour at all: the rasteriser then neither reads nor blends it. One
  // that keeps the source (ONE, ZERO, added or subtracted) is no blending.
  DWORD blendOp = rs[D3DRS_BLENDOP];
  bool keepsColour = rs[D3DRS_ALPHABLENDENABLE] && rs[D3DRS_SRCBLEND] == D3DBLEND_ZERO &&
                     rs[D3DRS_DESTBLEND] == D3DBLEND_ONE &&
                     (blendOp == D3DBLENDOP_ADD || blendOp == D3DBLENDOP_REVSUBTRACT);
  bool keepsSource = rs[D3DRS_SRCBLEND] == D3DBLEND_ONE && rs[D3DRS_DESTBLEND] == D3DBLEND_ZERO &&
                     (blendOp == D3DBLENDOP_ADD || blendOp == D3DBLENDOP_SUBTRACT);
  bool blend = rs[D3DRS_ALPHABLENDENABLE] && !keepsColour && !keepsSource;
  Enable(S::kBlend, GL_BLEND, blend);
  if (blend) {
    DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
    GLenum f[2];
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
    if (shadow_.Differs(S::kBlendFunc, f)) glBlendFunc(f[0], f[1]);
    GLenum equation;
    switch (rs[D3DRS_BLENDOP]) {
      case D3DBLENDOP_SUBTRACT: equation = GL_FUNC_SUBTRACT; break;
      case D3DBLENDOP_REVSUBTRACT: equation = GL_FUNC_REVERSE_SUBTRACT; break;
      case D3DBLENDOP_MIN: equation = GL_MIN; break;
      case D3DBLENDOP_MAX: equation = GL_MAX; break;
      default: equation = GL_FUNC_ADD; break;
    }
    if (shadow_.Differs(S::kBlendEquation, equation)) gl_.BlendEquation(equation);
  }

  // Direct3D culls by the winding seen on screen, GL's window coordinates
  // keep that orientation: CCW culls counter-clockwise, i.e. GL front = CW.
  DWORD cull = rs[D3DRS_CULLMODE];
  Enable(S::kCullFace, GL_CULL_FACE, cull != D3DCULL_NONE);
  if (cull != D3DCULL_NONE) {
    GLenum face = cull == D3DCULL_CW ? GL_FRONT : GL_BACK;
    if (shadow_.Differs(S::kCullMode, face)) {
      glFrontFace(GL_CW);
      glCullFace(face);
    }
  }

  GLenum polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                       : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                 : GL_FILL;
  if (shadow_.Differs(S::kPolygonMode, polygonMode)) glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
  GLenum shadeModel = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH;
  if (shadow_.Differs(S::kShadeModel, shadeModel)) glShadeModel(shadeModel);
  Enable(S::kDither, GL_DITHER, rs[D3DRS_DITHERENABLE] != 0);

  bool stencil = rs[D3DRS_STENCILENABLE] != 0;
  Enable(S::kStencilTest, GL_STENCIL_TEST, stencil);
  if (stencil) {
    const DWORD f[3] = {CompareFunction(rs[D3DRS_STENCILFUNC]), rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK]};
    if (shadow_.Differs(S::kStencilFunc, f)) glStencilFunc(f[0], static_cast<GLint>(f[1]), f[2]);
    const GLenum op[3] = {StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                          StencilOperation(rs[D3DRS_STENCILPASS])};
    if (shadow_.Differs(S::kStencilOp, op)) glStencilOp(op[0], op[1], op[2]);
    StencilMask(rs[D3DRS_STENCILWRITEMASK]);
  }

  DWORD cw = keepsColour ? 0 : rs[D3DRS_COLORWRITEENABLE];
  ColourMask((cw & D3DCOLORWRITEENABLE_RED) != 0, (cw & D3DCOLORWRITEENABLE_GREEN) != 0,
             (cw & D3DCOLORWRITEENABLE_BLUE) != 0, (cw & D3DCOLORWRITEENABLE_ALPHA) != 0);
  Enable(S::kNormalize, GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] && !pretransformed);
  float pointSize = std::max(1.0f, FloatOf(rs[D3DRS_POINTSIZE]));
  if (shadow_.Differs(S::kPointSize, pointSize)) glPointSize(pointSize);

  // Viewport: pre-transformed vertices are already in pixels and only
  // clipped to the viewport rectangle.
  const D3DVIEWPORT8& vp = s.viewport;
  D3DRECT area{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
               static_cast<LONG>(vp.Y + vp.Height)};
  GLint viewport[4];
  double depthRange[2];
  if (pretransformed) {
    viewport[0] = 0;
    viewport[1] = 0;
    viewport[2] = static_cast<GLint>(width_);
    viewport[3] = static_cast<GLint>(height_);
    depthRange[0] = 0.0;
    depthRange[1] = 1.0;
  } else {
    viewport[0] = static_cast<GLint>(vp.X);
    viewport[1] = static_cast<GLint>(height_) - static_cast<GLint>(vp.Y + vp.Height);
    viewport[2] = static_cast<GLint>(vp.Width);
    viewport[3] = static_cast<GLint>(vp.Height);
    depthRange[0] = vp.MinZ;
    depthRange[1] = vp.MaxZ;
  }
  if (shadow_.Differs(S::kViewport, viewport)) glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (shadow_.Differs(S::kDepthRange, depthRange)) glDepthRange(depthRange[0], depthRange[1]);
  const bool scissor = pretransformed || limit;
  Enable(S::kScissorTest, GL_SCISSOR_TEST, scissor);
  if (scissor) ScissorTopDown(limit ? Intersection(area, *limit) : area);
}

void GlBackend::ApplyLighting(const DeviceState& s, const FvfLayout& layout) {
  using S = GlStateShadow;
  const DWORD* rs = s.renderStates;
  Enable(S::kLighting, GL_LIGHTING, true);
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
  if (shadow_.Differs(S::kLightModel, model)) {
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
  if (shadow_.Differs(S::kMaterialDiffuse, material.diffuse))
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.diffuse.r);
  if (shadow_.Differs(S::kMaterialAmbient, material.ambient))
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material.ambient.r);
  if (shadow_.Differs(S::kMaterialEmissive, material.emissive))
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material.emissive.r);
  if (shadow_.Differs(S::kMaterialSpecular, material.specular))
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &material.specular.r);
  if (shadow_.Differs(S::kMaterialShininess, material.shininess))
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.shininess);

  // Vertex colours as material sources; GL tracks one set of parameters.
  bool diffuseFromVertex = rs[D3DRS_COLORVERTEX] && layout.diffuseOffset >= 0 &&
                           rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
  bool ambientFromVertex = rs[D3DRS_COLORVERTEX] && layout.diffuseOffset >= 0 &&
                           rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
  if (diffuseFromVertex || ambientFromVertex) {
    GLenum mode = diffuseFromVertex && ambientFromVertex ? GL_AMBIENT_AND_DIFFUSE
                  : diffuseFromVertex                    ? GL_DIFFUSE
                                                         : GL_AMBIENT;
    if (shadow_.Differs(S::kColourMaterialMode, mode)) glColorMaterial(GL_FRONT_AND_BACK, mode);
    Enable(S::kColourMaterial, GL_COLOR_MATERIAL, true);
  } else {
    Enable(S::kColourMaterial, GL_COLOR_MATERIAL, false);
  }

  // Lights are given in world space: GL takes them under the view matrix.
  struct LightValue {
    D3DLIGHT8 light;
    D3DMATRIX view;
  };
  int used = 0;
  for (const auto& entry : s.lights) {
    if (!entry.second.enabled || used >= maxLights_) continue;
    const D3DLIGHT8& l = entry.second.light;
    GLenum id = GL_LIGHT0 + used;
    Enable(S::kLightEnable + used, id, true);
    LightValue value{l, s.view};
    if (!shadow_.Differs(S::kLightParameters + used++, value)) continue;
    LoadMatrix(S::kModelView, GL_MODELVIEW, GlView(s.view));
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
  for (int i = used; i < maxLights_; ++i) Enable(S::kLightEnable + i, GL_LIGHT0 + i, false);
}

void GlBackend::ApplyFog(const DeviceState& s, bool pretransformed) {
  using S = GlStateShadow;
  const DWORD* rs = s.renderStates;
  DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
  bool fog = rs[D3DRS_FOGENABLE] && mode != D3DFOG_NONE && !pretransformed;
  Enable(S::kFog, GL_FOG, fog);
  if (!fog) return;
  struct {
    GLint mode;
    GLfloat start, end, density, colour[4];
    GLint distance;
  } value;
  value.mode = mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR;
  value.start = FloatOf(rs[D3DRS_FOGSTART]);
  value.end = FloatOf(rs[D3DRS_FOGEND]);
  value.density = FloatOf(rs[D3DRS_FOGDENSITY]);
  ColourOf(rs[D3DRS_FOGCOLOR], value.colour);
  bool range = rs[D3DRS_RANGEFOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE;
  value.distance = range ? GL_EYE_RADIAL_NV : GL_EYE_PLANE_ABSOLUTE_NV;
  if (!shadow_.Differs(S::kFogParameters, value)) return;
  glFogi(GL_FOG_MODE, value.mode);
  glFogf(GL_FOG_START, value.start);
  glFogf(GL_FOG_END, value.end);
  glFogf(GL_FOG_DENSITY, value.density);
  glFogfv(GL_FOG_COLOR, value.colour);
  if (radialFog_) glFogi(GL_FOG_DISTANCE_MODE_NV, value.distance);
}

void GlBackend::UploadTexture(Texture* texture) {
  // Without a system copy GL already holds the pixels.
  if (!texture->HasSystemCopy()) {
    texture->dirty = false;
    return;
  }
  const D3DFORMAT format = texture->Format();
  // 32-bit rows are what GL_BGRA reads (an RGB texture ignores the unused
  // byte and samples as opaque); other formats are converted.
  const bool thirtyTwoBits = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
  const GLint internalFormat = format == D3DFMT_X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
  std::vector<uint32_t> converted;
  const auto& levels = texture->Levels();
  for (size_t i = 0; i < levels.size(); ++i) {
    const SurfaceMemory& level = levels[i];
    const void* pixels = level.bits.data();
    if (!thirtyTwoBits || level.pitch != level.width * 4) {
      converted.resize(static_cast<size_t>(level.width) * level.height);
      ConvertToArgb(format, level.bits.data(), level.pitch, level.width, level.height, converted.data());
      pixels = converted.data();
    }
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), internalFormat, level.width, level.height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, pixels);
  }
  texture->dirty = false;
  texture->ReleaseSystemCopyIfUnneeded();
}

void GlBackend::BindTexture(int unit, Texture* texture, const DWORD* ts) {
  if (!texture) {
    BindUnitTexture(unit, white_);
    return;
  }
  if (!texture->glName) {
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->glName = name;
    texture->dirty = true;
    texture->glSampling.known = false;
  }
  BindUnitTexture(unit, texture->glName);
  if (texture->dirty) {
    SelectUnit(unit);
    UploadTexture(texture);
  }

  TextureSampling want;
  GLint top = static_cast<GLint>(texture->Levels().size()) - 1;
  want.maxLevel = static_cast<DWORD>(top);
  want.baseLevel = static_cast<DWORD>(
      std::min<GLint>(top, static_cast<GLint>(std::max(texture->GetLOD(), ts[D3DTSS_MAXMIPLEVEL]))));
  want.minFilter = ts[D3DTSS_MINFILTER];
  want.mipFilter = ts[D3DTSS_MIPFILTER];
  want.magFilter = ts[D3DTSS_MAGFILTER];
  want.addressU = ts[D3DTSS_ADDRESSU];
  want.addressV = ts[D3DTSS_ADDRESSV];
  want.border = ts[D3DTSS_BORDERCOLOR];
  want.known = true;
  if (want.Same(texture->glSampling)) return;
  texture->glSampling = want;
  SelectUnit(unit);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(want.baseLevel));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, top);
  bool linearMin = want.minFilter >= D3DTEXF_LINEAR;
  GLint minFilter;
  switch (want.mipFilter) {
    case D3DTEXF_POINT: minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case D3DTEXF_LINEAR: minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    default: minFilter = linearMin ? GL_LINEAR : GL_NEAREST; break;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, want.magFilter >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, AddressMode(want.addressU));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, AddressMode(want.addressV));
  GLfloat border[4];
  ColourOf(want.border, border);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

void GlBackend::ApplyStages(const DrawCall& call) {
  using S = GlStateShadow;
  const DeviceState& s = *call.state;
  GLfloat factor[4];
  ColourOf(s.renderStates[D3DRS_TEXTUREFACTOR], factor);
  bool active = true;
  for (int i = 0; i < units_; ++i) {
    const DWORD* ts = s.stageStates[i];
    active = active && ts[D3DTSS_COLOROP] != D3DTOP_DISABLE;
    // A stage that only passes the running colour on is switched off in
    // GL, which passes it on as well, without sampling anything.
    bool textured = call.textures[i] != nullptr;
    unitUsed_[i] = active && !PassesThrough(ts, textured);
    if (shadow_.Differs(S::kUnitTexturing + i, unitUsed_[i])) {
      SelectUnit(i);
      if (unitUsed_[i]) glEnable(GL_TEXTURE_2D);
      else glDisable(GL_TEXTURE_2D);
    }
    if (!unitUsed_[i]) continue;
    BindTexture(i, call.textures[i], ts);
    const DWORD combiner[7] = {textured,           ts[D3DTSS_COLOROP],   ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2],
                               ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]};
    if (shadow_.Differs(S::kUnitCombiner + i, combiner)) {
      SelectUnit(i);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      auto set = [&](bool alpha, DWORD op, DWORD arg1, DWORD arg2) {
        if (!textured && ReadsTexture(op, arg1, arg2)) SetCombiner(alpha, D3DTOP_SELECTARG1, D3DTA_CURRENT, 0);
        else SetCombiner(alpha, op, arg1, arg2);
      };
      set(false, combiner[1], combiner[2], combiner[3]);
      set(true, combiner[4], combiner[5], combiner[6]);
    }
    if (shadow_.Differs(S::kUnitFactor + i, factor)) {
      SelectUnit(i);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    }
  }
}

// ---------------------------------------------------------------- buffers

GLuint GlBackend::Upload(BufferUpload& upload, const std::vector<uint8_t>& data, bool dynamic, GLenum target,
                         size_t begin, size_t end) {
  GLenum usage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
  if (!upload.glName) {
    GLuint name = 0;
    gl_.GenBuffers(1, &name);
    upload.glName = name;
    BindBuffer(target, name);
    gl_.BufferData(target, static_cast<GLsizeiptr>(data.size()), nullptr, usage);
    upload.MarkDirty(0, data.size());
    upload.discarded = false;
  }
  if (!upload.Dirty() || begin >= upload.dirtyEnd || end <= upload.dirtyBegin) return upload.glName;
  BindBuffer(target, upload.glName);
  if (upload.discarded) {
    // Fresh storage: draws already made keep reading the old contents.
    gl_.BufferData(target, static_cast<GLsizeiptr>(data.size()), nullptr, usage);
    upload.MarkDirty(0, data.size());
    upload.discarded = false;
  }
  // A draw from the start of what changed takes only what it reads; the
  // rest waits for the draws that read it.
  size_t from = upload.dirtyBegin, to = upload.dirtyEnd;
  if (begin <= from && end < to) {
    to = end;
    upload.dirtyBegin = end;
  } else {
    upload.MarkClean();
  }
  gl_.BufferSubData(target, static_cast<GLintptr>(from), static_cast<GLsizeiptr>(to - from), data.data() + from);
  return upload.glName;
}

void GlBackend::Reserve(StreamBuffer& stream, GLenum target, size_t bytes) {
  size_t at = (stream.used + 15) & ~size_t(15);
  if (stream.name && at + bytes <= stream.capacity) return;
  if (!stream.name) gl_.GenBuffers(1, &stream.name);
  size_t base = target == GL_ELEMENT_ARRAY_BUFFER ? kIndexStreamBytes : kVertexStreamBytes;
  stream.capacity = std::max(stream.capacity, base);
  while (stream.capacity < bytes) stream.capacity *= 2;
  BindBuffer(target, stream.name);
  gl_.BufferData(target, static_cast<GLsizeiptr>(stream.capacity), nullptr, GL_STREAM_DRAW);
  stream.used = 0;
}

size_t GlBackend::Append(StreamBuffer& stream, GLenum target, const void* data, size_t bytes) {
  size_t at = (stream.used + 15) & ~size_t(15);
  BindBuffer(target, stream.name);
  gl_.BufferSubData(target, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), data);
  stream.used = at + bytes;
  return at;
}

// The key converted vertices are kept under: the buffer's contents, the
// layout, and the target size or the blend matrices they depend on.
void GlBackend::ConvertedKey(const DrawCall& call, uint64_t version) {
  key_.clear();
  AppendBytes(key_, version);
  AppendBytes(key_, call.state->vertexShader);
  AppendBytes(key_, call.vertices.stride);
  if (call.layout->pretransformed) {
    AppendBytes(key_, call.targetWidth);
    AppendBytes(key_, call.targetHeight);
  } else {
    AppendBytes(key_, call.blendCount);
    for (int j = 0; j <= call.blendCount; ++j) AppendBytes(key_, call.state->world[j]);
  }
}

// Converts count vertices into converted_.
void GlBackend::Convert(const DrawCall& call, const uint8_t* vertices, UINT count) {
  if (call.layout->pretransformed) {
    converted_.resize(static_cast<size_t>(count) * 4);
    ConvertPretransformed(vertices, call.vertices.stride, count, call.targetWidth, call.targetHeight,
                          converted_.data());
  } else {
    converted_.resize(static_cast<size_t>(count) * 6);
    BlendVertices(*call.layout, vertices, call.vertices.stride, count, *call.state, call.blendCount,
                  converted_.data());
  }
}

bool GlBackend::ResolveVertices(const DrawCall& call, ResolvedDraw& r) {
  const FvfLayout& layout = *call.layout;
  const UINT stride = call.vertices.stride;
  bool convert = layout.pretransformed || call.blendCount > 0;
  GLsizei convertedStride = layout.pretransformed ? kPretransformedStride : kBlendedStride;
  size_t readBytes = static_cast<size_t>(call.count - 1) * stride + layout.size;

  if (VertexBuffer* vb = call.vertices.buffer) {
    size_t first = static_cast<size_t>(call.vertices.base) + call.first;
    bool dynamic = (vb->Usage() & D3DUSAGE_DYNAMIC) != 0;
    r.vertexBuffer = Upload(vb->upload, vb->Data(), dynamic, GL_ARRAY_BUFFER, first * stride, first * stride + readBytes);
    r.vertexBase = static_cast<size_t>(call.vertices.base) * stride;
    r.first = call.first;
    if (!convert) return true;
    // Converted vertices sit at the same vertex positions as in the buffer.
    ConvertedVertices& c = vb->converted;
    size_t needed = vb->Data().size() / stride * convertedStride;
    if (!c.glName || c.glBytes < needed) {
      if (!c.glName) gl_.GenBuffers(1, &c.glName);
      BindBuffer(GL_ARRAY_BUFFER, c.glName);
      gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(needed), nullptr, GL_DYNAMIC_DRAW);
      c.glBytes = needed;
      c.Forget();
    }
    ConvertedKey(call, vb->Version());
    if (!c.Holds(static_cast<UINT>(first), call.count, key_)) {
      Convert(call, vb->Data().data() + first * stride, call.count);
      BindBuffer(GL_ARRAY_BUFFER, c.glName);
      gl_.BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * convertedStride),
                        static_cast<GLsizeiptr>(converted_.size() * sizeof(float)), converted_.data());
      c.Store(static_cast<UINT>(first), call.count, key_);
    }
    r.convertedBuffer = c.glName;
    r.convertedBase = static_cast<size_t>(call.vertices.base) * convertedStride;
    r.convertedStride = convertedStride;
    return true;
  }

  // Caller memory: the vertices the draw reads are streamed, and indices
  // are made relative to the first of them.
  const uint8_t* from = call.vertices.memory + (static_cast<size_t>(call.vertices.base) + call.first) * stride;
  size_t convertedBytes = 0;
  if (convert) {
    Convert(call, from, call.count);
    convertedBytes = converted_.size() * sizeof(float);
  }
  Reserve(vertexStream_, GL_ARRAY_BUFFER, readBytes + convertedBytes + 16);
  r.vertexBuffer = vertexStream_.name;
  r.vertexBase = Append(vertexStream_, GL_ARRAY_BUFFER, from, readBytes);
  r.first = 0;
  if (convert) {
    r.convertedBuffer = vertexStream_.name;
    r.convertedBase = Append(vertexStream_, GL_ARRAY_BUFFER, converted_.data(), convertedBytes);
    r.convertedStride = convertedStride;
  }
  return true;
}

void GlBackend::ResolveIndices(const DrawCall& call, ResolvedDraw& r) {
  if (!call.indices) return;
  const IndexSource& ix = *call.indices;
  r.indexType = ix.size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  size_t begin = static_cast<size_t>(ix.start) * ix.size, bytes = static_cast<size_t>(ix.count) * ix.size;
  if (IndexBuffer* ib = ix.buffer) {
    bool dynamic = (ib->Usage() & D3DUSAGE_DYNAMIC) != 0;
    r.indexBuffer = Upload(ib->upload, ib->Data(), dynamic, GL_ELEMENT_ARRAY_BUFFER, begin, begin + bytes);
    r.indexOffset = begin;
    return;
  }
  const uint8_t* from = ix.memory + begin;
  if (call.first > 0) {
    rebasedIndices_.resize(bytes);
    for (UINT i = 0; i < ix.count; ++i) {
      if (ix.size == 4) {
        uint32_t v;
        std::memcpy(&v, from + 4 * static_cast<size_t>(i), 4);
        v -= call.first;
        std::memcpy(&rebasedIndices_[4 * static_cast<size_t>(i)], &v, 4);
      } else {
        uint16_t v;
        std::memcpy(&v, from + 2 * static_cast<size_t>(i), 2);
        v = static_cast<uint16_t>(v - call.first);
        std::memcpy(&rebasedIndices_[2 * static_cast<size_t>(i)], &v, 2);
      }
    }
    from = rebasedIndices_.data();
  }
  Reserve(indexStream_, GL_ELEMENT_ARRAY_BUFFER, bytes + 16);
  r.indexBuffer = indexStream_.name;
  r.indexOffset = Append(indexStream_, GL_ELEMENT_ARRAY_BUFFER, from, bytes);
}

// ---------------------------------------------------------------- drawing

void GlBackend::SetArrays(const DrawCall& call, const ResolvedDraw& r, bool lighting, bool colourSum) {
  using S = GlStateShadow;
  const FvfLayout& layout = *call.layout;
  const GLsizei stride = static_cast<GLsizei>(call.vertices.stride);
  const DeviceState& s = *call.state;

  EnableArray(S::kVertexArray, GL_VERTEX_ARRAY, true);
  if (r.convertedBuffer) {
    GLint size = layout.pretransformed ? 4 : 3;
    if (PointerDiffers(S::kVertexPointer, r.convertedBuffer, size, GL_FLOAT, r.convertedStride, r.convertedBase))
      glVertexPointer(size, GL_FLOAT, r.convertedStride, Offset(r.convertedBase));
  } else if (PointerDiffers(S::kVertexPointer, r.vertexBuffer, 3, GL_FLOAT, stride, r.vertexBase)) {
    glVertexPointer(3, GL_FLOAT, stride, Offset(r.vertexBase));
  }

  // Without a diffuse colour Direct3D uses opaque white.
  bool diffuse = layout.diffuseOffset >= 0;
  EnableArray(S::kColourArray, GL_COLOR_ARRAY, diffuse);
  if (diffuse) {
    size_t offset = r.vertexBase + layout.diffuseOffset;
    if (PointerDiffers(S::kColourPointer, r.vertexBuffer, GL_BGRA, GL_UNSIGNED_BYTE, stride, offset))
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, Offset(offset));
  } else if (shadow_.Differs(S::kCurrentColour, 0xFFFFFFFFu)) {
    glColor4ub(255, 255, 255, 255);
  }

  bool normals = lighting && (layout.normalOffset >= 0 || call.blendCount > 0);
  EnableArray(S::kNormalArray, GL_NORMAL_ARRAY, normals);
  if (normals) {
    GLuint buffer = call.blendCount > 0 ? r.convertedBuffer : r.vertexBuffer;
    size_t offset = call.blendCount > 0 ? r.convertedBase + 3 * sizeof(float) : r.vertexBase + layout.normalOffset;
    GLsizei normalStride = call.blendCount > 0 ? r.convertedStride : stride;
    if (PointerDiffers(S::kNormalPointer, buffer, 3, GL_FLOAT, normalStride, offset))
      glNormalPointer(GL_FLOAT, normalStride, Offset(offset));
  } else if (lighting && shadow_.Differs(S::kCurrentNormal, 0u)) {
    glNormal3f(0.0f, 0.0f, 0.0f);
  }

  // Unlit specular vertex colours are added after texturing.
  Enable(S::kColourSum, GL_COLOR_SUM, colourSum);
  EnableArray(S::kSecondaryArray, GL_SECONDARY_COLOR_ARRAY, colourSum);
  if (colourSum) {
    size_t offset = r.vertexBase + layout.specularOffset;
    if (PointerDiffers(S::kSecondaryPointer, r.vertexBuffer, GL_BGRA, GL_UNSIGNED_BYTE, stride, offset))
      gl_.SecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, Offset(offset));
  }

  // Generated coordinates are not offered by the caps; the low bits pick the set.
  for (int i = 0; i < units_; ++i) {
    int set = s.stageStates[i][D3DTSS_TEXCOORDINDEX] & 7;
    bool coordinates = unitUsed_[i] && set < layout.texCount;
    if (shadow_.Differs(S::kUnitCoordArray + i, coordinates)) {
      SelectClientUnit(i);
      if (coordinates) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      else glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (coordinates) {
      size_t offset = r.vertexBase + layout.texOffset[set];
      if (PointerDiffers(S::kUnitCoordPointer + i, r.vertexBuffer, layout.texSize[set], GL_FLOAT, stride, offset)) {
        SelectClientUnit(i);
        glTexCoordPointer(layout.texSize[set], GL_FLOAT, stride, Offset(offset));
      }
    } else if (unitUsed_[i] && shadow_.Differs(S::kUnitCurrentCoord + i, 0u)) {
      // A set the vertices lack reads as zero.
      gl_.MultiTexCoord4f(GL_TEXTURE0 + i, 0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
}

void GlBackend::Draw(const DrawCall& call) {
  using S = GlStateShadow;
  if (call.count == 0 || !BindTarget()) return;
  const DeviceState& s = *call.state;
  const FvfLayout& layout = *call.layout;
  bool pretransformed = layout.pretransformed;

  // Where the stencil test cannot pass, the draw changes nothing: it is
  // kept to where it can. What it may write to the stencil is noted.
  D3DRECT stencilLimit;
  bool limited = false;
  if (s.renderStates[D3DRS_STENCILENABLE]) {
    const DWORD* rs = s.renderStates;
    const D3DRECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    stencilLimit = stencil_.TestArea(rs[D3DRS_STENCILFUNC], rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK],
                                     rs[D3DRS_STENCILFAIL]);
    if (IsEmpty(stencilLimit)) return;
    limited = !Contains(stencilLimit, whole);
    const bool writes = (rs[D3DRS_STENCILWRITEMASK] & 0xFF) != 0 &&
                        (rs[D3DRS_STENCILFAIL] != D3DSTENCILOP_KEEP || rs[D3DRS_STENCILZFAIL] != D3DSTENCILOP_KEEP ||
                         rs[D3DRS_STENCILPASS] != D3DSTENCILOP_KEEP);
    if (writes) stencil_.Written(Intersection(DrawBounds(call), stencilLimit));
  }

  ResolvedDraw r;
  if (!ResolveVertices(call, r)) return;
  ResolveIndices(call, r);

  ApplyFixedStates(s, pretransformed, limited ? &stencilLimit : nullptr);
  bool lighting = !pretransformed && s.renderStates[D3DRS_LIGHTING];
  if (lighting) {
    ApplyLighting(s, layout);
  } else {
    Enable(S::kLighting, GL_LIGHTING, false);
    Enable(S::kColourMaterial, GL_COLOR_MATERIAL, false);
  }
  ApplyFog(s, pretransformed);

  if (pretransformed) {
    LoadMatrix(S::kProjection, GL_PROJECTION, IdentityMatrix());
    LoadMatrix(S::kModelView, GL_MODELVIEW, IdentityMatrix());
  } else {
    LoadMatrix(S::kProjection, GL_PROJECTION, GlProjection(s.projection));
    LoadMatrix(S::kModelView, GL_MODELVIEW,
               call.blendCount > 0 ? GlView(s.view) : MultiplyMatrices(s.world[0], GlView(s.view)));
  }

  ApplyStages(call);
  bool colourSum = !lighting && s.renderStates[D3DRS_SPECULARENABLE] && layout.specularOffset >= 0 &&
                   gl_.SecondaryColorPointer;
  SetArrays(call, r, lighting, colourSum);

  GLenum mode = PrimitiveMode(call.type);
  if (call.indices) {
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.indexBuffer);
    gl_.DrawRangeElements(mode, r.first, r.first + call.count - 1, static_cast<GLsizei>(call.indices->count),
                          r.indexType, Offset(r.indexOffset));
  } else {
    glDrawArrays(mode, static_cast<GLint>(r.first), static_cast<GLsizei>(call.count));
  }

  positionsSinceFlush_ += call.indices ? call.indices->count : call.count;
  if (positionsSinceFlush_ >= kFlushAfterPositions) {
    glFlush();
    positionsSinceFlush_ = 0;
  }

  // GL leaves its current values undefined for the arrays a draw read, and
  // vertex colours that feed the material change it.
  if (layout.diffuseOffset >= 0) shadow_.Forget(S::kCurrentColour);
  if (lighting) shadow_.Forget(S::kCurrentNormal);
  shadow_.Forget(S::kUnitCurrentCoord, kStageCount);
  if (lighting && layout.diffuseOffset >= 0) {
    shadow_.Forget(S::kMaterialDiffuse);
    shadow_.Forget(S::kMaterialAmbient);
  }
}

void GlBackend::Replay(const RecordedFrame& frame) {
  if (!BindTarget() || frame.indices.empty()) return;
  using Vertex = RecordedFrame::Vertex;
  if (!replayVertices_) {
    gl_.GenBuffers(1, &replayVertices_);
    gl_.GenBuffers(1, &replayIndices_);
  }
  if (replayedStamp_ != frame.stamp) {
    gl_.BindBuffer(GL_ARRAY_BUFFER, replayVertices_);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.vertices.size() * sizeof(Vertex)),
                   frame.vertices.data(), GL_STATIC_DRAW);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, replayIndices_);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.indices.size() * sizeof(uint32_t)),
                   frame.indices.data(), GL_STATIC_DRAW);
    replayedStamp_ = frame.stamp;
  }
  // One state for the whole frame, the simplest a frame needs: vertex
  // colours, depth-tested, nothing else.
  glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
  glDepthRange(0.0, 1.0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_COLOR_SUM);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (int i = units_ - 1; i >= 0; --i) {
    gl_.ActiveTexture(GL_TEXTURE0 + i);
    gl_.ClientActiveTexture(GL_TEXTURE0 + i);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
  gl_.BindBuffer(GL_ARRAY_BUFFER, replayVertices_);
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, replayIndices_);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(4, GL_FLOAT, sizeof(Vertex), Offset(offsetof(Vertex, clip)));
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex), Offset(offsetof(Vertex, colour)));
  for (const RecordedFrame::Draw& draw : frame.draws)
    if (draw.indexCount)
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.indexCount), GL_UNSIGNED_INT,
                     Offset(draw.firstIndex * sizeof(uint32_t)));
  // Everything above went round the shadow.
  shadow_.ForgetAll();
  shadow_.Differs(GlStateShadow::kFramebuffer, Target());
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
