/*
 * Implements every IDirect3DDevice8 method so framework code can run against memory instead of
 * hardware. Lifetime calls (release, reset, present, cursor properties, show cursor) append their
 * names to an optional shared CallLog. Frame calls append DeviceCall entries to `calls`, stamped
 * with the vertex buffer and stride that SetStreamSource last stored. TestCooperativeLevel and
 * Reset take their answers from deques a test fills, and other switches make texture, image
 * surface, vertex buffer and transform calls fail. Tests set the public fields before use and read
 * the recorded state afterwards.
 */
#pragma once
// A Direct3D 8 device without a window for the tests: buffers, surfaces and
// (when asked for) textures in memory, a record of the calls a frame's order is read from,
// the lifetime calls in a log it may share with the Direct3D stub and the
// application, and switches that make chosen calls fail. Nothing is drawn;
// calls it does not model answer E_NOTIMPL.
#include <d3d8.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/d3d8/TextureFormats.h"
#include "tests/support/StubBuffer.h"
#include "tests/support/StubSurface.h"
#include "tests/support/StubTexture.h"

namespace stub {

// Named calls in the order they came, from every stub that shares it.
using CallLog = std::vector<std::string>;

// One indexed draw, with the vertex format SetVertexShader last stored; only a successful
// DrawIndexedPrimitive fills these.
struct DrawCall {
  DWORD fvf;
  UINT minIndex, numVertices, startIndex, primitiveCount;
};

// One call of the kinds a frame's order is read from.
struct DeviceCall {
  // Which call made the entry; the fields below mean different things per kind, and World entries
  // carry zeros in all of them.
  enum Kind { Clear, RenderState, World, Draw, DrawIndexed, DrawUP } kind;
  DWORD state;         // render state; clear flags
  // For a Clear this holds the stencil value.
  DWORD value;         // its value; primitive count
  const void* stream;  // the vertex buffer of a draw
  // The stream's stride for Draw and DrawIndexed, the caller's vertex stride for DrawUP, zero
  // otherwise.
  UINT stride;
};

// What CreateTexture was asked for.
struct TextureRequest {
  // Recorded for every CreateTexture call before any check, so refused and failed requests are
  // listed too.
  UINT width, height, levels;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
};

// Objects it creates reach the caller with one reference, and buffers set on it are kept as raw
// pointers without AddRef.
class Device : public IDirect3DDevice8 {
 public:
  // Textures at most this wide and high, as on a real adapter.
  static constexpr UINT MaxTextureSide = 2048;

  // No log and zeroed present parameters, so GetBackBuffer then makes a 0 x 0 surface.
  Device() : Device(nullptr, D3DPRESENT_PARAMETERS{}) {}
  // A device made with these present parameters, logging its lifetime
  // calls into `log` when there is one.
  Device(CallLog* log, const D3DPRESENT_PARAMETERS& created) : log(log), parameters(created) {
    // Every cap is zero except the ones set below, so code that reads other caps sees zero.
    std::memset(&caps, 0, sizeof caps);
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxTextureWidth = caps.MaxTextureHeight = MaxTextureSide;
  }

  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Adds only to `references`; referencesHeldElsewhere changes only when a test sets it.
  ULONG AddRef() override { return ++references; }
  // The test or the Direct3D stub owns the device; a release only counts.
  ULONG Release() override {
    // Logged before counting, so the log shows every release even when the count does not reach
    // zero.
    Log("Device::Release");
    --references;
    // Never frees the device; the answer adds what a test declared held elsewhere, e.g. references
    // 1 and referencesHeldElsewhere 2 give 0 + 2 = 2.
    return references + referencesHeldElsewhere;
  }

  // ------------------------------------------------------------ lifetime
  HRESULT TestCooperativeLevel() override { return Next(cooperativeResults); }
  HRESULT Reset(D3DPRESENT_PARAMETERS* next) override {
    // Logged before the scripted answer is taken, so failed resets show in the log too.
    Log("Device::Reset");
    const HRESULT result = Next(resetResults);
    // Only a successful reset replaces the parameters, so after a failed one GetBackBuffer still
    // uses the old size and format.
    if (SUCCEEDED(result)) parameters = *next;
    return result;
  }
  HRESULT Present(const RECT*, const RECT*, HWND, const struct _RGNDATA*) override {
    Log("Device::Present");
    // Counts presents; every present succeeds.
    ++presents;
    return D3D_OK;
  }
  // Copies `caps` as the test left it, so edits made after construction show.
  HRESULT GetDeviceCaps(D3DCAPS8* out) override {
    *out = caps;
    return D3D_OK;
  }

