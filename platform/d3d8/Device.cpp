/*
 * Implements the Direct3D 8 device interface over a render backend and a device window. Every call
 * is checked first, and error codes go back through Counted. Setters write into the live
 * DeviceState; between BeginStateBlock and EndStateBlock they write only into the block being
 * recorded. Draw calls are checked against the bound buffers, and Submit then hands a DrawCall to
 * the backend. Reset, which Initialise also runs, takes on the presentation parameters and
 * restores the default state. While the window is gone, or a fullscreen window is inactive, the
 * device counts as lost: Present fails, and drawing and clearing are accepted but dropped.
 */
#include "platform/d3d8/Device.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d8/Resources.h"
#include "platform/d3d8/TextureFormats.h"
#include "platform/d3d8/VertexPipeline.h"

namespace d3d8 {

namespace {

// These are the back-buffer formats Reset accepts; any other, including an unresolved
// D3DFMT_UNKNOWN, makes it return D3DERR_INVALIDCALL.
bool IsBackBufferFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 ||
         f == D3DFMT_A1R5G5B5;
}

// These are the formats allowed for the automatic depth buffer; of them, Clear treats only D24S8
// as having stencil.
bool IsDepthFormat(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D24X8 || f == D3DFMT_D16; }

}  // namespace

// The device owns the backend and the window and holds one reference on the parent, which the
// destructor gives back; params_ stays unset until Initialise has run Reset.
Device::Device(IDirect3D8* parent, HWND focusWindow, D3DDEVTYPE type, DWORD behaviorFlags,
               std::unique_ptr<RenderBackend> backend, std::unique_ptr<DeviceWindow> window)
    : parent_(parent), focusWindow_(focusWindow), type_(type), behaviorFlags_(behaviorFlags),
      backend_(std::move(backend)), window_(std::move(window)) {
  if (parent_) parent_->AddRef();
}

Device::~Device() {
  // The recording block, the stored blocks and the references bound in state_ are let go before
  // any resource is orphaned.
  recording_.reset();
  blocks_.clear();
  ReleaseBoundResources(state_);
  // Resources outlive the device only as memory: their GL objects go with the context.
  std::set<ResourceCore*> left;
  // The set is moved into a local first, so resources_ is already empty while each Orphan runs.
  left.swap(resources_);
  for (ResourceCore* r : left) r->Orphan();
  // The backend goes before the window, and the parent's reference is given back last.
  backend_.reset();
  window_.reset();
  if (parent_) parent_->Release();
}

HRESULT Device::Initialise(D3DPRESENT_PARAMETERS* params) {
  // A null pointer fails here; every other check is Reset's.
  if (!params) return Counted(D3DERR_INVALIDCALL);
  return Reset(params);
}

// This latches lost_: once set, only a successful Reset clears it, even after the window has come
// back.
bool Device::CheckLost() {
  if (window_ && (!window_->Alive() || (!params_.Windowed && window_->Inactive()))) lost_ = true;
  return lost_;
}

HRESULT Device::TestCooperativeLevel() {
  // A device whose window was destroyed stays lost.
  if (window_ && (!window_->Alive() || (!params_.Windowed && window_->Inactive()))) {
    lost_ = true;
    return D3DERR_DEVICELOST;
  }
  // Once the window is back, a device that was lost answers DEVICENOTRESET until Reset runs; a
  // device that was never lost answers D3D_OK.
  return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

UINT Device::GetAvailableTextureMem() {
  // GL does not tell; resources live in system memory and are uploaded on
  // demand, so report a fixed budget rounded to a megabyte as Direct3D does.
  return 256u << 20;
}

// Nothing is evicted, so the request always succeeds.
HRESULT Device::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

// The caller gets a new reference on the parent; with no parent, the out pointer receives null and
// the call fails.
HRESULT Device::GetDirect3D(IDirect3D8** d3d8) {
  if (!d3d8) return Counted(D3DERR_INVALIDCALL);
  *d3d8 = parent_;
  if (parent_) parent_->AddRef();
  return parent_ ? D3D_OK : Counted(D3DERR_INVALIDCALL);
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return Counted(D3DERR_INVALIDCALL);
  // Without a backend, the caps assume a 2048-texel limit, the same default CreateTexture uses.
  FillCaps(caps, backend_ ? backend_->MaxTextureSize() : 2048);
  caps->DeviceType = type_;
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (!mode) return Counted(D3DERR_INVALIDCALL);
  // Windowed, the mode is the desktop's, taken from adapter 0. Fullscreen, it is rebuilt from the
  // presentation parameters, so the refresh rate is whatever the caller asked for.
  if (params_.Windowed && parent_) return Counted(parent_->GetAdapterDisplayMode(0, mode));
  *mode = {params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
           params_.BackBufferFormat};
  return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  if (!p) return Counted(D3DERR_INVALIDCALL);
  *p = {0, type_, focusWindow_, behaviorFlags_};
  return D3D_OK;
}

// Only an unlocked A8R8G8B8 surface with its hot spot inside it becomes the cursor; its pixels are
// converted to packed ARGB and handed to the window.
HRESULT Device::SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface8* bitmap) {
  auto* surface = dynamic_cast<Surface*>(bitmap);
  if (!surface || surface->Format() != D3DFMT_A8R8G8B8) return Counted(D3DERR_INVALIDCALL);
  SurfaceMemory& memory = surface->Memory();
  if (memory.locked || xHotSpot >= memory.width || yHotSpot >= memory.height) return Counted(D3DERR_INVALIDCALL);
  std::vector<uint32_t> argb(static_cast<size_t>(memory.width) * memory.height);
  ConvertToArgb(D3DFMT_A8R8G8B8, memory.bits.data(), memory.pitch, memory.width, memory.height, argb.data());
  if (window_) window_->SetCursorImage(argb, memory.width, memory.height, xHotSpot, yHotSpot);
  return D3D_OK;
}

