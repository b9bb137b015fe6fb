#pragma once
// The present parameters of a windowed device: one X8R8G8B8 back buffer of
// the given size and a D24S8 depth and stencil buffer.
#include <d3d8.h>

inline D3DPRESENT_PARAMETERS WindowedPresent(UINT width, UINT height, HWND window = nullptr) {
  D3DPRESENT_PARAMETERS present{};
  present.BackBufferWidth = width;
  present.BackBufferHeight = height;
  present.BackBufferFormat = D3DFMT_X8R8G8B8;
  present.BackBufferCount = 1;
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = window;
  present.Windowed = TRUE;
  present.EnableAutoDepthStencil = TRUE;
  present.AutoDepthStencilFormat = D3DFMT_D24S8;
  return present;
}
