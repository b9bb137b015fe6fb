/*
 * Declares Device, an IDirect3DDevice8 that gets its reference count from win32::RefCounted and
 * keeps its own copy of the pipeline state in a DeviceState. It hands drawing to an owned
 * RenderBackend and window work to a DeviceWindow, which may be absent. State blocks live in a map
 * keyed by DWORD token, and a block being recorded is held apart in recording_. Resources enter
 * and leave a set of raw pointers through Register and Unregister, and the device does not own
 * them. Results can pass through Counted, which tallies failures, and Submit is a private path
 * that takes a vertex source, an optional index source and a byte bound.
 */
#pragma once
// IDirect3DDevice8: the state copy, state blocks, resources and drawing.
#include <d3d8.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/RenderBackend.h"
#include "platform/win32/RefCounted.h"

struct SDL_Window;
struct SDL_Cursor;

namespace d3d8 {

// Only pointers to these types are named in this header, so declaring them by name is enough and
// their headers need not be included here.
class FrameRecorder;
class ResourceCore;
class Texture;

// Limits the caps report and the draw calls hold to.
constexpr DWORD kMaxPrimitiveCount = 0xFFFFF;
// As a worked bound, a triangle list at kMaxPrimitiveCount (1048575 primitives) spans 3 × 1048575
// = 3145725 vertices, which is well under kMaxVertexIndex (16777215).
constexpr DWORD kMaxVertexIndex = 0xFFFFFF;

// The caps of this layer. maxTextureSize is 2048 before a GL context exists.
void FillCaps(D3DCAPS8* caps, UINT maxTextureSize);

// The window side of a device: fullscreen switching, focus tracking, cursor.
// Null in headless state tests.
class DeviceWindow {
 public:
  // The destructor is virtual because Device owns its window through a
  // std::unique_ptr<DeviceWindow>, and deleting a derived window through that base pointer needs
  // it.
  virtual ~DeviceWindow() = default;
  // Applies windowed or fullscreen; fills in the back-buffer size when zero.
  virtual bool Apply(D3DPRESENT_PARAMETERS& params) = 0;
  // Where a fullscreen back buffer of this size is shown, in the window's
  // drawable pixels: its shape kept, bars beside it.
  virtual RECT FullscreenPicture(UINT width, UINT height) = 0;
  // True while the window is minimised or has lost the focus.
  virtual bool Inactive() = 0;
  // False once the window has been destroyed.
  virtual bool Alive() = 0;
  virtual void SetCursorImage(const std::vector<uint32_t>& argb, UINT w, UINT h, UINT hotX, UINT hotY) = 0;
  virtual void ShowCursor(bool show) = 0;
};

// Device is final and takes its AddRef and Release from win32::RefCounted wrapped around the COM
// interface. Each override below answers one IDirect3DDevice8 call.
class Device final : public win32::RefCounted<IDirect3DDevice8> {
 public:
  // The back end and the window are taken by std::unique_ptr, so ownership of both passes to the
  // device. Either can be null: the window is null in headless tests, and SetFrameRecorder checks
  // for a null back end.
  Device(IDirect3D8* parent, HWND focusWindow, D3DDEVTYPE type, DWORD behaviorFlags,
         std::unique_ptr<RenderBackend> backend, std::unique_ptr<DeviceWindow> window);
  ~Device() override;

  // Applies the first presentation parameters; false when the back buffer
  // cannot be created.
  HRESULT Initialise(D3DPRESENT_PARAMETERS* params);

