#pragma once
// Text drawn with Direct3D from a glyph atlas: the printable ASCII characters
// of one GDI font, rasterised once per device into a texture, then drawn as
// one alpha-blended rectangle per character.
#include <d3d8.h>
#include <d3dx8.h>

enum TextureFontFlags : DWORD {
  Bold = 1,
  Italic = 2,
  DepthTest = 4,
};

enum TextDrawFlags : DWORD {
  Centered = 1,  // DrawText3D only
  TwoSided = 2,  // DrawText3D only
  Filtered = 4,
};

// The vertex of text drawn as 3D geometry.
struct FontVertex3D {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
  float u, v;
};
static_assert(sizeof(FontVertex3D) == 32, "3D text vertices are 32 bytes");
constexpr DWORD FontVertex3DFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

FontVertex3D MakeFontVertex3D(const D3DXVECTOR3& position, const D3DXVECTOR3& normal, float u, float v);

class TextureFont {
 public:
  TextureFont(const char* faceName, DWORD height, DWORD flags);
  ~TextureFont();
  TextureFont(const TextureFont&) = delete;
  TextureFont& operator=(const TextureFont&) = delete;

  // Keeps the device and builds the glyph atlas.
  HRESULT CreateDeviceResources(IDirect3DDevice8* device);
  // The vertex buffer and the two state blocks.
  HRESULT RestoreDeviceResources();
  HRESULT ReleaseVolatileResources();
  // Releases the atlas and forgets the device.
  HRESULT DestroyDeviceResources();

  // Size of the text in atlas pixels; lines end at "\n".
  HRESULT MeasureText(const char* text, SIZE* size) const;
  // x and y from -1 (left, top) to 1 (right, bottom) of the viewport; the
  // scales are fractions of the viewport per line.
  HRESULT DrawScaledText(float x, float y, float z, float xScale, float yScale, DWORD colour, const char* text,
                         DWORD flags);
  // In screen pixels, at atlas size.
  HRESULT DrawScreenText(float x, float y, DWORD colour, const char* text, DWORD flags);
  // As geometry in the current world space.
  HRESULT DrawText3D(const char* text, DWORD flags);

  static constexpr UINT VertexCapacity = 300;

  char FaceName[80];
  DWORD Height;
  DWORD Flags;
  IDirect3DDevice8* Device = nullptr;
  IDirect3DTexture8* Texture = nullptr;
  IDirect3DVertexBuffer8* VertexBuffer = nullptr;
  DWORD TextureWidth = 0;
  DWORD TextureHeight = 0;
  float TextScale = 1.0f;
  float GlyphRects[96][4] = {};  // left u, top v, right u, bottom v of characters 32 to 127
  DWORD SavedStateBlock = 0;
  DWORD DrawStateBlock = 0;

 private:
  HRESULT RasteriseAtlas();
  // Saves the device's states and sets the draw's; false when there is
  // nothing to draw with or nothing to draw.
  bool BeginDraw(const char* text, DWORD fvf, UINT stride, DWORD flags);
  float LineHeight() const;
};
