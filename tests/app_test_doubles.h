/*
 * FakeDirect3D answers adapter, mode, caps and format queries from public containers that a test
 * fills, and its CreateDevice builds and owns FakeDevice objects unless a failure is scripted for
 * that device type. FakeDevice replays queued cooperative-level and reset results, counts presents
 * and copies cursor bitmaps out of the FakeSurface objects it hands out. RecordingApp overrides
 * the RenderApp hooks to log their names and return scripted results. The doubles and the
 * application append to one CallLog shared by pointer, so a test compares a single ordered list of
 * calls. The log must outlive all of them.
 */
#pragma once
// Test doubles of the Direct3D 8 interfaces for the framework's tests: a
// scriptable Direct3D object (adapters, modes, caps, format checks, device
// creation results) and a device that records the calls the framework makes.
#include <d3d8.h>
#include <windows.h>

#include "app/RenderApp.h"

#include <cstring>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testing_d3d {

using CallLog = std::vector<std::string>;

// A lockable surface backed by a byte vector of pitch × height bytes, with every byte preset to
// one fixed non-zero value. Its reference count starts at 1 for the caller that receives it.
class FakeSurface : public IDirect3DSurface8 {
 public:
  FakeSurface(UINT width, UINT height, D3DFORMAT format, INT pitch)
      : width(width), height(height), format(format), pitch(pitch),
        pixels(static_cast<size_t>(pitch) * height, 0xAB) {}

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  // Deletes itself when the count reaches 0, so the returned 0 is the last thing the caller may
  // rely on.
  ULONG Release() override {
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  // These calls are not supported and fail with D3DERR_INVALIDCALL.
  HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT FreePrivateData(REFGUID) override { return D3DERR_INVALIDCALL; }
  HRESULT GetContainer(REFIID, void**) override { return D3DERR_INVALIDCALL; }
  // Zeroes the whole description first, so every field except width, height and format reads 0.
  HRESULT GetDesc(D3DSURFACE_DESC* description) override {
    std::memset(description, 0, sizeof *description);
    description->Width = width;
    description->Height = height;
    description->Format = format;
    return D3D_OK;
  }
  // Ignores the rectangle and flags and always exposes the whole buffer from its first byte with
  // the stored pitch. Nothing tracks whether a lock is open, so UnlockRect only succeeds.
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT*, DWORD) override {
    locked->pBits = pixels.data();
    locked->Pitch = pitch;
    return D3D_OK;
  }
  HRESULT UnlockRect() override { return D3D_OK; }

  // pitch is in bytes and may exceed width × 4 when a device adds padding.
  UINT width, height;
  D3DFORMAT format;
  INT pitch;
  std::vector<BYTE> pixels;
  ULONG references = 1;
};

// The cooperative-level, reset, present, back-buffer, image-surface and cursor calls are scripted
// or recorded through the public fields below. All other methods fail with D3DERR_INVALIDCALL or,
// when void, do nothing.
class FakeDevice : public IDirect3DDevice8 {
 public:
  FakeDevice(CallLog* log, const D3DPRESENT_PARAMETERS& created) : log(log), parameters(created) {}

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  // The Direct3D double owns the object; a release only counts.
  ULONG Release() override {
    log->push_back("Device::Release");
    --references;
    // Adding referencesHeldElsewhere lets a test make the remaining count look non-zero to the
    // caller.
    return references + referencesHeldElsewhere;
  }

