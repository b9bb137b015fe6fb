/*
 * Draws the in-game display: the weapon bar with its icons and crosshair, the ammunition counters
 * or the easy markers, and the score panel with its digits. Every image comes from MakeImage,
 * which keeps it in made_ for the destructor to delete. Digit and icon images are held as pairs
 * with one restored flag each, so only the images now in use keep volatile resources. When a
 * counter or the score changes, the digits of the old value are released and those of the new one
 * restored. CreateDeviceResources has to run first: while ScorePanel is null, every other device
 * and draw method returns at once.
 */
#include "game/Hud.h"

#include <cmath>

#include "game/PlayerWeapons.h"
#include "scene/ScreenFrame.h"

namespace {

// Layout on the reference screen 640 wide (bar, counters, markers, score)
// and 1280 wide (crosshair), scaled by the screen's page frame; the pieces
// keep to the screen's edges and middle.
constexpr float kReferenceWidth = 640.0f;
// A separate reference width keeps the crosshair scaled like the one AimPosition allows for.
constexpr float kCrosshairReferenceWidth = 1280.0f;
constexpr float kIconWidth = 164.5f;
constexpr float kIconHeight = 42.0f;
constexpr float kCounterDigit = 25.0f;
constexpr float kCounterTopInset = 4.5f;
constexpr float kCrosshairSize = 32.0f;
constexpr float kPanelWidth = 232.0f;
constexpr float kPanelHeight = 44.0f;
constexpr float kScoreDigit = 32.0f;
constexpr float kScoreTop = 6.0f;
constexpr int kMaxCounterDigits = 3;

// WeaponShown 0, no gun, falls outside this range.
bool IsGun(int weapon) { return weapon >= Bazooka && weapon <= Cannon; }

// The page frame's scale against a reference width; each layout size in this file is multiplied by
// it.
float Scale(float width, float height, float referenceWidth) {
  return ScreenFrame::ForPage(width, height).Scale(referenceWidth);
}

// Bar slots run bazooka, machine gun, cannon: the weapon numbers 1 to 3.
int WeaponOfSlot(int slot) { return slot + 1; }

}  // namespace

Hud::~Hud() {
  for (ScreenImage* image : made_) delete image;
}

ScreenImage* Hud::MakeImage(const std::string& file, float width, float height) {
  made_.push_back(new ScreenImage(file, width, height, 0, 0));
  return made_.back();
}

// Digits come most significant first, 305 giving {3, 0, 5}; zero and negative values give a single
// 0.
std::vector<int> Hud::DigitsOf(int value) {
  if (value <= 0) return {0};
  std::vector<int> digits;
  for (; value > 0; value /= 10) digits.insert(digits.begin(), value % 10);
  return digits;
}

