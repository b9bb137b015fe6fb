/*
 * Gives the resources their behaviour: private data and priority in ResourceCore, texture levels
 * and surfaces in system memory, and buffer bookkeeping for the GL back end. A texture's levels
 * are allocated up front. LockRect hands out pointers into them, and UnlockRect marks the texture
 * dirty so the back end uploads it. After the upload, ReleaseSystemCopyIfUnneeded may drop the
 * bytes, and EnsureSystemCopy reads them back from GL before the next lock. Buffers collect
 * written ranges in BufferUpload; vertex buffers also key converted ranges, and index buffers
 * cache bounds per range until their version changes.
 */
#include "platform/d3d8/Resources.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d8/Device.h"
#include "platform/d3d8/TextureFormats.h"

namespace d3d8 {

ResourceCore::ResourceCore(Device* device) : device_(device) {
  // Pairs with Unregister in the destructor; once Orphan clears device_, neither the destructor
  // nor GetDevice reaches the device.
  if (device_) device_->Register(this);
}

ResourceCore::~ResourceCore() {
  // Drops the reference SetPrivateData took on each stored interface.
  for (auto& entry : private_)
    if (entry.second.object) entry.second.object->Release();
  if (device_) device_->Unregister(this);
}

HRESULT ResourceCore::GetDeviceImpl(IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = device_;
  // *device was already set to device_, so an orphaned resource answers D3DERR_INVALIDCALL with
  // *device null.
  if (!device_) return D3DERR_INVALIDCALL;
  device_->AddRef();
  return D3D_OK;
}

namespace {
// The GUID's raw bytes form the map key, so lookups compare GUIDs byte for byte.
std::string GuidKey(REFGUID guid) { return std::string(reinterpret_cast<const char*>(&guid), sizeof(GUID)); }
}  // namespace

HRESULT ResourceCore::SetPrivateDataImpl(REFGUID guid, const void* data, DWORD size, DWORD flags) {
  // A null data pointer is accepted only with size 0, which stores an empty entry.
  if (!data && size) return D3DERR_INVALIDCALL;
  // Releases any interface the old entry held; for a new GUID its D3DERR_NOTFOUND is ignored.
  FreePrivateDataImpl(guid);
  PrivateEntry entry;
  if (flags & D3DSPD_IUNKNOWN) {
    // With D3DSPD_IUNKNOWN, data points at the interface pointer, so size must be a pointer's
    // size, and the entry takes its own reference.
    if (size != sizeof(IUnknown*)) return D3DERR_INVALIDCALL;
    std::memcpy(&entry.object, data, sizeof(IUnknown*));
    if (entry.object) entry.object->AddRef();
  } else {
    entry.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  }
  private_[GuidKey(guid)] = std::move(entry);
  return D3D_OK;
}

HRESULT ResourceCore::GetPrivateDataImpl(REFGUID guid, void* data, DWORD* size) {
  auto it = private_.find(GuidKey(guid));
  if (it == private_.end()) return D3DERR_NOTFOUND;
  // Checked after the lookup, so an unknown GUID answers D3DERR_NOTFOUND even when size is null.
  if (!size) return D3DERR_INVALIDCALL;
  DWORD needed = it->second.object ? sizeof(IUnknown*) : static_cast<DWORD>(it->second.bytes.size());
  // A 12-byte entry queried with *size 8 gets 12 written back and D3DERR_MOREDATA. A null data
  // pointer asks for the size the same way.
  if (!data || *size < needed) {
    *size = needed;
    return D3DERR_MOREDATA;
  }
  if (it->second.object) {
    // The caller receives its own reference to the interface.
    it->second.object->AddRef();
    std::memcpy(data, &it->second.object, sizeof(IUnknown*));
  } else if (needed) {
    std::memcpy(data, it->second.bytes.data(), needed);
  }
  *size = needed;
  return D3D_OK;
}

HRESULT ResourceCore::FreePrivateDataImpl(REFGUID guid) {
  auto it = private_.find(GuidKey(guid));
  if (it == private_.end()) return D3DERR_NOTFOUND;
  if (it->second.object) it->second.object->Release();
  private_.erase(it);
  return D3D_OK;
}

DWORD ResourceCore::SetPriorityImpl(DWORD priority) {
  // Only stored and returned; nothing else reads the priority here.
  DWORD old = priority_;
  priority_ = priority;
  return old;
}

HRESULT LockSurfaceMemory(SurfaceMemory& memory, D3DFORMAT format, D3DLOCKED_RECT* locked, const RECT* rect) {
  if (!locked) return D3DERR_INVALIDCALL;
  // A level takes one lock at a time until it is unlocked.
  if (memory.locked) return D3DERR_INVALIDCALL;
  size_t offset = 0;
  if (rect) {
    // The rect must be non-empty and inside the surface. Right and bottom are exclusive, so right
    // may equal width.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<UINT>(rect->right) > memory.width || static_cast<UINT>(rect->bottom) > memory.height)
      return D3DERR_INVALIDCALL;
    if (IsDxtFormat(format)) {
      // Compressed surfaces lock whole blocks only.
      if ((rect->left | rect->top) & 3) return D3DERR_INVALIDCALL;
      // Offsets count block rows. For top 8 and left 4 this is two pitches plus RowPitch of 4
      // pixels, the bytes of the blocks to the left.
      offset = static_cast<size_t>(rect->top / 4) * memory.pitch + RowPitch(format, rect->left);
    } else {
      // With 4 bytes per pixel, pitch 1024, top 2 and left 3, the offset is 2*1024 + 3*4 = 2060.
      offset = static_cast<size_t>(rect->top) * memory.pitch + rect->left * BytesPerPixel(format);
    }
  }
  // Set only once every check has passed; pBits points into bits.
  memory.locked = true;
  locked->Pitch = static_cast<INT>(memory.pitch);
  locked->pBits = memory.bits.data() + offset;
  return D3D_OK;
}

bool TextureSampling::Same(const TextureSampling& o) const {
  // A sampling that is not known never equals another, so the back end resends every parameter
  // after Orphan clears known.
  return known && o.known && baseLevel == o.baseLevel && maxLevel == o.maxLevel && minFilter == o.minFilter &&
         mipFilter == o.mipFilter && magFilter == o.magFilter && addressU == o.addressU && addressV == o.addressV &&
         border == o.border;
}

// ---------------------------------------------------------------- Texture

Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : DeviceResource(device), format_(format), pool_(pool), usage_(usage) {
  UINT w = width, h = height;
  // Each level halves the last, floored, never below 1: 256x64 with four levels gives 256x64,
  // 128x32, 64x16 and 32x8.
  for (UINT i = 0; i < levels; ++i) {
    SurfaceMemory level;
    level.width = w;
    level.height = h;
    level.pitch = RowPitch(format, w);
    level.bits.assign(static_cast<size_t>(level.pitch) * RowCount(format, h), 0);
    levels_.push_back(std::move(level));
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
}

Texture::~Texture() {
  // An orphaned texture had glName zeroed, so it deletes nothing.
  if (OwnerDevice() && glName) OwnerDevice()->Backend()->DeleteTexture(glName);
}

bool Texture::GlCanGiveBack() const {
  // GL keeps 32-bit texels as they are; an RGB texture answers an opaque
  // alpha, so its unused byte must already be 0xFF everywhere.
  if (format_ == D3DFMT_A8R8G8B8) return true;
  // For X8R8G8B8, every fourth byte from index 3 is the unused byte of a little-endian BGRA texel.
  if (format_ != D3DFMT_X8R8G8B8) return false;
  for (const SurfaceMemory& level : levels_)
    for (size_t i = 3; i < level.bits.size(); i += 4)
      if (level.bits[i] != 0xFF) return false;
  return true;
}

void Texture::ReleaseSystemCopyIfUnneeded() {
  // Kept when the copy is already gone, the texture was locked after a release, or GL has no
  // texture or pending changes.
  if (releasedToGl_ || lockedAgain_ || !glName || dirty) return;
  // System-memory and dynamic textures always keep their copy.
  if (pool_ == D3DPOOL_SYSTEMMEM || (usage_ & D3DUSAGE_DYNAMIC)) return;
  for (const SurfaceMemory& level : levels_)
    if (level.locked || level.pitch != level.width * 4) return;
  if (!GlCanGiveBack()) return;
  // Swapping with an empty vector frees the capacity, which clear would keep.
  for (SurfaceMemory& level : levels_) std::vector<uint8_t>().swap(level.bits);
  releasedToGl_ = true;
}

bool Texture::EnsureSystemCopy() {
  if (!releasedToGl_) return true;
  releasedToGl_ = false;
  // From now on ReleaseSystemCopyIfUnneeded keeps this texture's copy.
  lockedAgain_ = true;
  RenderBackend* backend = OwnerDevice() ? OwnerDevice()->Backend() : nullptr;
  bool read = backend && glName;
  for (size_t i = 0; i < levels_.size(); ++i) {
    SurfaceMemory& level = levels_[i];
    // A release requires pitch = width * 4, so pitch * height bytes match the BGRA rows read back.
    level.bits.assign(static_cast<size_t>(level.pitch) * level.height, 0);
    // After the first failure the && skips the remaining reads, and every level is then zeroed
    // below.
    read = read && backend->ReadTextureLevel(glName, static_cast<UINT>(i), level.width, level.height,
                                             level.bits.data());
  }
  if (!read)
    for (SurfaceMemory& level : levels_) std::fill(level.bits.begin(), level.bits.end(), 0);
  return read;
}

void Texture::Orphan() {
  // The pixels GL alone holds go with its context: they come back first.
  EnsureSystemCopy();
  glName = 0;
  // Together with known = false, this makes the next upload send the pixels and every sampling
  // parameter.
  dirty = true;
  glSampling.known = false;
  ResourceCore::Orphan();
}

DWORD Texture::SetLOD(DWORD lod) {
  // Only managed textures have a level of detail; others answer 0.
  if (pool_ != D3DPOOL_MANAGED) return 0;
  DWORD old = lod_;
  // Clamped to the last level: with five levels, a lod of 9 becomes 4.
  lod_ = std::min<DWORD>(lod, static_cast<DWORD>(levels_.size()) - 1);
  dirty = true;
  return old;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
  desc->Format = format_;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage_;
  desc->Pool = pool_;
  // RowCount counts block rows for compressed formats, so Size matches the bytes allocated.
  desc->Size = levels_[level].pitch * RowCount(format_, levels_[level].height);
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = levels_[level].width;
  desc->Height = levels_[level].height;
  return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  *surface = new Surface(this, level);
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  // Pixels are brought back only for a lock that can succeed. A null pointer or an already locked
  // level is rejected by LockSurfaceMemory.
  if (locked && !levels_[level].locked) EnsureSystemCopy();
  return LockSurfaceMemory(levels_[level], format_, locked, rect);
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
  levels_[level].locked = false;
  // Any unlock marks the whole texture dirty, whatever level or rect was written.
  dirty = true;
  return D3D_OK;
}

HRESULT Texture::AddDirtyRect(const RECT*) {
  // The rect is ignored; the whole texture counts as changed.
  dirty = true;
  return D3D_OK;
}

// ---------------------------------------------------------------- Surface

Surface::Surface(Device* device, UINT width, UINT height, D3DFORMAT format)
    : DeviceChild(device), kind_(Kind::Image), format_(format) {
  own_.width = width;
  own_.height = height;
  own_.pitch = RowPitch(format, width);
  own_.bits.assign(static_cast<size_t>(own_.pitch) * RowCount(format, height), 0);
}

Surface::Surface(Texture* container, UINT level)
    : DeviceChild(container->OwnerDevice()), kind_(Kind::TextureLevel), format_(container->Format()),
      container_(container), level_(level) {
  container_->AddRef();
}

Surface::Surface(Device* device, Kind, UINT width, UINT height, D3DFORMAT format)
    : DeviceChild(device), kind_(Kind::BackBuffer), format_(format) {
  own_.width = width;
  own_.height = height;
  // A back buffer gets no bits here; LockRect fills them.
  own_.pitch = RowPitch(format, width);
}

Surface::~Surface() {
  if (container_) container_->Release();
}

SurfaceMemory& Surface::Memory() {
  if (!container_) return own_;
  // The level's pixels may live only in GL, so they are read back before the memory is handed out.
  container_->EnsureSystemCopy();
  return container_->Levels()[level_];
}

HRESULT Surface::GetContainer(REFIID, void** container) {
  if (container) *container = nullptr;
  // Always fails with E_NOINTERFACE and a null container.
  return E_NOINTERFACE;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  if (container_) return container_->GetLevelDesc(level_, desc);
  desc->Format = format_;
  desc->Type = D3DRTYPE_SURFACE;
  // Only the back buffer reports a render target in the default pool; image surfaces report system
  // memory.
  desc->Usage = kind_ == Kind::BackBuffer ? D3DUSAGE_RENDERTARGET : 0;
  desc->Pool = kind_ == Kind::BackBuffer ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM;
  desc->Size = own_.pitch * RowCount(format_, own_.height);
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = own_.width;
  desc->Height = own_.height;
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (container_) return container_->LockRect(level_, locked, rect, flags);
  if (kind_ == Kind::BackBuffer) {
    // Reading the back buffer back: the pixels as they are now.
    if (own_.locked || !locked) return D3DERR_INVALIDCALL;
    if (!OwnerDevice()) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> argb;
    // The whole back buffer is read on each lock, and a pixel count other than width * height
    // rejects the lock.
    if (!OwnerDevice()->Backend()->ReadBackBuffer(argb) ||
        argb.size() != static_cast<size_t>(own_.width) * own_.height)
      return D3DERR_INVALIDCALL;
    // Rebuilt on every lock, replacing whatever an earlier lock read.
    own_.bits.assign(static_cast<size_t>(own_.pitch) * own_.height, 0);
    if (!ConvertFromArgb(format_, argb.data(), own_.width, own_.height, own_.bits.data(), own_.pitch))
      return D3DERR_INVALIDCALL;
  }
  return LockSurfaceMemory(own_, format_, locked, rect);
}

HRESULT Surface::UnlockRect() {
  if (container_) return container_->UnlockRect(level_);
  if (!own_.locked) return D3DERR_INVALIDCALL;
  // Unlocking a back buffer only clears the flag; the bytes go nowhere.
  own_.locked = false;
  return D3D_OK;
}

// ---------------------------------------------------------------- buffers

void BufferUpload::MarkDirty(size_t begin, size_t end) {
  // An empty range is ignored. Otherwise ranges merge into their hull: [10,20) and then [40,50)
  // give [10,50).
  if (begin >= end) return;
  if (!Dirty()) {
    dirtyBegin = begin;
    dirtyEnd = end;
  } else {
    dirtyBegin = std::min(dirtyBegin, begin);
    dirtyEnd = std::max(dirtyEnd, end);
  }
}

bool ConvertedVertices::Holds(UINT first, UINT count, const std::vector<uint8_t>& key) const {
  for (const Range& r : ranges)
    if (r.first == first && r.count == count) return r.key == key;
  return false;
}

void ConvertedVertices::Store(UINT first, UINT count, const std::vector<uint8_t>& key) {
  // Computed in 64 bits so first + count cannot wrap.
  uint64_t end = uint64_t(first) + count;
  // Any overlapping range is dropped: storing [50,60) forgets a stored [0,100).
  ranges.erase(std::remove_if(ranges.begin(), ranges.end(),
                              [&](const Range& r) { return r.first < end && first < uint64_t(r.first) + r.count; }),
               ranges.end());
  // Drawn ranges are few; a buffer drawn in many pieces keeps the latest.
  if (ranges.size() >= 64) ranges.erase(ranges.begin());
  ranges.push_back({first, count, key});
}

void ScanIndexBounds(const uint8_t* data, UINT indexSize, UINT count, uint32_t& lowest, uint32_t& highest) {
  // low starts at the largest value so that the first index replaces it.
  uint32_t low = UINT32_MAX, high = 0;
  if (indexSize == 4) {
    for (UINT i = 0; i < count; ++i) {
      uint32_t index;
      std::memcpy(&index, data + 4 * size_t(i), 4);
      low = std::min(low, index);
      high = std::max(high, index);
    }
  } else {
    for (UINT i = 0; i < count; ++i) {
      uint16_t index;
      std::memcpy(&index, data + 2 * size_t(i), 2);
      low = std::min<uint32_t>(low, index);
      high = std::max<uint32_t>(high, index);
    }
  }
  // With count 0 both bounds are 0.
  lowest = count ? low : 0;
  highest = high;
}

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Buffer(device, length, usage, pool), fvf_(fvf) {}
VertexBuffer::~VertexBuffer() {
  if (!OwnerDevice()) return;
  if (upload.glName) OwnerDevice()->Backend()->DeleteBuffer(upload.glName);
  if (converted.glName) OwnerDevice()->Backend()->DeleteBuffer(converted.glName);
}

void VertexBuffer::Orphan() {
  // Forgets the GL buffer name and marks every byte dirty, so any later upload sends the whole
  // buffer; converted ranges are forgotten too.
  upload = BufferUpload();
  upload.MarkDirty(0, data_.size());
  converted = ConvertedVertices();
  ResourceCore::Orphan();
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, static_cast<UINT>(data_.size()), fvf_};
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Buffer(device, length, usage, pool), format_(format) {}
IndexBuffer::~IndexBuffer() {
  if (OwnerDevice() && upload.glName) OwnerDevice()->Backend()->DeleteBuffer(upload.glName);
}

void IndexBuffer::Orphan() {
  upload = BufferUpload();
  upload.MarkDirty(0, data_.size());
  ResourceCore::Orphan();
}

bool IndexBuffer::IndexBounds(UINT start, UINT count, uint32_t& lowest, uint32_t& highest) {
  size_t size = IndexSize();
  // A 64-bit product cannot overflow: start 10 and count 5 with 2-byte indices need 30 bytes.
  if ((uint64_t(start) + count) * size > data_.size()) return false;
  // An unlock that bumped version_ empties the cache before it is consulted.
  if (boundsVersion_ != version_) {
    bounds_.clear();
    boundsVersion_ = version_;
  }
  for (const Bounds& b : bounds_)
    if (b.start == start && b.count == count) {
      lowest = b.lowest;
      highest = b.highest;
      return true;
    }
  ScanIndexBounds(data_.data() + start * size, IndexSize(), count, lowest, highest);
  // The cache is cleared entirely when it holds 256 ranges.
  if (bounds_.size() >= 256) bounds_.clear();
  bounds_.push_back({start, count, lowest, highest});
  return true;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {format_, D3DRTYPE_INDEXBUFFER, usage_, pool_, static_cast<UINT>(data_.size())};
  return D3D_OK;
}

}  // namespace d3d8