  // Pops one scripted result per call, oldest first. Once the queue is empty every call returns
  // D3D_OK, so {DEVICENOTRESET, D3D_OK} reports one pending reset and then a working device.
  HRESULT TestCooperativeLevel() override {
    if (cooperativeResults.empty()) return D3D_OK;
    const HRESULT result = cooperativeResults.front();
    cooperativeResults.pop_front();
    return result;
  }
  // Logs before consulting its queue, so a failed reset is still logged. Only a successful result
  // replaces the stored parameters, which later back buffers are built from.
  HRESULT Reset(D3DPRESENT_PARAMETERS* next) override {
    log->push_back("Device::Reset");
    HRESULT result = D3D_OK;
    if (!resetResults.empty()) {
      result = resetResults.front();
      resetResults.pop_front();
    }
    if (SUCCEEDED(result)) parameters = *next;
    return result;
  }
  HRESULT Present(const RECT*, const RECT*, HWND, const struct _RGNDATA*) override {
    log->push_back("Device::Present");
    ++presents;
    return D3D_OK;
  }
  // Allocates a new surface on each call, owned by the caller through its initial reference. It is
  // sized and formatted from the current parameters with a pitch of exactly width × 4, e.g. 5120
  // bytes for a 1280-wide buffer.
  HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) override {
    *surface = new FakeSurface(parameters.BackBufferWidth, parameters.BackBufferHeight,
                               parameters.BackBufferFormat, static_cast<INT>(parameters.BackBufferWidth * 4));
    return D3D_OK;
  }
  // A scripted failure returns before anything is allocated, leaving the output pointer untouched.
  // Otherwise the pitch is width × 4 plus surfacePitchPadding, e.g. 32 wide with 16 bytes of
  // padding gives 144-byte rows, of which only the first 128 bytes hold pixels.
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override {
    if (FAILED(imageSurfaceResult)) return imageSurfaceResult;
    *surface = new FakeSurface(width, height, format, static_cast<INT>(width * 4 + surfacePitchPadding));
    return D3D_OK;
  }
  // The cast requires the bitmap to be a FakeSurface from this header.
  HRESULT SetCursorProperties(UINT x, UINT y, IDirect3DSurface8* bitmap) override {
    log->push_back("Device::SetCursorProperties");
    auto* surface = static_cast<FakeSurface*>(bitmap);
    cursorHotSpot = {static_cast<LONG>(x), static_cast<LONG>(y)};
    cursorWidth = surface->width;
    cursorHeight = surface->height;
    // Copies width DWORDs from the start of each row, stepping by the surface's pitch so padding
    // bytes are skipped. With 32 × 32 and a 144-byte pitch, row r is read from byte r × 144, and
    // cursorPixels ends up as 1024 DWORDs with no gaps.
    cursorPixels.clear();
    for (UINT row = 0; row < surface->height; ++row) {
      const DWORD* line = reinterpret_cast<const DWORD*>(surface->pixels.data() + row * surface->pitch);
      cursorPixels.insert(cursorPixels.end(), line, line + surface->width);
    }
    return D3D_OK;
  }
  // Only the position is kept; the flags are ignored and nothing is logged.
  void SetCursorPosition(int x, int y, DWORD) override { cursorPosition = {x, y}; }
  // Logs the requested state and returns the state before the call, starting from FALSE.
  BOOL ShowCursor(BOOL show) override {
    log->push_back(show ? "Device::ShowCursor(TRUE)" : "Device::ShowCursor(FALSE)");
    const BOOL previous = cursorShown;
    cursorShown = show;
    return previous;
  }
  // Scene calls succeed without logging, so they never show in a CallLog comparison.
  HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
  HRESULT BeginScene() override { return D3D_OK; }
  HRESULT EndScene() override { return D3D_OK; }

  UINT GetAvailableTextureMem() override { return 0; }
  HRESULT ResourceManagerDiscardBytes(DWORD bytes) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDirect3D(IDirect3D8** d3d8) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return D3DERR_INVALIDCALL; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DSwapChain8** swapChain) override { return D3DERR_INVALIDCALL; }
  HRESULT GetRasterStatus(D3DRASTER_STATUS* rasterStatus) override { return D3DERR_INVALIDCALL; }
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override {}
  void GetGammaRamp(D3DGAMMARAMP* ramp) override {}
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture8** volumeTexture) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture8** cubeTexture) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** vertexBuffer) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer8** indexBuffer) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, BOOL lockable, IDirect3DSurface8** surface) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) override { return D3DERR_INVALIDCALL; }
  HRESULT CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount, IDirect3DSurface8* destinationSurface, const POINT* destPoints) override { return D3DERR_INVALIDCALL; }
  HRESULT UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture) override { return D3DERR_INVALIDCALL; }
  HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) override { return D3DERR_INVALIDCALL; }
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) override { return D3DERR_INVALIDCALL; }
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override { return D3DERR_INVALIDCALL; }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override { return D3DERR_INVALIDCALL; }
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override { return D3DERR_INVALIDCALL; }
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override { return D3DERR_INVALIDCALL; }
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override { return D3DERR_INVALIDCALL; }
  HRESULT SetMaterial(const D3DMATERIAL8* material) override { return D3DERR_INVALIDCALL; }
  HRESULT GetMaterial(D3DMATERIAL8* material) override { return D3DERR_INVALIDCALL; }
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override { return D3DERR_INVALIDCALL; }
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override { return D3DERR_INVALIDCALL; }
  HRESULT LightEnable(DWORD index, BOOL enable) override { return D3DERR_INVALIDCALL; }
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return D3DERR_INVALIDCALL; }
  HRESULT SetClipPlane(DWORD index, const float* plane) override { return D3DERR_INVALIDCALL; }
  HRESULT GetClipPlane(DWORD index, float* plane) override { return D3DERR_INVALIDCALL; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override { return D3DERR_INVALIDCALL; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override { return D3DERR_INVALIDCALL; }
  HRESULT BeginStateBlock() override { return D3DERR_INVALIDCALL; }
  HRESULT EndStateBlock(DWORD* token) override { return D3DERR_INVALIDCALL; }
  HRESULT ApplyStateBlock(DWORD token) override { return D3DERR_INVALIDCALL; }
  HRESULT CaptureStateBlock(DWORD token) override { return D3DERR_INVALIDCALL; }
  HRESULT DeleteStateBlock(DWORD token) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) override { return D3DERR_INVALIDCALL; }
  HRESULT SetClipStatus(const D3DCLIPSTATUS8* clipStatus) override { return D3DERR_INVALIDCALL; }
  HRESULT GetClipStatus(D3DCLIPSTATUS8* clipStatus) override { return D3DERR_INVALIDCALL; }
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override { return D3DERR_INVALIDCALL; }
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override { return D3DERR_INVALIDCALL; }
  HRESULT ValidateDevice(DWORD* numPasses) override { return D3DERR_INVALIDCALL; }
  HRESULT GetInfo(DWORD devInfoId, void* devInfoStruct, DWORD devInfoStructSize) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries) override { return D3DERR_INVALIDCALL; }
  HRESULT SetCurrentTexturePalette(UINT paletteNumber) override { return D3DERR_INVALIDCALL; }
  HRESULT GetCurrentTexturePalette(UINT* paletteNumber) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices, UINT startIndex, UINT primitiveCount) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices, UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat, const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override { return D3DERR_INVALIDCALL; }
  HRESULT ProcessVertices(UINT srcStartIndex, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer8* destBuffer, DWORD flags) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override { return D3DERR_INVALIDCALL; }
  HRESULT SetVertexShader(DWORD handle) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShader(DWORD* handle) override { return D3DERR_INVALIDCALL; }
  HRESULT DeleteVertexShader(DWORD handle) override { return D3DERR_INVALIDCALL; }
  HRESULT SetVertexShaderConstant(DWORD reg, const void* constantData, DWORD constantCount) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderConstant(DWORD reg, void* constantData, DWORD constantCount) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* sizeOfData) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) override { return D3DERR_INVALIDCALL; }
  HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override { return D3DERR_INVALIDCALL; }
  HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) override { return D3DERR_INVALIDCALL; }
  HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override { return D3DERR_INVALIDCALL; }
  HRESULT GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) override { return D3DERR_INVALIDCALL; }
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPixelShader(DWORD handle) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPixelShader(DWORD* handle) override { return D3DERR_INVALIDCALL; }
  HRESULT DeletePixelShader(DWORD handle) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPixelShaderConstant(DWORD reg, const void* constantData, DWORD constantCount) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPixelShaderConstant(DWORD reg, void* constantData, DWORD constantCount) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPixelShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawRectPatch(UINT handle, const float* numSegs, const D3DRECTPATCH_INFO* rectPatchInfo) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawTriPatch(UINT handle, const float* numSegs, const D3DTRIPATCH_INFO* triPatchInfo) override { return D3DERR_INVALIDCALL; }
  HRESULT DeletePatch(UINT handle) override { return D3DERR_INVALIDCALL; }

  // Not owned; set at construction.
  CallLog* log;
  D3DPRESENT_PARAMETERS parameters;  // of the creation or the last good reset
  std::deque<HRESULT> cooperativeResults;
  // Results for Reset, front first; D3D_OK once the queue is empty.
  std::deque<HRESULT> resetResults;
  // A failure here makes every CreateImageSurface call fail until the field is changed back.
  HRESULT imageSurfaceResult = D3D_OK;
  UINT surfacePitchPadding = 0;  // bytes beyond width * 4 in each locked row
  // Starts at 1 for the creator; AddRef and Release move it, but it never triggers deletion.
  ULONG references = 1;
  ULONG referencesHeldElsewhere = 0;
  int presents = 0;
  // The cursor fields are written only by SetCursorProperties, SetCursorPosition and ShowCursor.
  POINT cursorHotSpot{};
  POINT cursorPosition{};
  BOOL cursorShown = FALSE;
  UINT cursorWidth = 0, cursorHeight = 0;
  std::vector<DWORD> cursorPixels;
};

