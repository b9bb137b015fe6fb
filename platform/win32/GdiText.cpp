// GDI text on FreeType: a font is the face fontconfig matches for the asked
// name, weight and slant, sized in pixels as GDI sizes it (a negative height
// is the em height, a positive one the cell height). Missing bold or italic
// styles are synthesised, as GDI does.
#include "Win32Internal.h"
#include "win_file.h"
#include "win_gdi_text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace win32 {
// From Gdi.cpp: the bitmap selected into a memory DC, and whether a DC exists.
Bitmap* SelectedBitmapOf(HDC dc);
// Turns fontconfig matches into FreeType faces stored under handles, and keeps a text state for
// each DC: selected font, colours, background mode and alignment. States are created on first use
// for handles Gdi.cpp knows as DCs, and are dropped through ForgetTextState. ExtTextOutA, which
// TextOutA calls, places the line by its alignment. It then loads each character's glyph with any
// synthetic style, renders it and blends its coverage into the 32-bit bitmap selected into a
// memory DC. CreateDIBSection and MulDiv sit here as well, apart from the text path.
bool IsDeviceContext(HDC dc);

namespace {
// Ascent and descent are whole pixels, rounded up from the size's 26.6 metrics; their sum is the
// cell height used for extents and background.
struct Font {
  FT_Face face = nullptr;
  bool emboldenSynthetic = false;
  bool obliqueSynthetic = false;
  bool antialiased = true;
  int ascent = 0;   // pixels above the baseline
  int descent = 0;  // pixels below it
};

// Defaults for a DC with no text calls yet: black on white, opaque, top-left. The font stays null
// until a font is selected.
struct TextState {
  HGDIOBJ font = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF backColor = RGB(255, 255, 255);
  int backMode = OPAQUE;
  UINT align = TA_TOP | TA_LEFT;
};

struct TextTables {
  FT_Library library = nullptr;
  bool libraryFailed = false;
  std::map<uintptr_t, Font> fonts;
  std::map<uintptr_t, TextState> states;
};

TextTables& Tables() {
  static TextTables* tables = new TextTables();  // lives as long as the process
  return *tables;
}

// FreeType is initialised on first use only; a failure is remembered, so every later call returns
// null without retrying.
FT_Library Library() {
  TextTables& tables = Tables();
  if (!tables.library && !tables.libraryFailed && FT_Init_FreeType(&tables.library) != 0) {
    tables.library = nullptr;
    tables.libraryFailed = true;
  }
  return tables.library;
}

// For a known DC, operator[] creates a default state on first access; other handles give null and
// create nothing.
TextState* StateOf(HDC dc) {
  if (!IsDeviceContext(dc)) return nullptr;
  return &Tables().states[HandleValue(dc)];
}

// The text or background colour of a DC: the previous one, CLR_INVALID
// for no DC.
COLORREF SetColor(HDC dc, COLORREF TextState::*field, COLORREF color) {
  TextState* state = StateOf(dc);
  if (!state) return CLR_INVALID;
  COLORREF previous = state->*field;
  // The high byte is cleared, so 0x01FF0000 is stored as 0x00FF0000.
  state->*field = color & 0x00FFFFFFu;
  return previous;
}

// Null when the DC has no font selected or its font was deleted.
Font* FontOf(HDC dc) {
  TextState* state = StateOf(dc);
  if (!state) return nullptr;
  auto it = Tables().fonts.find(HandleValue(state->font));
  return it == Tables().fonts.end() ? nullptr : &it->second;
}

// The file and face index fontconfig chooses; false when it has none.
bool MatchFace(const std::string& family, bool bold, bool italic, std::string* file, int* index) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Configuration rules and defaults fill in the pattern before matching. FcFontMatch returns the
  // closest font, which may belong to another family than the one asked for.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) {
    *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
  }
  FcPatternDestroy(match);
  return found;
}

// ASCII passes through. Other bytes go through the ANSI code page one at a time, and a byte that
// does not convert alone becomes U+FFFD.
FT_UInt32 CodePointOf(unsigned char byte) {
  if (byte < 0x80) return byte;
  WCHAR wide = 0;
  char narrow = static_cast<char>(byte);
  if (MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &wide, 1) == 1) return static_cast<FT_UInt32>(wide);
  return 0xFFFD;
}

