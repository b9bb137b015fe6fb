/*
 * Builds, restores and tears down the game's device resources, and runs each frame's update and
 * draw. The first CreateDeviceResources call makes the level, two full-screen quads, the actors,
 * weapons, display, menu and two images. Any later call goes to RebuildDeviceResources, which
 * reloads the existing objects and keeps the running game. RestoreDeviceResources then sizes the
 * quads and the start frustum to the screen, and ReleaseVolatileResources and
 * DestroyDeviceResources undo these two stages. Update turns the frustum with the camera and
 * advances the game speed and the two path models; Draw reads the menu's options and draws one
 * frame in a fixed order.
 */
#include "game/GameController.h"

#include <cstring>

#include "game/PlayerWeapons.h"
#include "scene/Bounds.h"
#include "scene/ScreenFrame.h"
#include "scene/TextureCache.h"

namespace {

// Reference width for the crosshair and the two images; the display's counters use
// kHudReferenceWidth, and Draw passes width / 640 to the level as its scale.
constexpr float kLogoReferenceWidth = 1280.0f;
constexpr float kHudReferenceWidth = 640.0f;
// The speed grows by 1/200 a second of unpaused play, without bound.
constexpr float kSpeedGrowth = 200.0f;
// Elapsed time times Speed is divided by these rates: at Speed 1 a 0.1 s frame advances the track
// by 0.01 and the flight path by 0.02.
constexpr float kTrackRate = 10.0f;
constexpr float kFlightPathRate = 5.0f;

// The start values are used only by RestoreDeviceResources; every Update rebuilds the frustum with
// the other values.
constexpr float kStartSideAngle = 0.9424778819084167f;
constexpr float kSideAngle = 1.2252211570739746f;
constexpr float kUpAngle = 2.1991148f;
constexpr float kStartFarDistance = 700.0f;
constexpr float kFarDistance = 500.0f;

// Divided by a track sound's measured distance to give its minimum distance: a distance of 250
// gives 2.
constexpr float kTrackSoundReach = 500.0f;
constexpr float kMaximumSoundDistance = 20.0f;

// Sounds that loop or outlast a frame: stopped and rewound while halted.
constexpr const char* kHaltedSounds[] = {"vag1",   "vag2",   "vag3",   "vag4",    "loose1",
                                         "loose2", "loose3", "loose4", "airplane"};
// Index k pairs each name with the actors' TrackSoundPosition[k] and TrackSoundDistance[k].
constexpr const char* kTrackSounds[] = {"vag1", "vag2", "vag3", "vag4"};

// The image starts at position 0, 0; its owner deletes it, as the destructor does for the logo and
// the banner.
ScreenImage* MakeImage(const char* file, float width, float height, IDirect3DDevice8* device) {
  auto* image = new ScreenImage(file, width, height, 0.0f, 0.0f);
  image->CreateDeviceResources(device);
  return image;
}

// Clears the pointer, so a second release does nothing, and FillQuad and DrawQuad skip the quad.
void ReleaseQuad(IDirect3DVertexBuffer8*& quad) {
  if (quad) quad->Release();
  quad = nullptr;
}

}  // namespace

// The local static is set by the first call only, and the object is never deleted.
GameController* GameController::Instance() {
  static GameController* instance = new GameController;
  return instance;
}

GameController::GameController() = default;

GameController::~GameController() {
  ReleaseQuad(ShadowQuad);
  ReleaseQuad(DimQuad);
  delete Menu;
  delete Actors;
  delete Display;
  delete Scene;
  delete LogoImage;
  delete BannerImage;
}

// A non-null Scene means a first pass has run. Scene is set before the quads are made, so even
// after an E_FAIL here later calls take the rebuild path.
HRESULT GameController::CreateDeviceResources(IDirect3DDevice8* device) {
  if (Scene) return RebuildDeviceResources(device);

  Speed = 1.0f;
  Scene = new LevelScene(PlayerWeapons::Instance());
  LightPosition = D3DXVECTOR3(10, 50, 5);
  Scene->Create(device, LightPosition);
  // Four vertices each; their contents are written by FillQuad in RestoreDeviceResources, not
  // here.
  for (IDirect3DVertexBuffer8** quad : {&ShadowQuad, &DimQuad}) {
    if (FAILED(device->CreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, QuadVertexFvf,
                                          D3DPOOL_MANAGED, quad))) {
      *quad = nullptr;
      return E_FAIL;
    }
  }
  Actors = new ActorManager;
  Actors->Load(device);
  PlayerWeapons::Instance()->Load(device);
  Display = new Hud;
  // The display reads the controller's own pause flag through this pointer.
  Display->WatchPause(&Paused);
  Display->CreateDeviceResources(device);
  Menu = new MenuOverlay;
  // The menu reaches the pause flag, the score and NewGame only through link_.
  Menu->SetGame(&link_);
  Menu->CreateDeviceResources(device);
  Paused = 0;
  LogoImage = MakeImage("Logo.tga", 64, 64, device);
  BannerImage = MakeImage("Copyright_1.tga", 442, 52, device);
  return S_OK;
}

