// GDI objects as far as the layer needs them: bitmaps (1 and 32 bits per
// pixel), device contexts with a selected bitmap, stock brushes, icons and
// cursors with their bitmaps, and the conversion of bitmaps into
// device-independent pixel rows.
#include "Win32Internal.h"

#include <SDL2/SDL.h>

#include <map>

namespace win32 {

namespace {

// Keeps bitmaps, device contexts, icons and stock objects in process-wide maps keyed by values
// from one handle counter. A memory DC gets its own 1x1 monochrome bitmap when created and frees
// it in DeleteDC. SelectObject will not select a bitmap another DC holds, and DeleteObject will
// not delete one any DC holds. Handles that are neither bitmaps nor stock objects go on to
// SelectTextObject and DeleteTextObject, and a DC's text state is dropped when the DC goes away.
// Pixels are one 32-bit value each: 0 or 1 for monochrome and 0x00RRGGBB otherwise.
struct DeviceContext {
  bool memory = false;  // created by CreateCompatibleDC
  HWND window = nullptr;
  HGDIOBJ selectedBitmap = nullptr;
  HGDIOBJ defaultBitmap = nullptr;  // the 1x1 monochrome bitmap of a new memory DC
  int mapMode = MM_TEXT;
};

struct StockObject {
  int index;
  COLORREF color;
};

// stockHandles and stock map the same pairs in both directions, so each stock index is handed out
// under one handle and can be recognised by value.
struct GdiTables {
  std::map<uintptr_t, Bitmap> bitmaps;
  std::map<uintptr_t, DeviceContext> contexts;
  std::map<uintptr_t, std::unique_ptr<IconImage>> icons;
  std::map<int, uintptr_t> stockHandles;
  std::map<uintptr_t, StockObject> stock;
};

GdiTables& Tables() {
  static GdiTables* tables = new GdiTables();  // lives as long as the process
  return *tables;
}

// Linear scan over every DC; a window DC's selectedBitmap stays null, so matches come from memory
// DCs, their default bitmaps included.
bool IsSelectedSomewhere(uintptr_t bitmap) {
  for (auto& entry : Tables().contexts)
    if (HandleValue(entry.second.selectedBitmap) == bitmap) return true;
  return false;
}

// Largest bitmap the layer makes: 16384 x 16384.
const int kMaxBitmapSide = 16384;

// Pixels are row-major at index y * width + x and start at zero, which reads as black in both
// formats.
Bitmap MakeBitmap(int width, int height, int bitsPerPixel) {
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bitsPerPixel = bitsPerPixel;
  bitmap.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return bitmap;
}

// 0x00RRGGBB of a pixel, monochrome bits by the default DC colours
// (0 black, 1 white).
uint32_t PixelColor(const Bitmap& bitmap, int x, int y) {
  uint32_t value = bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x];
  if (bitmap.bitsPerPixel == 1) return value ? 0x00FFFFFFu : 0u;
  return value & 0x00FFFFFFu;
}

}  // namespace

// Fonts and the text state of a DC live in GdiText.cpp.
HGDIOBJ SelectTextObject(HDC dc, HGDIOBJ object);
bool DeleteTextObject(HGDIOBJ object);
void ForgetTextState(HDC dc);

bool IsDeviceContext(HDC dc) { return Tables().contexts.count(HandleValue(dc)) != 0; }

// Null for unknown handles and for window DCs, which never hold a bitmap; a memory DC starts with
// its default bitmap selected.
Bitmap* SelectedBitmapOf(HDC dc) {
  auto it = Tables().contexts.find(HandleValue(dc));
  if (it == Tables().contexts.end() || !it->second.memory) return nullptr;
  return FindBitmap(it->second.selectedBitmap);
}

// Values start at 0x1004 and grow by 4. Bitmaps, DCs, icons, stock objects and fonts all draw from
// this counter, so the tables do not share values. The value of ProgramInstance() is skipped, so
// no object handle equals it.
uintptr_t NewHandleValue() {
  static uintptr_t next = 0x1000;
  next += 4;
  if (next == HandleValue(ProgramInstance())) next += 4;
  return next;
}

Bitmap* FindBitmap(HGDIOBJ handle) {
  auto it = Tables().bitmaps.find(HandleValue(handle));
  return it == Tables().bitmaps.end() ? nullptr : &it->second;
}

HBITMAP AddBitmap(Bitmap bitmap) {
  uintptr_t value = NewHandleValue();
  Tables().bitmaps.emplace(value, std::move(bitmap));
  return ToHandle<HBITMAP>(value);
}

IconImage* FindIcon(HICON handle) {
  auto it = Tables().icons.find(HandleValue(handle));
  return it == Tables().icons.end() ? nullptr : it->second.get();
}