void Device::SetCursorPosition(int, int, DWORD) {
  // The colour cursor is the system pointer, drawn wherever the pointer is,
  // which is the position the caller passes. Warping to it would only echo
  // back as a new mouse move.
}

// The previous flag is returned, as Direct3D does, and the new one is forwarded to the window if
// there is one.
BOOL Device::ShowCursor(BOOL show) {
  BOOL previous = cursorShown_;
  cursorShown_ = show != FALSE;
  if (window_) window_->ShowCursor(cursorShown_);
  return previous;
}

// Only the implicit swap chain exists.
HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8** chain) {
  if (chain) *chain = nullptr;
  return Counted(D3DERR_NOTAVAILABLE);
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return Counted(D3DERR_INVALIDCALL);
  // Reset works on a copy: the caller's struct is written only after every check passes, and it
  // then receives the resolved format and back-buffer count.
  D3DPRESENT_PARAMETERS p = *params;
  // Windowed with an unknown format takes the desktop's format. If the adapter cannot be asked,
  // the format stays unknown and the check below rejects it.
  if (p.BackBufferFormat == D3DFMT_UNKNOWN && p.Windowed) {
    D3DDISPLAYMODE mode{};
    if (parent_ && SUCCEEDED(parent_->GetAdapterDisplayMode(0, &mode))) p.BackBufferFormat = mode.Format;
  }
  // At most 3 back buffers are allowed. Fullscreen needs an explicit size, while a windowed size
  // of zero is checked again after the window has applied the parameters.
  if (!IsBackBufferFormat(p.BackBufferFormat) || p.BackBufferCount > 3 ||
      (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat)) ||
      (!p.Windowed && (p.BackBufferWidth == 0 || p.BackBufferHeight == 0)))
    return Counted(D3DERR_INVALIDCALL);
  // A fullscreen device cannot come back while its window is away.
  if (window_ && (!window_->Alive() || (!p.Windowed && window_->Inactive()))) {
    lost_ = true;
    return Counted(D3DERR_DEVICELOST);
  }
  // The window is changed before the backend is resized; if the window refuses, none of the
  // device's state has been touched yet.
  if (window_ && !window_->Apply(p)) return Counted(D3DERR_INVALIDCALL);
  // A windowed request whose size is still zero after Apply is refused here.
  if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) return Counted(D3DERR_INVALIDCALL);
  // A count of 0 means one back buffer; GetBackBuffer relies on the count being at least 1.
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  // The backend is told whether the window may hold the back buffer: only with discard swapping
  // and a format without alpha. A failed resize is reported as out of video memory.
  const bool windowMayHoldIt = p.SwapEffect == D3DSWAPEFFECT_DISCARD && p.BackBufferFormat != D3DFMT_A8R8G8B8 &&
                               p.BackBufferFormat != D3DFMT_A1R5G5B5 && p.BackBufferFormat != D3DFMT_A4R4G4B4;
  if (backend_ && !backend_->ResizeBackBuffer(p.BackBufferWidth, p.BackBufferHeight, windowMayHoldIt))
    return Counted(D3DERR_OUTOFVIDEOMEMORY);

  // All state returns to Direct3D's defaults. Resources of every pool stay
  // valid: their contents live in system memory or in GL, whose context
  // lives as long as the device.
  recording_.reset();
  // The references held in state_ are given back before SetDefaults overwrites their slots.
  ReleaseBoundResources(state_);
  params_ = p;
  *params = p;
  state_.SetDefaults(p.BackBufferWidth, p.BackBufferHeight, p.EnableAutoDepthStencil != FALSE);
  // The software-vertex-processing render state follows the creation flags, not a default.
  state_.renderStates[D3DRS_SOFTWAREVERTEXPROCESSING] =
      (behaviorFlags_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
  // Reset ends any open scene and clears the lost flag.
  inScene_ = false;
  lost_ = false;
  return D3D_OK;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND, const struct _RGNDATA*) {
  // A lost device fails Present, while Clear and the draw calls accept their work and drop it.
  if (CheckLost()) return Counted(D3DERR_DEVICELOST);
  // Fullscreen, the mode's picture keeps its shape on the desktop.
  RECT picture;
  // This applies only when the caller gave no destination rectangle.
  if (!params_.Windowed && !destRect && window_) {
    picture = window_->FullscreenPicture(params_.BackBufferWidth, params_.BackBufferHeight);
    destRect = &picture;
  }
  if (backend_) backend_->Present(sourceRect, destRect);
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
  if (!surface) return Counted(D3DERR_INVALIDCALL);
  *surface = nullptr;
  // Each call makes a new Surface describing the back buffer; the index must be below the count
  // Reset settled on, which is at least 1.
  if (index >= params_.BackBufferCount) return Counted(D3DERR_INVALIDCALL);
  *surface = new Surface(this, Surface::Kind::BackBuffer, params_.BackBufferWidth, params_.BackBufferHeight,
                         params_.BackBufferFormat);
  return D3D_OK;
}

