// The framework's Direct3D helpers: initialisers, colour key, cube-face
// views, the trackball rotation, the arcball, the view camera, and the
// shader loader's failure on a device without vertex shaders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/D3DHelpers.h"
#include "tests/support/StubDevice.h"
#include "tests/support/TempFolder.h"

namespace {

// Compares all 16 elements to within 1e-5 and labels each failure with the element's row and
// column.
void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
}

void ExpectVectorNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// The 0x7F fill leaves non-zero garbage in every field, so the zero checks below show that
// FillMaterial writes specular, emissive and power itself.
TEST(D3DHelpers, MaterialAndLight) {
  D3DMATERIAL8 material;
  std::memset(&material, 0x7F, sizeof material);
  FillMaterial(material, 1, 1, 1, 1);
  EXPECT_EQ(material.Diffuse.r, 1.0f);
  EXPECT_EQ(material.Diffuse.a, 1.0f);
  EXPECT_EQ(material.Ambient.g, 1.0f);
  EXPECT_EQ(material.Ambient.a, 1.0f);
  D3DCOLORVALUE zero{0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&material.Specular, &zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&material.Emissive, &zero, sizeof zero), 0);
  EXPECT_EQ(material.Power, 0.0f);

  D3DLIGHT8 light;
  std::memset(&light, 0x7F, sizeof light);
  // The direction (3, 0, 4) has length 5, so it is stored normalised as (0.6, 0, 0.8), while the
  // position keeps the raw x of 3.
  FillLight(light, D3DLIGHT_DIRECTIONAL, 3, 0, 4);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Diffuse.r, 1.0f);
  EXPECT_EQ(light.Diffuse.b, 1.0f);
  EXPECT_EQ(light.Diffuse.a, 0.0f);
  EXPECT_EQ(light.Position.x, 3.0f);
  EXPECT_FLOAT_EQ(light.Direction.x, 0.6f);
  EXPECT_FLOAT_EQ(light.Direction.z, 0.8f);
  EXPECT_EQ(light.Range, 1000.0f);
  EXPECT_EQ(light.Specular.r, 0.0f);
  EXPECT_EQ(light.Attenuation0, 0.0f);
}

