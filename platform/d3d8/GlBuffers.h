#pragma once
// A draw's vertices and indices in GL buffer objects. Vertex and index
// buffers are kept in buffer objects of their own and send only what
// changed; caller memory is streamed into shared buffers that are orphaned
// when full. Vertices GL cannot take as they are (pre-transformed, or
// blended on the processor) are converted and kept beside them.
#include <cstdint>
#include <vector>

#include "platform/d3d8/GlStateCache.h"
#include "platform/d3d8/RenderBackend.h"

namespace d3d8 {

struct BufferUpload;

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

class GlBuffers {
 public:
  GlBuffers(GlStateCache& state, const GlFunctions& gl) : state_(state), gl_(gl) {}

  bool ResolveVertices(const DrawCall& call, ResolvedDraw& r);
  void ResolveIndices(const DrawCall& call, ResolvedDraw& r);
  void Delete(unsigned name);

 private:
  // A buffer object that caller memory is copied into, draw after draw. When
  // it is full its storage is orphaned: GL hands out fresh storage and keeps
  // the old one for the draws still reading it, so a write never waits.
  struct StreamBuffer {
    GLuint name = 0;
    size_t capacity = 0;
    size_t used = 0;
  };

  GLuint Upload(BufferUpload& upload, const std::vector<uint8_t>& data, bool dynamic, GLenum target, size_t begin,
                size_t end);
  void Reserve(StreamBuffer& stream, GLenum target, size_t bytes);
  size_t Append(StreamBuffer& stream, GLenum target, const void* data, size_t bytes);
  void ConvertedKey(const DrawCall& call, uint64_t version);
  void Convert(const DrawCall& call, const uint8_t* vertices, UINT count);

  GlStateCache& state_;
  const GlFunctions& gl_;
  StreamBuffer vertexStream_, indexStream_;
  // Scratch space reused draw after draw.
  std::vector<float> converted_;
  std::vector<uint8_t> key_;
  std::vector<uint8_t> rebasedIndices_;
};

}  // namespace d3d8