HRESULT Device::GetRasterStatus(D3DRASTER_STATUS*) { return Counted(D3DERR_INVALIDCALL); }

// Gamma ramps are not in the caps (no FULLSCREENGAMMA); Direct3D ignores a
// ramp the presentation mode cannot show.
void Device::SetGammaRamp(DWORD, const D3DGAMMARAMP*) {}

void Device::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (!ramp) return;
  // This fills an identity ramp: i * 257 spreads 0..255 over 0..65535, so 128 becomes 32896 and
  // 255 becomes 65535.
  for (int i = 0; i < 256; ++i) ramp->red[i] = ramp->green[i] = ramp->blue[i] = static_cast<WORD>(i * 257);
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) {
  if (!texture) return Counted(D3DERR_INVALIDCALL);
  *texture = nullptr;
  // Each side may be up to the backend's maximum, or 2048 without a backend.
  UINT maxSize = backend_ ? backend_->MaxTextureSize() : 2048;
  if (width == 0 || height == 0 || width > maxSize || height > maxSize) return Counted(D3DERR_INVALIDCALL);
  // Any pool value above D3DPOOL_SYSTEMMEM is refused.
  if (!IsTextureFormatSupported(format) || pool > D3DPOOL_SYSTEMMEM) return Counted(D3DERR_INVALIDCALL);
  // Render-target and depth textures would need SetRenderTarget, which this
  // layer does not offer.
  if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return Counted(D3DERR_INVALIDCALL);
  UINT fullChain = 1;
  // Mip levels are counted down to 1x1 by halving the larger side: 256x64 gives 256, 128, 64, 32,
  // 16, 8, 4, 2, 1, so fullChain is 9. A levels value of 0 asks for the full chain, and more than
  // the full chain fails.
  for (UINT s = std::max(width, height); s > 1; s /= 2) ++fullChain;
  if (levels == 0) levels = fullChain;
  if (levels > fullChain) return Counted(D3DERR_INVALIDCALL);
  *texture = new Texture(this, width, height, levels, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                    IDirect3DVolumeTexture8** texture) {
  if (texture) *texture = nullptr;
  return Counted(D3DERR_NOTAVAILABLE);
}

HRESULT Device::CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8** texture) {
  if (texture) *texture = nullptr;
  return Counted(D3DERR_NOTAVAILABLE);
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** buffer) {
  if (!buffer) return Counted(D3DERR_INVALIDCALL);
  *buffer = nullptr;
  // A buffer with an FVF must hold at least one vertex of that layout; one with fvf 0 is checked
  // only at draw time.
  if (length == 0 || pool > D3DPOOL_SYSTEMMEM) return Counted(D3DERR_INVALIDCALL);
  if (fvf) {
    FvfLayout layout = DescribeFvf(fvf);
    if (!layout.valid || length < layout.size) return Counted(D3DERR_INVALIDCALL);
  }
  *buffer = new VertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** buffer) {
  if (!buffer) return Counted(D3DERR_INVALIDCALL);
  *buffer = nullptr;
  // Only 16-bit and 32-bit index formats are accepted.
  if (length == 0 || pool > D3DPOOL_SYSTEMMEM || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return Counted(D3DERR_INVALIDCALL);
  *buffer = new IndexBuffer(this, length, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8** surface) {
  if (surface) *surface = nullptr;
  return Counted(D3DERR_NOTAVAILABLE);
}

HRESULT Device::CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8** surface) {
  if (surface) *surface = nullptr;
  return Counted(D3DERR_NOTAVAILABLE);
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
  if (!surface) return Counted(D3DERR_INVALIDCALL);
  *surface = nullptr;
  // The limit is a fixed 16384 per side, independent of the backend's texture size.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !IsTextureFormatSupported(format))
    return Counted(D3DERR_INVALIDCALL);
  *surface = new Surface(this, width, height, format);
  return D3D_OK;
}

HRESULT Device::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                          IDirect3DSurface8* destination, const POINT* destPoints) {
  auto* src = dynamic_cast<Surface*>(source);
  auto* dst = dynamic_cast<Surface*>(destination);
  // Copies go only between two different surfaces of the same uncompressed format, never into the
  // back buffer, so rows can be copied byte for byte.
  if (!src || !dst || src == dst || src->Format() != dst->Format() || IsDxtFormat(src->Format()) ||
      dst->kind() == Surface::Kind::BackBuffer)
    return Counted(D3DERR_INVALIDCALL);
  D3DLOCKED_RECT from{}, to{};
  if (FAILED(src->LockRect(&from, nullptr, D3DLOCK_READONLY))) return Counted(D3DERR_INVALIDCALL);
  // If the destination cannot be locked, the source is unlocked before returning, so neither
  // surface stays locked.
  if (FAILED(dst->LockRect(&to, nullptr, 0))) {
    src->UnlockRect();
    return Counted(D3DERR_INVALIDCALL);
  }
  D3DSURFACE_DESC sd{}, dd{};
  src->GetDesc(&sd);
  dst->GetDesc(&dd);
  UINT bpp = BytesPerPixel(src->Format());
  RECT whole{0, 0, static_cast<LONG>(sd.Width), static_cast<LONG>(sd.Height)};
  // With no rectangles, or a null array, the whole source is copied once.
  UINT count = (rectCount == 0 || !sourceRects) ? 1 : rectCount;
  HRESULT result = D3D_OK;
  for (UINT i = 0; i < count && SUCCEEDED(result); ++i) {
    RECT r = (rectCount == 0 || !sourceRects) ? whole : sourceRects[i];
    // Without destPoints, each rectangle lands at its own top-left corner in the destination.
    POINT at = destPoints ? destPoints[i] : POINT{r.left, r.top};
    LONG w = r.right - r.left, h = r.bottom - r.top;
    // Each rectangle must be non-empty and lie inside both surfaces. The first one that does not
    // stops the loop with INVALIDCALL, and the rectangles before it stay copied.
    if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > whole.right || r.bottom > whole.bottom ||
        at.x < 0 || at.y < 0 || at.x + w > static_cast<LONG>(dd.Width) || at.y + h > static_cast<LONG>(dd.Height)) {
      result = D3DERR_INVALIDCALL;
      break;
    }
    // The copy goes row by row because the two pitches may differ; for example, a 10x4 rectangle
    // of a 4-byte format copies 4 rows of 40 bytes each.
    for (LONG y = 0; y < h; ++y)
      std::memcpy(static_cast<uint8_t*>(to.pBits) + static_cast<size_t>(at.y + y) * to.Pitch + at.x * bpp,
                  static_cast<const uint8_t*>(from.pBits) + static_cast<size_t>(r.top + y) * from.Pitch +
                      r.left * bpp,
                  static_cast<size_t>(w) * bpp);
  }
  // Both surfaces are unlocked on success and on a rejected rectangle alike.
  dst->UnlockRect();
  src->UnlockRect();
  return Counted(result);
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) {
  auto* src = dynamic_cast<Texture*>(source);
  auto* dst = dynamic_cast<Texture*>(destination);
  if (!src || !dst || src == dst || src->Format() != dst->Format()) return Counted(D3DERR_INVALIDCALL);
  // Both textures get their system-memory copies before their levels are compared.
  src->EnsureSystemCopy();
  dst->EnsureSystemCopy();
  auto& from = src->Levels();
  auto& to = dst->Levels();
  // Only the top levels must match in size. The number of levels copied is the smaller of the two
  // counts.
  if (from.empty() || to.empty() || from[0].width != to[0].width || from[0].height != to[0].height)
    return Counted(D3DERR_INVALIDCALL);
  for (size_t i = 0; i < std::min(from.size(), to.size()); ++i) to[i].bits = from[i].bits;
  dst->dirty = true;
  return D3D_OK;
}

