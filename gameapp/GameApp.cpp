#include "gameapp/GameApp.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/D3DHelpers.h"
#include "game/GameController.h"
#include "game/PlayerWeapons.h"
#include "gameapp/ModeChoice.h"
#include "scene/ScreenFrame.h"
#include "sound/GameSound.h"
#include "support/Settings.h"
#include "support/WindowHolder.h"

namespace {

constexpr float kPictureWidth = 640.0f;
constexpr float kPictureHeight = 499.0f;
constexpr float kFieldOfView = 0.81681406f;  // 0.26 pi, divided by the aspect ratio
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 9000.0f;
constexpr float kFogStart = 1.0f;
constexpr float kFogEnd = 500.0f;
constexpr D3DCOLOR kFogColour = 0x00FF0000;

DWORD FloatBits(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A splash or loading picture over the whole client area, at its own shape:
// what it does not cover shows what is already there.
void DrawPicture(ScreenImage* picture, float width, float height) {
  const ScreenFrame frame = ScreenFrame::ForPicture(width, height, kPictureWidth, kPictureHeight);
  picture->SetSize(frame.Width, frame.Height);
  picture->SetPosition(frame.Left, frame.Top);
  picture->Draw();
}

OptionsScreen* Options() {
  MenuOverlay* menu = GameController::Instance()->Menu;
  return menu ? menu->Options : nullptr;
}

}  // namespace

GameApp::GameApp() {
  WindowHolder::Instance = new WindowHolder;
  WindowTitle = "Pelmora";
  UseDepthBuffer = 1;
  ShowCursorWhenFullscreen = 1;
  MinDepthBits = 16;
  MinStencilBits = 4;
  CreationWidth = 640;
  CreationHeight = 480;
  D3DXMatrixIdentity(&Projection);
  D3DXMatrixIdentity(&YawMatrix);
  D3DXMatrixIdentity(&View);
  D3DXMatrixIdentity(&CameraRotation);
}

GameApp::~GameApp() {
  delete Splash;
  for (ScreenImage* picture : LoadingImages) delete picture;
}

bool GameApp::GameLoaded() const { return GameController::Instance()->Menu != nullptr; }

bool GameApp::MenuReady() const { return GameLoaded() && FirstFrameDone == 1 && LoadingActive == 0; }

HRESULT GameApp::AcceptDevice(D3DCAPS8*, DWORD behavior, D3DFORMAT) {
  // Hardware vertex processing alone (or the pure device) is refused:
  // mixed processing on hardware with transform and lighting, software elsewhere.
  return (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) ? E_FAIL : S_OK;
}

HRESULT GameApp::InitOnce() {
  if (WindowHolder::Instance) WindowHolder::Instance->window = Window;
  return S_OK;
}

HRESULT GameApp::CreateDeviceResources() {
  // A device made again (the fall-back to a window) finds the pictures made
  // the first time and gives them the new device. Once the game has loaded
  // they are gone and not shown again.
  const bool picturesShown = FirstFrameDone == 0 || LoadingActive;
  if (picturesShown) {
    if (!Splash) Splash = new ScreenImage("menu.tga", kPictureWidth, kPictureHeight, 0, 0);
    Splash->CreateDeviceResources(Device);
    Splash->RestoreDeviceResources();
    for (int i = 0; i < LoadingPictureCount; ++i) {
      if (!LoadingImages[i]) {
        char name[32];
        std::snprintf(name, sizeof name, "load_%d.tga", i);
        LoadingImages[i] = new ScreenImage(name, kPictureWidth, kPictureHeight, 0, 0);
      }
      LoadingImages[i]->CreateDeviceResources(Device);
    }
  }

  GameController* game = GameController::Instance();
  if (FirstFrameDone == 0) {
    // The player sees the splash while the whole game loads.
    Draw();
    Device->Present(nullptr, nullptr, nullptr, nullptr);
    game->CreateDeviceResources(Device);
  } else {
    // After the first frame the game is already built: it takes the new
    // device and goes on where it stood.
    game->CreateDeviceResources(Device);
  }

  FindModeIndices();
  if (Splash) Splash->ReleaseVolatileResources();
  return S_OK;
}

void GameApp::FindModeIndices() {
  const DeviceEntry& device = CurrentDeviceEntry();
  ModeIndices indices{Mode800x600x16, Mode800x600x32, ModeHighest16, ModeHighest32};
  ::FindModeIndices(device.Modes, device.ModeCount, &indices);
  Mode800x600x16 = indices.Mode800x600x16;
  Mode800x600x32 = indices.Mode800x600x32;
  ModeHighest16 = indices.ModeHighest16;
  ModeHighest32 = indices.ModeHighest32;
}

HRESULT GameApp::SetFixedRenderStates(IDirect3DDevice8* device, float aspectRatio, D3DXMATRIX* projection) {
  D3DMATERIAL8 material;
  FillMaterial(material, 1, 1, 1, 1);
  device->SetMaterial(&material);

  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);

