/*
 * Turns a Windows cursor into a Direct3D 8 hardware cursor. InstallDeviceCursor gets the cursor's
 * mask bitmap and optional colour bitmap from GetIconInfo, and reads each as 32-bit bottom-up rows
 * through ReadBitmapBottomUp. ComposeCursorPixels then writes top-down A8R8G8B8 pixels into a
 * locked image surface, which goes to SetCursorProperties with the hotspot. All handles and the
 * surface are freed on one exit path, and hr decides which steps still run.
 */
#include <vector>

#include "app/RenderApp.h"

void ComposeCursorPixels(const DWORD* maskBottomUp, const DWORD* colourBottomUp, UINT width,
                         UINT height, bool watermark, BYTE* surface, INT pitch) {
  // A 12 x 5 grey mark in the top-left corner; bit 15 is the leftmost column.
  static const WORD mark[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
  const UINT maskHeight = colourBottomUp ? height : height * 2;
  for (UINT y = 0; y < height; ++y) {
    // Rows are stepped by the surface pitch, not width * 4, because locked rows may be padded.
    DWORD* out = reinterpret_cast<DWORD*>(surface + static_cast<ptrdiff_t>(y) * pitch);
    // Row y from the top; a monochrome mask has the AND mask in its upper
    // half and the XOR image in its lower half.
    const DWORD* maskRow = maskBottomUp + static_cast<size_t>(maskHeight - 1 - y) * width;
    // For a 32 x 32 monochrome cursor, maskHeight is 64. Top row y = 0 reads mask row 63, the top
    // of the AND half, and colour row 31, the top of the XOR half in the same buffer.
    const DWORD* colourRow = colourBottomUp
                                 ? colourBottomUp + static_cast<size_t>(height - 1 - y) * width
                                 : maskBottomUp + static_cast<size_t>(height - 1 - y) * width;
    for (UINT x = 0; x < width; ++x) {
      DWORD pixel = maskRow[x] ? 0u : ((colourRow[x] & 0x00FFFFFFu) | 0xFF000000u);
      // Or-ing 0xFF808080 makes mark pixels opaque even where the mask made the cursor
      // transparent.
      if (watermark && x < 12 && y < 5 && (mark[y] & (1u << (15 - x)))) pixel |= 0xFF808080u;
      out[x] = pixel;
    }
  }
}

namespace {

bool ReadBitmapBottomUp(HDC context, HBITMAP bitmap, UINT width, UINT height, std::vector<DWORD>& pixels) {
  pixels.assign(static_cast<size_t>(width) * height, 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = static_cast<LONG>(height);  // positive: bottom-up rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return GetDIBits(context, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) != 0;
}

}  // namespace

HRESULT RenderApp::InstallDeviceCursor(IDirect3DDevice8* device, HCURSOR cursor, bool watermark) {
  ICONINFO icon{};
  // Once GetIconInfo succeeds, its bitmaps are owned here. Later failures therefore only set hr
  // and fall through to the cleanup.
  if (!device || !cursor || !GetIconInfo(cursor, &icon)) return E_FAIL;

  HRESULT hr = S_OK;
  HDC screen = nullptr;
  HDC maskContext = nullptr;
  HDC colourContext = nullptr;
  IDirect3DSurface8* surface = nullptr;
  std::vector<DWORD> mask;
  std::vector<DWORD> colour;

  BITMAP maskInfo{};
  const bool monochrome = icon.hbmColor == nullptr;
  // Halving a monochrome mask must leave at least one row: a 32 x 64 mask gives a 32 x 32 cursor.
  if (!icon.hbmMask || !GetObjectA(icon.hbmMask, sizeof maskInfo, &maskInfo) ||
      maskInfo.bmWidth <= 0 || maskInfo.bmHeight <= 0 || (monochrome && maskInfo.bmHeight < 2)) {
    hr = E_FAIL;
  }
  const UINT width = hr == S_OK ? static_cast<UINT>(maskInfo.bmWidth) : 0;
  const UINT maskHeight = hr == S_OK ? static_cast<UINT>(maskInfo.bmHeight) : 0;
  const UINT height = monochrome ? maskHeight / 2 : maskHeight;

  if (SUCCEEDED(hr)) hr = device->CreateImageSurface(width, height, D3DFMT_A8R8G8B8, &surface);
  if (SUCCEEDED(hr)) {
    screen = GetDC(nullptr);
    maskContext = CreateCompatibleDC(screen);
    if (!maskContext || !ReadBitmapBottomUp(maskContext, icon.hbmMask, width, maskHeight, mask)) hr = E_FAIL;
  }
  if (SUCCEEDED(hr) && !monochrome) {
    colourContext = CreateCompatibleDC(screen);
    if (!colourContext || !ReadBitmapBottomUp(colourContext, icon.hbmColor, width, height, colour))
      hr = E_FAIL;
  }
  if (SUCCEEDED(hr)) {
    D3DLOCKED_RECT locked{};
    hr = surface->LockRect(&locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
      ComposeCursorPixels(mask.data(), monochrome ? nullptr : colour.data(), width, height, watermark,
                          static_cast<BYTE*>(locked.pBits), locked.Pitch);
      surface->UnlockRect();
      hr = device->SetCursorProperties(icon.xHotspot, icon.yHotspot, surface);
    }
  }

  if (icon.hbmMask) DeleteObject(icon.hbmMask);
  if (icon.hbmColor) DeleteObject(icon.hbmColor);
  if (screen) ReleaseDC(nullptr, screen);
  if (maskContext) DeleteDC(maskContext);
  if (colourContext) DeleteDC(colourContext);
  if (surface) surface->Release();
  return hr;
}
