#pragma once
// A 2D textured rectangle in screen pixels over the 3D view: one image file,
// drawn with its own alpha, positioned and sized by its owner. The building
// block of every screen of the game.
#include <d3d8.h>

#include <string>

// The pre-transformed vertex of screen images and the texture font.
struct ScreenVertex {
  float x, y;  // screen pixels, y downwards
  float z;
  float rhw;
  DWORD colour;  // ARGB
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 28, "the vertex buffers are laid out in 28-byte vertices");

constexpr DWORD ScreenVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

ScreenVertex MakeScreenVertex(float x, float y, float z, float rhw, DWORD colour, float u, float v);

class ScreenImage {
 public:
  // A width or height of 0 takes the texture's own size at creation. The
  // file name is resolved to its data folder at once.
  ScreenImage(const std::string& file, float width, float height, float pivotX, float pivotY);

  // Keeps the device and loads the texture.
  virtual void CreateDeviceResources(IDirect3DDevice8* device);
  // The vertex buffer and the two state blocks.
  virtual HRESULT RestoreDeviceResources();
  virtual HRESULT ReleaseVolatileResources();
  // Forgets the device; the texture lives on.
  virtual HRESULT DestroyDeviceResources();
  // After the four passes, so that they keep their places. The game keeps
  // its images to the end; an image that is deleted lets go of its texture
  // and buffer (not of state blocks: its device may be gone already).
  virtual ~ScreenImage();

  void SetPosition(float x, float y);
  void SetSize(float width, float height);
  // Draws the image once and leaves the device's states as it found them.
  void Draw();

  // The six vertices a draw writes: two clockwise triangles, corners moved
  // half a pixel up and left so that texel centres fall on pixel centres.
  void BuildVertices(ScreenVertex vertices[6]) const;

  float Width, Height;
  float PivotX, PivotY;
  IDirect3DDevice8* Device = nullptr;
  std::string ResolvedPath;
  IDirect3DTexture8* Texture = nullptr;
  IDirect3DVertexBuffer8* VertexBuffer = nullptr;
  float UMin = 0, VMin = 0, UMax = 1, VMax = 1;
  DWORD SavedStateBlock = 0;
  DWORD DrawStateBlock = 0;
  float X = 0, Y = 0;
};