  // Because resources_ is a std::set, registering the same pointer twice keeps a single entry, and
  // unregistering a pointer that is not present does nothing.
  void Register(ResourceCore* resource) { resources_.insert(resource); }
  void Unregister(ResourceCore* resource) { resources_.erase(resource); }
  // The pointer stays owned by the device. It is null when no back end was given and is invalid
  // once the device is destroyed.
  RenderBackend* Backend() { return backend_.get(); }
  const DeviceState& State() const { return state_; }
  // This reports only whether recording_ currently holds a block.
  bool Recording() const { return recording_ != nullptr; }
  // For the frame benchmark: the back end records what it draws from now on (null: nothing).
  void SetFrameRecorder(FrameRecorder* recorder) {
    // With no back end, the recorder is silently dropped.
    if (backend_) backend_->SetFrameRecorder(recorder);
  }
  // How many of its calls have failed since it was made, so that a caller
  // that does not look at every result (the game's draw does not) can still
  // be checked. A lost device's answers to TestCooperativeLevel are not
  // failed calls.
  uint64_t FailedCalls() const { return failedCalls_; }
  // The draws that reached the back end since the device was made, and
  // their triangles.
  struct DrawCounts {
    // Both counters start at zero and only grow, so a caller can take the difference between two
    // readings to get the work done in between.
    uint64_t draws = 0, triangles = 0;
  };
  // This returns a reference to the live counters, so values read through it change as later draws
  // reach the back end. Copy the struct to keep a snapshot.
  const DrawCounts& Drawn() const { return drawn_; }

  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT ResourceManagerDiscardBytes(DWORD bytes) override;
  HRESULT GetDirect3D(IDirect3D8** d3d8) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface8* cursorBitmap) override;
  void SetCursorPosition(int x, int y, DWORD flags) override;
  BOOL ShowCursor(BOOL show) override;
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const struct _RGNDATA* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  HRESULT GetRasterStatus(D3DRASTER_STATUS* rasterStatus) override;
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(D3DGAMMARAMP* ramp) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture8**) override;
  HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** vertexBuffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** indexBuffer) override;
  HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8**) override;
  HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**) override;
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                    IDirect3DSurface8* destination, const POINT* destPoints) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) override;
  HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* zStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(DWORD* token) override;
  HRESULT ApplyStateBlock(DWORD token) override;
  HRESULT CaptureStateBlock(DWORD token) override;
  HRESULT DeleteStateBlock(DWORD token) override;
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) override;
  HRESULT SetClipStatus(const D3DCLIPSTATUS8* clipStatus) override;
  HRESULT GetClipStatus(D3DCLIPSTATUS8* clipStatus) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT ValidateDevice(DWORD* numPasses) override;
  HRESULT GetInfo(DWORD devInfoId, void* devInfoStruct, DWORD devInfoStructSize) override;
  HRESULT SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) override;
  HRESULT GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries) override;
  HRESULT SetCurrentTexturePalette(UINT paletteNumber) override;
  HRESULT GetCurrentTexturePalette(UINT* paletteNumber) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertexIndices,
                                 UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                 const void* vertexData, UINT stride) override;
  HRESULT ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override;
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override;
  HRESULT SetVertexShader(DWORD handle) override;
  HRESULT GetVertexShader(DWORD* handle) override;
  HRESULT DeleteVertexShader(DWORD handle) override;
  HRESULT SetVertexShaderConstant(DWORD, const void*, DWORD) override;
  HRESULT GetVertexShaderConstant(DWORD, void*, DWORD) override;
  HRESULT GetVertexShaderDeclaration(DWORD, void*, DWORD*) override;
  HRESULT GetVertexShaderFunction(DWORD, void*, DWORD*) override;
  HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override;
  HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) override;
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
  HRESULT SetPixelShader(DWORD handle) override;
  HRESULT GetPixelShader(DWORD* handle) override;
  HRESULT DeletePixelShader(DWORD handle) override;
  HRESULT SetPixelShaderConstant(DWORD, const void*, DWORD) override;
  HRESULT GetPixelShaderConstant(DWORD, void*, DWORD) override;
  HRESULT GetPixelShaderFunction(DWORD, void*, DWORD*) override;
  HRESULT DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override;
  HRESULT DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override;
  HRESULT DeletePatch(UINT) override;

 private:
  bool CheckLost();
  // The result, counted when it is a failure.
  HRESULT Counted(HRESULT result) {
    if (FAILED(result)) ++failedCalls_;
    return result;
  }
  // The vertex source is passed by reference and is always required. The index source is the only
  // optional input and is taken by pointer. availableBytes bounds how far the vertex data may be
  // read.
  HRESULT Submit(D3DPRIMITIVETYPE type, UINT primitiveCount, const VertexSource& vertices, UINT first, UINT count,
                 size_t availableBytes, const IndexSource* indices);

  IDirect3D8* parent_;
  HWND focusWindow_;
  D3DDEVTYPE type_;
  DWORD behaviorFlags_;
  // Members are destroyed in reverse order of declaration, so window_ is destroyed before
  // backend_. backend_ in turn outlives nothing declared after it.
  std::unique_ptr<RenderBackend> backend_;
  std::unique_ptr<DeviceWindow> window_;
  // params_ starts zero-filled and is meant to hold the presentation parameters once Initialise or
  // Reset has applied them.
  D3DPRESENT_PARAMETERS params_{};
  DeviceState state_{};
  // The std::map owns each block, so erasing a token's entry deletes that block. Entries are
  // looked up by the DWORD token.
  std::map<DWORD, std::unique_ptr<StateBlock>> blocks_;
  // This is non-null exactly while Recording() returns true. The block is owned here, apart from
  // blocks_.
  std::unique_ptr<StateBlock> recording_;
  DWORD nextBlock_ = 1;
  // The set holds raw, non-owning pointers. Each resource must Unregister before it is freed, or
  // this set is left holding a dangling pointer.
  std::set<ResourceCore*> resources_;
  bool inScene_ = false;
  // lost_ starts false, so a new device begins in the usable state.
  bool lost_ = false;
  bool cursorShown_ = false;
  // clipStatus_ starts zero-filled and is the value behind SetClipStatus and GetClipStatus.
  D3DCLIPSTATUS8 clipStatus_{};
  // The counter is 64 bits wide, so it cannot wrap in practice even at one failure per call.
  uint64_t failedCalls_ = 0;
  DrawCounts drawn_;
};

}  // namespace d3d8