// The first pass makes ten digit pairs, three icon pairs, three crosshairs, the two markers and
// the panel, in that order.
void Hud::CreateDeviceResources(IDirect3DDevice8* device) {
  if (ScorePanel) {
    // A second create pass reloads the images it has; new ones would grow
    // the pair lists and lose the old images with their textures.
    ReleaseVolatileResources();
    for (ScreenImage* digit : DigitImages) digit->CreateDeviceResources(device);
    for (ImagePair& pair : IconPairs) {
      pair.Primary->CreateDeviceResources(device);
      pair.Secondary->CreateDeviceResources(device);
    }
    for (ScreenImage* crosshair : Crosshairs) crosshair->CreateDeviceResources(device);
    for (ScreenImage* image : {PlusImage, DoublePlusImage, ScorePanel}) image->CreateDeviceResources(device);
    Reset();
    return;
  }
  for (int d = 0; d < 10; ++d) {
    // Digit d's images sit at 2d and 2d + 1 in DigitImages, and DigitPairs[d] is its pair.
    ScreenImage* plain = DigitImages[2 * d] = MakeImage(std::to_string(d) + ".tga", 32, 32);
    plain->CreateDeviceResources(device);
    ScreenImage* alternative = DigitImages[2 * d + 1] = MakeImage("c" + std::to_string(d) + ".tga", 32, 32);
    alternative->CreateDeviceResources(device);
    DigitPairs.push_back(ImagePair{plain, alternative, 0, 0});
  }
  for (int k = 1; k <= 3; ++k) {
    ScreenImage* on = MakeImage("on" + std::to_string(k) + ".tga", kIconWidth, kIconHeight);
    on->CreateDeviceResources(device);
    ScreenImage* off = MakeImage("off" + std::to_string(k) + ".tga", kIconWidth, kIconHeight);
    off->CreateDeviceResources(device);
    IconPairs.push_back(ImagePair{on, off, 0, 0});
  }
  for (int k = 0; k < 3; ++k) {
    // Made at size 0; DrawWeaponBar sizes the crosshair each time it draws it.
    Crosshairs[k] = MakeImage("pricel" + std::to_string(k + 1) + ".tga", 0, 0);
    Crosshairs[k]->CreateDeviceResources(device);
  }
  PlusImage = MakeImage("+.tga", 32, 32);
  PlusImage->CreateDeviceResources(device);
  DoublePlusImage = MakeImage("++.tga", 32, 32);
  DoublePlusImage->CreateDeviceResources(device);
  ScorePanel = MakeImage("rzult.tga", kPanelWidth, kPanelHeight);
  ScorePanel->CreateDeviceResources(device);
  // Reset sets the values shown to 0, so the first restore and draw work from a score of 0.
  Reset();
}

// The flag makes a second call do nothing until ReleasePaired clears it.
void Hud::RestorePaired(ImagePair& pair, bool primary) {
  int& flag = primary ? pair.PrimaryRestored : pair.SecondaryRestored;
  if (flag) return;
  (primary ? pair.Primary : pair.Secondary)->RestoreDeviceResources();
  flag = 1;
}

void Hud::ReleasePaired(ImagePair& pair, bool primary) {
  int& flag = primary ? pair.PrimaryRestored : pair.SecondaryRestored;
  if (!flag) return;
  (primary ? pair.Primary : pair.Secondary)->ReleaseVolatileResources();
  flag = 0;
}

// Restoring first means no paired image is drawn without its volatile resources.
void Hud::DrawPaired(ImagePair& pair, bool primary) {
  RestorePaired(pair, primary);
  DrawImage(primary ? pair.Primary : pair.Secondary);
}

// Restores only what the next draw uses: the digits of the shown score and counters, with the
// current weapon's counter in the plain digits, and each icon in the form matching the weapon
// shown.
void Hud::RestoreDeviceResources() {
  if (!ScorePanel) return;
  ScorePanel->RestoreDeviceResources();
  PlusImage->RestoreDeviceResources();
  DoublePlusImage->RestoreDeviceResources();
  for (int d : DigitsOf(ScoreShown)) RestorePaired(DigitPairs[d], true);
  const int shown[3] = {BazookaAmmoShown, CannonAmmoShown, MachineGunAmmoShown};
  const int weapons[3] = {Bazooka, Cannon, MachineGun};
  for (int i = 0; i < 3; ++i)
    for (int d : DigitsOf(shown[i])) RestorePaired(DigitPairs[d], weapons[i] == WeaponShown);
  for (ScreenImage* crosshair : Crosshairs) crosshair->RestoreDeviceResources();
  // Only images whose flag is clear: a second restore would lose the
  // image's current vertex buffer and state blocks.
  if (IsGun(WeaponShown))
    for (int slot = 0; slot < 3; ++slot) RestorePaired(IconPairs[slot], WeaponOfSlot(slot) == WeaponShown);
}

// Every pair is handed to ReleasePaired; its flags pass on only the images now restored.
void Hud::ReleaseVolatileResources() {
  if (!ScorePanel) return;
  for (ScreenImage* crosshair : Crosshairs) crosshair->ReleaseVolatileResources();
  ScorePanel->ReleaseVolatileResources();
  PlusImage->ReleaseVolatileResources();
  DoublePlusImage->ReleaseVolatileResources();
  for (std::vector<ImagePair>* pairs : {&DigitPairs, &IconPairs})
    for (ImagePair& pair : *pairs) {
      ReleasePaired(pair, true);
      ReleasePaired(pair, false);
    }
}

