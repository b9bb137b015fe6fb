// The player's input: mouse buttons, wheel and keys set the requests and
// pause flags the game acts on in its next frame; during play the pointer
// is held at the centre of the client area and its travel turns the view.
#include "game/GameController.h"
#include "game/PlayerWeapons.h"
#include "gameapp/GameApp.h"
#include "gameapp/MouseLook.h"
#include "gameapp/WeaponChoice.h"

namespace {

// Play is paused with both flags, resumed by clearing both.
void SetPlayPaused(GameController& game, PlayerWeapons& weapons, BYTE paused) {
  game.Paused = paused;
  weapons.Halted = paused;
}

POINT ClientCentre(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return POINT{client.right / 2, client.bottom / 2};
}

}  // namespace

LRESULT GameApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  GameController& game = *GameController::Instance();
  PlayerWeapons& weapons = *PlayerWeapons::Instance();
  // Until the main menu is first shown there is nothing for a click or a
  // key to drive: kept, it would act on the menu the moment it appears.
  MenuOverlay* menu = MenuReady() ? game.Menu : nullptr;

  switch (message) {
    case WM_LBUTTONDOWN:
      if (!menu) break;
      if (!weapons.Halted) {
        weapons.FireRequested = 1;
        if (weapons.CurrentWeapon == MachineGun) weapons.FireHeld = 1;
      }
      menu->ClickPending = 1;
      // The menu's Exit button.
      if (menu->ExitHovered == 1) SendMessageA(window, WM_CLOSE, 0, 0);
      break;

    case WM_LBUTTONUP:
      weapons.FireHeld = 0;
      break;

    case WM_RBUTTONDOWN:
      if (!menu) break;
      if (!weapons.Halted)
        SetPlayPaused(game, weapons, 1);
      else if (game.Paused == 1 && menu->MainMenuShown == 0)
        SetPlayPaused(game, weapons, 0);
      break;

    case WM_MOUSEMOVE: {
      POINT point{LONG(LOWORD(lParam)), LONG(HIWORD(lParam))};
      PointerX = float(point.x);
      PointerY = float(point.y);
      ClientToScreen(window, &point);
      CursorX = float(point.x);
      CursorY = float(point.y);
      MouseMoved = 1;
      break;
    }

    case WM_ACTIVATEAPP:
      // Away, the pointer is let go at once (a lost device steps no frame);
      // back, the first frame measures from the centre.
      away_ = wParam == FALSE;
      if (away_) {
        ConfinePointer(false);
        lookFromCentre_ = true;
      }
      break;

    case WM_MOUSEWHEEL:
      if (!menu) break;
      if (int next = NextWeaponOnWheel(weapons)) weapons.RequestWeapon(next);
      break;

    case WM_KEYUP: {
      const int key = int(wParam);
      if (menu && key != VK_F5 && menu->TopScoresShown == 1 && menu->NameEntryActive && menu->Scores) {
        if (key == VK_RETURN)
          menu->CompleteNameEntry();
        else
          menu->Scores->OnNameKey(key);
      }
      if (menu && key >= '1' && key <= '3' && WeaponHasAmmo(weapons, key - '0')) weapons.RequestWeapon(key - '0');
      if (key == VK_F5) {
        // At any time, the loading pictures and the menus included; the
        // next mouse-look step rebuilds the camera.
        SwitchFullscreen();
        CenterCursor();
        LookStraightAhead();
      }
      if (menu && key == VK_ESCAPE) {
        if (!weapons.Halted) {
          SetPlayPaused(game, weapons, 1);
        } else {
          if (game.Paused == 1 && menu->MainMenuShown == 0) SetPlayPaused(game, weapons, 0);
          // Escape on the main menu of a paused game quits.
          if (game.Paused == 1 && menu->MainMenuShown == 1) SendMessageA(window, WM_CLOSE, 0, 0);
        }
      }
      break;
    }

    default:
      break;
  }
  return RenderApp::HandleMessage(window, message, wParam, lParam);
}

void GameApp::CenterCursor() {
  POINT centre = ClientCentre(Window);
  ClientToScreen(Window, &centre);
  SetCursorPos(centre.x, centre.y);
  // A centre off the screen (a window larger than the screen or partly
  // beyond it) leaves the pointer at the screen's edge: the next movement
  // is measured from where it is, or every frame would swing the view.
  POINT placed = centre;
  if (GetCursorPos(&placed)) centre = placed;
  CenterX = float(centre.x);
  CenterY = float(centre.y);
  CursorX = CenterX;
  CursorY = CenterY;
}

void GameApp::LookStraightAhead() {
  const POINT point = ClientCentre(Window);
  Yaw = 0;
  Pitch = 0;
  BuildViewFromLook();
  PointerX = float(point.x);
  PointerY = float(point.y);
  // The next step sees the pointer where it was centred and turns nothing.
  MouseMoved = 1;
  CursorX = CenterX;
  CursorY = CenterY;
}

void GameApp::ResetMouseLook() {
  CenterCursor();
  LookStraightAhead();
}

void GameApp::BuildViewFromLook() {
  D3DXMatrixRotationY(&YawMatrix, LookRadians(Yaw));
  View = LookViewRotation(Yaw, Pitch);
  CameraRotation = LookCameraRotation(Yaw, Pitch);
  if (Device) Device->SetTransform(D3DTS_VIEW, &View);
}

void GameApp::MouseLookStep() {
  if (MouseMoved == 1) {
    const float dx = CursorX - CenterX, dy = CursorY - CenterY;
    if (dx != 0 || dy != 0) {
      const MenuOverlay* menu = GameController::Instance()->Menu;
      const OptionsScreen* options = menu ? menu->Options : nullptr;
      LookAngles angles = TurnByPointer({Yaw, Pitch}, dx, dy, options && options->InvertMouse == 1);
      Yaw = angles.Yaw;
      Pitch = angles.Pitch;
    }
    CenterCursor();
    MouseMoved = 0;
  }
  BuildViewFromLook();

  // The aiming pixel is the client area's centre, where the pointer is
  // held, taken in the back buffer's own coordinates: the window's place on
  // the desktop does not move the aim.
  const POINT centre = ClientCentre(Window);
  RECT client{};
  GetClientRect(Window, &client);
  const float scaleX = client.right > 0 ? float(BackBufferWidth) / float(client.right) : 1.0f;
  const float scaleY = client.bottom > 0 ? float(BackBufferHeight) / float(client.bottom) : 1.0f;
  D3DXMATRIX view;
  Device->GetTransform(D3DTS_VIEW, &view);
  LookPickPoints(float(centre.x) * scaleX, float(centre.y) * scaleY, float(BackBufferWidth), float(BackBufferHeight),
                 Projection, view, &FarPick, &NearPick);
}
