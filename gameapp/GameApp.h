#pragma once
// The game's application object: the framework's hooks filled with the
// game. It shows the splash while the game loads and the loading pictures
// on the first frames, sets the fixed states, lights, fog and projection
// after every device creation and reset, applies the video options, turns
// the view with the mouse and hands each frame to the game controller, with
// the menus on top while play is halted.
#include <d3d8.h>
#include <d3dx8.h>
#include <windows.h>

#include "app/RenderApp.h"
#include "scene/ScreenImage.h"

class GameApp : public RenderApp {
 public:
  static constexpr int LoadingPictureCount = 5;
  static constexpr D3DCOLOR ClearColour = 0xFF5987B3;

  GameApp();
  ~GameApp() override;

  HRESULT AcceptDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) override;
  HRESULT InitOnce() override;
  HRESULT CreateDeviceResources() override;
  HRESULT RestoreDeviceResources() override;
  HRESULT Update() override;
  HRESULT Draw() override;
  HRESULT ReleaseVolatileResources() override;
  HRESULT DestroyDeviceResources() override;
  HRESULT Shutdown() override;
  HRESULT Idle() override;
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  void AdvanceLoadingScreen();
  void CenterCursor();
  void ResetMouseLook();
  // One step of the mouse look: the view turned by the pointer's travel
  // from the centre, the view transform set, the aiming points rebuilt.
  void MouseLookStep();
  // The view, the camera rotation and the device's view transform from the
  // current yaw and pitch: what is drawn, what is culled and where the gun
  // and its shots point always agree, also after a device reset.
  void BuildViewFromLook();

  // The white material, stage 0, lighting, three directional lights, the red
  // range fog and the projection for a back buffer of this aspect ratio.
  // E_FAIL when a light cannot be set or switched on.
  static HRESULT SetFixedRenderStates(IDirect3DDevice8* device, float aspectRatio, D3DXMATRIX* projection);

  // Held while the game loads; deleted once the loading pictures end.
  ScreenImage* Splash = nullptr;
  ScreenImage* LoadingImages[LoadingPictureCount] = {};
  float AspectRatio = 1.0f;
  D3DXMATRIX Projection;
  float PointerX = 0, PointerY = 0;
  DWORD MouseMoved = 0;
  float CursorX = 0, CursorY = 0;
  float CenterX = 0, CenterY = 0;
  float Yaw = 0, Pitch = 0;
  D3DXMATRIX YawMatrix;
  D3DXMATRIX View;
  D3DXMATRIX CameraRotation;
  BYTE FirstFrameDone = 0;
  D3DXVECTOR3 FarPick{0, 0, 100};
  D3DXVECTOR3 NearPick{0, 0, 10};
  // -1 while the device has no mode of that kind.
  INT Mode800x600x16 = -1;
  INT Mode800x600x32 = -1;
  INT ModeHighest16 = -1;
  INT ModeHighest32 = -1;
  float LoadingClock = 0;
  float LoadingLastSwitch = 0;
  float LoadingStep = 1.8f;
  INT LoadingIndex = 0;
  BYTE LoadingActive = 0;
  BYTE ShowSystemCursor = 0;

 private:
  void ApplyVideoOptions();
  // Yaw and pitch back to 0 and the pointer at the centre.
  void LookStraightAhead();
  void FindModeIndices();
  // Keeps the pointer inside the client area while play runs and lets it
  // go while the menus are up.
  void ConfinePointer(bool confine);
  bool GameLoaded() const;
  // The main menu has been shown: until then the loading pictures are up
  // and a click or key has nothing to act on.
  bool MenuReady() const;

  bool pointerConfined_ = false;
  // The next running frame measures the pointer from the centre: play
  // stood still (menus, pause, game over) or the player was away.
  bool lookFromCentre_ = true;
  // Another program has the focus, or the window is minimised: the
  // pointer is not the game's to hold, and its travel turns nothing.
  bool away_ = false;
};