HRESULT GameController::RebuildDeviceResources(IDirect3DDevice8* device) {
  // Cached textures belong to the device that went; the models load theirs anew.
  TextureCache::Instance()->ReleaseAll();
  // The level holds no game state: it is loaded afresh for the new device.
  Scene->Destroy();
  Scene->Create(device, LightPosition);
  for (IDirect3DVertexBuffer8** quad : {&ShadowQuad, &DimQuad}) {
    // The old buffer goes before a new one is made in its place.
    ReleaseQuad(*quad);
    if (FAILED(device->CreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, QuadVertexFvf,
                                          D3DPOOL_MANAGED, quad))) {
      *quad = nullptr;
      return E_FAIL;
    }
  }
  // The models, the pictures and the options keep where the game stands.
  if (Actors) Actors->Reload(device);
  PlayerWeapons::Instance()->Reload(device);
  if (Display) Display->CreateDeviceResources(device);
  if (Menu) Menu->ReloadDeviceResources(device);
  if (LogoImage) LogoImage->CreateDeviceResources(device);
  if (BannerImage) BannerImage->CreateDeviceResources(device);
  return S_OK;
}

// Writes four pre-transformed corners with rhw 1 spanning width by height pixels. It does nothing
// for a null quad or a failed lock.
void GameController::FillQuad(IDirect3DVertexBuffer8* quad, float width, float height, DWORD colour) {
  if (!quad) return;
  BYTE* data = nullptr;
  if (FAILED(quad->Lock(0, 0, &data, 0)) || !data) return;
  // In this order the corners make a strip of two triangles over the screen.
  const QuadVertex corners[4] = {{0, height, 0, 1, colour}, {0, 0, 0, 1, colour}, {width, height, 0, 1, colour},
                                 {width, 0, 0, 1, colour}};
  std::memcpy(data, corners, sizeof corners);
  quad->Unlock();
}

// Must follow CreateDeviceResources, since it fills the quads made there. The vertical angle
// shrinks with the aspect ratio: at 4/3 it is kUpAngle times 0.75.
HRESULT GameController::RestoreDeviceResources(float aspectRatio, float width, float height) {
  if (Display) Display->RestoreDeviceResources();
  if (Menu) Menu->RestoreDeviceResources();
  ViewFrustum::Instance()->Build(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(0, 1, 0), kStartSideAngle,
                                 kUpAngle / aspectRatio, kStartFarDistance);
  FillQuad(ShadowQuad, width, height, ShadowColour);
  FillQuad(DimQuad, width, height, DimColour);
  if (LogoImage) LogoImage->RestoreDeviceResources();
  if (BannerImage) BannerImage->RestoreDeviceResources();
  return S_OK;
}

void GameController::ReleaseVolatileResources() {
  if (Display) Display->ReleaseVolatileResources();
  if (Menu) Menu->ReleaseVolatileResources();
  if (LogoImage) LogoImage->ReleaseVolatileResources();
  if (BannerImage) BannerImage->ReleaseVolatileResources();
}

void GameController::DestroyDeviceResources() {
  ReleaseQuad(ShadowQuad);
  ReleaseQuad(DimQuad);
  PlayerWeapons::Instance()->DestroyDeviceResources();
  if (Actors) Actors->DestroyDeviceResources();
  if (Display) Display->DestroyDeviceResources();
  if (Scene) Scene->Destroy();
  if (Menu) Menu->DestroyDeviceResources();
  if (LogoImage) LogoImage->DestroyDeviceResources();
  if (BannerImage) BannerImage->DestroyDeviceResources();
}