// Answers every query from the public fields below. The adapter index is used only for mode and
// desktop lookups and for CreateDevice's record, while format checks and caps are shared by all
// adapters.
class FakeDirect3D : public IDirect3D8 {
 public:
  // desktop is what GetAdapterDisplayMode reports; modes are enumerated in vector order,
  // duplicates included.
  struct Adapter {
    D3DDISPLAYMODE desktop;
    std::vector<D3DDISPLAYMODE> modes;
  };

  // Caps start zeroed. The HAL gets windowed rendering and hardware transform and lighting, the
  // REF only windowed rendering, and tests change halCaps directly to vary this.
  explicit FakeDirect3D(CallLog* log) : log(log) {
    std::memset(&halCaps, 0, sizeof halCaps);
    std::memset(&refCaps, 0, sizeof refCaps);
    halCaps.DeviceType = D3DDEVTYPE_HAL;
    halCaps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    halCaps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    refCaps.DeviceType = D3DDEVTYPE_REF;
    refCaps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
  }

  // Lets CheckDeviceType pass for the type and these display formats.
  void Accept(D3DDEVTYPE type, std::initializer_list<D3DFORMAT> formats) {
    // A set, so accepting the same pair twice changes nothing.
    for (D3DFORMAT format : formats) acceptedFormats.insert({type, format});
  }
  // Lets both CheckDeviceFormat with depth-stencil usage and CheckDepthStencilMatch pass for these
  // formats, unless a format is also listed in mismatchedDepth.
  void AcceptDepth(D3DDEVTYPE type, std::initializer_list<D3DFORMAT> formats) {
    for (D3DFORMAT format : formats) acceptedDepth.insert({type, format});
  }
  // Null until a CreateDevice call succeeds.
  FakeDevice* LastDevice() { return devices.empty() ? nullptr : devices.back().get(); }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  // Logs and counts down but never deletes, because the test owns this object.
  ULONG Release() override {
    log->push_back("Direct3D::Release");
    return --references;
  }
  HRESULT RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
  UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
  HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER8*) override { return D3DERR_INVALIDCALL; }
  // An out-of-range adapter reports 0 modes rather than failing.
  UINT GetAdapterModeCount(UINT adapter) override {
    return adapter < adapters.size() ? static_cast<UINT>(adapters[adapter].modes.size()) : 0;
  }
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
    if (adapter >= adapters.size() || mode >= adapters[adapter].modes.size()) return D3DERR_INVALIDCALL;
    *out = adapters[adapter].modes[mode];
    return D3D_OK;
  }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
    if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
    *out = adapters[adapter].desktop;
    return D3D_OK;
  }
  // Passes only when the back buffer format equals the display format and the pair was accepted;
  // the adapter and the windowed flag are ignored.
  HRESULT CheckDeviceType(UINT, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL) override {
    return display == back && acceptedFormats.count({type, display}) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  // Only depth-stencil usage can pass, so every other format query fails; the adapter format and
  // resource type are not consulted.
  HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                            D3DFORMAT format) override {
    return usage == D3DUSAGE_DEPTHSTENCIL && acceptedDepth.count({type, format}) ? D3D_OK
                                                                                  : D3DERR_NOTAVAILABLE;
  }
  // Multisampling is never available.
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE) override {
    return D3DERR_NOTAVAILABLE;
  }
  // The depth format must be accepted and not mismatched; the adapter and render target formats
  // are not consulted.
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, D3DFORMAT format) override {
    return acceptedDepth.count({type, format}) && !mismatchedDepth.count({type, format})
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }
  // Any type other than the HAL gets the REF caps.
  HRESULT GetDeviceCaps(UINT, D3DDEVTYPE type, D3DCAPS8* caps) override {
    *caps = type == D3DDEVTYPE_HAL ? halCaps : refCaps;
    return D3D_OK;
  }
  HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
  // Logs any non-HAL type as REF, and records behaviour and adapter before checking for a scripted
  // failure, so both reflect failed attempts too. A scripted success code is treated the same as
  // no script at all.
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behavior,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
    log->push_back(type == D3DDEVTYPE_HAL ? "CreateDevice(HAL)" : "CreateDevice(REF)");
    createdBehavior = behavior;
    createdAdapter = adapter;
    auto found = createResults.find(type);
    if (found != createResults.end() && FAILED(found->second)) {
      *device = nullptr;
      return found->second;
    }
    // The new device copies the requested parameters and logs into the same CallLog. The vector
    // owns it, so it lives as long as this object.
    devices.push_back(std::make_unique<FakeDevice>(log, *parameters));
    *device = devices.back().get();
    return D3D_OK;
  }

  CallLog* log;
  std::vector<Adapter> adapters;
  D3DCAPS8 halCaps;
  D3DCAPS8 refCaps;
  // Pairs of device type and display format that pass CheckDeviceType.
  std::set<std::pair<D3DDEVTYPE, D3DFORMAT>> acceptedFormats;
  std::set<std::pair<D3DDEVTYPE, D3DFORMAT>> acceptedDepth;
  std::set<std::pair<D3DDEVTYPE, D3DFORMAT>> mismatchedDepth;  // pass the format check, fail the match
  // Scripted CreateDevice results per device type; only failures have an effect.
  std::map<D3DDEVTYPE, HRESULT> createResults;
  std::vector<std::unique_ptr<FakeDevice>> devices;
  // Behaviour flags and adapter of the most recent CreateDevice call, whether it succeeded or not.
  DWORD createdBehavior = 0;
  UINT createdAdapter = 0;
  ULONG references = 1;
};

