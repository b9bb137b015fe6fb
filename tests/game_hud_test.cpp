// In-game display: what is drawn for each game state, where, and which
// digit and icon images hold their volatile resources.
#include "game/Hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/PlayerWeapons.h"

namespace {

// An image that needs no device: it counts its volatile resources and fails
// the test when restored while it already holds them (that would leak them).
class CountingImage final : public ScreenImage {
 public:
  // The name is the file name without its last four characters, the names the tests compare with.
  explicit CountingImage(const std::string& file, float width, float height)
      : ScreenImage(file, width, height, 0, 0), Name(file.substr(0, file.size() - 4)) {}
  void CreateDeviceResources(IDirect3DDevice8*) override { ++Creates; }
  HRESULT RestoreDeviceResources() override {
    EXPECT_FALSE(Live) << Name << " restored twice";
    Live = true;
    return S_OK;
  }
  HRESULT ReleaseVolatileResources() override {
    Live = false;
    return S_OK;
  }
  HRESULT DestroyDeviceResources() override {
    ++Destroys;
    return S_OK;
  }
  std::string Name;
  bool Live = false;
  int Creates = 0, Destroys = 0;
};

struct Drawn {
  std::string name;
  float x, y, width, height;
};

class RecordingHud : public Hud {
 public:
  std::vector<Drawn> drawn;
  std::vector<CountingImage*> images;
  BYTE paused = 0;
  // The display watches this test-owned flag, so tests pause it by setting paused.
  RecordingHud() { WatchPause(&paused); }
  ~RecordingHud() override {
    for (CountingImage* image : images) delete image;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Drawn& d : drawn) names.push_back(d.name);
    return names;
  }
  // Returns the occurrence-th image drawn under that name, counting from 0; if none is found it
  // adds a failure and returns a zeroed record.
  const Drawn& Find(const std::string& name, int occurrence = 0) const {
    for (const Drawn& d : drawn)
      if (d.name == name && occurrence-- == 0) return d;
    ADD_FAILURE() << name << " not drawn";
    static Drawn none{};
    return none;
  }
  std::vector<std::string> LiveImages() const {
    std::vector<std::string> live;
    for (CountingImage* image : images)
      if (image->Live) live.push_back(image->Name);
    return live;
  }

 protected:
  // Every image the display makes is a counting one, owned here and deleted by the destructor.
  ScreenImage* MakeImage(const std::string& file, float width, float height) override {
    images.push_back(new CountingImage(file, width, height));
    return images.back();
  }
  // Records the position and size the display set just before drawing.
  void DrawImage(ScreenImage* image) override {
    EXPECT_TRUE(static_cast<CountingImage*>(image)->Live) << "drawn without its resources";
    drawn.push_back({static_cast<CountingImage*>(image)->Name, image->X, image->Y, image->Width, image->Height});
  }
};

using Names = std::vector<std::string>;

class HudTest : public ::testing::Test {
 protected:
  // A null device is enough because the counting images never touch one; all three weapons start
  // available with 5, 12 and 60 rounds.
  void SetUp() override {
    hud.CreateDeviceResources(nullptr);
    hud.RestoreDeviceResources();
    SetWeapons({1, 1, 1}, {5, 12, 60});
  }
  // The weapons object is shared with other tests, so it is emptied after each one.
  void TearDown() override { SetWeapons({0, 0, 0}, {0, 0, 0}); }
  // Availability and ammunition in the order bazooka, cannon, machine gun.
  static void SetWeapons(std::vector<BYTE> available, std::vector<int> ammo) {
    PlayerWeapons* w = PlayerWeapons::Instance();
    for (int i = 0; i < 3; ++i) {
      w->Available[i] = available[i];
      w->Ammo[i] = ammo[i];
    }
  }
  void Frame(bool easy, int weapon, int score, float width = 640, float height = 480) {
    hud.drawn.clear();
    hud.SetScore(score);
    hud.SetWeapon(float(weapon));
    // Whole-pixel aim point. Worked: 640 by 480 gives (304, 224).
    float aimX = std::trunc(width / 2 - 16), aimY = std::trunc(height / 2 - 16);
    if (easy)
      hud.DrawEasy(width, height, aimX, aimY);
    else
      hud.Draw(width, height, aimX, aimY);
  }
  RecordingHud hud;
};

