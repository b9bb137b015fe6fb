#pragma once
// The game's central object: it builds the whole game on the device, runs
// its frame step (frustum, culling, game speed, track) and draws one frame
// of it (weapons, actors, level with the shots' collisions, stencil
// shadows, dimming while halted, the in-game display and two images).
#include <d3d8.h>
#include <d3dx8.h>
#include <windows.h>

#include "game/ActorManager.h"
#include "game/Hud.h"
#include "game/MenuOverlay.h"
#include "game/SoundCalls.h"
#include "scene/LevelScene.h"
#include "scene/ScreenImage.h"

// One corner of the full-screen quads: screen pixels and a colour.
struct QuadVertex {
  float x, y, z, rhw;
  DWORD colour;
};
static_assert(sizeof(QuadVertex) == 20, "the quads are laid out in 20-byte vertices");

constexpr DWORD QuadVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

class GameController {
 public:
  static constexpr DWORD ShadowColour = 0x7F181A1E;
  static constexpr DWORD DimColour = 0xBF00133A;

  // The one controller, created on the first call and never destroyed.
  static GameController* Instance();

  // Builds the whole game on the device. A second call, on a device made
  // after the first one went, gives every existing object its resources
  // again and keeps the running game. E_FAIL when a quad cannot be made.
  HRESULT CreateDeviceResources(IDirect3DDevice8* device);
  HRESULT RestoreDeviceResources(float aspectRatio, float width, float height);
  void ReleaseVolatileResources();
  void DestroyDeviceResources();

  // The window and the view matrix are handed over but not needed here.
  HRESULT Update(const D3DXVECTOR3& farPick, HWND window, const D3DXMATRIX& cameraRotation, float aspectRatio,
                 float elapsed, float time);
  HRESULT Draw(const D3DXVECTOR3& nearPick, const D3DXVECTOR3& farPick, HWND window, IDirect3DDevice8* device,
               const D3DXMATRIX& cameraRotation, float width, const D3DXMATRIX& view, float height);
  void NewGame();

  void DrawShadowVolumes(IDirect3DDevice8* device);
  void DrawShadowQuad(IDirect3DDevice8* device);

  // Where the in-game display centres its crosshair: on the aiming point,
  // the client area's centre pixel, at every window size.
  static D3DXVECTOR2 AimPosition(float width, float height);
  // The banner and the logo in the screen's top corners, scaled by its page
  // frame (see ScreenFrame).
  void DrawImages(float width, float height);

  MenuOverlay* Menu = nullptr;
  ActorManager* Actors = nullptr;
  BYTE Paused = 0;
  IDirect3DVertexBuffer8* ShadowQuad = nullptr;
  IDirect3DVertexBuffer8* DimQuad = nullptr;
  D3DXVECTOR3 LightPosition{0, 0, 0};
  Hud* Display = nullptr;
  LevelScene* Scene = nullptr;
  float Speed = 1.0f;
  ScreenImage* LogoImage = nullptr;
  ScreenImage* BannerImage = nullptr;

  // The sound module's calls; replaceable so the calls can be observed.
  SoundCalls Sound;

  GameController();
  // Only a controller made apart from Instance (a test's) is ever deleted.
  ~GameController();
  GameController(const GameController&) = delete;
  GameController& operator=(const GameController&) = delete;

 private:
  // The overlay's view of this game: its pause flag, score and new game.
  class MenuLink : public MenuGameLink {
   public:
    explicit MenuLink(GameController& game) : game_(game) {}
    bool Paused() const override { return game_.Paused != 0; }
    void ClearPaused() override { game_.Paused = 0; }
    int Score() const override { return game_.Actors ? game_.Actors->GetScore() : 0; }
    void NewGame() override { game_.NewGame(); }

   private:
    GameController& game_;
  };

  HRESULT RebuildDeviceResources(IDirect3DDevice8* device);
  void FillQuad(IDirect3DVertexBuffer8* quad, float width, float height, DWORD colour);
  void DrawQuad(IDirect3DDevice8* device, IDirect3DVertexBuffer8* quad);
  void StopHaltedSounds();
  void PlayTrackSounds();
  void DrawShadowFrames(IDirect3DDevice8* device);
  const OptionsScreen* Options() const { return Menu ? Menu->Options : nullptr; }

  MenuLink link_{*this};
};
