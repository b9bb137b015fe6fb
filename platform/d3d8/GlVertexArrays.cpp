/*
 * Points GL's client-side vertex arrays at a draw's buffer objects, and sets constant attributes
 * where an array is off. Each enable, pointer and current value goes through GlStateCache, and the
 * GL call is issued only when it differs from what was last sent, so repeated draws with the same
 * layout send nothing. Positions come from the converted buffer when the draw has one, otherwise
 * from the vertex buffer. Normals of blended draws also come from the converted buffer. Texture
 * coordinate arrays are set unit by unit through the client unit the cache selects.
 */
#include "platform/d3d8/GlVertexArrays.h"

namespace d3d8 {

void SetVertexArrays(GlStateCache& state, const GlFunctions& gl, const DrawCall& call, const ResolvedDraw& r,
                     bool lighting, bool colourSum, int units, const bool unitUsed[kStageCount]) {
  using S = GlStateCache;
  const FvfLayout& layout = *call.layout;
  const GLsizei stride = static_cast<GLsizei>(call.vertices.stride);
  const DeviceState& s = *call.state;

  state.EnableArray(S::kVertexArray, GL_VERTEX_ARRAY, true);
  if (r.convertedBuffer) {
    // Converted positions of a pretransformed layout keep four floats (x, y, z, w); other
    // converted positions keep three.
    GLint size = layout.pretransformed ? 4 : 3;
    if (state.PointerDiffers(S::kVertexPointer, r.convertedBuffer, size, GL_FLOAT, r.convertedStride,
                             r.convertedBase))
      glVertexPointer(size, GL_FLOAT, r.convertedStride, BufferOffset(r.convertedBase));
  } else if (state.PointerDiffers(S::kVertexPointer, r.vertexBuffer, 3, GL_FLOAT, stride, r.vertexBase)) {
    // Unconverted positions are three floats at the start of each vertex, read from r.vertexBase.
    glVertexPointer(3, GL_FLOAT, stride, BufferOffset(r.vertexBase));
  }

  // Without a diffuse colour Direct3D uses opaque white.
  bool diffuse = layout.diffuseOffset >= 0;
  state.EnableArray(S::kColourArray, GL_COLOR_ARRAY, diffuse);
  if (diffuse) {
    size_t offset = r.vertexBase + layout.diffuseOffset;
    // GL_BGRA as the size reads each colour's bytes in B, G, R, A order, which is how a packed
    // D3DCOLOR lies in memory.
    if (state.PointerDiffers(S::kColourPointer, r.vertexBuffer, GL_BGRA, GL_UNSIGNED_BYTE, stride, offset))
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, BufferOffset(offset));
  } else if (state.Differs(S::kCurrentColour, 0xFFFFFFFFu)) {
    // The cache records white as 0xFFFFFFFF, so this is sent only when the cache holds another
    // colour.
    glColor4ub(255, 255, 255, 255);
  }

  bool normals = lighting && (layout.normalOffset >= 0 || call.blendCount > 0);
  state.EnableArray(S::kNormalArray, GL_NORMAL_ARRAY, normals);
  if (normals) {
    GLuint buffer = call.blendCount > 0 ? r.convertedBuffer : r.vertexBuffer;
    // In the converted buffer a blended vertex's normal follows its three-float position, 12 bytes
    // in. Otherwise it sits at the layout's normal offset within each vertex.
    size_t offset = call.blendCount > 0 ? r.convertedBase + 3 * sizeof(float) : r.vertexBase + layout.normalOffset;
    GLsizei normalStride = call.blendCount > 0 ? r.convertedStride : stride;
    if (state.PointerDiffers(S::kNormalPointer, buffer, 3, GL_FLOAT, normalStride, offset))
      glNormalPointer(GL_FLOAT, normalStride, BufferOffset(offset));
  } else if (lighting && state.Differs(S::kCurrentNormal, 0u)) {
    // With lighting on and no normal array, GL's current normal is zeroed, and the cache records
    // it as 0.
    glNormal3f(0.0f, 0.0f, 0.0f);
  }

  // Unlit specular vertex colours are added after texturing.
  state.Enable(S::kColourSum, GL_COLOR_SUM, colourSum);
  state.EnableArray(S::kSecondaryArray, GL_SECONDARY_COLOR_ARRAY, colourSum);
  if (colourSum) {
    size_t offset = r.vertexBase + layout.specularOffset;
    if (state.PointerDiffers(S::kSecondaryPointer, r.vertexBuffer, GL_BGRA, GL_UNSIGNED_BYTE, stride, offset))
      gl.SecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, BufferOffset(offset));
  }

  // Generated coordinates are not offered by the caps; the low bits pick the set.
  for (int i = 0; i < units; ++i) {
    // For example, a value of 0x00010002 picks set 2.
    int set = s.stageStates[i][D3DTSS_TEXCOORDINDEX] & 7;
    // A unit the draw does not sample, or one whose set lies past the layout's texCount, gets no
    // array.
    bool coordinates = unitUsed[i] && set < layout.texCount;
    if (state.Differs(S::kUnitCoordArray + i, coordinates)) {
      // The client unit is selected only when a call follows, so an unchanged unit costs no
      // selection.
      state.SelectClientUnit(i);
      if (coordinates) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      else glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (coordinates) {
      size_t offset = r.vertexBase + layout.texOffset[set];
      if (state.PointerDiffers(S::kUnitCoordPointer + i, r.vertexBuffer, layout.texSize[set], GL_FLOAT, stride,
                               offset)) {
        state.SelectClientUnit(i);
        glTexCoordPointer(layout.texSize[set], GL_FLOAT, stride, BufferOffset(offset));
      }
    } else if (unitUsed[i] && state.Differs(S::kUnitCurrentCoord + i, 0u)) {
      // A set the vertices lack reads as zero.
      gl.MultiTexCoord4f(GL_TEXTURE0 + i, 0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
}

}  // namespace d3d8