void Hud::DestroyDeviceResources() {
  if (!ScorePanel) return;
  // DigitImages holds both images of each digit pair, so the digit pairs need no loop of their
  // own.
  for (ScreenImage* digit : DigitImages) digit->DestroyDeviceResources();
  ScorePanel->DestroyDeviceResources();
  PlusImage->DestroyDeviceResources();
  DoublePlusImage->DestroyDeviceResources();
  for (ImagePair& pair : IconPairs) {
    pair.Primary->DestroyDeviceResources();
    pair.Secondary->DestroyDeviceResources();
  }
  for (ScreenImage* crosshair : Crosshairs) crosshair->DestroyDeviceResources();
}

// 2.7 gives 2, while 4, -1 and NaN all give 0, since every comparison with NaN is false.
float Hud::SetWeapon(float weapon) {
  // Anything that is not a weapon number (NaN, out of range) means no gun.
  WeaponShown = (weapon >= 0 && weapon < 4) ? int(weapon) : 0;
  return float(WeaponShown);
}

void Hud::Reset() {
  ScoreShown = 0;
  CannonAmmoShown = CannonAmmoNow = 0;
  MachineGunAmmoShown = MachineGunAmmoNow = 0;
  BazookaAmmoShown = BazookaAmmoNow = 0;
  WeaponShown = 1;
}

// A negative slot means the value has no slot, which counts as not available.
bool Hud::Available(int weapon) const {
  int slot = PlayerWeapons::SlotOf(weapon);
  return slot >= 0 && PlayerWeapons::Instance()->Available[slot];
}

void Hud::Place(ScreenImage* image, float x, float y, float width, float height) {
  image->SetSize(width, height);
  image->SetPosition(x, y);
}

void Hud::Draw(float width, float height, float aimX, float aimY) {
  if (!ScorePanel) return;
  const float s = Scale(width, height, kReferenceWidth);
  if (!Paused()) DrawWeaponBar(width, height, aimX, aimY);
  const PlayerWeapons* weapons = PlayerWeapons::Instance();
  BazookaAmmoNow = int(weapons->GetBazookaAmmo());
  CannonAmmoNow = int(weapons->GetCannonAmmo());
  MachineGunAmmoNow = int(weapons->GetMachineGunAmmo());
  struct Counter {
    int weapon;
    int& shown;
    int now;
  };
  // Listed in slot order, bazooka, machine gun, cannon, so slot times the icon width places each
  // counter over its icon.
  Counter counters[3] = {{Bazooka, BazookaAmmoShown, BazookaAmmoNow},
                         {MachineGun, MachineGunAmmoShown, MachineGunAmmoNow},
                         {Cannon, CannonAmmoShown, CannonAmmoNow}};
  for (int slot = 0; slot < 3; ++slot) {
    Counter& counter = counters[slot];
    if (Available(counter.weapon) && !Paused())
      DrawNumber(slot * kIconWidth * s, height, s, counter.shown, counter.weapon, counter.now);
    // The shown value follows the weapons even when the counter is not drawn.
    counter.shown = counter.now;
  }
  DrawScore(width, s);
}

void Hud::DrawEasy(float width, float height, float aimX, float aimY) {
  if (!ScorePanel) return;
  const float s = Scale(width, height, kReferenceWidth);
  if (!Paused()) DrawWeaponBar(width, height, aimX, aimY);
  if (!Paused() && IsGun(WeaponShown)) {
    const float size = kCounterDigit * s;
    for (int slot = 0; slot < 3; ++slot) {
      // The current weapon's slot gets PlusImage and the others DoublePlusImage.
      ScreenImage* marker = WeaponOfSlot(slot) == WeaponShown ? PlusImage : DoublePlusImage;
      // At s = 1 slot 1's centre is 246.75, so its 25-wide marker starts at 234.25 and 37.5 above
      // the bottom edge.
      float centre = slot * kIconWidth * s + kIconWidth * s / 2;
      Place(marker, centre - size / 2, height - (kIconHeight - kCounterTopInset) * s, size, size);
      DrawImage(marker);
    }
  }
  DrawScore(width, s);
}