// The frustum is rebuilt every frame from the camera rotation before the actors are culled against
// it.
HRESULT GameController::Update(const D3DXVECTOR3& farPick, HWND, const D3DXMATRIX& cameraRotation, float aspectRatio,
                               float elapsed, float time) {
  const D3DXVECTOR3 zero(0, 0, 0), ahead(0, 0, -1);
  D3DXVECTOR3 eye, back;
  // Transforming the zero vector as a normal keeps it at the origin, so the eye stays there and
  // only the viewing direction turns with the camera.
  D3DXVec3TransformNormal(&eye, &zero, &cameraRotation);
  D3DXVec3TransformCoord(&back, &ahead, &cameraRotation);
  ViewFrustum::Instance()->Build(eye, back, D3DXVECTOR3(0, 1, 0), kSideAngle, kUpAngle / aspectRatio, kFarDistance);

  if (Actors) {
    // With no menu the music flag passed is 0.
    Actors->CullAgainstFrustum(farPick, Options() ? Options()->Music : 0);
    Actors->SetElapsed(elapsed);
  }
  // The speed stops growing while paused, but the track and the flight path still advance with it:
  // after 200 s of play Speed is 2.
  if (!Paused) Speed += elapsed / kSpeedGrowth;
  if (Actors && Actors->TrackModel) {
    // A failure here returns at once and skips the weapons' time update.
    HRESULT hr = Actors->TrackModel->AdvanceTime(elapsed * Speed / kTrackRate);
    if (FAILED(hr)) return hr;
  }
  if (Actors && Actors->FlightPathModel) {
    HRESULT hr = Actors->FlightPathModel->AdvanceTime(elapsed * Speed / kFlightPathRate);
    if (FAILED(hr)) return hr;
  }
  PlayerWeapons* weapons = PlayerWeapons::Instance();
  weapons->SetTime(time);
  weapons->SetElapsed(elapsed);
  return 0;
}

// Only sounds that are playing are stopped, and each is rewound so it plays from its start next
// time.
void GameController::StopHaltedSounds() {
  for (const char* name : kHaltedSounds) {
    if (!Sound.IsPlaying(name)) continue;
    Sound.Stop(name);
    Sound.Rewind(name);
  }
}

// Runs every frame while sound is on and the weapons are not halted, so each frame sets the track
// sounds' positions and distances again. Needs Actors, which Draw checks.
void GameController::PlayTrackSounds() {
  for (int k = 0; k < 4; ++k) {
    const char* name = kTrackSounds[k];
    Sound.Preload(name);
    Sound.Position(Actors->TrackSoundPosition[k], name);
    // A point never measured gives an infinite distance, which the sound
    // layer refuses, keeping the previous one.
    Sound.Distances(kTrackSoundReach / Actors->TrackSoundDistance[k], kMaximumSoundDistance, 0, name);
    Sound.Play(name, 0, DSBPLAY_LOOPING);
  }
}

// The order counts: the weapons first, then the sounds, actors, level shots, shadow volumes and
// their quad, the counter frame, the dimming, the display and the images on top.
HRESULT GameController::Draw(const D3DXVECTOR3& nearPick, const D3DXVECTOR3& farPick, HWND,
                             IDirect3DDevice8* device, const D3DXMATRIX& cameraRotation, float width,
                             const D3DXMATRIX&, float height) {
  // Without a menu or options the difficulty and the sound are both 0.
  OptionsScreen* options = Menu ? Menu->Options : nullptr;
  const BYTE difficulty = options ? options->Difficulty : 0;
  const BYTE soundOn = options ? options->Sound : 0;
  PlayerWeapons* weapons = PlayerWeapons::Instance();

  // The difficulty is passed to the weapons and the actors as their game mode.
  weapons->SetGameMode(difficulty);
  if (weapons->SwitchPending)
    weapons->DrawSwitching(device, cameraRotation, soundOn);
  else
    weapons->DrawFiring(device, cameraRotation, soundOn);

  // The sounds are stopped only for Halted equal to 1; the track sounds restart only at 0, and the
  // dimming below covers any nonzero value.
  if (weapons->Halted == 1) StopHaltedSounds();

  // The flag is cleared once handled, so a change starts or stops the music once.
  if (options && options->MusicChanged == 1) {
    if (options->Music == 0)
      Sound.StopAll();
    else
      Sound.StartMusic();
    options->MusicChanged = 0;
  }

  if (Actors) {
    Actors->SetGameMode(difficulty);
    Actors->UpdateAndDraw(soundOn, farPick, nearPick);
    if (soundOn && weapons->Halted == 0) PlayTrackSounds();
  }

  // Scaled by the window's width over 640.
  if (Scene) Scene->DrawAndCollideShots(device, width / kHudReferenceWidth, soundOn != 0, farPick);

  if (options && options->Shadow == 1) {
    DrawShadowVolumes(device);
    DrawShadowQuad(device);
  }
  // Drawn after the shadow quad has blended over the scene.
  if (Scene && Scene->Frames) Scene->Frames->DrawFrame(device, LevelScene::CounterFrame);

  if (Display) {
    Display->SetScore(Actors ? Actors->GetScore() : 0);
    Display->SetWeapon(weapons->GetCurrentWeapon());
  }

  // The dim quad is blended by DimColour's own alpha over the finished scene and under the
  // display.
  if (weapons->Halted) {
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawQuad(device, DimQuad);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }

  // The display is left out while any menu page is open; difficulty 1 draws the easy layout.
  const bool pageOpen = Menu && (Menu->MainMenuShown || Menu->OptionsShown || Menu->TopScoresShown);
  if (Display && !pageOpen) {
    const D3DXVECTOR2 aim = AimPosition(width, height);
    if (difficulty == 1)
      Display->DrawEasy(width, height, aim.x, aim.y);
    else
      Display->Draw(width, height, aim.x, aim.y);
  }

  DrawImages(width, height);
  return 0;
}

