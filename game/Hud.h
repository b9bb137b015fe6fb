#pragma once
// The in-game display over the 3D frame: the weapon bar, the crosshair, the
// ammunition counters (normal mode) or plus markers (easy mode) and the
// score panel. Digit and icon images hold their vertex buffers and state
// blocks only while they are on screen.
#include <d3d8.h>

#include <string>
#include <vector>

#include "scene/ScreenImage.h"

struct ImagePair {
  ScreenImage* Primary = nullptr;
  ScreenImage* Secondary = nullptr;
  int PrimaryRestored = 0;
  int SecondaryRestored = 0;
};

class Hud {
 public:
  Hud() = default;
  // The game keeps its display to the end; a display that is destroyed
  // takes the images it made with it.
  virtual ~Hud();
  Hud(const Hud&) = delete;
  Hud& operator=(const Hud&) = delete;

  void CreateDeviceResources(IDirect3DDevice8* device);
  void RestoreDeviceResources();
  void ReleaseVolatileResources();
  void DestroyDeviceResources();

  void SetScore(int score) { ScoreNow = score; }
  float SetWeapon(float weapon);
  void Reset();

  void Draw(float width, float height, float aimX, float aimY);
  void DrawEasy(float width, float height, float aimX, float aimY);
  void DrawWeaponBar(float width, float height, float aimX, float aimY);
  void DrawNumber(float slotX, float height, float scale, int shownValue, int weapon, int newValue);

  // The game controller's pause flag, read at every draw; none means not paused.
  void WatchPause(const BYTE* paused) { PausedFlag = paused; }

  ScreenImage* DigitImages[20] = {};
  ScreenImage* Crosshairs[3] = {};
  ScreenImage* PlusImage = nullptr;
  ScreenImage* DoublePlusImage = nullptr;
  ScreenImage* ScorePanel = nullptr;
  int ScoreShown = 0;
  int ScoreNow = 0;
  int CannonAmmoShown = 0, CannonAmmoNow = 0;
  int MachineGunAmmoShown = 0, MachineGunAmmoNow = 0;
  int BazookaAmmoShown = 0, BazookaAmmoNow = 0;
  int WeaponShown = 0;
  std::vector<ImagePair> DigitPairs;
  std::vector<ImagePair> IconPairs;

  // The decimal digits of a value, most significant first; a negative value
  // (never a real score or count) is shown as 0.
  static std::vector<int> DigitsOf(int value);

 protected:
  // Seams for observing the display without a device.
  virtual ScreenImage* MakeImage(const std::string& file, float width, float height);
  virtual void DrawImage(ScreenImage* image) { image->Draw(); }

 private:
  bool Paused() const { return PausedFlag && *PausedFlag; }
  bool Available(int weapon) const;
  void DrawScore(float width, float scale);
  // Restores the image when its flag is clear, then draws it.
  void DrawPaired(ImagePair& pair, bool primary);
  void RestorePaired(ImagePair& pair, bool primary);
  void ReleasePaired(ImagePair& pair, bool primary);
  void Place(ScreenImage* image, float x, float y, float width, float height);

  const BYTE* PausedFlag = nullptr;
  std::vector<ScreenImage*> made_;
};