// 32 images: 20 digits, one plain and one alternative ("c") per digit, then the icons, crosshairs
// and panel; DigitPairs[d] uses DigitImages[2d] as primary and [2d+1] as secondary, as digit 7
// shows.
TEST_F(HudTest, CreatesEveryImageOnceAndStartsWithTheFirstWeapon) {
  ASSERT_EQ(hud.images.size(), 32u);
  EXPECT_EQ(hud.images[0]->Name, "0");
  EXPECT_EQ(hud.images[1]->Name, "c0");
  EXPECT_EQ(hud.images[19]->Name, "c9");
  EXPECT_EQ(hud.images[20]->Name, "on1");
  EXPECT_EQ(hud.images[21]->Name, "off1");
  EXPECT_EQ(hud.images[26]->Name, "pricel1");
  EXPECT_EQ(hud.images[31]->Name, "rzult");
  for (CountingImage* image : hud.images) EXPECT_EQ(image->Creates, 1) << image->Name;
  ASSERT_EQ(hud.DigitPairs.size(), 10u);
  ASSERT_EQ(hud.IconPairs.size(), 3u);
  EXPECT_EQ(hud.DigitPairs[7].Primary, hud.DigitImages[14]);
  EXPECT_EQ(hud.DigitPairs[7].Secondary, hud.DigitImages[15]);
  EXPECT_EQ(hud.WeaponShown, 1);
  EXPECT_EQ(hud.IconPairs[1].Primary->Width, 164.5f);
  EXPECT_EQ(hud.Crosshairs[0]->Width, 0.0f) << "the texture's own size";

  hud.DestroyDeviceResources();
  for (CountingImage* image : hud.images) EXPECT_EQ(image->Destroys, 1) << image->Name;

  // A second create pass reloads the same images and keeps one pair per digit.
  hud.CreateDeviceResources(nullptr);
  EXPECT_EQ(hud.images.size(), 32u);
  EXPECT_EQ(hud.DigitPairs.size(), 10u);
  EXPECT_EQ(hud.IconPairs.size(), 3u);
  for (CountingImage* image : hud.images) EXPECT_EQ(image->Creates, 2) << image->Name;
  EXPECT_TRUE(hud.LiveImages().empty());
}

TEST_F(HudTest, WhatEachGameStateShows) {
  struct Case {
    const char* what;
    bool easy;
    int weapon;
    BYTE paused;
    std::vector<BYTE> available;  // bazooka, cannon, machine gun
    Names expected;
  };
  // Weapon numbers 1 to 3 follow the slots left to right, bazooka, machine gun and cannon, not
  // SetWeapons' order. The counter of the gun in hand uses plain digits and the others alternative
  // ones. Unavailable slots draw nothing, and easy mode gives "+" to the slot in hand and "++" to
  // the others. Score 42 is drawn as "4", "2".
  const std::vector<Case> cases = {
      {"machine gun in hand", false, 2, 0, {1, 1, 1},
       {"off1", "pricel2", "on2", "off3", "c5", "6", "0", "c1", "c2", "rzult", "4", "2"}},
      {"no gun in hand: counters only, all alternative", false, 0, 0, {1, 1, 1},
       {"c5", "c6", "c0", "c1", "c2", "rzult", "4", "2"}},
      {"paused: panel and score only", false, 2, 1, {1, 1, 1}, {"rzult", "4", "2"}},
      {"only the bazooka", false, 1, 0, {1, 0, 0}, {"pricel1", "on1", "5", "rzult", "4", "2"}},
      {"gun in hand not available: no crosshair", false, 3, 0, {1, 0, 1},
       {"off1", "off2", "c5", "c6", "c0", "rzult", "4", "2"}},
      {"easy, cannon in hand", true, 3, 0, {1, 1, 1},
       {"off1", "off2", "pricel3", "on3", "++", "++", "+", "rzult", "4", "2"}},
      {"easy, markers even for guns not available", true, 1, 0, {1, 0, 0},
       {"pricel1", "on1", "+", "++", "++", "rzult", "4", "2"}},
      {"easy, no gun in hand", true, 0, 0, {1, 1, 1}, {"rzult", "4", "2"}},
      {"easy, paused", true, 2, 1, {1, 1, 1}, {"rzult", "4", "2"}},
  };
  for (const Case& c : cases) {
    SetWeapons(c.available, {5, 12, 60});
    hud.paused = c.paused;
    Frame(c.easy, c.weapon, 42);
    EXPECT_EQ(hud.Names(), c.expected) << c.what;
  }
}

