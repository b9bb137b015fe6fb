/*
 * Holds the mouse look's arithmetic with no window or device involved. TurnByPointer changes yaw
 * and pitch by the pointer's travel. The two rotation builders turn those angles into the view and
 * camera matrices. LookPickPoints maps a back-buffer pixel through the projection and the inverse
 * view to two world-space points.
 */
#include "gameapp/MouseLook.h"

namespace {

constexpr float kYawPerPixel = -0.022f;
constexpr float kPitchPerPixel = -0.0165f;
constexpr float kSensitivity = 4.0f;
constexpr float kFarDepth = 100.0f;
constexpr float kNearDepth = 10.0f;

}  // namespace

LookAngles TurnByPointer(LookAngles angles, float dx, float dy, bool invert) {
  if (dx == 0 && dy == 0) return angles;
  dx *= kYawPerPixel;
  dy *= kPitchPerPixel;
  if (invert) dy = -dy;
  // For example, 10 pixels right gives 10 * -0.022 * 4 = -0.88 degrees, so a yaw of 0.5 becomes
  // -0.38 and then wraps to 359.62.
  dx *= kSensitivity;
  dy *= kSensitivity;
  angles.Yaw += dx;
  if (angles.Yaw < 0) angles.Yaw += 360;
  // The negated test also catches exactly 360, which becomes 0.
  if (!(angles.Yaw < 360)) angles.Yaw -= 360;
  angles.Pitch += dy;
  if (angles.Pitch < -90)
    angles.Pitch = -90;
  else if (angles.Pitch > 90)
    angles.Pitch = 90;
  return angles;
}

float LookRadians(float degrees) { return degrees * 3.14f / 180.0f; }

D3DXMATRIX LookViewRotation(float yaw, float pitch) {
  D3DXMATRIX turn, tilt, view;
  D3DXMatrixRotationY(&turn, LookRadians(yaw));
  D3DXMatrixRotationX(&tilt, LookRadians(pitch));
  D3DXMatrixMultiply(&view, &turn, &tilt);
  return view;
}

D3DXMATRIX LookCameraRotation(float yaw, float pitch) {
  D3DXMATRIX tilt, turn, camera;
  D3DXMatrixRotationX(&tilt, LookRadians(-pitch));
  D3DXMatrixRotationY(&turn, LookRadians(-yaw));
  D3DXMatrixMultiply(&camera, &tilt, &turn);
  return camera;
}

void LookPickPoints(float pixelX, float pixelY, float backBufferWidth, float backBufferHeight,
                    const D3DXMATRIX& projection, const D3DXMATRIX& view, D3DXVECTOR3* farPick,
                    D3DXVECTOR3* nearPick) {
  // The pixel goes to the -1..1 range and is then divided by the projection's scale to give a
  // view-space slope. The centre pixel, 400 of 800, gives 0: straight ahead.
  const float x = (2 * pixelX / backBufferWidth - 1) / projection._11;
  const float y = -(2 * pixelY / backBufferHeight - 1) / projection._22;
  D3DXMATRIX inverse;
  // If the view cannot be inverted, the identity is used, so the points stay in view space.
  if (!D3DXMatrixInverse(&inverse, nullptr, &view)) D3DXMatrixIdentity(&inverse);
  // Only the rotation: the eye stands at the origin.
  auto turn = [&inverse](float vx, float vy, float vz) {
    // This is a row vector times the upper 3x3 of the inverse, following D3DX's row-vector
    // convention.
    return D3DXVECTOR3(vx * inverse._11 + vy * inverse._21 + vz * inverse._31,
                       vx * inverse._12 + vy * inverse._22 + vz * inverse._32,
                       vx * inverse._13 + vy * inverse._23 + vz * inverse._33);
  };
  *farPick = turn(x, y, kFarDepth);
  *nearPick = turn(x, y, kNearDepth);
}