  // Three white directional lights; the angles are radians as given.
  struct LightSpec {
    float ambient;
    D3DVECTOR position;
    float yaw, pitch, roll;
    bool pitchOnly;
  };
  const LightSpec lights[] = {
      {0.2f, {0, 29.6f, -27.27f}, 0, -121, 0, true},
      {0.2f, {-25.77f, -18.5f, 15.384f}, -360, -42, 1.9f, false},
      {0.3f, {31.5f, -18.5f, 13}, -316, 58, 3.5f, false},
  };
  for (DWORD i = 0; i < 3; ++i) {
    const LightSpec& spec = lights[i];
    D3DXMATRIX rotation;
    if (spec.pitchOnly)
      D3DXMatrixRotationX(&rotation, spec.pitch);
    else
      D3DXMatrixRotationYawPitchRoll(&rotation, spec.yaw, spec.pitch, spec.roll);
    const D3DXVECTOR3 back(0, 0, -1);
    D3DXVECTOR3 direction;
    D3DXVec3TransformCoord(&direction, &back, &rotation);
    D3DXVec3Normalize(&direction, &direction);

    D3DLIGHT8 light;
    std::memset(&light, 0, sizeof light);
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Ambient = {spec.ambient, spec.ambient, spec.ambient, 0};
    light.Position = spec.position;
    light.Direction = direction;
    light.Range = std::sqrt(FLT_MAX);
    if (FAILED(device->SetLight(i, &light))) return E_FAIL;
    if (FAILED(device->LightEnable(i, TRUE))) return E_FAIL;
  }

  device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device->SetRenderState(D3DRS_FOGCOLOR, kFogColour);
  device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  device->SetRenderState(D3DRS_FOGSTART, FloatBits(kFogStart));
  device->SetRenderState(D3DRS_FOGEND, FloatBits(kFogEnd));
  device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);

  D3DXMatrixPerspectiveFovLH(projection, kFieldOfView / aspectRatio, aspectRatio, kNearPlane, kFarPlane);
  device->SetTransform(D3DTS_PROJECTION, projection);
  return S_OK;
}

HRESULT GameApp::RestoreDeviceResources() {
  AspectRatio = float(BackBufferWidth) / float(BackBufferHeight);
  if (FAILED(SetFixedRenderStates(Device, AspectRatio, &Projection))) return E_FAIL;
  // The reset device starts from the straight-ahead view; the player's
  // direction is put back at once, or the screen would look ahead while
  // the culling, the gun and the shots keep the turned direction.
  BuildViewFromLook();
  // The loading pictures hold buffers while they show; a reset meanwhile
  // gives them back as it does the game's.
  if (LoadingActive)
    for (ScreenImage* picture : LoadingImages) picture->RestoreDeviceResources();
  GameController::Instance()->RestoreDeviceResources(AspectRatio, float(BackBufferWidth), float(BackBufferHeight));
  return S_OK;
}

void GameApp::ApplyVideoOptions() {
  OptionsScreen* options = Options();
  if (!options) return;
  if (options->FullscreenChanged) {
    options->FullscreenChanged = 0;
    SwitchFullscreen();
    ResetMouseLook();
  }
  if (options->VideoModeChanged) {
    options->VideoModeChanged = 0;
    const ModeIndices indices{Mode800x600x16, Mode800x600x32, ModeHighest16, ModeHighest32};
    const INT mode = ModeForOptions(options->Resolution, options->ColorDepth, indices);
    // A device without a mode of that kind keeps the one it has.
    if (mode != NoMode) CurrentDeviceEntry().CurrentMode = UINT(mode);
    ChooseDevice();
    if (options->Fullscreen == 1) {
      SwitchFullscreen();
      ResetMouseLook();
    }
  }
}

