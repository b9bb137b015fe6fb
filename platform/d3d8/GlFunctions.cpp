/*
 * Fills GlFunctions with the GL entry points beyond 1.1, looked up through SDL, and drains stale
 * GL errors. LoadAll must run after a context is made current. Each lookup tries the core name
 * first and the extension name second.
 */
#include "platform/d3d8/GlFunctions.h"

#include <SDL.h>

namespace d3d8 {

namespace {

template <typename F>
bool Load(F& f, const char* name, const char* alternative = nullptr) {
  // When the core name yields null, the extension name is tried; the return tells whether either
  // one was found.
  f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
  if (!f && alternative) f = reinterpret_cast<F>(SDL_GL_GetProcAddress(alternative));
  return f != nullptr;
}

}  // namespace

bool GlFunctions::LoadAll() {
  // The && chain stops at the first required entry point that is not found, so every pointer after
  // it stays null and ok is false.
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
  // Both optional lookups run whatever ok is, and their results do not count towards it, so either
  // pointer may stay null even when LoadAll returns true.
  Load(ProvokingVertex, "glProvokingVertex", "glProvokingVertexEXT");
  return ok;
}

void ClearGlErrors() {
  // GL holds recorded errors until they are read, one per glGetError call. The loop reads at most
  // 16, so it ends even if reads keep reporting an error.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

}  // namespace d3d8
