#pragma once
// The one place the back end includes OpenGL: its 1.1 entry points come
// from the library, those beyond it are loaded from the context once it is
// current, under their core or extension names.
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

namespace d3d8 {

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

  // Loads them all from the current context; false when one the back end
  // cannot do without is missing.
  bool LoadAll();
};

// A byte offset into the bound buffer object, as GL's pointer arguments take it.
inline const void* BufferOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

// Errors are checked right after the calls that can fail; older ones
// (from drawing) must not be taken for theirs.
void ClearGlErrors();

}  // namespace d3d8