  // ------------------------------------------------------------ surfaces and the cursor
  HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) override {
    *surface = new Surface(parameters.BackBufferWidth, parameters.BackBufferHeight, parameters.BackBufferFormat,
                           static_cast<INT>(parameters.BackBufferWidth * 4));
    // Each call makes a new Surface with one reference, sized and formatted from the current
    // parameters with packed 4-byte rows; the caller's Release frees it.
    return D3D_OK;
  }
  // Rows are width * 4 + surfacePitchPadding bytes apart: width 32 with padding 16 gives a pitch
  // of 144.
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override {
    // A scripted failure returns before anything is made, leaving *surface untouched.
    if (FAILED(imageSurfaceResult)) return imageSurfaceResult;
    *surface = new Surface(width, height, format, static_cast<INT>(width * 4 + surfacePitchPadding));
    return D3D_OK;
  }
  HRESULT SetCursorProperties(UINT x, UINT y, IDirect3DSurface8* bitmap) override {
    // Logged even when the call then fails for a missing bitmap.
    Log("Device::SetCursorProperties");
    if (!bitmap) return D3DERR_INVALIDCALL;
    // The bitmap must be a stub Surface; its pixels are read directly.
    auto* surface = static_cast<Surface*>(bitmap);
    cursorHotSpot = {static_cast<LONG>(x), static_cast<LONG>(y)};
    cursorWidth = surface->width;
    cursorHeight = surface->height;
    // Replaces any earlier cursor image rather than adding to it.
    cursorPixels.clear();
    // Copies width DWORDs from each row and skips the padding: a 32 x 32 bitmap with pitch 144
    // yields 1024 pixels, the last 16 bytes of each row left out.
    for (UINT row = 0; row < surface->height; ++row) {
      const DWORD* line = reinterpret_cast<const DWORD*>(surface->pixels.data() + row * surface->pitch);
      cursorPixels.insert(cursorPixels.end(), line, line + surface->width);
    }
    return D3D_OK;
  }
  // Only stores the position; not logged, and the flags are ignored.
  void SetCursorPosition(int x, int y, DWORD) override { cursorPosition = {x, y}; }
  BOOL ShowCursor(BOOL show) override {
    // Any nonzero argument is logged as TRUE.
    Log(show ? "Device::ShowCursor(TRUE)" : "Device::ShowCursor(FALSE)");
    const BOOL previous = cursorShown;
    cursorShown = show;
    // Returns the previous state, FALSE before the first call.
    return previous;
  }