// Refresh defaults to 60, which mode sorting ignores.
inline D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format, UINT refresh = 60) {
  D3DDISPLAYMODE mode{};
  mode.Width = width;
  mode.Height = height;
  mode.RefreshRate = refresh;
  mode.Format = format;
  return mode;
}

// Message boxes shown while an interceptor records them.
struct ShownBox {
  // text and caption hold copies of the strings, so they stay valid after the box call returns.
  std::string text;
  std::string caption;
  UINT type;
};
// One list for the whole test program. It is never cleared here, so each test clears it before
// counting boxes.
inline std::vector<ShownBox>& ShownBoxes() {
  static std::vector<ShownBox> boxes;
  return boxes;
}
// Takes the MessageBoxA argument order. Null strings are stored as empty, and IDOK is returned as
// though the box were dismissed with OK.
inline int RecordBox(HWND, const char* text, const char* caption, UINT type) {
  ShownBoxes().push_back({text ? text : "", caption ? caption : "", type});
  return IDOK;
}

}  // namespace testing_d3d

// An application whose hooks log their calls and answer scripted results.
class RecordingApp : public RenderApp {
 public:
  // Hooks log through log and answer with the public result fields, which stay S_OK until a test
  // changes them.
  explicit RecordingApp(testing_d3d::CallLog* log) : log(log) {}