HRESULT Device::GetFrontBuffer(IDirect3DSurface8*) { return Counted(E_NOTIMPL); }

HRESULT Device::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* zStencil) {
  // Only the device's own back buffer (and its depth buffer) can be the target.
  auto* target = dynamic_cast<Surface*>(renderTarget);
  // Nothing is stored: the back buffer is always the target, so a null or back-buffer surface
  // succeeds without effect, and any depth surface fails.
  if (renderTarget && (!target || target->kind() != Surface::Kind::BackBuffer)) return Counted(D3DERR_INVALIDCALL);
  if (zStencil) return Counted(D3DERR_INVALIDCALL);
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** renderTarget) {
  return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, renderTarget);
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** surface) {
  if (surface) *surface = nullptr;
  // There is no surface object for the automatic depth buffer: the call returns E_NOTIMPL when one
  // exists and D3DERR_NOTFOUND when the device has none.
  return Counted(params_.EnableAutoDepthStencil ? E_NOTIMPL : D3DERR_NOTFOUND);
}

HRESULT Device::BeginScene() {
  // Scenes do not nest, and EndScene without BeginScene fails the same way; drawing does not check
  // inScene_.
  if (inScene_) return Counted(D3DERR_INVALIDCALL);
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return Counted(D3DERR_INVALIDCALL);
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  // A count above 0 needs a rectangle array, and unknown flag bits are refused.
  if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return Counted(D3DERR_INVALIDCALL);
  bool hasDepth = params_.EnableAutoDepthStencil != FALSE;
  // Only D24S8 carries stencil, so a stencil clear with D24X8 or D16 fails.
  bool hasStencil = hasDepth && params_.AutoDepthStencilFormat == D3DFMT_D24S8;
  if (((flags & D3DCLEAR_ZBUFFER) && !hasDepth) || ((flags & D3DCLEAR_STENCIL) && !hasStencil))
    return Counted(D3DERR_INVALIDCALL);
  if (CheckLost()) return D3D_OK;  // a lost device accepts and drops drawing
  if (backend_) backend_->Clear(state_, count, rects, flags, color, z, stencil);
  return D3D_OK;
}

// ------------------------------------------------------------ state

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  // A transform type with no slot fails.
  D3DMATRIX* slot = TransformSlot(state_, state);
  if (!slot || !matrix) return Counted(D3DERR_INVALIDCALL);
  // While a block records, the value goes only into the block and the live state stays as it was;
  // the other setters below follow the same rule.
  if (recording_) recording_->RecordTransform(state, *matrix);
  else *slot = *matrix;
  return D3D_OK;
}