// Loads a glyph outline with the synthetic styles applied; false when the
// face cannot load it.
bool LoadGlyph(const Font& font, unsigned char byte) {
  FT_UInt glyph = FT_Get_Char_Index(font.face, CodePointOf(byte));
  // Outlines only, so the oblique and embolden calls have a shape to act on; a character missing
  // from the face has glyph index 0.
  FT_Int32 flags = FT_LOAD_NO_BITMAP | (font.antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  if (FT_Load_Glyph(font.face, glyph, flags) != 0) return false;
  if (font.obliqueSynthetic) FT_GlyphSlot_Oblique(font.face->glyph);
  if (font.emboldenSynthetic) FT_GlyphSlot_Embolden(font.face->glyph);
  return true;
}

int AdvanceOf(const Font& font, unsigned char byte) {
  if (!LoadGlyph(font, byte)) return 0;
  // The advance is 26.6 fixed point, rounded to the nearest pixel: 650 gives (650 + 32) >> 6 = 10.
  return static_cast<int>((font.face->glyph->advance.x + 32) >> 6);
}

uint32_t ToPixel(COLORREF color) {  // 0x00BBGGRR -> 0x00RRGGBB
  return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

// Per channel, coverage 0 keeps back and 255 gives front. White over black at coverage 128 gives
// (255 * 128 + 127) / 255 = 128.
uint32_t Blend(uint32_t back, uint32_t front, unsigned coverage) {
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    unsigned b = (back >> shift) & 0xFFu, f = (front >> shift) & 0xFFu;
    unsigned c = (f * coverage + b * (255u - coverage) + 127u) / 255u;
    result |= c << shift;
  }
  return result;
}

struct Clip {
  int left, top, right, bottom;
};

// The rectangle is cut to clip first; one with right <= left or bottom <= top fills nothing.
void FillRect(Bitmap& bitmap, Clip clip, const RECT& rect, uint32_t pixel) {
  const int left = std::max<int>(rect.left, clip.left), right = std::min<int>(rect.right, clip.right);
  const int top = std::max<int>(rect.top, clip.top), bottom = std::min<int>(rect.bottom, clip.bottom);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x] = pixel;
}

// left and top place the glyph bitmap's top-left corner. pitch is signed, and mono rows pack 8
// pixels per byte, high bit first.
void DrawGlyph(Bitmap& bitmap, Clip clip, const FT_Bitmap& glyph, int left, int top, uint32_t pixel) {
  for (unsigned row = 0; row < glyph.rows; ++row) {
    const int y = top + static_cast<int>(row);
    if (y < clip.top || y >= clip.bottom) continue;
    const unsigned char* source = glyph.buffer + static_cast<ptrdiff_t>(row) * glyph.pitch;
    for (unsigned column = 0; column < glyph.width; ++column) {
      const int x = left + static_cast<int>(column);
      if (x < clip.left || x >= clip.right) continue;
      unsigned coverage;
      if (glyph.pixel_mode == FT_PIXEL_MODE_MONO)
        coverage = ((source[column / 8] >> (7 - column % 8)) & 1) ? 255u : 0u;
      else
        coverage = source[column];
      if (coverage == 0) continue;
      uint32_t& target = bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x];
      target = Blend(target & 0x00FFFFFFu, pixel, coverage);
    }
  }
}
}  // namespace

HGDIOBJ SelectTextObject(HDC dc, HGDIOBJ object) {
  if (Tables().fonts.count(HandleValue(object)) == 0) return nullptr;
  TextState* state = StateOf(dc);
  if (!state) return nullptr;
  HGDIOBJ previous = state->font;
  state->font = object;
  // A DC starts with no font of ours: hand back the new one so that selecting
  // the result back in is harmless.
  return previous ? previous : object;
}

// Every DC holding the font loses it before the face is freed, so FontOf cannot reach the freed
// face.
bool DeleteTextObject(HGDIOBJ object) {
  auto it = Tables().fonts.find(HandleValue(object));
  if (it == Tables().fonts.end()) return false;
  for (auto& entry : Tables().states)
    if (entry.second.font == object) entry.second.font = nullptr;
  FT_Done_Face(it->second.face);
  Tables().fonts.erase(it);
  return true;
}