// Each face's view must turn that face's look direction into +z and its up vector into +y. Face 6
// is outside the six faces and gives the identity.
TEST(D3DHelpers, CubeFaceViewsLookAlongEachAxis) {
  const D3DXVECTOR3 look[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const D3DXVECTOR3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
  for (DWORD face = 0; face < 6; ++face) {
    D3DXMATRIX view = CubeFaceViewMatrix(face);
    D3DXVECTOR3 ahead, top;
    D3DXVec3TransformNormal(&ahead, &look[face], &view);
    D3DXVec3TransformNormal(&top, &up[face], &view);
    ExpectVectorNear(ahead, {0, 0, 1}, "look direction becomes +z");
    ExpectVectorNear(top, {0, 1, 0}, "up becomes +y");
  }
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  ExpectMatrixNear(CubeFaceViewMatrix(6), identity, "no seventh face");
}

// For x 0.5 on a radius-1 ball the point lies on the sphere at z = sqrt(1 - 0.25), about 0.866,
// which is 30 degrees from the pole. For x 1 it lies on the hyperbola at z = 1 / (2 * 1) = 0.5.
TEST(D3DHelpers, TrackballRotations) {
  struct Case {
    const char* name;
    float x, y, radius;
    D3DXVECTOR3 axis;  // expected direction of the axis
    float angle;
  } cases[] = {
      {"centre", 0, 0, 1, {0, 0, 0}, 0},
      // On the sphere: the angle between the point and the pole, 30 degrees.
      {"right, on the sphere", 0.5f, 0, 1, {0, -1, 0}, D3DX_PI / 6},
      {"up, on the sphere", 0, 0.5f, 1, {1, 0, 0}, D3DX_PI / 6},
      // On the hyperbola z = r^2 / 2d.
      {"right edge", 1, 0, 1, {0, -1, 0}, 2 * std::asin(std::sqrt(1.25f) / 2)},
      // Far beyond a small sphere the sine is clamped: half a turn.
      {"clamped", 1, 0, 0.1f, {0, -1, 0}, D3DX_PI},
  };
  for (const Case& c : cases) {
    D3DXQUATERNION q = PointToRotation(c.x, c.y, c.radius);
    D3DXVECTOR3 axis;
    float angle;
    D3DXQuaternionToAxisAngle(&q, &axis, &angle);
    EXPECT_NEAR(angle, c.angle, 1e-4f) << c.name;
    // The centre gives a zero angle and no usable axis, so the axis is compared only when a turn
    // is expected.
    if (c.angle > 0) {
      D3DXVec3Normalize(&axis, &axis);
      ExpectVectorNear(axis, c.axis, c.name);
    }
  }
}

// Packs client coordinates the way mouse messages carry them in lParam.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// In a 200 x 100 window the centre (100, 50) maps to +z. The left edge maps to +x and the bottom
// edge to +y, so screen x is negated and screen y is not. A point beyond the circle is pulled back
// onto its rim.
TEST(Arcball, DragRotatesAndButtonsTranslate) {
  Arcball ball;
  ball.SetWindow(200, 100, 1.0f);
  D3DXMATRIX identity, expected;
  D3DXMatrixIdentity(&identity);
  ExpectMatrixNear(*ball.GetRotationMatrix(), identity, "fresh rotation");
  ExpectMatrixNear(*ball.GetTranslationMatrix(), identity, "fresh translation");
  ExpectVectorNear(ball.ScreenToVector(100, 50), {0, 0, 1}, "centre");
  ExpectVectorNear(ball.ScreenToVector(0, 50), {1, 0, 0}, "left edge");
  ExpectVectorNear(ball.ScreenToVector(100, 100), {0, 1, 0}, "bottom edge");
  ExpectVectorNear(ball.ScreenToVector(400, 50), {-1, 0, 0}, "outside: back onto the circle");

  // A quarter of the width to the right is a 30-degree arc: a 60-degree turn.
  EXPECT_TRUE(ball.HandleMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 50)));
  // Dragging starts only on a handled button-down and ends at button-up.
  EXPECT_TRUE(ball.IsDragging());
  ball.HandleMessage(nullptr, WM_MOUSEMOVE, MK_LBUTTON, At(150, 50));
  D3DXMatrixRotationY(&expected, -D3DX_PI / 3);
  ExpectMatrixNear(*ball.GetRotationMatrix(), expected, "after the drag");
  ExpectMatrixNear(*ball.GetRotationDeltaMatrix(), expected, "the arc");
  ball.HandleMessage(nullptr, WM_LBUTTONUP, 0, At(150, 50));
  EXPECT_FALSE(ball.IsDragging());
  // Once the button is up, moves leave the rotation alone.
  ball.HandleMessage(nullptr, WM_MOUSEMOVE, 0, At(10, 10));
  ExpectMatrixNear(*ball.GetRotationMatrix(), expected, "moves without a button change nothing");
  // A second drag continues from there.
  ball.HandleMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 50));
  // The new drag starts from the rotation already accumulated, so the same 50-pixel arc doubles
  // it.
  ball.HandleMessage(nullptr, WM_MOUSEMOVE, MK_LBUTTON, At(150, 50));
  D3DXMatrixRotationY(&expected, -2 * D3DX_PI / 3);
  ExpectMatrixNear(*ball.GetRotationMatrix(), expected, "two drags");
  ball.HandleMessage(nullptr, WM_LBUTTONUP, 0, At(150, 50));

  // A right-button drag of 20 pixels right and 10 down is a tenth of each side. It translates x by
  // -0.2 and y by +0.2.
  ball.HandleMessage(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, At(0, 0));
  ball.HandleMessage(nullptr, WM_MOUSEMOVE, MK_RBUTTON, At(20, 10));  // a tenth of each side
  D3DXMatrixTranslation(&expected, -0.2f, 0.2f, 0);
  ExpectMatrixNear(*ball.GetTranslationDeltaMatrix(), expected, "right-button step");
  // A middle-button move of 10 pixels down adds 0.5 in z. The full translation holds both steps.
  ball.HandleMessage(nullptr, WM_MBUTTONDOWN, MK_MBUTTON, At(0, 0));
  ball.HandleMessage(nullptr, WM_MOUSEMOVE, MK_MBUTTON, At(0, 10));
  D3DXMatrixTranslation(&expected, -0.2f, 0.2f, 0.5f);
  ExpectMatrixNear(*ball.GetTranslationMatrix(), expected, "both steps");
  // A message the ball does not use returns false.
  EXPECT_FALSE(ball.HandleMessage(nullptr, WM_KEYDOWN, 0, 0));

  // Mirroring flips the sign of x, so the left edge maps to -x.
  ball.SetMirrored(true);
  ExpectVectorNear(ball.ScreenToVector(0, 50), {-1, 0, 0}, "mirrored left edge");
}

