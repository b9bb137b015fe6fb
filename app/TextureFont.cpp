/*
 * Draws text through Direct3D 8 from a glyph atlas built once per device. CreateDeviceResources
 * sizes a square A4R4G4B4 texture from the font height and the device's caps. RasteriseAtlas then
 * draws characters 32 to 126 with GDI, records each glyph's texture rectangle in GlyphRects and
 * copies the coverage into the texture's alpha. RestoreDeviceResources must follow, because
 * BeginDraw refuses to draw without the vertex buffer it creates. Each draw method saves the
 * device state and applies its own, streams six-vertex quads through QuadBatch, and restores the
 * saved state once the batch's destructor has drawn what remains.
 */
#include "app/TextureFont.h"

#include "scene/ScreenDrawResources.h"
#include "scene/ScreenImage.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {
// Printable ASCII, 32 to 126: exactly the characters GlyphRects holds, indexed by c - 32.
bool Drawable(unsigned char c) { return c >= 32 && c < 127; }

// Writes quads into the dynamic buffer, drawing and refilling it whenever it
// is full. Vertex is ScreenVertex or FontVertex3D.
template <typename Vertex>
class QuadBatch {
 public:
  QuadBatch(IDirect3DDevice8* device, IDirect3DVertexBuffer8* buffer, UINT capacity)
      : device_(device), buffer_(buffer), capacity_(capacity - capacity % 6) {
    // If this lock fails, data_ stays null and Add drops every quad until a later lock succeeds.
    Lock();
  }
  ~QuadBatch() { Flush(); }

  void Add(const Vertex (&quad)[6]) {
    if (!data_) return;
    std::memcpy(data_ + count_, quad, sizeof quad);
    count_ += 6;
    // A full buffer is drawn and relocked, so every batch writes again from offset 0.
    if (count_ >= capacity_) {
      Flush();
      Lock();
    }
  }

 private:
  void Lock() {
    BYTE* data = nullptr;
    // D3DLOCK_DISCARD hands back fresh memory, so the previous batch still being drawn is not
    // overwritten.
    data_ = SUCCEEDED(buffer_->Lock(0, 0, &data, D3DLOCK_DISCARD)) ? reinterpret_cast<Vertex*>(data) : nullptr;
    count_ = 0;
  }
  void Flush() {
    if (!data_) return;
    buffer_->Unlock();
    data_ = nullptr;
    // Six vertices per quad make count_ / 3 triangles; two quads, 12 vertices, give 4.
    if (count_ > 0) device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, count_ / 3);
    count_ = 0;
  }

  IDirect3DDevice8* device_;
  IDirect3DVertexBuffer8* buffer_;
  UINT capacity_;
  Vertex* data_ = nullptr;
  UINT count_ = 0;
};

// Both vertex types share one buffer of this size, so DrawText3D derives its own capacity from the
// byte count.
const UINT kBufferBytes = TextureFont::VertexCapacity * sizeof(ScreenVertex);

// One glyph with its top-left corner at x, y in screen pixels, moved half a
// pixel up and left so that texel centres fall on pixel centres; `rect` is
// its place in the atlas.
void AddGlyph(QuadBatch<ScreenVertex>& batch, float x, float y, float w, float h, float z, DWORD colour,
              const float* rect) {
  const float left = x - 0.5f, top = y - 0.5f;
  // Two triangles: bottom-left, top-left, bottom-right, then top-right, bottom-right, top-left;
  // rect gives u from [0] to [2] and v from [1] to [3].
  const ScreenVertex quad[6] = {
      MakeScreenVertex(left, top + h, z, 1, colour, rect[0], rect[3]),
      MakeScreenVertex(left, top, z, 1, colour, rect[0], rect[1]),
      MakeScreenVertex(left + w, top + h, z, 1, colour, rect[2], rect[3]),
      MakeScreenVertex(left + w, top, z, 1, colour, rect[2], rect[1]),
      MakeScreenVertex(left + w, top + h, z, 1, colour, rect[2], rect[3]),
      MakeScreenVertex(left, top, z, 1, colour, rect[0], rect[1]),
  };
  batch.Add(quad);
}
}  // namespace

