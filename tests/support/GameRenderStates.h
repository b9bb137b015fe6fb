#pragma once
// The fixed states the game application sets after every device creation
// and reset: white material, stage 0 modulating texture and colour, three
// white directional lights, red range fog from 1 to 500 and the projection.
#include <d3d8.h>
#include <d3dx8.h>

#include <cstring>

inline void SetGameRenderStates(IDirect3DDevice8* device, float width, float height) {
  D3DMATERIAL8 white{};
  white.Diffuse = white.Ambient = {1, 1, 1, 1};
  device->SetMaterial(&white);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  const struct {
    float ambient;
    D3DXVECTOR3 direction;
  } lights[] = {{0.2f, {0, -0.9988f, 0.0487f}}, {0.2f, {-0.3836f, 0.9165f, -0.1135f}},
                {0.3f, {0.1149f, 0.9929f, 0.0318f}}};
  for (DWORD i = 0; i < 3; ++i) {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Ambient = {lights[i].ambient, lights[i].ambient, lights[i].ambient, 0};
    light.Direction = lights[i].direction;
    light.Range = 1e18f;
    device->SetLight(i, &light);
    device->LightEnable(i, TRUE);
  }
  // The fog range goes to the device as the bits of its floats.
  const float start = 1.0f, end = 500.0f;
  DWORD startBits = 0, endBits = 0;
  std::memcpy(&startBits, &start, sizeof startBits);
  std::memcpy(&endBits, &end, sizeof endBits);
  device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device->SetRenderState(D3DRS_FOGCOLOR, 0x00FF0000);
  device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  device->SetRenderState(D3DRS_FOGSTART, startBits);
  device->SetRenderState(D3DRS_FOGEND, endBits);
  device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
  const float aspect = width / height;
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 0.81681406f / aspect, aspect, 0.1f, 9000.0f);
  device->SetTransform(D3DTS_PROJECTION, &projection);
}
