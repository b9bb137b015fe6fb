/*
 * Wraps Direct3D 8 and D3DX chores for the samples. Both loaders first resolve the file with
 * LocateMediaFile and return its failure unchanged. PointToRotation maps a point to a trackball
 * rotation, and CursorToRotation feeds it the cursor's position. Arcball keeps a rotation and a
 * translation that mouse messages update; it needs SetWindow with the client size first, since
 * ScreenToVector scales by Width, Height and Radius. ViewCamera recomputes its derived vectors and
 * matrices whenever its parameters are set, so its getters need no update call.
 */
#include "app/D3DHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/AppUtil.h"

void FillMaterial(D3DMATERIAL8& material, float r, float g, float b, float a) {
  std::memset(&material, 0, sizeof material);
  material.Diffuse = {r, g, b, a};
  material.Ambient = {r, g, b, a};
}

void FillLight(D3DLIGHT8& light, D3DLIGHTTYPE type, float x, float y, float z) {
  std::memset(&light, 0, sizeof light);
  light.Type = type;
  // Only the diffuse colour is set. Its alpha, the ambient and specular colours, attenuation and
  // cone angles stay zero.
  light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 1.0f;
  light.Position = {x, y, z};
  D3DXVECTOR3 direction(x, y, z);
  D3DXVec3Normalize(&direction, &direction);
  light.Direction = direction;
  light.Range = 1000.0f;
}

HRESULT LoadMediaTexture(IDirect3DDevice8* device, const char* fileName, IDirect3DTexture8** texture,
                         D3DFORMAT format) {
  char path[MAX_PATH];
  HRESULT hr = LocateMediaFile(path, sizeof path, fileName);
  if (FAILED(hr)) return hr;
  const DWORD filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;
  // D3DX_DEFAULT for size and mip count takes the size from the file and builds a full mip chain.
  // The managed pool lets the runtime restore the texture after a device reset.
  return D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, format,
                                      D3DPOOL_MANAGED, filter, filter, 0, nullptr, nullptr, texture);
}

HRESULT ApplyColorKey(IDirect3DTexture8* texture, DWORD colorKey) {
  if (!texture) return E_INVALIDARG;
  D3DSURFACE_DESC desc;
  HRESULT hr = texture->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;
  // Example: colorKey 0x00FF00FF on A1R5G5B5 gives r 31 << 10 = 0x7C00, g 0 and b 31, so the key
  // is 0xFC1F. Because the alpha bit is set, only opaque texels match.
  const DWORD r = (colorKey >> 16) & 0xFF, g = (colorKey >> 8) & 0xFF, b = colorKey & 0xFF;
  DWORD key;
  size_t texelBytes;
  switch (desc.Format) {
    case D3DFMT_A4R4G4B4:
      key = 0xF000 | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
      texelBytes = 2;
      break;
    case D3DFMT_A1R5G5B5:
      key = 0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      texelBytes = 2;
      break;
    case D3DFMT_A8R8G8B8:
      // Here the key is compared whole, alpha byte included, so an opaque texel matches only a key
      // whose alpha byte is 0xFF.
      key = colorKey;
      texelBytes = 4;
      break;
    default:
      return E_FAIL;
  }
  D3DLOCKED_RECT locked;
  hr = texture->LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  for (UINT y = 0; y < desc.Height; ++y) {
    BYTE* row = static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch;
    for (UINT x = 0; x < desc.Width; ++x) {
      if (texelBytes == 2) {
        WORD* texel = reinterpret_cast<WORD*>(row) + x;
        if (*texel == key) *texel = 0;
      } else {
        DWORD* texel = reinterpret_cast<DWORD*>(row) + x;
        if (*texel == key) *texel = 0;
      }
    }
  }
  // Only level 0 is keyed; the other mip levels keep the key colour.
  texture->UnlockRect(0);
  return S_OK;
}