FontVertex3D MakeFontVertex3D(const D3DXVECTOR3& position, const D3DXVECTOR3& normal, float u, float v) {
  FontVertex3D vertex;
  vertex.position = position;
  vertex.normal = normal;
  vertex.u = u;
  vertex.v = v;
  return vertex;
}

TextureFont::TextureFont(const char* faceName, DWORD height, DWORD flags) : Height(height), Flags(flags) {
  // Zeroing first and copying at most size - 1 bytes keeps FaceName terminated even for a long
  // name.
  std::memset(FaceName, 0, sizeof FaceName);
  if (faceName) std::strncpy(FaceName, faceName, sizeof FaceName - 1);
}

TextureFont::~TextureFont() {
  // The volatile resources go first, because their release uses Device, which
  // DestroyDeviceResources clears.
  ReleaseVolatileResources();
  DestroyDeviceResources();
}

HRESULT TextureFont::CreateDeviceResources(IDirect3DDevice8* device) {
  Device = device;
  if (Texture) Texture->Release();  // a second create pass must not leak the first atlas
  Texture = nullptr;
  TextScale = 1.0f;
  // The atlas side follows the font height: 15 gives 256, 30 gives 512 and 41 gives 1024.
  TextureWidth = Height > 40 ? 1024 : Height > 20 ? 512 : 256;
  TextureHeight = TextureWidth;
  D3DCAPS8 caps = {};
  if (device && SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth > 0 &&
      TextureWidth > caps.MaxTextureWidth) {
    // When the device cannot hold the atlas, glyphs are rasterised smaller instead; 1024 on a 512
    // limit gives TextScale 0.5, and the draw methods divide by it to regain full size.
    TextScale = float(caps.MaxTextureWidth) / float(TextureWidth);
    TextureWidth = TextureHeight = caps.MaxTextureWidth;
  }
  // The sizes are still worked out for a null device, but no texture is made.
  if (!device) return E_FAIL;
  HRESULT hr = device->CreateTexture(TextureWidth, TextureHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &Texture);
  if (FAILED(hr)) {
    Texture = nullptr;
    return hr;
  }
  return RasteriseAtlas();
}

HRESULT TextureFont::RasteriseAtlas() {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return E_FAIL;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = LONG(TextureWidth);
  // A negative height makes the DIB top-down, so its row 0 is the texture's row 0 in the copy loop
  // below.
  info.bmiHeader.biHeight = -LONG(TextureHeight);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    DeleteDC(dc);
    return E_FAIL;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  SetMapMode(dc, MM_TEXT);
  // Converts points to pixels at the DIB's DPI times TextScale; 12 points at 96 DPI give -16. The
  // negative sign asks GDI for character height rather than cell height.
  const int characterHeight = -MulDiv(int(Height), int(float(GetDeviceCaps(dc, LOGPIXELSY)) * TextScale), 72);
  HFONT font = CreateFontA(characterHeight, 0, 0, 0, (Flags & Bold) ? FW_BOLD : FW_NORMAL, (Flags & Italic) ? TRUE : FALSE,
                           FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, VARIABLE_PITCH, FaceName);
  if (!font) {
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return E_FAIL;
  }
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, 0);
  SetTextAlign(dc, TA_TOP);

  int x = 0, y = 0;
  // Packs glyphs left to right with a one-pixel gap, starting a new row when the next glyph would
  // cross the right edge.
  for (int c = 32; c < 127; ++c) {
    char text[2] = {char(c), 0};
    SIZE size = {};
    GetTextExtentPoint32A(dc, text, 1, &size);
    if (x + size.cx + 1 > int(TextureWidth)) {
      x = 0;
      y += size.cy + 1;
    }
    ExtTextOutA(dc, x, y, ETO_OPAQUE, nullptr, text, 1, nullptr);
    float* rect = GlyphRects[c - 32];
    // Rectangles are stored as fractions of the texture, ready to use as u and v.
    rect[0] = float(x) / float(TextureWidth);
    rect[1] = float(y) / float(TextureHeight);
    rect[2] = float(x + size.cx) / float(TextureWidth);
    rect[3] = float(y + size.cy) / float(TextureHeight);
    x += size.cx + 1;
  }

  D3DLOCKED_RECT locked = {};
  if (SUCCEEDED(Texture->LockRect(0, &locked, nullptr, 0)) && locked.pBits) {
    const DWORD* source = static_cast<const DWORD*>(bits);
    for (DWORD row = 0; row < TextureHeight; ++row) {
      WORD* target = reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + size_t(row) * locked.Pitch);
      for (DWORD column = 0; column < TextureWidth; ++column) {
        // Text is white on black, so the low byte is the coverage; its top four bits become alpha
        // on a white texel. 0xFF gives 0xFFFF, and anything below 0x10 gives a transparent 0.
        const WORD alpha = WORD((source[size_t(row) * TextureWidth + column] & 0xFF) >> 4);
        target[column] = alpha ? WORD((alpha << 12) | 0x0FFF) : WORD(0);
      }
    }
    Texture->UnlockRect(0);
  }

  // The font and bitmap are deselected before they are deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteObject(font);
  return S_OK;
}