TEST_F(HudTest, CountersOfFourDigitsAndNegativeValues) {
  // Bazooka in hand: its 1000 draws no digits, while the machine gun's −3 and the cannon's 0 both
  // show as an alternative 0.
  SetWeapons({1, 1, 1}, {1000, 0, -3});
  Frame(false, 1, -5);
  // The bazooka's 1000 is not drawn; a negative count or score shows 0.
  EXPECT_EQ(hud.Names(), (Names{"pricel1", "on1", "off2", "off3", "c0", "c0", "rzult", "0"}));
  EXPECT_EQ(hud.BazookaAmmoShown, 1000);
}

// Worked at 1280 (s = 2, height 960): the machine gun's icon sits at x 329, y 876, 329 by 84. Each
// slot is 164.5·s wide with its centre at 82.25·s, and digits are 25·s wide, so one digit starts
// 12.5·s left of the centre and two digits straddle it.
TEST_F(HudTest, LayoutScalesWithTheWidth) {
  for (float width : {640.0f, 1280.0f}) {
    const float s = width / 640, height = width * 3 / 4;
    SetWeapons({1, 1, 1}, {5, 12, 60});
    Frame(false, 2, 123, width, height);
    const Drawn& icon = hud.Find("on2");
    EXPECT_FLOAT_EQ(icon.x, 164.5f * s);
    EXPECT_FLOAT_EQ(icon.y, height - 42 * s);
    EXPECT_FLOAT_EQ(icon.width, 164.5f * s);
    EXPECT_FLOAT_EQ(icon.height, 42 * s);
    EXPECT_FLOAT_EQ(hud.Find("off3").x, 329 * s);
    // Crosshair: 32 pixels at 1280, at the centre minus 16 unscaled pixels.
    const Drawn& crosshair = hud.Find("pricel2");
    EXPECT_FLOAT_EQ(crosshair.width, 32 * width / 1280);
    EXPECT_FLOAT_EQ(crosshair.x, width / 2 - 16);
    EXPECT_FLOAT_EQ(crosshair.y, height / 2 - 16);
    // One digit centred in the bazooka slot, two around the cannon slot's centre.
    const Drawn& five = hud.Find("c5");
    EXPECT_FLOAT_EQ(five.x, 82.25f * s - 12.5f * s);
    EXPECT_FLOAT_EQ(five.y, height - 37.5f * s);
    EXPECT_FLOAT_EQ(five.width, 25 * s);
    EXPECT_FLOAT_EQ(hud.Find("c1").x, 329 * s + 82.25f * s - 25 * s);
    EXPECT_FLOAT_EQ(hud.Find("c2").x, 329 * s + 82.25f * s);
    const Drawn& panel = hud.Find("rzult");
    EXPECT_FLOAT_EQ(panel.x, width / 2 - 116 * s);
    EXPECT_FLOAT_EQ(panel.y, 0);
    EXPECT_FLOAT_EQ(panel.width, 232 * s);
    EXPECT_FLOAT_EQ(panel.height, 44 * s);
    // Three score digits centred on the middle.
    EXPECT_FLOAT_EQ(hud.Find("1").x, width / 2 - 48 * s);
    EXPECT_FLOAT_EQ(hud.Find("3").x, width / 2 + 16 * s);
    EXPECT_FLOAT_EQ(hud.Find("3").y, 6 * s);
    EXPECT_FLOAT_EQ(hud.Find("3").width, 32 * s);

    Frame(true, 3, 7, width, height);
    EXPECT_FLOAT_EQ(hud.Find("++", 0).x, 82.25f * s - 12.5f * s);
    EXPECT_FLOAT_EQ(hud.Find("+").x, 329 * s + 82.25f * s - 12.5f * s);
    EXPECT_FLOAT_EQ(hud.Find("+").y, height - 37.5f * s);
    EXPECT_FLOAT_EQ(hud.Find("+").width, 25 * s);
  }
}