HRESULT LoadShaderFile(IDirect3DDevice8* device, const char* fileName, const DWORD* declaration, DWORD* handle) {
  char path[MAX_PATH];
  HRESULT hr = LocateMediaFile(path, sizeof path, fileName);
  if (FAILED(hr)) return hr;
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  hr = D3DXAssembleShaderFromFile(path, 0, nullptr, &code, &errors);
  if (errors) errors->Release();
  if (FAILED(hr)) {
    if (code) code->Release();
    return hr;
  }
  if (!code) return E_FAIL;
  hr = device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), handle, 0);
  code->Release();
  return hr;
}

D3DXMATRIX CubeFaceViewMatrix(DWORD face) {
  // Entries follow the cube-face order +X, -X, +Y, -Y, +Z, -Z. The ±Y faces take a Z up vector,
  // because up cannot be parallel to the view direction.
  static const D3DXVECTOR3 kLook[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  static const D3DXVECTOR3 kUp[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
  D3DXMATRIX view;
  D3DXMatrixIdentity(&view);
  if (face >= 6) return view;
  const D3DXVECTOR3 eye(0, 0, 0);
  D3DXMatrixLookAtLH(&view, &eye, &kLook[face], &kUp[face]);
  return view;
}

D3DXQUATERNION PointToRotation(float x, float y, float radius) {
  D3DXQUATERNION rotation;
  D3DXQuaternionIdentity(&rotation);
  if (x == 0.0f && y == 0.0f) return rotation;
  // On the sphere near the centre, on the hyperbola further out, so that the
  // rotation keeps growing smoothly towards the edges.
  float d2 = x * x + y * y;
  float d = std::sqrt(d2);
  // At d = radius/√2 both surfaces give z = radius/√2, so they join without a step. Example:
  // radius 1 and point (0.5, 0) give z = 0.866, a chord to the pole of 0.518 and a sine of 0.259,
  // which is a 30° turn about -Y.
  float z = d < radius * 0.70710678f ? std::sqrt(radius * radius - d2) : radius * radius / (2.0f * d);
  D3DXVECTOR3 point(x, y, z), pole(0, 0, radius), axis, apart;
  D3DXVec3Cross(&axis, &point, &pole);
  apart = point - pole;
  float sine = std::clamp(D3DXVec3Length(&apart) / (2.0f * radius), -1.0f, 1.0f);
  D3DXQuaternionRotationAxis(&rotation, &axis, 2.0f * std::asin(sine));
  return rotation;
}

D3DXQUATERNION CursorToRotation(HWND window, float radius) {
  POINT cursor;
  RECT client;
  D3DXQUATERNION identity;
  D3DXQuaternionIdentity(&identity);
  if (!GetCursorPos(&cursor) || !ScreenToClient(window, &cursor) || !GetClientRect(window, &client)) return identity;
  float halfWidth = (client.right - client.left) / 2.0f, halfHeight = (client.bottom - client.top) / 2.0f;
  if (halfWidth <= 0.0f || halfHeight <= 0.0f) return identity;
  // The client area is mapped to -1..1 with y flipped: in a 200-pixel-wide window, x = 150 gives
  // 0.5.
  return PointToRotation((cursor.x - halfWidth) / halfWidth, (halfHeight - cursor.y) / halfHeight, radius);
}

Arcball::Arcball() {
  D3DXQuaternionIdentity(&DownRotation);
  D3DXQuaternionIdentity(&CurrentRotation);
  D3DXMatrixIdentity(&Rotation);
  D3DXMatrixIdentity(&RotationDelta);
  D3DXMatrixIdentity(&Translation);
  D3DXMatrixIdentity(&TranslationDelta);
}

void Arcball::SetWindow(int width, int height, float radius) {
  Width = width;
  Height = height;
  Radius = radius;
}

D3DXVECTOR3 Arcball::ScreenToVector(int x, int y) const {
  // Unlike PointToRotation, x is measured from the right: Width 200, Radius 1 and x = 150 give sx
  // = -0.5. Here y grows downward.
  float sx = (Width / 2.0f - x) / (Radius * Width / 2.0f);
  float sy = (y - Height / 2.0f) / (Radius * Height / 2.0f);
  if (Mirrored) {
    sx = -sx;
    sy = -sy;
  }
  float sz = 0.0f;
  float mag = sx * sx + sy * sy;
  if (mag > 1.0f) {
    float scale = 1.0f / std::sqrt(mag);
    sx *= scale;
    sy *= scale;
  } else {
    sz = std::sqrt(1.0f - mag);
  }
  return D3DXVECTOR3(sx, sy, sz);
}

bool Arcball::HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
      Dragging = true;
      DownVector = ScreenToVector(x, y);
      // Each move is measured from this press point and rotation, not from the previous move.
      DownRotation = CurrentRotation;
      return true;
    case WM_LBUTTONUP:
      Dragging = false;
      return true;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      LastX = x;
      LastY = y;
      return true;
    case WM_MOUSEMOVE:
      if ((wParam & MK_LBUTTON) && Dragging) {
        // The arc from the down point to here, as a rotation.
        D3DXVECTOR3 now = ScreenToVector(x, y), axis;
        D3DXVec3Cross(&axis, &DownVector, &now);
        // For unit vectors, (cross, dot) is a quaternion that turns by twice the angle between
        // them.
        D3DXQUATERNION arc(axis.x, axis.y, axis.z, D3DXVec3Dot(&DownVector, &now));
        D3DXQuaternionMultiply(&CurrentRotation, &DownRotation, &arc);
        D3DXMatrixRotationQuaternion(&Rotation, &CurrentRotation);
        // RotationDelta holds the whole arc since the press, not the change since the last move.
        D3DXMatrixRotationQuaternion(&RotationDelta, &arc);
      } else if (wParam & (MK_RBUTTON | MK_MBUTTON)) {
        float dx = Width ? (x - LastX) * TranslationRadius / Width : 0.0f;
        float dy = Height ? (y - LastY) * TranslationRadius / Height : 0.0f;
        // A right drag pans, with x negated and y upward. A middle drag moves along z at five
        // times the vertical motion.
        if (wParam & MK_RBUTTON)
          D3DXMatrixTranslation(&TranslationDelta, -2.0f * dx, 2.0f * dy, 0.0f);
        else
          D3DXMatrixTranslation(&TranslationDelta, 0.0f, 0.0f, 5.0f * dy);
        // Translation accumulates every delta, and LastX and LastY advance so the next delta
        // starts here.
        D3DXMatrixMultiply(&Translation, &Translation, &TranslationDelta);
        LastX = x;
        LastY = y;
      }
      return true;
    default:
      return false;
  }
}

