#pragma once
// What GL was last told, so that a draw sends only what changed: each slot
// holds the arguments of the call that set one piece of state. A slot that
// is not known (at first, or after GL changed the state by itself) always
// differs. The setters below send a call only when its slot differs.
#include <d3d8.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/GlFunctions.h"

namespace d3d8 {

constexpr int kMaxLights = 8;

class GlStateCache {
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

  explicit GlStateCache(const GlFunctions& gl) : gl_(gl) {}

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

  void BindFramebuffer(GLuint name) {
    if (Differs(kFramebuffer, name)) gl_.BindFramebuffer(GL_FRAMEBUFFER, name);
  }
  void Enable(int slot, GLenum cap, bool on) {
    if (!Differs(slot, on)) return;
    if (on) glEnable(cap);
    else glDisable(cap);
  }
  void EnableArray(int slot, GLenum array, bool on) {
    if (!Differs(slot, on)) return;
    if (on) glEnableClientState(array);
    else glDisableClientState(array);
  }
  void ColourMask(bool r, bool g, bool b, bool a) {
    const bool mask[4] = {r, g, b, a};
    if (Differs(kColourMask, mask)) glColorMask(r, g, b, a);
  }
  void DepthMask(bool on) {
    if (Differs(kDepthMask, on)) glDepthMask(on ? GL_TRUE : GL_FALSE);
  }
  void StencilMask(DWORD mask) {
    if (Differs(kStencilMask, mask)) glStencilMask(mask);
  }
  // A rectangle with rows from the top, on a target targetHeight rows high.
  void ScissorTopDown(const D3DRECT& r, UINT targetHeight) {
    const GLint box[4] = {r.x1, static_cast<GLint>(targetHeight) - r.y2, r.x2 - r.x1, r.y2 - r.y1};
    if (Differs(kScissorBox, box)) glScissor(box[0], box[1], box[2], box[3]);
  }
  void MatrixMode(GLenum mode) {
    if (Differs(kMatrixMode, mode)) glMatrixMode(mode);
  }
  void LoadMatrix(int slot, GLenum mode, const D3DMATRIX& m) {
    if (!Differs(slot, m)) return;
    MatrixMode(mode);
    glLoadMatrixf(&m.m[0][0]);
  }
  void SelectUnit(int unit) {
    if (Differs(kActiveUnit, unit)) gl_.ActiveTexture(GL_TEXTURE0 + unit);
  }
  void SelectClientUnit(int unit) {
    if (Differs(kClientUnit, unit)) gl_.ClientActiveTexture(GL_TEXTURE0 + unit);
  }
  void BindUnitTexture(int unit, GLuint name) {
    if (!Differs(kUnitTexture + unit, name)) return;
    SelectUnit(unit);
    glBindTexture(GL_TEXTURE_2D, name);
  }
  void BindBuffer(GLenum target, GLuint name) {
    int slot = target == GL_ELEMENT_ARRAY_BUFFER ? kElementBuffer : kArrayBuffer;
    if (Differs(slot, name)) gl_.BindBuffer(target, name);
  }
  // Whether an array pointer into a buffer object differs; if it does, the
  // buffer is bound for the caller to set it.
  bool PointerDiffers(int slot, GLuint buffer, GLint size, GLenum type, GLsizei stride, size_t offset) {
    const std::array<uint64_t, 5> value{buffer, uint64_t(size), type, uint64_t(stride), offset};
    if (!Differs(slot, value)) return false;
    BindBuffer(GL_ARRAY_BUFFER, buffer);
    return true;
  }

 private:
  static constexpr size_t kSlotBytes = 176;
  struct Entry {
    bool known = false;
    size_t size = 0;
    unsigned char bytes[kSlotBytes];
  };
  const GlFunctions& gl_;
  Entry entries_[kSlotCount];
};

}  // namespace d3d8