HICON AddIcon(std::unique_ptr<IconImage> icon) {
  uintptr_t value = NewHandleValue();
  Tables().icons.emplace(value, std::move(icon));
  return ToHandle<HICON>(value);
}

// Builds a 32-bit ARGB surface owned by the caller, or null on bad sizes or SDL failure. A
// monochrome icon has no colour pixels and stacks AND rows over XOR rows in its mask, so a 32x64
// mask gives a 32x32 image. A colour icon uses the mask only as AND bits, and its colour bitmap
// must be as wide and at least as tall.
SDL_Surface* IconToSurface(const IconImage& icon) {
  const bool monochrome = icon.color.pixels.empty();
  const int width = icon.mask.width;
  const int height = monochrome ? icon.mask.height / 2 : icon.mask.height;
  if (width <= 0 || height <= 0) return nullptr;
  if (!monochrome && (icon.color.width != width || icon.color.height < height)) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < width; ++x) {
      const bool transparent = icon.mask.pixels[static_cast<size_t>(y) * width + x] != 0;
      uint32_t color;
      if (monochrome) {
        // AND 1 with XOR 0 is transparent, AND 0 with XOR 1 is white, and AND 0 with XOR 0 is
        // black. Every opaque pixel gets alpha 0xFF.
        const bool xorBit = icon.mask.pixels[static_cast<size_t>(y + height) * width + x] != 0;
        // AND 1 / XOR 1 inverts the screen, which a colour cursor cannot do:
        // it is drawn black.
        color = transparent && !xorBit ? 0u : (!transparent && xorBit ? 0xFFFFFFFFu : 0xFF000000u);
      } else {
        color = transparent ? 0u : (0xFF000000u | PixelColor(icon.color, x, y));
      }
      row[x] = color;
    }
  }
  return surface;
}

}  // namespace win32

using namespace win32;

// Each call adds new bitmaps copied from the icon, under new handles that stay until DeleteObject.
// hbmColor is null for a monochrome icon, whose mask holds both halves.
BOOL GetIconInfo(HICON icon, PICONINFO info) {
  IconImage* image = FindIcon(icon);
  if (!image || !info) return FALSE;
  info->fIcon = image->isIcon ? TRUE : FALSE;
  info->xHotspot = static_cast<DWORD>(image->hotspotX);
  info->yHotspot = static_cast<DWORD>(image->hotspotY);
  info->hbmMask = AddBitmap(image->mask);
  info->hbmColor = image->color.pixels.empty() ? nullptr : AddBitmap(image->color);
  return TRUE;
}

// Only bitmaps are described. A null buffer asks for the size, and a smaller size fails.
// bmWidthBytes rounds rows up to 16 bits: 10 pixels at 1 bpp give 2 bytes, and at 32 bpp 40.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  Bitmap* bitmap = FindBitmap(object);
  if (!bitmap) return 0;
  if (!buffer) return static_cast<int>(sizeof(BITMAP));
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP description = {};
  description.bmType = 0;
  description.bmWidth = bitmap->width;
  description.bmHeight = bitmap->height;
  description.bmWidthBytes = ((bitmap->width * bitmap->bitsPerPixel + 15) / 16) * 2;
  description.bmPlanes = 1;
  description.bmBitsPixel = static_cast<WORD>(bitmap->bitsPerPixel);
  description.bmBits = nullptr;
  std::memcpy(buffer, &description, sizeof(description));
  return static_cast<int>(sizeof(BITMAP));
}

// A null window is accepted. Every call makes a new DC, so each GetDC needs its own ReleaseDC.
HDC GetDC(HWND window) {
  if (window && !IsWindow(window)) return nullptr;
  uintptr_t value = NewHandleValue();
  DeviceContext context;
  context.window = window;
  Tables().contexts.emplace(value, context);
  return ToHandle<HDC>(value);
}