// Getters read the live state even while a block records, so a value set during recording is not
// seen here.
HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  const D3DMATRIX* slot = TransformSlot(state_, state);
  if (!slot || !matrix) return Counted(D3DERR_INVALIDCALL);
  *matrix = *slot;
  return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  const D3DMATRIX* slot = TransformSlot(state_, state);
  if (!slot || !matrix) return Counted(D3DERR_INVALIDCALL);
  // The argument comes first: new = matrix * current.
  D3DMATRIX product = MultiplyMatrices(*matrix, *slot);
  return SetTransform(state, &product);
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* vp) {
  // The viewport must be non-empty, lie inside the back buffer and satisfy 0 <= MinZ <= MaxZ <= 1;
  // the sums are 64-bit so X + Width cannot wrap.
  if (!vp || vp->Width == 0 || vp->Height == 0 ||
      static_cast<uint64_t>(vp->X) + vp->Width > params_.BackBufferWidth ||
      static_cast<uint64_t>(vp->Y) + vp->Height > params_.BackBufferHeight || vp->MinZ < 0.0f || vp->MaxZ > 1.0f ||
      vp->MinZ > vp->MaxZ)
    return Counted(D3DERR_INVALIDCALL);
  if (recording_) recording_->RecordViewport(*vp);
  else state_.viewport = *vp;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* vp) {
  if (!vp) return Counted(D3DERR_INVALIDCALL);
  *vp = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material) {
  if (!material) return Counted(D3DERR_INVALIDCALL);
  if (recording_) recording_->RecordMaterial(*material);
  else state_.material = *material;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material) {
  if (!material) return Counted(D3DERR_INVALIDCALL);
  *material = state_.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light) {
  // The type must be point, spot or directional and the range non-negative; a spot or directional
  // light also needs a non-zero direction.
  if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL || light->Range < 0.0f)
    return Counted(D3DERR_INVALIDCALL);
  if (light->Type != D3DLIGHT_POINT && light->Direction.x == 0.0f && light->Direction.y == 0.0f &&
      light->Direction.z == 0.0f)
    return Counted(D3DERR_INVALIDCALL);
  if (recording_) {
    recording_->RecordLight(index, *light);
  } else {
    // operator[] creates the slot for a new index and keeps the enable flag of an index that
    // already exists.
    state_.lights[index].light = *light;
  }
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light) {
  auto it = state_.lights.find(index);
  // An index that was never set or enabled fails.
  if (!light || it == state_.lights.end()) return Counted(D3DERR_INVALIDCALL);
  *light = it->second.light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (recording_) {
    recording_->RecordLightEnable(index, enable);
    return D3D_OK;
  }
  // Enabling an index never set gives it the default light.
  auto inserted = state_.lights.emplace(index, LightSlot{DeviceState::DefaultLight(), false});
  // emplace leaves an existing light as it is; only its flag changes.
  inserted.first->second.enabled = enable != FALSE;
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  auto it = state_.lights.find(index);
  if (!enable || it == state_.lights.end()) return Counted(D3DERR_INVALIDCALL);
  *enable = it->second.enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
  // Valid indices run from 0 to kClipPlaneCount - 1.
  if (!plane || index >= static_cast<DWORD>(kClipPlaneCount)) return Counted(D3DERR_INVALIDCALL);
  if (recording_) recording_->RecordClipPlane(index, plane);
  else std::memcpy(state_.clipPlanes[index], plane, sizeof state_.clipPlanes[index]);
  return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
  if (!plane || index >= static_cast<DWORD>(kClipPlaneCount)) return Counted(D3DERR_INVALIDCALL);
  std::memcpy(plane, state_.clipPlanes[index], sizeof state_.clipPlanes[index]);
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Any state number below kRenderStateCount is stored, whether or not Direct3D names it.
  if (static_cast<DWORD>(state) >= static_cast<DWORD>(kRenderStateCount)) return Counted(D3DERR_INVALIDCALL);
  if (recording_) recording_->RecordRenderState(state, value);
  else state_.renderStates[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || static_cast<DWORD>(state) >= static_cast<DWORD>(kRenderStateCount)) return Counted(D3DERR_INVALIDCALL);
  *value = state_.renderStates[state];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (!texture || stage >= static_cast<DWORD>(kStageCount)) return Counted(D3DERR_INVALIDCALL);
  *texture = state_.textures[stage];
  // The caller receives its own reference, as with the stream and index getters.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= static_cast<DWORD>(kStageCount)) return Counted(D3DERR_INVALIDCALL);
  // Only this layer's Texture objects can be bound, since volume and cube texture creation always
  // fails.
  if (texture && !dynamic_cast<Texture*>(texture)) return Counted(D3DERR_INVALIDCALL);
  if (recording_) recording_->RecordTexture(stage, texture);
  else win32::ReplaceReference(state_.textures[stage], texture);
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= static_cast<DWORD>(kStageCount) || static_cast<DWORD>(type) >= kStageStateCount)
    return Counted(D3DERR_INVALIDCALL);
  *value = state_.stageStates[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= static_cast<DWORD>(kStageCount) || static_cast<DWORD>(type) >= kStageStateCount)
    return Counted(D3DERR_INVALIDCALL);
  if (recording_) recording_->RecordStageState(stage, type, value);
  else state_.stageStates[stage][type] = value;
  return D3D_OK;
}

// ------------------------------------------------------------ state blocks

HRESULT Device::BeginStateBlock() {
  // Recordings do not nest.
  if (recording_) return Counted(D3DERR_INVALIDCALL);
  recording_ = std::make_unique<StateBlock>();
  return D3D_OK;
}

HRESULT Device::EndStateBlock(DWORD* token) {
  if (!token || !recording_) return Counted(D3DERR_INVALIDCALL);
  *token = nextBlock_++;
  blocks_[*token] = std::move(recording_);
  return D3D_OK;
}