  // With no accept function set, every device, behaviour and format combination is accepted.
  HRESULT AcceptDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) override {
    return accept ? accept(*caps, behavior, format) : S_OK;
  }
  HRESULT CreateDeviceResources() override { return Hook("CreateDeviceResources", createResult); }
  HRESULT RestoreDeviceResources() override { return Hook("RestoreDeviceResources", restoreResult); }
  // onUpdate runs before the name is logged, so calls it causes appear ahead of "Update" in the
  // log.
  HRESULT Update() override {
    if (onUpdate) onUpdate();
    return Hook("Update", updateResult);
  }
  HRESULT Draw() override { return Hook("Draw", drawResult); }
  // The release and teardown hooks always succeed.
  HRESULT ReleaseVolatileResources() override { return Hook("ReleaseVolatileResources", S_OK); }
  HRESULT DestroyDeviceResources() override { return Hook("DestroyDeviceResources", S_OK); }
  HRESULT Shutdown() override { return Hook("Shutdown", S_OK); }

  testing_d3d::CallLog* log;
  // Receives the caps by const reference; AcceptDevice dereferences the pointer it is given, so
  // that pointer must not be null.
  std::function<HRESULT(const D3DCAPS8&, DWORD, D3DFORMAT)> accept;
  std::function<void()> onUpdate;
  HRESULT createResult = S_OK;
  HRESULT restoreResult = S_OK;
  HRESULT updateResult = S_OK;
  HRESULT drawResult = S_OK;

 private:
  HRESULT Hook(const char* name, HRESULT result) {
    log->push_back(name);
    return result;
  }
};