TEST_F(HudTest, ScoreGainingADigitIsDrawnInTheSameFrame) {
  // Going from 95 to 115, the third digit is placed in the same frame: three digits start at 320 −
  // 48.
  Frame(false, 2, 95);
  Frame(false, 2, 115);
  const Drawn& first = hud.Find("1", 0);
  EXPECT_FLOAT_EQ(first.x, 320 - 48);
  EXPECT_FLOAT_EQ(hud.Find("5").x, 320 + 16);
  EXPECT_EQ(hud.ScoreShown, 115);
}

TEST_F(HudTest, OnlyTheDigitsAndIconsOnScreenHoldTheirResources) {
  // Score 9, then 10: plain 9 is let go, plain 1 and 0 are used; the machine gun in hand shows
  // plain 3, and the bazooka's 5 and the cannon's 12 are alternative digits.
  SetWeapons({1, 1, 1}, {5, 12, 3});
  Frame(false, 2, 9);
  // Score 9 -> 10: plain 9 released, plain 1 and 0 in use; machine gun 3 plain;
  // bazooka 5 and cannon 12 alternative.
  Frame(false, 2, 10);
  EXPECT_EQ(hud.DigitPairs[9].PrimaryRestored, 0);
  EXPECT_EQ(hud.DigitPairs[1].PrimaryRestored, 1);
  EXPECT_EQ(hud.DigitPairs[0].PrimaryRestored, 1);
  EXPECT_EQ(hud.DigitPairs[3].PrimaryRestored, 1);
  EXPECT_EQ(hud.DigitPairs[5].SecondaryRestored, 1);

  // The machine gun fires its last shots: 3 -> 2, plain 3 released.
  SetWeapons({1, 1, 1}, {5, 12, 2});
  Frame(false, 2, 10);
  EXPECT_EQ(hud.DigitPairs[3].PrimaryRestored, 0);
  EXPECT_EQ(hud.DigitPairs[2].PrimaryRestored, 1);

  // A device reset: everything released, then what is shown restored once.
  hud.ReleaseVolatileResources();
  EXPECT_TRUE(hud.LiveImages().empty());
  for (const ImagePair& pair : hud.DigitPairs) EXPECT_EQ(pair.PrimaryRestored + pair.SecondaryRestored, 0);
  hud.RestoreDeviceResources();
  // After the reset, the digits and icons in use are restored, along with all three crosshairs,
  // both easy markers and the panel. A CountingImage restored twice fails the test, so each is
  // restored once.
  EXPECT_EQ(hud.LiveImages(), (Names{"0", "1", "c1", "2", "c2", "c5", "off1", "on2", "off3", "pricel1", "pricel2",
                                     "pricel3", "+", "++", "rzult"}));
}

TEST_F(HudTest, ResetAndEasyModeKeepTheCounters) {
  // Easy mode keeps the counters from the last normal frame. Reset zeroes the shown score and
  // counters, keeps the current score and goes back to weapon 1. SetWeapon truncates: 2.9 gives 2,
  // and NaN gives 0.
  SetWeapons({1, 1, 1}, {5, 12, 60});
  Frame(false, 2, 30);
  SetWeapons({1, 1, 1}, {9, 9, 9});
  Frame(true, 2, 30);
  EXPECT_EQ(hud.BazookaAmmoShown, 5) << "easy mode neither reads nor draws the counters";
  EXPECT_EQ(hud.MachineGunAmmoShown, 60);
  hud.SetWeapon(3);
  hud.Reset();
  EXPECT_EQ(hud.ScoreShown, 0);
  EXPECT_EQ(hud.ScoreNow, 30);
  EXPECT_EQ(hud.BazookaAmmoShown + hud.CannonAmmoShown + hud.MachineGunAmmoShown, 0);
  EXPECT_EQ(hud.WeaponShown, 1);
  EXPECT_EQ(hud.SetWeapon(2.9f), 2.0f);
  EXPECT_EQ(hud.SetWeapon(std::nanf("")), 0.0f) << "not a weapon number: no gun";
}

}  // namespace
