/*
 * An in-memory IDirect3DDevice8 that lets D3DX mesh code create buffers and draw without real
 * hardware. CreateVertexBuffer and CreateIndexBuffer hand out MemoryBuffer objects backed by a
 * byte vector, and locks return pointers straight into those bytes. SetStreamSource, SetIndices
 * and SetVertexShader only store state. DrawIndexedPrimitive copies that state into draws and
 * calls, so the stream and indices must be set before an indexed draw. Clear, SetRenderState,
 * world SetTransform, DrawPrimitive and DrawPrimitiveUP append to calls but still return
 * E_NOTIMPL. GetDeviceCaps reports four blend matrices.
 */
#pragma once
// A device for D3DX tests without a window: vertex and index buffers in
// memory, and a record of the draw calls a mesh makes. Every other call
// answers E_NOTIMPL.
#include <d3d8.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace d3dxtest {

// Serves as both the vertex and the index buffer interface. It starts with one reference and
// deletes itself when the count reaches zero.
template <typename Interface>
class MemoryBuffer final : public Interface {
 public:
  // length zero-filled bytes, so a fresh buffer reads as zeros.
  explicit MemoryBuffer(UINT length) : bytes(length, 0) {}
  // Refuses every interface, IUnknown included.
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetDevice(IDirect3DDevice8**) override { return E_NOTIMPL; }
  HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT FreePrivateData(REFGUID) override { return E_NOTIMPL; }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  // Reports a vertex buffer for both instantiations.
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  // Size and flags are ignored. Any offset up to the length is accepted, and an offset equal to
  // the length yields the end pointer. locks counts nesting, so a test can check that every lock
  // was undone.
  HRESULT Lock(UINT offset, UINT, BYTE** data, DWORD) override {
    if (offset > bytes.size()) return D3DERR_INVALIDCALL;
    *data = bytes.data() + offset;
    ++locks;
    return D3D_OK;
  }
  // Decrements without a check, so an extra Unlock leaves locks negative.
  HRESULT Unlock() override {
    --locks;
    return D3D_OK;
  }
  // The description type follows the interface, so this override matches the base of either
  // instantiation.
  HRESULT GetDesc(typename std::conditional<std::is_same<Interface, IDirect3DVertexBuffer8>::value,
                                            D3DVERTEXBUFFER_DESC, D3DINDEXBUFFER_DESC>::type*) override {
    return E_NOTIMPL;
  }
  std::vector<BYTE> bytes;
  int locks = 0;
  ULONG refs = 1;
};

// Recorded for each accepted DrawIndexedPrimitive; fvf is whatever SetVertexShader last stored.
struct DrawCall {
  DWORD fvf;
  UINT minIndex, numVertices, startIndex, primitiveCount;
};

// One call of the kinds a frame's order is read from.
struct DeviceCall {
  // Which device call an entry records; state and value take the meanings noted beside them.
  enum Kind { Clear, RenderState, World, Draw, DrawIndexed, DrawUP } kind;
  DWORD state;                  // render state; clear flags
  DWORD value;                  // its value; primitive count
  // Null for Clear, RenderState, World and DrawUP entries.
  const void* stream;           // the vertex buffer of a draw
  // The stride of the current stream, or the UP stride for DrawUP.
  UINT stride;
};

class TestDevice : public IDirect3DDevice8 {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes, so the device must outlive every object that holds it.
  ULONG Release() override { return --refs; }  // lives on the test's stack