int ReleaseDC(HWND window, HDC dc) {
  auto it = Tables().contexts.find(HandleValue(dc));
  // Only window DCs are released here, and the window argument is not compared; a memory DC
  // returns 0 and needs DeleteDC.
  if (it == Tables().contexts.end() || it->second.memory) return 0;
  Tables().contexts.erase(it);
  ForgetTextState(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC dc) {
  if (dc && Tables().contexts.count(HandleValue(dc)) == 0) return nullptr;
  DeviceContext context;
  context.memory = true;
  context.defaultBitmap = AddBitmap(MakeBitmap(1, 1, 1));
  context.selectedBitmap = context.defaultBitmap;
  uintptr_t value = NewHandleValue();
  Tables().contexts.emplace(value, context);
  return ToHandle<HDC>(value);
}

// Works on window DCs too. Only the default bitmap is freed. A bitmap the program selected stays
// in the table and, with this DC gone, is selected nowhere, so DeleteObject can then remove it.
BOOL DeleteDC(HDC dc) {
  auto it = Tables().contexts.find(HandleValue(dc));
  if (it == Tables().contexts.end()) return FALSE;
  HGDIOBJ defaultBitmap = it->second.defaultBitmap;
  Tables().contexts.erase(it);
  ForgetTextState(dc);
  if (defaultBitmap) Tables().bitmaps.erase(HandleValue(defaultBitmap));
  return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) {
  const uintptr_t value = HandleValue(object);
  if (Tables().stock.count(value)) return TRUE;  // stock objects stay
  if (DeleteTextObject(object)) return TRUE;
  auto it = Tables().bitmaps.find(value);
  if (it == Tables().bitmaps.end()) return FALSE;
  if (IsSelectedSomewhere(value)) return FALSE;  // as on Windows: deselect first
  Tables().bitmaps.erase(it);
  return TRUE;
}

// Selecting the bitmap a DC already holds returns that bitmap. Otherwise the previous bitmap,
// often the default one, is returned. The caller selects it back before deleting its own, since
// DeleteObject refuses a selected bitmap.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto it = Tables().contexts.find(HandleValue(dc));
  if (it == Tables().contexts.end()) return nullptr;
  DeviceContext& context = it->second;
  const uintptr_t value = HandleValue(object);
  if (Tables().bitmaps.count(value)) {
    if (!context.memory) return nullptr;  // only memory DCs hold bitmaps
    if (HandleValue(context.selectedBitmap) == value) return object;
    if (IsSelectedSomewhere(value)) return nullptr;
    HGDIOBJ previous = context.selectedBitmap;
    context.selectedBitmap = object;
    return previous;
  }
  if (Tables().stock.count(value)) return object;  // brushes draw nothing here
  return SelectTextObject(dc, object);
}

// A handle is made on the first request for an index and reused after that; an index outside the
// nine listed gives null.
HGDIOBJ GetStockObject(int index) {
  static const StockObject kStock[] = {
      {WHITE_BRUSH, RGB(255, 255, 255)}, {LTGRAY_BRUSH, RGB(192, 192, 192)},
      {GRAY_BRUSH, RGB(128, 128, 128)},  {DKGRAY_BRUSH, RGB(64, 64, 64)},
      {BLACK_BRUSH, RGB(0, 0, 0)},       {NULL_BRUSH, 0},
      {WHITE_PEN, RGB(255, 255, 255)},   {BLACK_PEN, RGB(0, 0, 0)},
      {NULL_PEN, 0}};
  auto known = Tables().stockHandles.find(index);
  if (known != Tables().stockHandles.end()) return ToHandle<HGDIOBJ>(known->second);
  for (const StockObject& object : kStock) {
    if (object.index != index) continue;
    uintptr_t value = NewHandleValue();
    Tables().stockHandles[index] = value;
    Tables().stock[value] = object;
    return ToHandle<HGDIOBJ>(value);
  }
  return nullptr;
}

// Fixed answers apart from the screen size; any other index, or an unknown DC, gives 0.
int GetDeviceCaps(HDC dc, int index) {
  if (Tables().contexts.count(HandleValue(dc)) == 0) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case BITSPIXEL:
      return 32;
    case HORZRES:
      return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
      return GetSystemMetrics(SM_CYSCREEN);
    default:
      return 0;
  }
}

int SetMapMode(HDC dc, int mode) {
  auto it = Tables().contexts.find(HandleValue(dc));
  // Modes 1 to 8 are stored and the old one returned. Anything else, or an unknown DC, gives 0 and
  // changes nothing.
  if (it == Tables().contexts.end() || mode < 1 || mode > 8) return 0;
  int previous = it->second.mapMode;
  it->second.mapMode = mode;
  return previous;
}

