#pragma once
// Textures, surfaces, vertex and index buffers. They keep their contents in
// system memory (so Reset never loses them and locks are plain pointers);
// the GL back end copies them into GL objects when they are first drawn
// after a change. A texture filled once and then drawn lets GL alone hold
// its pixels until it is locked again (GL's context outlives every Reset).
// Reference counts are direct references only: a resource does not hold its
// device, and a device that goes away first leaves its resources orphaned
// (still lockable, no longer drawable).
#include <d3d8.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/RefCounted.h"

namespace d3d8 {

class Device;

// Private data, priority and the device link shared by all resources.
class ResourceCore {
 public:
  explicit ResourceCore(Device* device);
  virtual ~ResourceCore();
  ResourceCore(const ResourceCore&) = delete;
  ResourceCore& operator=(const ResourceCore&) = delete;

  Device* OwnerDevice() const { return device_; }
  // The device is going away: forget it and any GL objects of its context.
  virtual void Orphan() { device_ = nullptr; }

  HRESULT GetDeviceImpl(IDirect3DDevice8** device);
  HRESULT SetPrivateDataImpl(REFGUID guid, const void* data, DWORD size, DWORD flags);
  HRESULT GetPrivateDataImpl(REFGUID guid, void* data, DWORD* size);
  HRESULT FreePrivateDataImpl(REFGUID guid);
  DWORD SetPriorityImpl(DWORD priority);
  DWORD priority_ = 0;

 private:
  struct PrivateEntry {
    std::vector<uint8_t> bytes;
    IUnknown* object = nullptr;
  };
  Device* device_;
  std::map<std::string, PrivateEntry> private_;
};

// A counted object of a device: the calls surfaces and resources share.
template <typename Interface>
class DeviceChild : public win32::RefCounted<Interface>, public ResourceCore {
 public:
  explicit DeviceChild(Device* device) : ResourceCore(device) {}

  HRESULT GetDevice(IDirect3DDevice8** device) override { return GetDeviceImpl(device); }
  HRESULT SetPrivateData(REFGUID g, const void* d, DWORD s, DWORD f) override { return SetPrivateDataImpl(g, d, s, f); }
  HRESULT GetPrivateData(REFGUID g, void* d, DWORD* s) override { return GetPrivateDataImpl(g, d, s); }
  HRESULT FreePrivateData(REFGUID g) override { return FreePrivateDataImpl(g); }
};

// The rest of IDirect3DResource8, alike for textures and buffers.
template <typename Interface>
class DeviceResource : public DeviceChild<Interface> {
 public:
  using DeviceChild<Interface>::DeviceChild;

  DWORD SetPriority(DWORD p) override { return this->SetPriorityImpl(p); }
  DWORD GetPriority() override { return this->priority_; }
  void PreLoad() override {}
};

// One level of a texture, or the memory of an image surface.
struct SurfaceMemory {
  UINT width = 0;
  UINT height = 0;
  UINT pitch = 0;
  std::vector<uint8_t> bits;
  bool locked = false;
};

HRESULT LockSurfaceMemory(SurfaceMemory& memory, D3DFORMAT format, D3DLOCKED_RECT* locked, const RECT* rect);

// How a texture is sampled, in Direct3D's values: what the back end last
// gave GL for it, so that unchanged parameters are not sent again.
struct TextureSampling {
  DWORD baseLevel = 0, maxLevel = 0, minFilter = 0, mipFilter = 0, magFilter = 0;
  DWORD addressU = 0, addressV = 0, border = 0;
  bool known = false;

  bool Same(const TextureSampling& other) const;
};

class Texture final : public DeviceResource<IDirect3DTexture8> {
 public:
  Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~Texture() override;

  // IDirect3DResource8
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  // IDirect3DBaseTexture8
  DWORD SetLOD(DWORD lod) override;
  DWORD GetLOD() override { return lod_; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  // IDirect3DTexture8
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT* rect) override;

  void Orphan() override;
  D3DFORMAT Format() const { return format_; }
  // The levels; their pixels are in system memory only while
  // HasSystemCopy() (EnsureSystemCopy() brings them back).
  std::vector<SurfaceMemory>& Levels() { return levels_; }
  bool HasSystemCopy() const { return !releasedToGl_; }
  // Reads the pixels back from GL when only GL holds them; false (and
  // zeroed levels) when they could not be read.
  bool EnsureSystemCopy();
  // Called once GL holds the pixels: a texture filled once and not locked
  // again needs no second copy in system memory. Kept where GL could not
  // give the exact bytes back or where the caller locks it again.
  void ReleaseSystemCopyIfUnneeded();
  // GL state of the texture, managed by the GL back end.
  unsigned glName = 0;
  bool dirty = true;
  TextureSampling glSampling;

 private:
  bool GlCanGiveBack() const;

  D3DFORMAT format_;
  D3DPOOL pool_;
  DWORD usage_;
  DWORD lod_ = 0;
  std::vector<SurfaceMemory> levels_;
  bool releasedToGl_ = false;  // the pixels live in the GL texture only
  bool lockedAgain_ = false;   // locked after GL had the pixels: keep the copy
};

// A lockable surface: an image surface in system memory, a level of a
// texture, or the device's back buffer (locking reads the pixels back).
class Surface final : public DeviceChild<IDirect3DSurface8> {
 public:
  enum class Kind { Image, TextureLevel, BackBuffer };
  Surface(Device* device, UINT width, UINT height, D3DFORMAT format);  // image
  Surface(Texture* container, UINT level);                             // texture level
  Surface(Device* device, Kind backBuffer, UINT width, UINT height, D3DFORMAT format);
  ~Surface() override;