  // failVertexBuffers lets a test make vertex buffer creation fail. Index buffers always succeed,
  // and usage, format and pool are ignored.
  HRESULT CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8** vb) override {
    if (failVertexBuffers) return E_OUTOFMEMORY;
    *vb = new MemoryBuffer<IDirect3DVertexBuffer8>(length);
    return D3D_OK;
  }
  HRESULT CreateIndexBuffer(UINT length, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8** ib) override {
    *ib = new MemoryBuffer<IDirect3DIndexBuffer8>(length);
    return D3D_OK;
  }
  // The stream number is ignored, so only one stream is kept. The buffer gets no AddRef, so the
  // caller must keep it alive until the draw.
  HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8* data, UINT s) override {
    stream = data;
    stride = s;
    return D3D_OK;
  }
  HRESULT SetIndices(IDirect3DIndexBuffer8* data, UINT) override {
    indices = data;
    return D3D_OK;
  }
  // The handle is stored as the FVF, as fixed-function Direct3D 8 uses FVF codes as shader
  // handles.
  HRESULT SetVertexShader(DWORD handle) override {
    fvf = handle;
    return D3D_OK;
  }
  // Only triangle lists with both a stream and indices are recorded; anything else gets
  // D3DERR_INVALIDCALL. Unlike the other logged calls, this one returns D3D_OK.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override {
    if (type != D3DPT_TRIANGLELIST || !stream || !indices) return D3DERR_INVALIDCALL;
    draws.push_back({fvf, minIndex, numVertices, startIndex, primitiveCount});
    calls.push_back({DeviceCall::DrawIndexed, type, primitiveCount, stream, stride});
    return D3D_OK;
  }
  // Everything is zero apart from four blend matrices, the most bones a combination may use.
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
    std::memset(caps, 0, sizeof *caps);
    caps->MaxVertexBlendMatrices = 4;
    return D3D_OK;
  }

  HRESULT TestCooperativeLevel() override { return E_NOTIMPL; }
  UINT GetAvailableTextureMem() override { return 0; }
  HRESULT ResourceManagerDiscardBytes(DWORD bytes) override { return E_NOTIMPL; }
  HRESULT GetDirect3D(IDirect3D8** d3d8) override { return E_NOTIMPL; }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return E_NOTIMPL; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override { return E_NOTIMPL; }
  HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface8* cursorBitmap) override { return E_NOTIMPL; }
  void SetCursorPosition(int x, int y, DWORD flags) override {}
  BOOL ShowCursor(BOOL show) override { return 0; }
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DSwapChain8** swapChain) override { return E_NOTIMPL; }
  HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override { return E_NOTIMPL; }
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const struct _RGNDATA* dirtyRegion) override { return E_NOTIMPL; }
  HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBufferSurface) override { return E_NOTIMPL; }
  HRESULT GetRasterStatus(D3DRASTER_STATUS* rasterStatus) override { return E_NOTIMPL; }
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override {}
  void GetGammaRamp(D3DGAMMARAMP* ramp) override {}
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) override { return E_NOTIMPL; }
  HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture8** volumeTexture) override { return E_NOTIMPL; }
  HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture8** cubeTexture) override { return E_NOTIMPL; }
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, BOOL lockable, IDirect3DSurface8** surface) override { return E_NOTIMPL; }
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) override { return E_NOTIMPL; }
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override { return E_NOTIMPL; }
  HRESULT CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount, IDirect3DSurface8* destinationSurface, const POINT* destPoints) override { return E_NOTIMPL; }
  HRESULT UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture) override { return E_NOTIMPL; }
  HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) override { return E_NOTIMPL; }
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) override { return E_NOTIMPL; }
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override { return E_NOTIMPL; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override { return E_NOTIMPL; }
  HRESULT BeginScene() override { return E_NOTIMPL; }
  HRESULT EndScene() override { return E_NOTIMPL; }
  // Logged with its flags and stencil even though it answers E_NOTIMPL.
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    calls.push_back({DeviceCall::Clear, flags, stencil, nullptr, 0});
    return E_NOTIMPL;
  }
  // Only world transforms are logged, and the matrix is not kept.
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    if (state == D3DTS_WORLD) calls.push_back({DeviceCall::World, 0, 0, nullptr, 0});
    return E_NOTIMPL;
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override { return E_NOTIMPL; }
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override { return E_NOTIMPL; }
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override { return E_NOTIMPL; }
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override { return E_NOTIMPL; }
  HRESULT SetMaterial(const D3DMATERIAL8* material) override { return E_NOTIMPL; }
  HRESULT GetMaterial(D3DMATERIAL8* material) override { return E_NOTIMPL; }
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override { return E_NOTIMPL; }
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override { return E_NOTIMPL; }
  HRESULT LightEnable(DWORD index, BOOL enable) override { return E_NOTIMPL; }
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return E_NOTIMPL; }
  HRESULT SetClipPlane(DWORD index, const float* plane) override { return E_NOTIMPL; }
  HRESULT GetClipPlane(DWORD index, float* plane) override { return E_NOTIMPL; }
  // Every render state is logged with its value, in call order.
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    calls.push_back({DeviceCall::RenderState, DWORD(state), value, nullptr, 0});
    return E_NOTIMPL;
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override { return E_NOTIMPL; }
  HRESULT BeginStateBlock() override { return E_NOTIMPL; }
  HRESULT EndStateBlock(DWORD* token) override { return E_NOTIMPL; }
  HRESULT ApplyStateBlock(DWORD token) override { return E_NOTIMPL; }
  HRESULT CaptureStateBlock(DWORD token) override { return E_NOTIMPL; }
  HRESULT DeleteStateBlock(DWORD token) override { return E_NOTIMPL; }
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) override { return E_NOTIMPL; }
  HRESULT SetClipStatus(const D3DCLIPSTATUS8* clipStatus) override { return E_NOTIMPL; }
  HRESULT GetClipStatus(D3DCLIPSTATUS8* clipStatus) override { return E_NOTIMPL; }
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override { return E_NOTIMPL; }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override { return E_NOTIMPL; }
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override { return E_NOTIMPL; }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override { return E_NOTIMPL; }
  HRESULT ValidateDevice(DWORD* numPasses) override { return E_NOTIMPL; }
  HRESULT GetInfo(DWORD devInfoId, void* devInfoStruct, DWORD devInfoStructSize) override { return E_NOTIMPL; }
  HRESULT SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) override { return E_NOTIMPL; }
  HRESULT GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries) override { return E_NOTIMPL; }
  HRESULT SetCurrentTexturePalette(UINT paletteNumber) override { return E_NOTIMPL; }
  HRESULT GetCurrentTexturePalette(UINT* paletteNumber) override { return E_NOTIMPL; }
  // Logs the current stream, though nothing checks that one is set.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override {
    calls.push_back({DeviceCall::Draw, primitiveType, primitiveCount, stream, stride});
    return E_NOTIMPL;
  }
  // Vertex data passed by pointer is not kept, only its stride.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override {
    calls.push_back({DeviceCall::DrawUP, primitiveType, primitiveCount, nullptr, vertexStreamZeroStride});
    return E_NOTIMPL;
  }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices, UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat, const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override { return E_NOTIMPL; }
  HRESULT ProcessVertices(UINT srcStartIndex, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer8* destBuffer, DWORD flags) override { return E_NOTIMPL; }
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override { return E_NOTIMPL; }
  HRESULT GetVertexShader(DWORD* handle) override { return E_NOTIMPL; }
  HRESULT DeleteVertexShader(DWORD handle) override { return E_NOTIMPL; }
  HRESULT SetVertexShaderConstant(DWORD reg, const void* constantData, DWORD constantCount) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderConstant(DWORD reg, void* constantData, DWORD constantCount) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* sizeOfData) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) override { return E_NOTIMPL; }
  HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) override { return E_NOTIMPL; }
  HRESULT GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) override { return E_NOTIMPL; }
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override { return E_NOTIMPL; }
  HRESULT SetPixelShader(DWORD handle) override { return E_NOTIMPL; }
  HRESULT GetPixelShader(DWORD* handle) override { return E_NOTIMPL; }
  HRESULT DeletePixelShader(DWORD handle) override { return E_NOTIMPL; }
  HRESULT SetPixelShaderConstant(DWORD reg, const void* constantData, DWORD constantCount) override { return E_NOTIMPL; }
  HRESULT GetPixelShaderConstant(DWORD reg, void* constantData, DWORD constantCount) override { return E_NOTIMPL; }
  HRESULT GetPixelShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) override { return E_NOTIMPL; }
  HRESULT DrawRectPatch(UINT handle, const float* numSegs, const D3DRECTPATCH_INFO* rectPatchInfo) override { return E_NOTIMPL; }
  HRESULT DrawTriPatch(UINT handle, const float* numSegs, const D3DTRIPATCH_INFO* triPatchInfo) override { return E_NOTIMPL; }
  HRESULT DeletePatch(UINT handle) override { return E_NOTIMPL; }

  // Starts at one for the owner on the stack.
  ULONG refs = 1;
  DWORD fvf = 0;
  UINT stride = 0;
  IDirect3DVertexBuffer8* stream = nullptr;
  IDirect3DIndexBuffer8* indices = nullptr;
  std::vector<DrawCall> draws;
  // Clears, render states, world matrices and draws, in order.
  std::vector<DeviceCall> calls;
  // When true, CreateVertexBuffer returns E_OUTOFMEMORY.
  bool failVertexBuffers = false;
};

}  // namespace d3dxtest