// The defaults are an eye at the origin looking along +z, a field of view of pi/4, aspect 1, near
// 1 and far 1000. So _11 = 1 / tan(pi/8) and _43 = -near * far / (far - near) = -1000/999.
TEST(ViewCamera, DefaultsAndViews) {
  ViewCamera camera;
  D3DXMATRIX identity, projection;
  D3DXMatrixIdentity(&identity);
  ExpectMatrixNear(camera.GetViewMatrix(), identity, "looking along +z from the origin");
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1, 1, 1000);
  ExpectMatrixNear(camera.GetProjMatrix(), projection, "quarter-pi projection");
  EXPECT_NEAR(camera.GetProjMatrix()._11, 1 / std::tan(D3DX_PI / 8), 1e-5f);
  EXPECT_NEAR(camera.GetProjMatrix()._43, -1000.0f / 999, 1e-5f);

  // With fov 1, aspect 2, near 0.5 and far 100: _11 = cot(0.5) / 2 and _33 = 100 / (100 - 0.5).
  camera.SetProjParams(1.0f, 2.0f, 0.5f, 100);
  EXPECT_NEAR(camera.GetProjMatrix()._11, 1 / std::tan(0.5f) / 2, 1e-5f);
  EXPECT_NEAR(camera.GetProjMatrix()._33, 100 / 99.5f, 1e-5f);

  // An eye at x 2 looking at x 5 faces +x. That direction crossed with up (0, 1, 0) is (0, 0, 1),
  // and the look-at point is 3 units ahead.
  camera.SetViewParams(D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(0, 1, 0));
  ExpectVectorNear(camera.GetViewDir(), {1, 0, 0}, "view direction");
  ExpectVectorNear(camera.GetCross(), {0, 0, 1}, "view x up");
  D3DXVECTOR3 ahead;
  D3DXVec3TransformCoord(&ahead, &camera.GetLookatPt(), &camera.GetViewMatrix());
  ExpectVectorNear(ahead, {0, 0, 3}, "look-at point ahead of the eye");
  // The billboard undoes the view's turn and keeps no translation.
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &camera.GetBillboardMatrix(), &camera.GetViewMatrix());
  // The billboard keeps no translation while the view does, so the translation row is cleared
  // before the product is compared with the identity.
  product._41 = product._42 = product._43 = 0;
  ExpectMatrixNear(product, identity, "billboard x view");
  EXPECT_EQ(camera.GetBillboardMatrix()._41, 0.0f);
}