HRESULT GameApp::Update() {
  if (FirstFrameDone == 1 && LoadingActive == 0) {
    ApplyVideoOptions();
    // A fatal error in a display switch closes the window and takes the device.
    if (!Device) return S_OK;
    if (PlayerWeapons::Instance()->Halted == 1) {
      CursorX = CenterX;
      CursorY = CenterY;
      ConfinePointer(false);
      lookFromCentre_ = true;
    } else {
      ConfinePointer(!away_);
      if (away_) {
        // The game goes on, the view stays: the pointer is another's.
        MouseMoved = 0;
      } else if (lookFromCentre_) {
        // Play resumes, or the player is back: a move that came in since
        // is measured from where the pointer was in the menus or while
        // away. The first running frame measures from the centre instead.
        CenterCursor();
        MouseMoved = 0;
        lookFromCentre_ = false;
      }
      MouseLookStep();
      GameController::Instance()->Update(FarPick, Window, CameraRotation, AspectRatio, ElapsedTime, Time);
    }
  }
  if (FirstFrameDone == 0) {
    InitSound();
    FirstFrameDone = 1;
    LoadingActive = 1;
    // The first frame's elapsed time covers the whole load: the first
    // picture still shows for a full step.
    LoadingLastSwitch = ElapsedTime;
    for (ScreenImage* picture : LoadingImages) picture->RestoreDeviceResources();
  }
  if (LoadingActive) AdvanceLoadingScreen();
  return S_OK;
}

void GameApp::AdvanceLoadingScreen() {
  LoadingClock += ElapsedTime;
  if (LoadingClock - LoadingLastSwitch > LoadingStep) {
    if (LoadingIndex < LoadingPictureCount - 1) {
      LoadingLastSwitch = LoadingClock;
      LoadingIndex += 1;
    } else {
      LoadingActive = 0;
      // Neither the splash nor the loading pictures show again: their
      // textures would only hold memory.
      for (ScreenImage*& picture : LoadingImages) {
        delete picture;
        picture = nullptr;
      }
      delete Splash;
      Splash = nullptr;
      // The first mouse-look step measures from the centre, not from
      // wherever the pointer was while the game loaded.
      CenterCursor();
    }
  }
}

HRESULT GameApp::Draw() {
  RECT client{};
  GetClientRect(Window, &client);
  const float width = float(client.right), height = float(client.bottom);
  Device->SetRenderState(D3DRS_FOGENABLE, FALSE);

  if (FirstFrameDone == 0) {
    // Nothing is cleared under a splash that fills the window; beside one
    // that keeps its shape, black bars.
    const ScreenFrame frame = ScreenFrame::ForPicture(width, height, kPictureWidth, kPictureHeight);
    if (frame.Width < width || frame.Height < height)
      Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    if (SUCCEEDED(Device->BeginScene())) {
      DrawPicture(Splash, width, height);
      Device->EndScene();
    }
    return S_OK;
  }

  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ClearColour, 1.0f, 0);
  if (FAILED(Device->BeginScene())) return S_OK;
  if (LoadingActive) {
    DrawPicture(LoadingImages[LoadingIndex], width, height);
  } else {
    GameController* game = GameController::Instance();
    PlayerWeapons* weapons = PlayerWeapons::Instance();
    game->Draw(NearPick, FarPick, Window, Device, CameraRotation, width, View, height);
    if (weapons->Halted == 1 && game->Menu) {
      const ModeEntry& mode = CurrentModeEntry();
      const OptionsScreen* options = game->Menu->Options;
      game->Menu->Draw(width, height, PointerX, PointerY, ElapsedTime, mode.Width, mode.Height,
                       options && options->Fullscreen);
    }
    if (weapons->Halted == 0 && game->Paused == 1) game->Paused = 0;
  }
  Device->EndScene();
  return S_OK;
}

HRESULT GameApp::ReleaseVolatileResources() {
  GameController::Instance()->ReleaseVolatileResources();
  if (LoadingActive)
    for (ScreenImage* picture : LoadingImages) picture->ReleaseVolatileResources();
  return S_OK;
}

HRESULT GameApp::DestroyDeviceResources() {
  GameController* game = GameController::Instance();
  if (game->Menu && game->Menu->Scores) game->Menu->Scores->Save();
  game->DestroyDeviceResources();
  if (Splash) Splash->DestroyDeviceResources();
  for (ScreenImage* picture : LoadingImages)
    if (picture) picture->DestroyDeviceResources();
  return S_OK;
}

HRESULT GameApp::Shutdown() {
  ConfinePointer(false);
  ShutdownSound();
  delete WindowHolder::Instance;
  WindowHolder::Instance = nullptr;
  return S_OK;
}

HRESULT GameApp::Idle() {
  const OptionsScreen* options = Options();
  if (options && options->Music == 1) UpdateSound();
  return S_OK;
}

void GameApp::ConfinePointer(bool confine) {
  if (confine) {
    RECT client{};
    if (!GetClientRect(Window, &client)) return;
    POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    ClientToScreen(Window, &topLeft);
    ClientToScreen(Window, &bottomRight);
    const RECT screen{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    ClipCursor(&screen);
    pointerConfined_ = true;
  } else if (pointerConfined_) {
    ClipCursor(nullptr);
    pointerConfined_ = false;
  }
}