  HRESULT GetContainer(REFIID riid, void** container) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  Kind kind() const { return kind_; }
  D3DFORMAT Format() const { return format_; }
  SurfaceMemory& Memory();

 private:
  Kind kind_;
  D3DFORMAT format_;
  Texture* container_ = nullptr;
  UINT level_ = 0;
  SurfaceMemory own_;
};

// The bytes of a vertex or index buffer that changed since the back end
// last copied them into its GL buffer object, and that object's name.
struct BufferUpload {
  unsigned glName = 0;
  size_t dirtyBegin = 0;  // bytes [dirtyBegin, dirtyEnd) wait to be uploaded
  size_t dirtyEnd = 0;
  bool discarded = false;  // locked with D3DLOCK_DISCARD since the last upload

  bool Dirty() const { return dirtyBegin < dirtyEnd; }
  void MarkDirty(size_t begin, size_t end);
  void MarkClean() { dirtyBegin = dirtyEnd = 0; discarded = false; }
};

template <typename Interface, typename Desc>
class Buffer : public DeviceResource<Interface> {
 public:
  Buffer(Device* device, UINT length, DWORD usage, D3DPOOL pool)
      : DeviceResource<Interface>(device), usage_(usage), pool_(pool), data_(length) {
    upload.MarkDirty(0, length);
  }

  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (size == 0 && offset == 0) size = static_cast<UINT>(data_.size());
    if (static_cast<uint64_t>(offset) + size > data_.size()) return D3DERR_INVALIDCALL;
    ++locks_;
    // What a writable lock covers is uploaded again once it is unlocked.
    if (!(flags & D3DLOCK_READONLY)) {
      pendingBegin_ = std::min<size_t>(pendingBegin_, offset);
      pendingEnd_ = std::max<size_t>(pendingEnd_, static_cast<size_t>(offset) + size);
      if (flags & D3DLOCK_DISCARD) pendingDiscard_ = true;
    }
    *data = data_.data() + offset;
    return D3D_OK;
  }
  HRESULT Unlock() override {
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    if (--locks_ == 0 && pendingBegin_ < pendingEnd_) {
      upload.MarkDirty(pendingBegin_, pendingEnd_);
      upload.discarded = upload.discarded || pendingDiscard_;
      pendingBegin_ = SIZE_MAX;
      pendingEnd_ = 0;
      pendingDiscard_ = false;
      ++version_;
    }
    return D3D_OK;
  }

  const std::vector<uint8_t>& Data() const { return data_; }
  DWORD Usage() const { return usage_; }
  // Changes with every unlock that may have written the contents.
  uint64_t Version() const { return version_; }

  // The GL copy, kept by the back end.
  BufferUpload upload;

 protected:
  DWORD usage_;
  D3DPOOL pool_;
  std::vector<uint8_t> data_;
  int locks_ = 0;
  size_t pendingBegin_ = SIZE_MAX;
  size_t pendingEnd_ = 0;
  bool pendingDiscard_ = false;
  uint64_t version_ = 0;
};

// Vertices converted on the processor for what GL's fixed function cannot
// take as they are (screen-space positions, blended positions), kept with
// the key they were converted under until the buffer or the key changes.
struct ConvertedVertices {
  struct Range {
    UINT first = 0;
    UINT count = 0;
    std::vector<uint8_t> key;
  };
  unsigned glName = 0;
  size_t glBytes = 0;
  std::vector<Range> ranges;

  // Whether [first, first + count) holds what key describes.
  bool Holds(UINT first, UINT count, const std::vector<uint8_t>& key) const;
  // [first, first + count) now holds key; ranges it overlaps are forgotten.
  void Store(UINT first, UINT count, const std::vector<uint8_t>& key);
  void Forget() { ranges.clear(); }
};

class VertexBuffer final : public Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC> {
 public:
  VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  ~VertexBuffer() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  void Orphan() override;

  ConvertedVertices converted;

 private:
  DWORD fvf_;
};

class IndexBuffer final : public Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC> {
 public:
  IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~IndexBuffer() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  void Orphan() override;
  D3DFORMAT Format() const { return format_; }
  UINT IndexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }

  // The smallest and largest of count indices from start; false when they
  // run past the buffer. Remembered until the contents change, since the
  // same ranges are drawn frame after frame.
  bool IndexBounds(UINT start, UINT count, uint32_t& lowest, uint32_t& highest);

 private:
  struct Bounds {
    UINT start, count;
    uint32_t lowest, highest;
  };
  D3DFORMAT format_;
  std::vector<Bounds> bounds_;
  uint64_t boundsVersion_ = 0;
};

// The smallest and largest of count 16- or 32-bit little-endian indices.
void ScanIndexBounds(const uint8_t* data, UINT indexSize, UINT count, uint32_t& lowest, uint32_t& highest);

}  // namespace d3d8