// One plane at 1 or 32 bits only, 1 to 16384 pixels per side; without bits every pixel is 0.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
  Bitmap bitmap = MakeBitmap(width, height, static_cast<int>(bitsPerPixel));
  if (bits) {
    // Device-dependent rows: top-down, each padded to 16 bits; 1 bpp with the
    // leftmost pixel in the high bit, 32 bpp as B, G, R, unused.
    const uint8_t* source = static_cast<const uint8_t*>(bits);
    // For example, 17 pixels at 1 bpp need (17 + 15) / 16 * 2 = 4 bytes, and 3 pixels at 32 bpp
    // need 12.
    const size_t stride = static_cast<size_t>((width * static_cast<int>(bitsPerPixel) + 15) / 16) * 2;
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = source + stride * y;
      for (int x = 0; x < width; ++x) {
        uint32_t value;
        if (bitsPerPixel == 1) {
          value = (row[x / 8] >> (7 - x % 8)) & 1;
        } else {
          const uint8_t* p = row + x * 4;
          value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                  (static_cast<uint32_t>(p[2]) << 16);
        }
        bitmap.pixels[static_cast<size_t>(y) * width + x] = value;
      }
    }
  }
  return AddBitmap(std::move(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  auto it = Tables().contexts.find(HandleValue(dc));
  if (it == Tables().contexts.end()) return nullptr;
  int bitsPerPixel = 32;
  if (it->second.memory) {
    // As on Windows: compatible with the bitmap selected into the memory DC,
    // which is monochrome until another is selected.
    Bitmap* selected = FindBitmap(it->second.selectedBitmap);
    if (selected) bitsPerPixel = selected->bitsPerPixel;
  }
  return CreateBitmap(width, height, 1, static_cast<UINT>(bitsPerPixel), nullptr);
}

// Works in two modes. With no bits, it fills in the header when biBitCount is 0, sets biSizeImage
// for the header's format and returns the bitmap's height. With bits, it writes up to lines rows
// of 24- or 32-bit BGR, from scan line start, rows padded to 32 bits, and returns the count
// written.
int GetDIBits(HDC dc, HBITMAP bitmapHandle, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
              UINT usage) {
  if (Tables().contexts.count(HandleValue(dc)) == 0 || !info) return 0;
  Bitmap* bitmap = FindBitmap(bitmapHandle);
  if (!bitmap || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (!bits) {
    // Describe the bitmap (or, with a format already given, its size in it).
    if (header.biBitCount == 0) {
      header.biWidth = bitmap->width;
      header.biHeight = bitmap->height;
      header.biPlanes = 1;
      header.biBitCount = static_cast<WORD>(bitmap->bitsPerPixel);
      header.biCompression = BI_RGB;
    }
    const LONG rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes per row.
    header.biSizeImage = static_cast<DWORD>(((header.biWidth * header.biBitCount + 31) / 32) * 4 * rows);
    return bitmap->height;
  }
  if (header.biCompression != BI_RGB || (header.biBitCount != 32 && header.biBitCount != 24)) return 0;
  if (header.biWidth <= 0 || header.biWidth > kMaxBitmapSide || header.biHeight == 0) return 0;
  const bool topDown = header.biHeight < 0;
  const LONG dibHeight = topDown ? -header.biHeight : header.biHeight;
  if (dibHeight > kMaxBitmapSide) return 0;
  const int bytesPerPixel = header.biBitCount / 8;
  const size_t stride = static_cast<size_t>((header.biWidth * header.biBitCount + 31) / 32) * 4;
  const int columns = header.biWidth < bitmap->width ? header.biWidth : bitmap->width;
  uint8_t* out = static_cast<uint8_t*>(bits);
  int copied = 0;
  // Scan line s of the DIB: counted from the bottom when bottom-up.
  for (UINT i = 0; i < lines; ++i) {
    const LONG scan = static_cast<LONG>(start + i);
    if (scan >= dibHeight || scan >= bitmap->height) break;
    const int sourceRow = topDown ? scan : bitmap->height - 1 - scan;
    uint8_t* row = out + stride * i;
    std::memset(row, 0, stride);
    for (int x = 0; x < columns; ++x) {
      const uint32_t color = PixelColor(*bitmap, x, sourceRow);
      uint8_t* p = row + static_cast<size_t>(x) * bytesPerPixel;
      p[0] = static_cast<uint8_t>(color);
      p[1] = static_cast<uint8_t>(color >> 8);
      p[2] = static_cast<uint8_t>(color >> 16);
      if (bytesPerPixel == 4) p[3] = 0;
    }
    ++copied;
  }
  return copied;
}

// A shared icon is neither freed nor reported as failing: any known icon gives TRUE, an unknown
// one FALSE. A freed icon takes its SDL cursor with it.
BOOL DestroyIcon(HICON icon) {
  auto it = Tables().icons.find(HandleValue(icon));
  if (it == Tables().icons.end() || it->second->shared) return it != Tables().icons.end();
  if (it->second->sdlCursor) SDL_FreeCursor(it->second->sdlCursor);
  Tables().icons.erase(it);
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) {
  // The current cursor gives FALSE and stays. A shared one goes to DestroyIcon, which keeps it and
  // reports TRUE.
  if (GetCursor() == cursor && FindIcon(cursor) && !FindIcon(cursor)->shared) return FALSE;
  return DestroyIcon(cursor);
}