void Hud::DrawWeaponBar(float width, float height, float aimX, float aimY) {
  // Needs all three icon pairs, since the loop indexes slots 0 to 2.
  if (WeaponShown == 0 || IconPairs.size() < 3) return;
  const float s = Scale(width, height, kReferenceWidth);
  const float c = Scale(width, height, kCrosshairReferenceWidth);
  for (int slot = 0; slot < 3; ++slot) {
    int weapon = WeaponOfSlot(slot);
    if (!Available(weapon)) continue;
    bool current = weapon == WeaponShown;
    if (current) {
      ScreenImage* crosshair = Crosshairs[weapon - 1];
      // The aim point is already the crosshair's top-left corner, as AimPosition takes off half
      // its size.
      Place(crosshair, aimX, aimY, kCrosshairSize * c, kCrosshairSize * c);
      DrawImage(crosshair);
    }
    ImagePair& pair = IconPairs[slot];
    Place(current ? pair.Primary : pair.Secondary, slot * kIconWidth * s, height - kIconHeight * s, kIconWidth * s,
          kIconHeight * s);
    DrawPaired(pair, current);
  }
}

// The current weapon's counter uses the plain digit images and the others the alternative ones.
void Hud::DrawNumber(float slotX, float height, float scale, int shownValue, int weapon, int newValue) {
  if (DigitPairs.size() < 10) return;
  const bool plain = weapon == WeaponShown;
  if (shownValue != newValue) {
    for (int d : DigitsOf(shownValue)) ReleasePaired(DigitPairs[d], plain);
    for (int d : DigitsOf(newValue)) RestorePaired(DigitPairs[d], plain);
  }
  std::vector<int> digits = DigitsOf(newValue);
  const size_t n = digits.size();
  // Values over three digits are not drawn, though their digits have already been restored.
  if (n > size_t(kMaxCounterDigits)) return;
  const float w = kCounterDigit * scale;
  const float centre = slotX + kIconWidth * scale / 2;
  // At s = 1, slot 0 and value 12 give two 25-wide digits centred at 82.25, starting at 57.25.
  const float left = centre - w * float(n) / 2;
  const float top = height - kIconHeight * scale + kCounterTopInset * scale;
  for (size_t i = 0; i < n; ++i) {
    ImagePair& pair = DigitPairs[digits[i]];
    Place(plain ? pair.Primary : pair.Secondary, left + w * float(i), top, w, w);
    DrawPaired(pair, plain);
  }
}

// The panel is centred at the top edge. At width 640, s = 1, a score of 305 gives three 32-wide
// digits from x = 272.
void Hud::DrawScore(float width, float s) {
  Place(ScorePanel, width / 2 - kPanelWidth / 2 * s, 0, kPanelWidth * s, kPanelHeight * s);
  DrawImage(ScorePanel);
  if (ScoreNow != ScoreShown) {
    for (int d : DigitsOf(ScoreShown)) ReleasePaired(DigitPairs[d], true);
    for (int d : DigitsOf(ScoreNow)) RestorePaired(DigitPairs[d], true);
  }
  std::vector<int> digits = DigitsOf(ScoreNow);
  const float size = kScoreDigit * s;
  const float n = float(digits.size());
  for (size_t i = 0; i < digits.size(); ++i) {
    ImagePair& pair = DigitPairs[digits[i]];
    Place(pair.Primary, width / 2 - size / 2 * n + size * float(i), kScoreTop * s, size, size);
    DrawPaired(pair, true);
  }
  ScoreShown = ScoreNow;
}