HRESULT TextureFont::RestoreDeviceResources() {
  if (!Device) return E_FAIL;
  // The DepthTest flag chosen at construction decides whether the draw state block tests depth.
  return CreateScreenDrawResources(Device, Texture, (Flags & DepthTest) ? TRUE : FALSE, kBufferBytes, &VertexBuffer,
                                   &SavedStateBlock, &DrawStateBlock);
}

HRESULT TextureFont::ReleaseVolatileResources() {
  ReleaseScreenDrawResources(Device, &VertexBuffer, &SavedStateBlock, &DrawStateBlock);
  return S_OK;
}

HRESULT TextureFont::DestroyDeviceResources() {
  if (Texture) Texture->Release();
  Texture = nullptr;
  Device = nullptr;
  return S_OK;
}

bool TextureFont::BeginDraw(const char* text, DWORD fvf, UINT stride, DWORD flags) {
  // Outside the restore pass there is nothing to draw with.
  if (!Device || !VertexBuffer || !text) return false;
  // Captures the caller's state so each draw method can put it back with ApplyStateBlock when it
  // finishes.
  Device->CaptureStateBlock(SavedStateBlock);
  Device->ApplyStateBlock(DrawStateBlock);
  Device->SetVertexShader(fvf);
  Device->SetPixelShader(0);
  Device->SetStreamSource(0, VertexBuffer, stride);
  // Without Filtered, the draw state block's own filters apply.
  if (flags & Filtered) {
    Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    Device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }
  return true;
}

// The space glyph's height, in atlas pixels, serves as the line height for every line.
float TextureFont::LineHeight() const { return (GlyphRects[0][3] - GlyphRects[0][1]) * float(TextureHeight); }

HRESULT TextureFont::MeasureText(const char* text, SIZE* size) const {
  if (!text || !size) return E_FAIL;
  const float lineHeight = LineHeight();
  float width = 0, height = lineHeight, lineWidth = 0;
  // A newline adds a line and resets the running width; it is not Drawable, so it adds no width.
  // "ab\nc" gives two lines, as wide as the wider of "ab" and "c".
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\n') {
      height += lineHeight;
      lineWidth = 0;
    }
    if (!Drawable(*p)) continue;
    const float* rect = GlyphRects[*p - 32];
    lineWidth += (rect[2] - rect[0]) * float(TextureWidth);
    if (lineWidth > width) width = lineWidth;
  }
  size->cx = LONG(width);
  size->cy = LONG(height);
  return S_OK;
}

HRESULT TextureFont::DrawScaledText(float x, float y, float z, float xScale, float yScale, DWORD colour,
                                    const char* text, DWORD flags) {
  if (!BeginDraw(text, ScreenVertexFvf, sizeof(ScreenVertex), flags)) return E_FAIL;
  D3DVIEWPORT8 viewport = {};
  Device->GetViewport(&viewport);
  const float W = float(viewport.Width), H = float(viewport.Height);
  // Maps -1..1 onto the viewport; x = 0 on a 640-wide viewport gives 320.
  float sx = (x + 1) * W / 2, sy = (y + 1) * H / 2;
  const float startX = sx;
  const float L = LineHeight();
  {
    QuadBatch<ScreenVertex> batch(Device, VertexBuffer, VertexCapacity);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
      if (*p == '\n') {
        sx = startX;
        sy += yScale * H;
        continue;
      }
      // The L <= 0 check avoids dividing by zero when the atlas holds no glyphs.
      if (!Drawable(*p) || L <= 0) continue;
      const float* r = GlyphRects[*p - 32];
      // Scales each glyph so a line is yScale * H pixels tall; with H = 480, yScale = 0.1 and L =
      // 16, glyphs are three times their atlas height.
      const float w = W * xScale / L * ((r[2] - r[0]) * float(TextureWidth));
      const float h = H * yScale / L * ((r[3] - r[1]) * float(TextureHeight));
      // Spaces advance the pen but add no quad.
      if (*p != ' ') AddGlyph(batch, sx, sy, w, h, z, colour, r);
      sx += w;
    }
  }
  Device->ApplyStateBlock(SavedStateBlock);
  return S_OK;
}