void ForgetTextState(HDC dc) { Tables().states.erase(HandleValue(dc)); }
}  // namespace win32

using namespace win32;

// Weight 600 or more asks for bold, and only the first 32 characters of the face name count.
// Height -12 requests a 12-pixel em, and height 16 a 16-pixel cell. Bold or italic is synthesised
// only when the matched face lacks that style flag.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD, DWORD, DWORD, DWORD quality, DWORD,
                  LPCSTR faceName) {
  // Rotated, stretched, underlined or struck-out text is not drawn by this layer.
  if (escapement != 0 || orientation != 0 || width != 0 || underline || strikeOut) return nullptr;
  FT_Library library = Library();
  if (!library) return nullptr;
  const bool bold = weight >= 600;
  std::string family;
  if (faceName) family.assign(faceName, strnlen(faceName, 32));  // LF_FACESIZE
  std::string file;
  int index = 0;
  if (!MatchFace(family, bold, italic != 0, &file, &index)) return nullptr;
  Font font;
  if (FT_New_Face(library, file.c_str(), index, &font.face) != 0) return nullptr;
  int pixels = std::abs(height);
  if (pixels == 0) pixels = 16;  // GDI's default size on a 96 dpi screen
  FT_Size_RequestRec request = {};
  // Negative: the em height; positive: ascent plus descent, the cell.
  request.type = height < 0 ? FT_SIZE_REQUEST_TYPE_NOMINAL : FT_SIZE_REQUEST_TYPE_REAL_DIM;
  request.height = static_cast<FT_Long>(pixels) << 6;
  if (FT_Request_Size(font.face, &request) != 0) {
    FT_Done_Face(font.face);
    return nullptr;
  }
  font.emboldenSynthetic = bold && !(font.face->style_flags & FT_STYLE_FLAG_BOLD);
  font.obliqueSynthetic = italic && !(font.face->style_flags & FT_STYLE_FLAG_ITALIC);
  font.antialiased = quality != NONANTIALIASED_QUALITY;
  font.ascent = static_cast<int>((font.face->size->metrics.ascender + 63) >> 6);
  // FreeType's descender is negative, so it is negated before rounding up: -200 gives (200 + 63)
  // >> 6 = 4.
  font.descent = static_cast<int>((-font.face->size->metrics.descender + 63) >> 6);
  uintptr_t value = NewHandleValue();
  Tables().fonts.emplace(value, font);
  return ToHandle<HFONT>(value);
}

COLORREF SetTextColor(HDC dc, COLORREF color) { return SetColor(dc, &TextState::textColor, color); }

COLORREF SetBkColor(HDC dc, COLORREF color) { return SetColor(dc, &TextState::backColor, color); }

int SetBkMode(HDC dc, int mode) {
  TextState* state = StateOf(dc);
  if (!state || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int previous = state->backMode;
  state->backMode = mode;
  return previous;
}

UINT SetTextAlign(HDC dc, UINT align) {
  TextState* state = StateOf(dc);
  // Drawing at a current position is not supported.
  if (!state || (align & TA_UPDATECP) || (align & ~0x1Fu)) return GDI_ERROR;
  UINT previous = state->align;
  state->align = align;
  return previous;
}

// Width is the sum of per-character advances with no kerning, and height is the font's cell. A
// null text is allowed only with length 0.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
  Font* font = FontOf(dc);
  if (!font || !size || length < 0 || (!text && length > 0)) return FALSE;
  int width = 0;
  for (int i = 0; i < length; ++i) width += AdvanceOf(*font, static_cast<unsigned char>(text[i]));
  size->cx = width;
  size->cy = font->ascent + font->descent;
  return TRUE;
}

