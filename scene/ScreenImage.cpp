#include "scene/ScreenImage.h"

#include <d3dx8tex.h>

#include <cstring>

#include "scene/ResourcePath.h"

namespace {

constexpr UINT kVertexBufferBytes = 8400;  // 300 vertices; a draw writes 6
constexpr float kDepth = 0.9f;
constexpr DWORD kOpaqueWhite = 0xFFFFFFFF;

}  // namespace

ScreenVertex MakeScreenVertex(float x, float y, float z, float rhw, DWORD colour, float u, float v) {
  return ScreenVertex{x, y, z, rhw, colour, u, v};
}

ScreenImage::ScreenImage(const std::string& file, float width, float height, float pivotX, float pivotY)
    : Width(width), Height(height), PivotX(pivotX), PivotY(pivotY), ResolvedPath(ResolveResourcePath(file)) {}

void ScreenImage::CreateDeviceResources(IDirect3DDevice8* device) {
  Device = device;
  // A texture from an earlier create pass is reloaded; the old one would
  // otherwise be lost and keep its device alive.
  if (Texture) Texture->Release();
  Texture = nullptr;
  if (D3DXCreateTextureFromFileA(device, ResolvedPath.c_str(), &Texture) != D3D_OK) Texture = nullptr;
  UMin = 0;
  VMin = 0;
  UMax = 1;
  VMax = 1;
  if ((Width == 0 || Height == 0) && Texture && Texture->GetLevelCount() > 0) {
    D3DSURFACE_DESC desc;
    if (SUCCEEDED(Texture->GetLevelDesc(0, &desc))) {
      Width = float(desc.Width);
      Height = float(desc.Height);
    }
  }
}

// The states every 2D draw uses: textured, alpha-blended and alpha-tested,
// no fog, stencil or blending of vertices.
HRESULT RecordScreenStateBlock(IDirect3DDevice8* Device, IDirect3DTexture8* Texture, BOOL depthTest,
                                DWORD* block) {
  HRESULT hr = Device->BeginStateBlock();
  if (FAILED(hr)) return hr;
  Device->SetTexture(0, Texture);
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  Device->SetRenderState(D3DRS_ALPHAREF, 8);
  Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  Device->SetRenderState(D3DRS_ZENABLE, depthTest);
  Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  Device->SetRenderState(D3DRS_CLIPPING, TRUE);
  Device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  Device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  Device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  Device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  Device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  Device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  Device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  Device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  return Device->EndStateBlock(block);
}

HRESULT ScreenImage::RecordStateBlock(DWORD* block) {
  return RecordScreenStateBlock(Device, Texture, FALSE, block);
}

HRESULT ScreenImage::RestoreDeviceResources() {
  if (!Device) return D3DERR_INVALIDCALL;  // restore before create or after destroy
  HRESULT hr = Device->CreateVertexBuffer(kVertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                          D3DPOOL_DEFAULT, &VertexBuffer);
  if (FAILED(hr)) {
    VertexBuffer = nullptr;
    return hr;
  }
  RecordStateBlock(&SavedStateBlock);
  RecordStateBlock(&DrawStateBlock);
  return S_OK;
}

ScreenImage::~ScreenImage() {
  if (VertexBuffer) VertexBuffer->Release();
  if (Texture) Texture->Release();
}

HRESULT ScreenImage::ReleaseVolatileResources() {
  if (VertexBuffer) VertexBuffer->Release();
  VertexBuffer = nullptr;
  if (Device) {
    if (SavedStateBlock) Device->DeleteStateBlock(SavedStateBlock);
    if (DrawStateBlock) Device->DeleteStateBlock(DrawStateBlock);
  }
  SavedStateBlock = 0;
  DrawStateBlock = 0;
  return S_OK;
}

HRESULT ScreenImage::DestroyDeviceResources() {
  Device = nullptr;
  return S_OK;
}

void ScreenImage::SetPosition(float x, float y) {
  X = x;
  Y = y;
}

void ScreenImage::SetSize(float width, float height) {
  Width = width;
  Height = height;
}

void ScreenImage::BuildVertices(ScreenVertex vertices[6]) const {
  float left = X - PivotX * Width, top = Y - PivotY * Height;
  float l = left - 0.5f, t = top - 0.5f, r = left + Width - 0.5f, b = top + Height - 0.5f;
  vertices[0] = MakeScreenVertex(l, b, kDepth, 1.0f, kOpaqueWhite, UMin, VMax);
  vertices[1] = MakeScreenVertex(l, t, kDepth, 1.0f, kOpaqueWhite, UMin, VMin);
  vertices[2] = MakeScreenVertex(r, b, kDepth, 1.0f, kOpaqueWhite, UMax, VMax);
  vertices[3] = MakeScreenVertex(r, t, kDepth, 1.0f, kOpaqueWhite, UMax, VMin);
  vertices[4] = MakeScreenVertex(r, b, kDepth, 1.0f, kOpaqueWhite, UMax, VMax);
  vertices[5] = MakeScreenVertex(l, t, kDepth, 1.0f, kOpaqueWhite, UMin, VMin);
}

void ScreenImage::Draw() {
  if (!Device || !VertexBuffer) return;
  Device->CaptureStateBlock(SavedStateBlock);
  Device->ApplyStateBlock(DrawStateBlock);
  Device->SetVertexShader(ScreenVertexFvf);
  Device->SetStreamSource(0, VertexBuffer, sizeof(ScreenVertex));
  Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  Device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  BYTE* data = nullptr;
  if (SUCCEEDED(VertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) && data) {
    ScreenVertex vertices[6];
    BuildVertices(vertices);
    std::memcpy(data, vertices, sizeof vertices);
    VertexBuffer->Unlock();
    Device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
  }
  Device->ApplyStateBlock(SavedStateBlock);
}
