#pragma once
// The arithmetic of the mouse look, apart from the window and the device:
// the pointer's travel turns yaw and pitch (degrees), the two angles give
// the view rotation and its inverse, and a pixel of the back buffer gives
// the two aiming points along its ray.
#include <d3dx8.h>

struct LookAngles {
  float Yaw = 0;    // [0, 360)
  float Pitch = 0;  // [-90, 90]
};

// A pixel to the right turns the yaw by -0.088 degrees, a pixel down the
// pitch by -0.066 (+0.066 inverted); yaw wraps, pitch stops at the vertical.
LookAngles TurnByPointer(LookAngles angles, float dx, float dy, bool invert);

// Degrees as the game converts them, with 3.14 for pi.
float LookRadians(float degrees);

// RotY(yaw) x RotX(pitch): the pitch turns after the yaw.
D3DXMATRIX LookViewRotation(float yaw, float pitch);
// RotX(-pitch) x RotY(-yaw): view directions into world directions.
D3DXMATRIX LookCameraRotation(float yaw, float pitch);

// The view-space points (x, y, 100) and (x, y, 10) under a back-buffer
// pixel, turned into world space by the inverse of the view.
void LookPickPoints(float pixelX, float pixelY, float backBufferWidth, float backBufferHeight,
                    const D3DXMATRIX& projection, const D3DXMATRIX& view, D3DXVECTOR3* farPick,
                    D3DXVECTOR3* nearPick);