ViewCamera::ViewCamera() {
  SetViewParams(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
  SetProjParams(0.7853982f, 1.0f, 1.0f, 1000.0f);
}

void ViewCamera::SetViewParams(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt, const D3DXVECTOR3& up) {
  Eye = eye;
  LookAt = lookAt;
  Up = up;
  D3DXVECTOR3 direction = lookAt - eye;
  D3DXVec3Normalize(&ViewDir, &direction);
  D3DXVec3Cross(&Cross, &ViewDir, &Up);
  D3DXMatrixLookAtLH(&View, &Eye, &LookAt, &Up);
  if (!D3DXMatrixInverse(&Billboard, nullptr, &View)) D3DXMatrixIdentity(&Billboard);
  // Clearing the translation row leaves only the rotation.
  Billboard._41 = Billboard._42 = Billboard._43 = 0.0f;
}

void ViewCamera::SetProjParams(float fieldOfView, float aspect, float nearPlane, float farPlane) {
  FieldOfView = fieldOfView;
  Aspect = aspect;
  NearPlane = nearPlane;
  FarPlane = farPlane;
  float yScale = 1.0f / std::tan(fieldOfView / 2.0f);
  // Left-handed depth maps z = near to 0 and z = far to 1. Example: near 1 and far 1000 give depth
  // 1.001 and _43 -1.001.
  float depth = farPlane / (farPlane - nearPlane);
  std::memset(&Projection, 0, sizeof Projection);
  Projection._11 = yScale / aspect;
  Projection._22 = yScale;
  Projection._33 = depth;
  Projection._34 = 1.0f;
  // Setting _34 to 1 copies view-space z into w for the perspective divide.
  Projection._43 = -nearPlane * depth;
}
