#include "scene/ScreenImage.h"

#include <d3dx8tex.h>

#include <cstring>

#include "scene/ResourcePath.h"
#include "scene/ScreenDrawResources.h"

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

HRESULT ScreenImage::RestoreDeviceResources() {
  if (!Device) return D3DERR_INVALIDCALL;  // restore before create or after destroy
  return CreateScreenDrawResources(Device, Texture, FALSE, kVertexBufferBytes, &VertexBuffer, &SavedStateBlock,
                                   &DrawStateBlock);
}

ScreenImage::~ScreenImage() {
  ReleaseScreenDrawResources(Device, &VertexBuffer, &SavedStateBlock, &DrawStateBlock);
  if (Texture) Texture->Release();
}

HRESULT ScreenImage::ReleaseVolatileResources() {
  ReleaseScreenDrawResources(Device, &VertexBuffer, &SavedStateBlock, &DrawStateBlock);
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