HRESULT Device::ApplyStateBlock(DWORD token) {
  auto it = blocks_.find(token);
  if (recording_ || it == blocks_.end()) return Counted(D3DERR_INVALIDCALL);
  // Only the states in the block's mask are copied into the live state; all others keep their
  // values.
  CopyMaskedState(it->second->Mask(), it->second->Values(), state_);
  return D3D_OK;
}

HRESULT Device::CaptureStateBlock(DWORD token) {
  auto it = blocks_.find(token);
  if (recording_ || it == blocks_.end()) return Counted(D3DERR_INVALIDCALL);
  // The stored block is refreshed from the live state.
  it->second->Capture(state_);
  return D3D_OK;
}

HRESULT Device::DeleteStateBlock(DWORD token) {
  // This fails while a block records and for a token that is not stored.
  if (recording_ || blocks_.erase(token) == 0) return Counted(D3DERR_INVALIDCALL);
  return D3D_OK;
}

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) {
  if (!token || recording_) return Counted(D3DERR_INVALIDCALL);
  auto block = std::make_unique<StateBlock>();
  StateMask& m = block->Mask();
  switch (type) {
    case D3DSBT_ALL: m.AddAll(); break;
    case D3DSBT_PIXELSTATE: m.AddPixelStates(); break;
    case D3DSBT_VERTEXSTATE: m.AddVertexStates(); break;
    default: return Counted(D3DERR_INVALIDCALL);
  }
  // Vertex and full blocks also take every light index set or enabled so far, with its enable
  // flag; lights added later are not in the block.
  if (type != D3DSBT_PIXELSTATE)
    for (const auto& entry : state_.lights) {
      m.lights.insert(entry.first);
      m.lightEnables.insert(entry.first);
    }
  // A new block starts out holding the current values.
  block->Capture(state_);
  *token = nextBlock_++;
  blocks_[*token] = std::move(block);
  return D3D_OK;
}

HRESULT Device::SetClipStatus(const D3DCLIPSTATUS8* status) {
  if (!status) return Counted(D3DERR_INVALIDCALL);
  // The status is stored and returned as given; drawing never updates it.
  clipStatus_ = *status;
  return D3D_OK;
}

HRESULT Device::GetClipStatus(D3DCLIPSTATUS8* status) {
  if (!status) return Counted(D3DERR_INVALIDCALL);
  *status = clipStatus_;
  return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* numPasses) {
  if (!numPasses) return Counted(D3DERR_INVALIDCALL);
  D3DCAPS8 caps;
  // The check uses the fixed caps with a 2048 limit; only the texture operations matter here.
  FillCaps(&caps, 2048);
  for (int i = 0; i < kStageCount; ++i) {
    DWORD colourOp = state_.stageStates[i][D3DTSS_COLOROP];
    // Stages are checked up to the first disabled colour operation. Operation n is allowed when
    // bit n-1 of TextureOpCaps is set; for example, D3DTOP_MODULATE (4) needs bit 3.
    if (colourOp == D3DTOP_DISABLE) break;
    if (!(caps.TextureOpCaps & (1u << (colourOp - 1)))) return Counted(D3DERR_UNSUPPORTEDCOLOROPERATION);
    DWORD alphaOp = state_.stageStates[i][D3DTSS_ALPHAOP];
    // The alpha operation must also lie in 1 to 26 before its bit is tested.
    if (alphaOp < 1 || alphaOp > 26 || !(caps.TextureOpCaps & (1u << (alphaOp - 1))))
      return Counted(D3DERR_UNSUPPORTEDALPHAOPERATION);
  }
  *numPasses = 1;
  return D3D_OK;
}

HRESULT Device::GetInfo(DWORD, void*, DWORD) { return Counted(E_NOTIMPL); }
HRESULT Device::SetPaletteEntries(UINT, const PALETTEENTRY*) { return Counted(D3DERR_INVALIDCALL); }
HRESULT Device::GetPaletteEntries(UINT, PALETTEENTRY*) { return Counted(D3DERR_INVALIDCALL); }
HRESULT Device::SetCurrentTexturePalette(UINT) { return Counted(D3DERR_INVALIDCALL); }
HRESULT Device::GetCurrentTexturePalette(UINT*) { return Counted(D3DERR_INVALIDCALL); }

// ------------------------------------------------------------ drawing

HRESULT Device::Submit(D3DPRIMITIVETYPE type, UINT primitiveCount, const VertexSource& vertices, UINT first,
                       UINT count, size_t availableBytes, const IndexSource* indices) {
  FvfLayout layout = DescribeFvf(state_.vertexShader);
  // The FVF set by SetVertexShader fixes the vertex size; the stride may be larger but not
  // smaller.
  if (!layout.valid || vertices.stride < layout.size || count == 0) return Counted(D3DERR_INVALIDCALL);
  // The last vertex read must lie inside the data.
  uint64_t end = (uint64_t(vertices.base) + first + count - 1) * vertices.stride + layout.size;
  // For example, base 0, first 2, count 3, stride 32 and size 28 give end = 4 * 32 + 28 = 156
  // bytes, which must be available.
  if (end > availableBytes) return Counted(D3DERR_INVALIDCALL);
  if (CheckLost() || !backend_) return D3D_OK;  // a lost device accepts and drops drawing

  DrawCall call;
  call.state = &state_;
  call.type = type;
  call.layout = &layout;
  call.vertices = vertices;
  call.first = first;
  call.count = count;
  call.indices = indices;
  // Pretransformed vertices are not blended; other vertices take their blend count from
  // D3DRS_VERTEXBLEND and the layout's weights.
  call.blendCount =
      layout.pretransformed ? 0 : BlendMatrixCount(state_.renderStates[D3DRS_VERTEXBLEND], layout.blendWeights);
  // SetTexture lets only Texture objects into the slots, so each cast yields the bound texture or
  // null.
  for (int i = 0; i < kStageCount; ++i) call.textures[i] = dynamic_cast<Texture*>(state_.textures[i]);
  call.targetWidth = params_.BackBufferWidth;
  call.targetHeight = params_.BackBufferHeight;
  backend_->Draw(call);
  // Every submitted draw is counted, but primitives only for the triangle types.
  ++drawn_.draws;
  if (type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN)
    drawn_.triangles += primitiveCount;
  return D3D_OK;
}

