/*
 * Gets a draw's vertices and indices into GL buffer objects and records in a ResolvedDraw where GL
 * will find them. Vertex and index buffers each own a buffer object that Upload fills with only
 * the changed bytes a draw reads. Caller memory is copied by Reserve and then Append into a shared
 * stream buffer, with each copy placed at a 16-byte boundary. Pre-transformed or blended vertices
 * are converted into converted_: for a vertex buffer they are kept in a second object keyed by
 * ConvertedKey, and for caller memory they are streamed after the raw vertices. Delete clears
 * state-cache entries that the deleted name may have filled.
 */
#include "platform/d3d8/GlBuffers.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d8/Resources.h"

namespace d3d8 {

namespace {

// Smallest capacity a stream is given; Reserve doubles from here until a request fits.
constexpr size_t kVertexStreamBytes = 1u << 20;
constexpr size_t kIndexStreamBytes = 256u << 10;
constexpr GLsizei kPretransformedStride = 4 * sizeof(float);  // clip-space x, y, z, w
constexpr GLsizei kBlendedStride = 6 * sizeof(float);         // world position, normal

template <typename T>
void AppendBytes(std::vector<uint8_t>& out, const T& value) {
  // The object's raw bytes go into the key, so keys match only when every byte matches.
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

GLuint GlBuffers::Upload(BufferUpload& upload, const std::vector<uint8_t>& data, bool dynamic, GLenum target,
                         size_t begin, size_t end) {
  GLenum usage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
  // First use: storage the size of the whole data is made and everything is marked dirty, so the
  // code below sends whatever this draw reads.
  if (!upload.glName) {
    GLuint name = 0;
    gl_.GenBuffers(1, &name);
    upload.glName = name;
    state_.BindBuffer(target, name);
    gl_.BufferData(target, static_cast<GLsizeiptr>(data.size()), nullptr, usage);
    upload.MarkDirty(0, data.size());
    upload.discarded = false;
  }
  // Ranges are half-open, so a draw whose bytes [begin, end) miss the dirty range sends nothing.
  if (!upload.Dirty() || begin >= upload.dirtyEnd || end <= upload.dirtyBegin) return upload.glName;
  state_.BindBuffer(target, upload.glName);
  if (upload.discarded) {
    // Fresh storage: draws already made keep reading the old contents.
    gl_.BufferData(target, static_cast<GLsizeiptr>(data.size()), nullptr, usage);
    upload.MarkDirty(0, data.size());
    upload.discarded = false;
  }
  // A draw from the start of what changed takes only what it reads; the
  // rest waits for the draws that read it.
  size_t from = upload.dirtyBegin, to = upload.dirtyEnd;
  // Example: dirty [0,1000) and a draw reading [0,400) sends [0,400) and leaves [400,1000) dirty.
  // A draw reading [200,600) does not start at the dirty start, so all of [0,1000) is sent and
  // marked clean.
  if (begin <= from && end < to) {
    to = end;
    upload.dirtyBegin = end;
  } else {
    upload.MarkClean();
  }
  gl_.BufferSubData(target, static_cast<GLintptr>(from), static_cast<GLsizeiptr>(to - from), data.data() + from);
  return upload.glName;
}

void GlBuffers::Reserve(StreamBuffer& stream, GLenum target, size_t bytes) {
  // Rounded up to a multiple of 16 exactly as Append rounds, so the fit check uses the offset
  // Append will write at. Example: used 20 gives 32.
  size_t at = (stream.used + 15) & ~size_t(15);
  if (stream.name && at + bytes <= stream.capacity) return;
  if (!stream.name) gl_.GenBuffers(1, &stream.name);
  size_t base = target == GL_ELEMENT_ARRAY_BUFFER ? kIndexStreamBytes : kVertexStreamBytes;
  // Capacity never shrinks and starts at the base for its target. For example, 3 MiB of vertices
  // doubles 1 MiB to 4 MiB.
  stream.capacity = std::max(stream.capacity, base);
  while (stream.capacity < bytes) stream.capacity *= 2;
  state_.BindBuffer(target, stream.name);
  gl_.BufferData(target, static_cast<GLsizeiptr>(stream.capacity), nullptr, GL_STREAM_DRAW);
  // New storage from the start: the next Append writes at offset 0.
  stream.used = 0;
}

// Must follow a Reserve that covers these bytes plus alignment. It returns the byte offset of the
// copy.
size_t GlBuffers::Append(StreamBuffer& stream, GLenum target, const void* data, size_t bytes) {
  size_t at = (stream.used + 15) & ~size_t(15);
  state_.BindBuffer(target, stream.name);
  gl_.BufferSubData(target, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), data);
  stream.used = at + bytes;
  return at;
}

// The key converted vertices are kept under: the buffer's contents, the
// layout, and the target size or the blend matrices they depend on.
void GlBuffers::ConvertedKey(const DrawCall& call, uint64_t version) {
  key_.clear();
  AppendBytes(key_, version);
  AppendBytes(key_, call.state->vertexShader);
  AppendBytes(key_, call.vertices.stride);
  if (call.layout->pretransformed) {
    AppendBytes(key_, call.targetWidth);
    AppendBytes(key_, call.targetHeight);
  } else {
    AppendBytes(key_, call.blendCount);
    // blendCount + 1 world matrices, from index 0 through blendCount inclusive.
    for (int j = 0; j <= call.blendCount; ++j) AppendBytes(key_, call.state->world[j]);
  }
}

// Converts count vertices into converted_.
void GlBuffers::Convert(const DrawCall& call, const uint8_t* vertices, UINT count) {
  if (call.layout->pretransformed) {
    // Four floats per vertex, which matches kPretransformedStride; the blended path below uses
    // six, which matches kBlendedStride.
    converted_.resize(static_cast<size_t>(count) * 4);
    ConvertPretransformed(vertices, call.vertices.stride, count, call.targetWidth, call.targetHeight,
                          converted_.data());
  } else {
    converted_.resize(static_cast<size_t>(count) * 6);
    BlendVertices(*call.layout, vertices, call.vertices.stride, count, *call.state, call.blendCount,
                  converted_.data());
  }
}

bool GlBuffers::ResolveVertices(const DrawCall& call, ResolvedDraw& r) {
  const FvfLayout& layout = *call.layout;
  const UINT stride = call.vertices.stride;
  bool convert = layout.pretransformed || call.blendCount > 0;
  GLsizei convertedStride = layout.pretransformed ? kPretransformedStride : kBlendedStride;
  // The last vertex needs only layout.size bytes, not a full stride. Example: count 3, stride 32,
  // size 24 gives 2*32+24 = 88.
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
    // One converted slot for every vertex the buffer holds. Example: 4096 bytes at stride 32 is
    // 128 vertices, which at 16 converted bytes is 2048.
    size_t needed = vb->Data().size() / stride * convertedStride;
    if (!c.glName || c.glBytes < needed) {
      if (!c.glName) gl_.GenBuffers(1, &c.glName);
      state_.BindBuffer(GL_ARRAY_BUFFER, c.glName);
      gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(needed), nullptr, GL_DYNAMIC_DRAW);
      c.glBytes = needed;
      // New storage holds nothing converted, so earlier records are dropped.
      c.Forget();
    }
    ConvertedKey(call, vb->Version());
    // Converts and sends only when this vertex range under this key is not already stored.
    if (!c.Holds(static_cast<UINT>(first), call.count, key_)) {
      Convert(call, vb->Data().data() + first * stride, call.count);
      state_.BindBuffer(GL_ARRAY_BUFFER, c.glName);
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
  // The 16 extra bytes cover the alignment gap Append leaves between the raw and converted copies.
  Reserve(vertexStream_, GL_ARRAY_BUFFER, readBytes + convertedBytes + 16);
  r.vertexBuffer = vertexStream_.name;
  r.vertexBase = Append(vertexStream_, GL_ARRAY_BUFFER, from, readBytes);
  // The stream copy begins at the first vertex drawn, so vertex numbering restarts at 0 there.
  r.first = 0;
  if (convert) {
    r.convertedBuffer = vertexStream_.name;
    r.convertedBase = Append(vertexStream_, GL_ARRAY_BUFFER, converted_.data(), convertedBytes);
    r.convertedStride = convertedStride;
  }
  return true;
}

void GlBuffers::ResolveIndices(const DrawCall& call, ResolvedDraw& r) {
  if (!call.indices) return;
  const IndexSource& ix = *call.indices;
  // Only two index sizes: 4 bytes is 32-bit and anything else is read as 16-bit.
  r.indexType = ix.size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  size_t begin = static_cast<size_t>(ix.start) * ix.size, bytes = static_cast<size_t>(ix.count) * ix.size;
  if (IndexBuffer* ib = ix.buffer) {
    bool dynamic = (ib->Usage() & D3DUSAGE_DYNAMIC) != 0;
    r.indexBuffer = Upload(ib->upload, ib->Data(), dynamic, GL_ELEMENT_ARRAY_BUFFER, begin, begin + bytes);
    r.indexOffset = begin;
    return;
  }
  const uint8_t* from = ix.memory + begin;
  // Indices are shifted down by call.first to match the streamed vertices. Example: first 100
  // turns index 105 into 5. A 16-bit result wraps modulo 65536, and memcpy reads and writes
  // without relying on alignment.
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

void GlBuffers::Delete(unsigned name) {
  GLuint n = name;
  gl_.DeleteBuffers(1, &n);
  // GL resets the bindings and array pointers that named it.
  state_.Forget(GlStateCache::kArrayBuffer);
  state_.Forget(GlStateCache::kElementBuffer);
  state_.Forget(GlStateCache::kVertexPointer);
  state_.Forget(GlStateCache::kColourPointer);
  state_.Forget(GlStateCache::kNormalPointer);
  state_.Forget(GlStateCache::kSecondaryPointer);
  // One texture-coordinate pointer entry per stage.
  state_.Forget(GlStateCache::kUnitCoordPointer, kStageCount);
}

}  // namespace d3d8