// If the page frame is 1280 wide, halfCrosshair is 16, and a 1280 by 720 window gives (624, 344).
// The int casts drop a half pixel: a width of 801 centres on 400.
D3DXVECTOR2 GameController::AimPosition(float width, float height) {
  // The crosshair is 32 units on the page frame 1280 wide and scales with
  // it, as the display draws it; its centre goes on the pixel the shots aim at.
  const float halfCrosshair = 16.0f * ScreenFrame::ForPage(width, height).Width / kLogoReferenceWidth;
  return D3DXVECTOR2(float(int(width / 2)) - halfCrosshair, float(int(height / 2)) - halfCrosshair);
}

// The logo's right edge sits 16 * s in from the screen's right edge, since it is 64 * s wide and
// placed 80 * s in; the banner is resized to 442 by 54 every frame.
void GameController::DrawImages(float width, float height) {
  const float s = ScreenFrame::ForPage(width, height).Scale(kLogoReferenceWidth);
  if (BannerImage) {
    BannerImage->SetSize(442 * s, 54 * s);
    BannerImage->SetPosition(10 * s, 10 * s);
    BannerImage->Draw();
  }
  if (LogoImage) {
    LogoImage->SetSize(64 * s, 64 * s);
    LogoImage->SetPosition(width - 80 * s, 10 * s);
    LogoImage->Draw();
  }
}

// The vertices are pre-transformed, so no world or view transform applies; two triangles cover the
// quad.
void GameController::DrawQuad(IDirect3DDevice8* device, IDirect3DVertexBuffer8* quad) {
  if (!quad) return;
  device->SetVertexShader(QuadVertexFvf);
  device->SetStreamSource(0, quad, sizeof(QuadVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// Resets the speed to 1 and the weapons by the difficulty in force, then the actors, display and
// menu.
void GameController::NewGame() {
  Speed = 1.0f;
  PlayerWeapons* weapons = PlayerWeapons::Instance();
  if (Options() && Options()->Difficulty == 1)
    weapons->ResetEasy();
  else
    weapons->ResetNormal();
  if (Actors) Actors->Reset();
  if (Display) Display->Reset();
  if (Menu) Menu->ResetForNewGame();
}

// Only visible frames marked as casting a shadow and having a shadow mesh are drawn, each under
// its own world matrix.
void GameController::DrawShadowFrames(IDirect3DDevice8* device) {
  if (!Scene || !Scene->Frames) return;
  for (const VisibleFrame& visible : Scene->VisibleFrames) {
    if (!visible.CastsShadow) continue;
    MeshFrame& frame = Scene->Frames->List[size_t(visible.Index)];
    if (!frame.Shadow) continue;
    device->SetTransform(D3DTS_WORLD, &frame.Matrix);
    frame.Shadow->Draw(device);
  }
}

// Clears the stencil to 0, then counts volume faces in front of the scene's depth: front faces add
// 1, back faces take 1, leaving a positive count where a pixel lies inside a volume. Depth writes
// are off, so the volumes hide nothing.
void GameController::DrawShadowVolumes(IDirect3DDevice8* device) {
  device->Clear(0, nullptr, D3DCLEAR_STENCIL, 1, 1.0f, 0);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  device->SetRenderState(D3DRS_STENCILREF, 1);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  // Blending ZERO, ONE leaves the colour buffer as it is.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);

  // Front faces under the cull mode in force, counter-clockwise.
  DrawShadowFrames(device);

  // Clockwise culling keeps the back faces for the second pass.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
  DrawShadowFrames(device);

  // Puts back the shading, culling, depth writes and blending that later drawing expects.
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// With depth testing off the quad covers every pixel, and the stencil alone chooses which ones
// darken, blended by ShadowColour's alpha.
void GameController::DrawShadowQuad(IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

  // Passes where 1 <= the pixel's count: inside at least one volume.
  device->SetRenderState(D3DRS_STENCILREF, 1);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  DrawQuad(device, ShadowQuad);

  // Turns fog back on, which this method and the dimming in Draw switch off.
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