namespace {

// Whether indices between lowest and highest lie in [minIndex, minIndex + numVertices).
bool IndicesInRange(uint32_t lowest, uint32_t highest, UINT minIndex, UINT numVertices) {
  // With lowest at or above minIndex, highest - minIndex cannot wrap; minIndex 10 with numVertices
  // 5 allows the indices 10 to 14.
  return lowest >= minIndex && highest - minIndex < numVertices;
}

}  // namespace

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  auto* vb = dynamic_cast<VertexBuffer*>(state_.stream.buffer);
  // count is the number of vertices primitiveCount primitives of this type need. It is 0 for an
  // unknown type, which fails when primitives were asked for.
  UINT count = VertexCountFor(type, primitiveCount);
  if (!vb || primitiveCount > kMaxPrimitiveCount || (primitiveCount && !count)) return Counted(D3DERR_INVALIDCALL);
  // A draw of zero primitives succeeds without drawing, after the buffer checks.
  if (primitiveCount == 0) return D3D_OK;
  VertexSource source{vb, nullptr, state_.stream.stride, 0};
  // The buffer's byte size bounds what Submit may read.
  return Submit(type, primitiveCount, source, startVertex, count, vb->Data().size(), nullptr);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
  auto* vb = dynamic_cast<VertexBuffer*>(state_.stream.buffer);
  auto* ib = dynamic_cast<IndexBuffer*>(state_.indices.buffer);
  UINT count = VertexCountFor(type, primitiveCount);
  if (!vb || !ib || primitiveCount > kMaxPrimitiveCount || numVertices == 0 || (primitiveCount && !count))
    return Counted(D3DERR_INVALIDCALL);
  if (primitiveCount == 0) return D3D_OK;
  // Every index must name a vertex of the declared range, so that GL never
  // reads past the vertices.
  uint32_t lowest = 0, highest = 0;
  // The indices actually used are scanned for their lowest and highest values, which must fall in
  // the declared range.
  if (!ib->IndexBounds(startIndex, count, lowest, highest) || !IndicesInRange(lowest, highest, minIndex, numVertices))
    return Counted(D3DERR_INVALIDCALL);
  // The declared range must lie inside the vertices, as for any draw; the
  // draw then reads only the vertices its indices name, since every vertex
  // of a draw's range is uploaded, converted and transformed.
  const FvfLayout layout = DescribeFvf(state_.vertexShader);
  const uint64_t declaredEnd =
      (uint64_t(state_.indices.baseVertex) + minIndex + numVertices - 1) * state_.stream.stride + layout.size;
  if (declaredEnd > vb->Data().size()) return Counted(D3DERR_INVALIDCALL);
  VertexSource source{vb, nullptr, state_.stream.stride, state_.indices.baseVertex};
  IndexSource indices{ib, nullptr, ib->IndexSize(), startIndex, count};
  // Only the vertices from lowest to highest are submitted: indices 10 to 14 give first 10 and
  // count 5, offset by baseVertex in Submit's bounds check.
  return Submit(type, primitiveCount, source, lowest, highest - lowest + 1, vb->Data().size(), &indices);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) {
  UINT count = VertexCountFor(type, primitiveCount);
  if (!data || primitiveCount > kMaxPrimitiveCount || (primitiveCount && !count)) return Counted(D3DERR_INVALIDCALL);
  // As documented, a user-pointer draw leaves stream 0 unset.
  win32::ReplaceReference(state_.stream.buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
  state_.stream.stride = 0;
  if (primitiveCount == 0) return D3D_OK;
  VertexSource source{nullptr, static_cast<const uint8_t*>(data), stride, 0};
  // Available bytes are count * stride, so Submit requires the stride to be at least the FVF size.
  return Submit(type, primitiveCount, source, 0, count, static_cast<size_t>(count) * stride, nullptr);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertexIndices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                       const void* vertexData, UINT stride) {
  UINT count = VertexCountFor(type, primitiveCount);
  if (!indexData || !vertexData || numVertexIndices == 0 || primitiveCount > kMaxPrimitiveCount ||
      (primitiveCount && !count) || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return Counted(D3DERR_INVALIDCALL);
  // Both stream 0 and the index buffer are unset, as after DrawPrimitiveUP.
  win32::ReplaceReference(state_.stream.buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
  state_.stream.stride = 0;
  win32::ReplaceReference(state_.indices.buffer, static_cast<IDirect3DIndexBuffer8*>(nullptr));
  state_.indices.baseVertex = 0;
  if (primitiveCount == 0) return D3D_OK;
  UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  uint32_t lowest = 0, highest = 0;
  // The caller's indices are scanned directly: count indices of indexSize bytes are read from
  // indexData.
  ScanIndexBounds(static_cast<const uint8_t*>(indexData), indexSize, count, lowest, highest);
  if (!IndicesInRange(lowest, highest, minVertexIndex, numVertexIndices)) return Counted(D3DERR_INVALIDCALL);
  VertexSource source{nullptr, static_cast<const uint8_t*>(vertexData), stride, 0};
  IndexSource indices{nullptr, static_cast<const uint8_t*>(indexData), indexSize, 0, count};
  // The caller's vertex data is taken to hold vertices up to minVertexIndex + numVertexIndices.
  size_t vertexBytes = (static_cast<size_t>(minVertexIndex) + numVertexIndices) * stride;
  return Submit(type, primitiveCount, source, lowest, highest - lowest + 1, vertexBytes, &indices);
}

HRESULT Device::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) { return Counted(E_NOTIMPL); }

// Programmable shaders are not offered (the caps report version 0.0).
HRESULT Device::CreateVertexShader(const DWORD*, const DWORD*, DWORD* handle, DWORD) {
  // The handle comes back as 0 and creation fails; FVF codes are the only vertex shaders.
  if (handle) *handle = 0;
  return Counted(D3DERR_NOTAVAILABLE);
}

HRESULT Device::SetVertexShader(DWORD handle) {
  // A handle is accepted only when it is a valid FVF code.
  if (!DescribeFvf(handle).valid) return Counted(D3DERR_INVALIDCALL);
  if (recording_) recording_->RecordVertexShader(handle);
  else state_.vertexShader = handle;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  if (!handle) return Counted(D3DERR_INVALIDCALL);
  *handle = state_.vertexShader;
  return D3D_OK;
}

// Deleting a shader, constants and shader queries have nothing to act on and fail.
HRESULT Device::DeleteVertexShader(DWORD) { return Counted(D3DERR_INVALIDCALL); }
HRESULT Device::SetVertexShaderConstant(DWORD, const void*, DWORD) { return Counted(D3DERR_INVALIDCALL); }
HRESULT Device::GetVertexShaderConstant(DWORD, void*, DWORD) { return Counted(D3DERR_INVALIDCALL); }
HRESULT Device::GetVertexShaderDeclaration(DWORD, void*, DWORD*) { return Counted(D3DERR_INVALIDCALL); }
HRESULT Device::GetVertexShaderFunction(DWORD, void*, DWORD*) { return Counted(D3DERR_INVALIDCALL); }

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* buffer, UINT stride) {
  // Only stream 0 exists, and a bound buffer must be this layer's VertexBuffer.
  if (streamNumber != 0 || (buffer && !dynamic_cast<VertexBuffer*>(buffer))) return Counted(D3DERR_INVALIDCALL);
  if (recording_) {
    recording_->RecordStream(buffer, stride);
  } else {
    win32::ReplaceReference(state_.stream.buffer, buffer);
    state_.stream.stride = stride;
  }
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** buffer, UINT* stride) {
  if (streamNumber != 0 || !buffer || !stride) return Counted(D3DERR_INVALIDCALL);
  *buffer = state_.stream.buffer;
  if (*buffer) (*buffer)->AddRef();
  *stride = state_.stream.stride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  // The base vertex index offsets both the declared range check and the reads in indexed draws.
  if (buffer && !dynamic_cast<IndexBuffer*>(buffer)) return Counted(D3DERR_INVALIDCALL);
  if (recording_) {
    recording_->RecordIndices(buffer, baseVertexIndex);
  } else {
    win32::ReplaceReference(state_.indices.buffer, buffer);
    state_.indices.baseVertex = baseVertexIndex;
  }
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) {
  if (!buffer || !baseVertexIndex) return Counted(D3DERR_INVALIDCALL);
  *buffer = state_.indices.buffer;
  if (*buffer) (*buffer)->AddRef();
  *baseVertexIndex = state_.indices.baseVertex;
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD*, DWORD* handle) {
  if (handle) *handle = 0;
  return Counted(D3DERR_NOTAVAILABLE);
}

HRESULT Device::SetPixelShader(DWORD handle) {
  // Only "no pixel shader" exists.
  if (handle != 0) return Counted(D3DERR_INVALIDCALL);
  if (recording_) recording_->RecordPixelShader(0);
  else state_.pixelShader = 0;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* handle) {
  if (!handle) return Counted(D3DERR_INVALIDCALL);
  *handle = state_.pixelShader;
  return D3D_OK;
}

HRESULT Device::DeletePixelShader(DWORD) { return Counted(D3DERR_INVALIDCALL); }
HRESULT Device::SetPixelShaderConstant(DWORD, const void*, DWORD) { return Counted(D3DERR_INVALIDCALL); }
HRESULT Device::GetPixelShaderConstant(DWORD, void*, DWORD) { return Counted(D3DERR_INVALIDCALL); }
HRESULT Device::GetPixelShaderFunction(DWORD, void*, DWORD*) { return Counted(D3DERR_INVALIDCALL); }
// Patches are never drawn.
HRESULT Device::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) { return Counted(E_NOTIMPL); }
HRESULT Device::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) { return Counted(E_NOTIMPL); }
HRESULT Device::DeletePatch(UINT) { return Counted(E_NOTIMPL); }

}  // namespace d3d8