  // ------------------------------------------------------------ resources
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override {
    // Recorded before any check, even when the out pointer is null.
    textureRequests.push_back({width, height, levels, usage, format, pool});
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // With the default E_NOTIMPL this fails every time, leaving *texture null; a test sets D3D_OK
    // to get textures.
    if (FAILED(textureResult)) return textureResult;
    // Zero sides, sides over the caps and formats TextureFormats refuses are rejected: a 4096 x 16
    // request with the default caps fails.
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
        !d3d8::IsTextureFormatSupported(format))
      return D3DERR_INVALIDCALL;
    *texture = Texture::FreedByLastRelease(width, height, levels, usage, format, pool);
    // The texture starts with one reference and is freed by its last Release.
    return D3D_OK;
  }
  HRESULT CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8** vb) override {
    // Fails before touching *vb; otherwise length alone sizes a zero-filled buffer, and usage, FVF
    // and pool are ignored.
    if (failVertexBuffers) return E_OUTOFMEMORY;
    *vb = new Buffer<IDirect3DVertexBuffer8>(length);
    return D3D_OK;
  }
  // Never fails; the index format and pool are ignored.
  HRESULT CreateIndexBuffer(UINT length, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8** ib) override {
    *ib = new Buffer<IDirect3DIndexBuffer8>(length);
    return D3D_OK;
  }

  // ------------------------------------------------------------ a frame
  HRESULT BeginScene() override { return D3D_OK; }
  // Scenes are not recorded, so `calls` shows no scene boundaries.
  HRESULT EndScene() override { return D3D_OK; }
  HRESULT Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR, float, DWORD stencil) override {
    // The flags go in `state` and the stencil value in `value`; rectangles, color and depth are
    // not kept.
    calls.push_back({DeviceCall::Clear, flags, stencil, nullptr, 0});
    return D3D_OK;
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX*) override {
    // Only world transforms are recorded and the matrix itself is not kept; transformResult is
    // returned for every state.
    if (state == D3DTS_WORLD) calls.push_back({DeviceCall::World, 0, 0, nullptr, 0});
    return transformResult;
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    // Every render state is recorded, repeats included.
    calls.push_back({DeviceCall::RenderState, DWORD(state), value, nullptr, 0});
    return D3D_OK;
  }
  HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8* data, UINT s) override {
    // Only the last buffer and stride are kept, whatever the stream number; later draws copy them.
    stream = data;
    stride = s;
    return D3D_OK;
  }
  HRESULT SetIndices(IDirect3DIndexBuffer8* data, UINT) override {
    // The base vertex index is ignored.
    indices = data;
    return D3D_OK;
  }
  HRESULT SetVertexShader(DWORD handle) override {
    // The handle is kept as the FVF that later indexed draws record.
    fvf = handle;
    return D3D_OK;
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT, UINT primitiveCount) override {
    // The start vertex is not kept; the primitive type goes in `state`.
    calls.push_back({DeviceCall::Draw, DWORD(type), primitiveCount, stream, stride});
    return D3D_OK;
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override {
    // Only triangle lists with a stream and an index buffer set are accepted; anything else fails
    // without being recorded.
    if (type != D3DPT_TRIANGLELIST || !stream || !indices) return D3DERR_INVALIDCALL;
    draws.push_back({fvf, minIndex, numVertices, startIndex, primitiveCount});
    calls.push_back({DeviceCall::DrawIndexed, DWORD(type), primitiveCount, stream, stride});
    return D3D_OK;
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void*, UINT vertexStride) override {
    // No stream is recorded, since the vertices come from the caller's memory.
    calls.push_back({DeviceCall::DrawUP, DWORD(type), primitiveCount, nullptr, vertexStride});
    return D3D_OK;
  }

  // ------------------------------------------------------------ not modelled
  UINT GetAvailableTextureMem() override { return 0; }
  // From here on, calls answer E_NOTIMPL, zero or nothing, and change no state.
  HRESULT ResourceManagerDiscardBytes(DWORD) override { return E_NOTIMPL; }
  HRESULT GetDirect3D(IDirect3D8**) override { return E_NOTIMPL; }
  HRESULT GetDisplayMode(D3DDISPLAYMODE*) override { return E_NOTIMPL; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return E_NOTIMPL; }
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**) override { return E_NOTIMPL; }
  HRESULT GetRasterStatus(D3DRASTER_STATUS*) override { return E_NOTIMPL; }
  void SetGammaRamp(DWORD, const D3DGAMMARAMP*) override {}
  void GetGammaRamp(D3DGAMMARAMP*) override {}
  HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture8**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**) override {
    return E_NOTIMPL;
  }
  HRESULT CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*) override {
    return E_NOTIMPL;
  }
  HRESULT UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*) override { return E_NOTIMPL; }
  HRESULT GetFrontBuffer(IDirect3DSurface8*) override { return E_NOTIMPL; }
  HRESULT SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*) override { return E_NOTIMPL; }
  HRESULT GetRenderTarget(IDirect3DSurface8**) override { return E_NOTIMPL; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8**) override { return E_NOTIMPL; }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return E_NOTIMPL; }
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return E_NOTIMPL; }
  HRESULT SetViewport(const D3DVIEWPORT8*) override { return E_NOTIMPL; }
  HRESULT GetViewport(D3DVIEWPORT8*) override { return E_NOTIMPL; }
  HRESULT SetMaterial(const D3DMATERIAL8*) override { return E_NOTIMPL; }
  HRESULT GetMaterial(D3DMATERIAL8*) override { return E_NOTIMPL; }
  HRESULT SetLight(DWORD, const D3DLIGHT8*) override { return E_NOTIMPL; }
  HRESULT GetLight(DWORD, D3DLIGHT8*) override { return E_NOTIMPL; }
  HRESULT LightEnable(DWORD, BOOL) override { return E_NOTIMPL; }
  HRESULT GetLightEnable(DWORD, BOOL*) override { return E_NOTIMPL; }
  HRESULT SetClipPlane(DWORD, const float*) override { return E_NOTIMPL; }
  HRESULT GetClipPlane(DWORD, float*) override { return E_NOTIMPL; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
  HRESULT BeginStateBlock() override { return E_NOTIMPL; }
  HRESULT EndStateBlock(DWORD*) override { return E_NOTIMPL; }
  HRESULT ApplyStateBlock(DWORD) override { return E_NOTIMPL; }
  HRESULT CaptureStateBlock(DWORD) override { return E_NOTIMPL; }
  HRESULT DeleteStateBlock(DWORD) override { return E_NOTIMPL; }
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE, DWORD*) override { return E_NOTIMPL; }
  HRESULT SetClipStatus(const D3DCLIPSTATUS8*) override { return E_NOTIMPL; }
  HRESULT GetClipStatus(D3DCLIPSTATUS8*) override { return E_NOTIMPL; }
  HRESULT GetTexture(DWORD, IDirect3DBaseTexture8**) override { return E_NOTIMPL; }
  HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return E_NOTIMPL; }
  HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return E_NOTIMPL; }
  HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return E_NOTIMPL; }
  HRESULT ValidateDevice(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetInfo(DWORD, void*, DWORD) override { return E_NOTIMPL; }
  HRESULT SetPaletteEntries(UINT, const PALETTEENTRY*) override { return E_NOTIMPL; }
  HRESULT GetPaletteEntries(UINT, PALETTEENTRY*) override { return E_NOTIMPL; }
  HRESULT SetCurrentTexturePalette(UINT) override { return E_NOTIMPL; }
  HRESULT GetCurrentTexturePalette(UINT*) override { return E_NOTIMPL; }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*,
                                 UINT) override {
    return E_NOTIMPL;
  }
  HRESULT ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override { return E_NOTIMPL; }
  HRESULT CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetVertexShader(DWORD*) override { return E_NOTIMPL; }
  HRESULT DeleteVertexShader(DWORD) override { return E_NOTIMPL; }
  HRESULT SetVertexShaderConstant(DWORD, const void*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderConstant(DWORD, void*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderDeclaration(DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderFunction(DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetStreamSource(UINT, IDirect3DVertexBuffer8**, UINT*) override { return E_NOTIMPL; }
  HRESULT GetIndices(IDirect3DIndexBuffer8**, UINT*) override { return E_NOTIMPL; }
  HRESULT CreatePixelShader(const DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT SetPixelShader(DWORD) override { return E_NOTIMPL; }
  HRESULT GetPixelShader(DWORD*) override { return E_NOTIMPL; }
  HRESULT DeletePixelShader(DWORD) override { return E_NOTIMPL; }
  HRESULT SetPixelShaderConstant(DWORD, const void*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetPixelShaderConstant(DWORD, void*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetPixelShaderFunction(DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override { return E_NOTIMPL; }
  HRESULT DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override { return E_NOTIMPL; }
  HRESULT DeletePatch(UINT) override { return E_NOTIMPL; }

  // ------------------------------------------------------------ what the test sets and reads
  CallLog* log = nullptr;
  D3DPRESENT_PARAMETERS parameters;  // of the creation or the last good reset
  D3DCAPS8 caps;                     // what GetDeviceCaps answers

  // Failure switches: scripted answers, taken in turn (D3D_OK once used up).
  std::deque<HRESULT> cooperativeResults;
  std::deque<HRESULT> resetResults;
  // Returned by CreateImageSurface whenever it is a failure code.
  HRESULT imageSurfaceResult = D3D_OK;
  // What CreateTexture answers: by default no textures are made; with
  // D3D_OK they are made in memory, no larger than the caps allow.
  HRESULT textureResult = E_NOTIMPL;
  HRESULT transformResult = D3D_OK;  // SetTransform's answer, after recording the call
  // When true, every CreateVertexBuffer answers E_OUTOFMEMORY.
  bool failVertexBuffers = false;
  UINT surfacePitchPadding = 0;  // bytes beyond width * 4 in each locked image surface row

  // Starts at 1 for the creator's reference; AddRef and Release move it.
  ULONG references = 1;
  // Added to what Release returns; the device itself never changes it.
  ULONG referencesHeldElsewhere = 0;
  // Bumped by each Present.
  int presents = 0;

  // Set from SetCursorProperties' x and y.
  POINT cursorHotSpot{};
  POINT cursorPosition{};
  BOOL cursorShown = FALSE;
  // The cursor bitmap's size, from the last SetCursorProperties that had a bitmap.
  UINT cursorWidth = 0, cursorHeight = 0;
  // Row-major, cursorWidth * cursorHeight values, padding removed.
  std::vector<DWORD> cursorPixels;

  std::vector<TextureRequest> textureRequests;
  // The last SetVertexShader handle, copied into each DrawCall.
  DWORD fvf = 0;
  UINT stride = 0;
  // Not reference-counted; a draw records this pointer as it is.
  IDirect3DVertexBuffer8* stream = nullptr;
  IDirect3DIndexBuffer8* indices = nullptr;
  // Successful indexed draws only; `calls` holds them too, in order with the rest.
  std::vector<DrawCall> draws;
  // Clears, render states, world matrices and draws, in order.
  std::vector<DeviceCall> calls;

 private:
  // With a null log, as the default constructor leaves it, nothing is recorded here.
  void Log(const char* name) {
    if (log) log->push_back(name);
  }
  // Pops the front answer; an empty deque answers D3D_OK and stays empty.
  static HRESULT Next(std::deque<HRESULT>& results) {
    if (results.empty()) return D3D_OK;
    const HRESULT result = results.front();
    results.pop_front();
    return result;
  }
};

}  // namespace stub
