#pragma once
// The framework's Direct3D toolbox: material and light initialisers,
// texture and shader loading from the media folder, a colour key, cube-map
// view matrices, and two camera aids: the Arcball mouse rotator and the
// ViewCamera.
#include <d3d8.h>
#include <d3dx8.h>
#include <windows.h>

// Zeroes the material, then sets its diffuse and ambient colours.
void FillMaterial(D3DMATERIAL8& material, float r, float g, float b, float a);
// Zeroes the light; white diffuse colour, position and normalised direction
// (x, y, z), range 1000.
void FillLight(D3DLIGHT8& light, D3DLIGHTTYPE type, float x, float y, float z);

// Finds the file with LocateMediaFile and loads it as a managed texture in
// the given format. A file that is not found is the locator's failure.
HRESULT LoadMediaTexture(IDirect3DDevice8* device, const char* fileName, IDirect3DTexture8** texture,
                         D3DFORMAT format);
// Sets every texel of level 0 equal to the colour (converted to the
// texture's format) to 0. E_FAIL for formats other than A4R4G4B4, A1R5G5B5
// and A8R8G8B8.
HRESULT ApplyColorKey(IDirect3DTexture8* texture, DWORD colorKey);
// Assembles a vertex-shader file from the media folder and creates the
// shader; a device without vertex shaders reports the assembler's failure.
HRESULT LoadShaderFile(IDirect3DDevice8* device, const char* fileName, const DWORD* declaration, DWORD* handle);

// A view from the origin towards +X, -X, +Y, -Y, +Z, -Z for faces 0..5;
// identity for any other face.
D3DXMATRIX CubeFaceViewMatrix(DWORD face);

// The trackball rotation for the cursor's place over the window's client
// area (sphere of the given radius).
D3DXQUATERNION CursorToRotation(HWND window, float radius);
// The same for a point already mapped to -1..1 on both axes (y up).
D3DXQUATERNION PointToRotation(float x, float y, float radius);

class Arcball {
 public:
  Arcball();

  void SetWindow(int width, int height, float radius);
  void SetTranslationRadius(float radius) { TranslationRadius = radius; }
  // Negates both screen axes.
  void SetMirrored(bool mirrored) { Mirrored = mirrored; }
  // Handles the mouse messages; true when the message was one of them.
  bool HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // The point of the unit sphere under a client-area point.
  D3DXVECTOR3 ScreenToVector(int x, int y) const;

  const D3DXMATRIX* GetRotationMatrix() const { return &Rotation; }
  const D3DXMATRIX* GetRotationDeltaMatrix() const { return &RotationDelta; }
  const D3DXMATRIX* GetTranslationMatrix() const { return &Translation; }
  const D3DXMATRIX* GetTranslationDeltaMatrix() const { return &TranslationDelta; }
  bool IsDragging() const { return Dragging; }

 private:
  int Width = 0;
  int Height = 0;
  float Radius = 1.0f;
  float TranslationRadius = 1.0f;
  D3DXQUATERNION DownRotation;
  D3DXQUATERNION CurrentRotation;
  D3DXVECTOR3 DownVector{0, 0, 0};
  D3DXMATRIX Rotation;
  D3DXMATRIX RotationDelta;
  D3DXMATRIX Translation;
  D3DXMATRIX TranslationDelta;
  bool Dragging = false;
  bool Mirrored = false;
  int LastX = 0;
  int LastY = 0;
};

class ViewCamera {
 public:
  // Eye at the origin looking along +Z with +Y up; a quarter-pi field of
  // view, aspect 1, near 1, far 1000.
  ViewCamera();

  void SetViewParams(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt, const D3DXVECTOR3& up);
  void SetProjParams(float fieldOfView, float aspect, float nearPlane, float farPlane);

  const D3DXVECTOR3& GetEyePt() const { return Eye; }
  const D3DXVECTOR3& GetLookatPt() const { return LookAt; }
  const D3DXVECTOR3& GetUpVec() const { return Up; }
  const D3DXVECTOR3& GetViewDir() const { return ViewDir; }
  const D3DXVECTOR3& GetCross() const { return Cross; }
  const D3DXMATRIX& GetViewMatrix() const { return View; }
  // The view's inverse without its translation: turns a sprite to face the
  // eye.
  const D3DXMATRIX& GetBillboardMatrix() const { return Billboard; }
  const D3DXMATRIX& GetProjMatrix() const { return Projection; }
  float GetFieldOfView() const { return FieldOfView; }
  float GetAspect() const { return Aspect; }
  float GetNearPlane() const { return NearPlane; }
  float GetFarPlane() const { return FarPlane; }

 private:
  D3DXVECTOR3 Eye, LookAt, Up, ViewDir, Cross;
  D3DXMATRIX View, Billboard, Projection;
  float FieldOfView, Aspect, NearPlane, FarPlane;
};