HRESULT TextureFont::DrawScreenText(float x, float y, DWORD colour, const char* text, DWORD flags) {
  if (!BeginDraw(text, ScreenVertexFvf, sizeof(ScreenVertex), flags)) return E_FAIL;
  const float startX = x;
  const float L = LineHeight();
  {
    QuadBatch<ScreenVertex> batch(Device, VertexBuffer, VertexCapacity);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
      if (*p == '\n') {
        x = startX;
        y += L;
        continue;
      }
      if (!Drawable(*p)) continue;
      const float* r = GlyphRects[*p - 32];
      // Dividing by TextScale undoes the shrink of an atlas capped by the device.
      const float w = (r[2] - r[0]) * float(TextureWidth) / TextScale;
      const float h = (r[3] - r[1]) * float(TextureHeight) / TextScale;
      // Screen text is always drawn at depth 0.9.
      if (*p != ' ') AddGlyph(batch, x, y, w, h, 0.9f, colour, r);
      x += w;
    }
  }
  Device->ApplyStateBlock(SavedStateBlock);
  return S_OK;
}

HRESULT TextureFont::DrawText3D(const char* text, DWORD flags) {
  if (!BeginDraw(text, FontVertex3DFvf, sizeof(FontVertex3D), flags)) return E_FAIL;
  // Turns culling off so the text can be seen from behind.
  if (flags & TwoSided) Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  float x = 0, y = 0;
  if (flags & Centered) {
    SIZE size = {};
    MeasureText(text, &size);
    // World units are atlas pixels divided by 10; a 200 by 32 block centres at x = -10, y = 1.6.
    x = -float(size.cx) / 2 / 10;
    y = float(size.cy) / 2 / 10;
  }
  const float startX = x;
  const D3DXVECTOR3 normal(0, 0, -1);
  {
    // The buffer holds fewer of these larger vertices than screen vertices.
    QuadBatch<FontVertex3D> batch(Device, VertexBuffer, kBufferBytes / sizeof(FontVertex3D));
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
      if (*p == '\n') {
        x = startX;
        // World y rises upward, so each new line moves down.
        y -= LineHeight() / 10;
        continue;
      }
      if (!Drawable(*p)) continue;
      const float* r = GlyphRects[*p - 32];
      // The same atlas-to-world factor of one tenth, corrected for TextScale.
      const float w = (r[2] - r[0]) * float(TextureWidth) / (10 * TextScale);
      const float h = (r[3] - r[1]) * float(TextureHeight) / (10 * TextScale);
      if (*p != ' ') {
        // The same corners and texture coordinates as AddGlyph, but with y growing upward, so the
        // top edge is at y.
        const FontVertex3D quad[6] = {
            MakeFontVertex3D(D3DXVECTOR3(x, y - h, 0), normal, r[0], r[3]),
            MakeFontVertex3D(D3DXVECTOR3(x, y, 0), normal, r[0], r[1]),
            MakeFontVertex3D(D3DXVECTOR3(x + w, y - h, 0), normal, r[2], r[3]),
            MakeFontVertex3D(D3DXVECTOR3(x + w, y, 0), normal, r[2], r[1]),
            MakeFontVertex3D(D3DXVECTOR3(x + w, y - h, 0), normal, r[2], r[3]),
            MakeFontVertex3D(D3DXVECTOR3(x, y, 0), normal, r[0], r[1]),
        };
        batch.Add(quad);
      }
      x += w;
    }
  }
  Device->ApplyStateBlock(SavedStateBlock);
  return S_OK;
}
