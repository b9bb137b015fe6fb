#include "scene/ScreenDrawResources.h"

#include <initializer_list>

namespace {

// Records, as a state block, the states every 2D draw uses with `texture` on
// stage 0: alpha-blended and alpha-tested, no fog, stencil or blending of
// vertices; the z test follows `depthTest`.
HRESULT RecordScreenStateBlock(IDirect3DDevice8* device, IDirect3DTexture8* texture, BOOL depthTest, DWORD* block) {
  HRESULT hr = device->BeginStateBlock();
  if (FAILED(hr)) return hr;
  device->SetTexture(0, texture);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 8);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ZENABLE, depthTest);
  device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  device->SetRenderState(D3DRS_CLIPPING, TRUE);
  device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  return device->EndStateBlock(block);
}

}  // namespace

HRESULT CreateScreenDrawResources(IDirect3DDevice8* device, IDirect3DTexture8* texture, BOOL depthTest, UINT bytes,
                                  IDirect3DVertexBuffer8** buffer, DWORD* savedBlock, DWORD* drawBlock) {
  HRESULT hr = device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, buffer);
  if (FAILED(hr)) {
    *buffer = nullptr;
    return hr;
  }
  for (DWORD* block : {savedBlock, drawBlock})
    if (FAILED(RecordScreenStateBlock(device, texture, depthTest, block))) *block = 0;
  return S_OK;
}

void ReleaseScreenDrawResources(IDirect3DDevice8* device, IDirect3DVertexBuffer8** buffer, DWORD* savedBlock,
                                DWORD* drawBlock) {
  if (*buffer) (*buffer)->Release();
  *buffer = nullptr;
  for (DWORD* block : {savedBlock, drawBlock}) {
    if (device && *block) device->DeleteStateBlock(*block);
    *block = 0;
  }
}