// A 4 x 2 texture with a row pitch wider than the row, and its texels.
constexpr UINT kPitch = 20;
// A row of four 4-byte texels takes 16 bytes, less than the 20-byte pitch. Addressing must
// therefore step by the pitch, and bytes 16 to 19 of each row are padding.
stub::Texture Texture4x2(D3DFORMAT format) { return stub::Texture(4, 2, 1, 0, format, D3DPOOL_MANAGED, kPitch); }
// Copies the low texelBytes bytes of the value, which on little-endian Windows is the texel's
// encoding.
void SetTexel(stub::Texture& texture, int x, int y, size_t texelBytes, DWORD value) {
  std::memcpy(&texture.Bytes()[y * kPitch + x * texelBytes], &value, texelBytes);
}
DWORD Texel(stub::Texture& texture, int x, int y, size_t texelBytes) {
  DWORD value = 0;
  std::memcpy(&value, &texture.Bytes()[y * kPitch + x * texelBytes], texelBytes);
  return value;
}

// Each keyed value is magenta encoded in its format, and each other value differs only in its
// lowest blue bit. The checkerboard puts both kinds next to each other, so only exact matches may
// be cleared to 0.
TEST(D3DHelpers, ColorKeyClearsMatchingTexels) {
  const DWORD key = 0xFFFF00FF;  // magenta
  struct Case {
    D3DFORMAT format;
    size_t texelBytes;
    DWORD keyed, other;
  } cases[] = {
      {D3DFMT_A4R4G4B4, 2, 0xFF0F, 0xFF0E},
      {D3DFMT_A1R5G5B5, 2, 0xFC1F, 0xFC1E},
      {D3DFMT_A8R8G8B8, 4, 0xFFFF00FF, 0xFFFF00FE},
  };
  for (const Case& c : cases) {
    stub::Texture texture = Texture4x2(c.format);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) SetTexel(texture, x, y, c.texelBytes, (x + y) % 2 ? c.keyed : c.other);
    // The last byte of the first row's padding must survive.
    texture.Bytes()[kPitch - 1] = 0x5A;  // beyond the row: untouched
    ASSERT_EQ(ApplyColorKey(&texture, key), S_OK) << c.format;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Texel(texture, x, y, c.texelBytes), (x + y) % 2 ? 0u : c.other) << c.format;
    EXPECT_EQ(texture.Bytes()[kPitch - 1], 0x5A);
    // The texture must be unlocked again after the key is applied.
    EXPECT_EQ(texture.locks, 0);
  }
  // An R5G6B5 texture is refused with E_FAIL and is left unlocked.
  stub::Texture other = Texture4x2(D3DFMT_R5G6B5);
  EXPECT_EQ(ApplyColorKey(&other, key), E_FAIL);
  EXPECT_EQ(other.locks, 0);
}

using ShaderFiles = TempFolderTest;

// The stub device has no vertex shaders. The file is found, but the call fails with E_NOTIMPL and
// leaves the caller's handle untouched. A missing file gives E_FAIL instead.
TEST_F(ShaderFiles, NoVertexShadersOnThisDevice) {
  stub::Device device;
  Put("wave.vsh", "vs.1.1\nmov oPos, v0\n");
  DWORD declaration[] = {0xFFFFFFFF};
  DWORD handle = 1234;
  HRESULT hr = LoadShaderFile(&device, "wave.vsh", declaration, &handle);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(hr, E_NOTIMPL);  // the assembler's answer, not the locator's
  EXPECT_EQ(handle, 1234u);
  EXPECT_EQ(LoadShaderFile(&device, "absent.vsh", declaration, &handle), E_FAIL);

  // A missing texture file gives E_FAIL and leaves the output pointer null.
  IDirect3DTexture8* texture = nullptr;
  EXPECT_EQ(LoadMediaTexture(&device, "absent.tga", &texture, D3DFMT_A8R8G8B8), E_FAIL);
  EXPECT_EQ(texture, nullptr);
}

}  // namespace