// An ETO_OPAQUE rectangle is filled before ETO_CLIPPED narrows the clip. dx, when given, replaces
// the advances for both glyph placement and the alignment width.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx) {
  TextState* state = StateOf(dc);
  Font* font = FontOf(dc);
  Bitmap* bitmap = SelectedBitmapOf(dc);
  if (!state || !font || (!text && length > 0)) return FALSE;
  // Only bitmaps of 32 bits per pixel take text here.
  if (!bitmap || bitmap->bitsPerPixel != 32) return FALSE;
  Clip clip = {0, 0, bitmap->width, bitmap->height};
  if (rect && (options & ETO_OPAQUE)) FillRect(*bitmap, clip, *rect, ToPixel(state->backColor));
  if (rect && (options & ETO_CLIPPED)) {
    clip.left = std::max<int>(clip.left, rect->left);
    clip.top = std::max<int>(clip.top, rect->top);
    clip.right = std::min<int>(clip.right, rect->right);
    clip.bottom = std::min<int>(clip.bottom, rect->bottom);
  }
  std::vector<int> advances(length);
  int width = 0;
  for (UINT i = 0; i < length; ++i) {
    advances[i] = dx ? dx[i] : AdvanceOf(*font, static_cast<unsigned char>(text[i]));
    width += advances[i];
  }
  const int cell = font->ascent + font->descent;
  int left = x, top = y;
  if ((state->align & TA_CENTER) == TA_CENTER) left -= width / 2;
  else if (state->align & TA_RIGHT) left -= width;
  if ((state->align & TA_BASELINE) == TA_BASELINE) top -= font->ascent;
  else if (state->align & TA_BOTTOM) top -= cell;
  if (state->backMode == OPAQUE) {
    // The opaque background is the text cell, from left to left + width and one cell high, inside
    // the clip.
    RECT background = {left, top, left + width, top + cell};
    FillRect(*bitmap, clip, background, ToPixel(state->backColor));
  }
  const uint32_t pixel = ToPixel(state->textColor);
  const FT_Render_Mode mode = font->antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
  int pen = left;
  for (UINT i = 0; i < length; ++i) {
    if (LoadGlyph(*font, static_cast<unsigned char>(text[i])) &&
        FT_Render_Glyph(font->face->glyph, mode) == 0) {
      FT_GlyphSlot slot = font->face->glyph;
      // bitmap_top is measured up from the baseline, which lies at top + ascent.
      DrawGlyph(*bitmap, clip, slot->bitmap, pen + slot->bitmap_left, top + font->ascent - slot->bitmap_top,
                pixel);
    }
    // The pen moves on even when a glyph fails to load or render.
    pen += advances[i];
  }
  return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  if (length < 0) return FALSE;
  return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

// Only top-down (negative height) 32-bit BI_RGB without a file mapping. bits points into the
// table's pixels and stays valid until DeleteObject removes the bitmap.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section || offset) return nullptr;
  if (dc && !IsDeviceContext(dc)) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // Top-down 32-bit rows are exactly the layer's own pixel layout.
  if (header.biBitCount != 32 || header.biCompression != BI_RGB || header.biPlanes != 1) return nullptr;
  if (header.biWidth <= 0 || header.biHeight >= 0 || header.biWidth > 16384 || header.biHeight < -16384)
    return nullptr;
  Bitmap bitmap;
  bitmap.width = header.biWidth;
  bitmap.height = -header.biHeight;
  bitmap.bitsPerPixel = 32;
  bitmap.pixels.assign(static_cast<size_t>(bitmap.width) * bitmap.height, 0);
  HBITMAP handle = AddBitmap(std::move(bitmap));
  // The table's nodes stay put, and the pixels are never resized.
  if (bits) *bits = FindBitmap(handle)->pixels.data();
  return handle;
}

// Rounds half away from zero: MulDiv(7, 1, 2) is 4 and MulDiv(-7, 1, 2) is -4. A zero denominator
// or a result outside int gives -1. The product of two ints always fits in long long.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long product = static_cast<long long>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  unsigned long long magnitude = product < 0 ? 0ull - static_cast<unsigned long long>(product)
                                             : static_cast<unsigned long long>(product);
  unsigned long long divisor = denominator < 0 ? 0ull - static_cast<unsigned long long>(static_cast<long long>(denominator))
                                               : static_cast<unsigned long long>(denominator);
  unsigned long long quotient = (magnitude + divisor / 2) / divisor;
  // A negative result may reach 2147483648 in magnitude, which is INT_MIN.
  if (quotient > 2147483647ull + (negative ? 1 : 0)) return -1;
  return negative ? static_cast<int>(-static_cast<long long>(quotient)) : static_cast<int>(quotient);
}
