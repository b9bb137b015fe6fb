#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/FileContents.h"
#include "tests/support/GeneratedData.h"
#include "tools/makedata/Interface.h"

namespace {

namespace fs = std::filesystem;

// Every interface picture the game asks for, with its size in a 1280-wide window.
struct Expected {
  std::string name;
  int width, height;
};

std::vector<Expected> ExpectedImages() {
  std::vector<Expected> list = {
      {"menu.tga", 640, 499},         {"logo.tga", 64, 64},           {"copyright_1.tga", 442, 54},
      {"pricel1.tga", 32, 32},        {"pricel2.tga", 32, 32},        {"pricel3.tga", 32, 32},
      {"+.tga", 50, 50},              {"++.tga", 50, 50},             {"rzult.tga", 464, 88},
      {"game_ower.tga", 512, 64},     {"pause.tga", 270, 64},         {"a000.tga", 32, 32},
      {"a005.tga", 32, 32},           {"help1.tga", 800, 640},        {"credits_t.tga", 387, 292},
      {"options1.tga", 168, 32},      {"top_scores1.tga", 250, 32},   {"top_scores_up.tga", 1116, 44},
      {"top_scores_.tga", 1116, 38},
  };
  for (int i = 0; i < 5; ++i) list.push_back({"load_" + std::to_string(i) + ".tga", 640, 499});
  for (int d = 0; d < 10; ++d) {
    list.push_back({std::to_string(d) + ".tga", 64, 64});
    list.push_back({"c" + std::to_string(d) + ".tga", 64, 64});
  }
  for (int k = 1; k <= 3; ++k) {
    list.push_back({"on" + std::to_string(k) + ".tga", 329, 84});
    list.push_back({"off" + std::to_string(k) + ".tga", 329, 84});
  }
  const std::map<std::string, std::pair<int, int>> buttons = {
      {"main_menu", {223, 32}}, {"restart_game", {302, 32}}, {"start_game", {571, 69}},
      {"top_scores", {531, 69}}, {"options", {361, 69}},     {"help", {225, 69}},
      {"credits", {361, 69}},   {"exit", {209, 69}},         {"resume_game", {278, 32}}};
  for (const auto& [name, size] : buttons)
    for (const char* suffix : {".tga", "#.tga"}) list.push_back({name + suffix, size.first, size.second});
  const std::map<std::string, int> rows = {
      {"difficulty_usual", 589}, {"difficulty_baby", 589}, {"resolution_hi", 354}, {"resolution_low", 354},
      {"color_depth_16", 371},   {"color_depth_32", 371},  {"shadows_off", 290},   {"shadows_on", 290},
      {"fullscreen_off", 348},   {"fullscreen_on", 348},   {"sound_off", 235},     {"sound_on", 235},
      {"music_off", 235},        {"music_on", 235},        {"invert mouse_off", 420}, {"invert mouse_on", 420}};
  for (const auto& [name, width] : rows)
    for (const char* suffix : {".tga", "#.tga"}) list.push_back({name + suffix, width, 32});
  return list;
}

struct Tga {
  bool valid = false;
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;  // row 0 at the top
  std::vector<uint32_t> argb;  // the same, whole pixels
  std::vector<uint8_t> bytes;
  uint8_t AlphaAt(int x, int y) const { return alpha[size_t(y) * width + x]; }
  // Opaque enough to be ink, and light: the letters of a label.
  bool LightAt(int x, int y) const {
    const uint32_t p = argb[size_t(y) * width + x];
    return (p >> 24) > 200 && ((p >> 16) & 255) > 180 && ((p >> 8) & 255) > 170;
  }
};

Tga ReadTga(const fs::path& path) {
  Tga tga;
  tga.bytes = ReadFileBytes(path);
  const auto& b = tga.bytes;
  if (b.size() < 18 || b[2] != 2 || b[16] != 32 || (b[17] & 0x0F) != 8) return tga;
  tga.width = b[12] | (b[13] << 8);
  tga.height = b[14] | (b[15] << 8);
  const size_t pixels = size_t(tga.width) * tga.height;
  if (b.size() != 18 + b[0] + pixels * 4) return tga;
  const bool topDown = (b[17] & 0x20) != 0;
  tga.alpha.resize(pixels);
  tga.argb.resize(pixels);
  for (int y = 0; y < tga.height; ++y)
    for (int x = 0; x < tga.width; ++x) {
      const int row = topDown ? y : tga.height - 1 - y;
      const uint8_t* bgra = &b[18 + b[0] + (size_t(row) * tga.width + x) * 4];
      tga.alpha[size_t(y) * tga.width + x] = bgra[3];
      tga.argb[size_t(y) * tga.width + x] = uint32_t(bgra[3]) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
    }
  tga.valid = true;
  return tga;
}

// The pictures of the generated data set.
class InterfaceImagesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(GeneratedDataFolder());
    written_ = !root_->empty() && fs::is_directory(*root_ / "Textures");
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static Tga Load(const std::string& name) { return ReadTga(*root_ / "Textures" / name); }

  static fs::path* root_;
  static bool written_;
};

fs::path* InterfaceImagesTest::root_ = nullptr;
bool InterfaceImagesTest::written_ = false;

TEST_F(InterfaceImagesTest, EveryPictureExistsAsA32BitTgaOfItsDrawnSize) {
  ASSERT_TRUE(written_);
  const std::vector<Expected> expected = ExpectedImages();
  ASSERT_EQ(expected.size(), 100u);
  for (const Expected& image : expected) {
    SCOPED_TRACE(image.name);
    const Tga tga = Load(image.name);
    ASSERT_TRUE(tga.valid);
    EXPECT_EQ(tga.width, image.width);
    EXPECT_EQ(tga.height, image.height);
  }
  // Every name in the folder (the meshes' textures too) is lower-case as the game looks it up.
  for (const auto& entry : fs::directory_iterator(*root_ / "Textures")) {
    const std::string name = entry.path().filename().string();
    for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
  }
}

TEST_F(InterfaceImagesTest, OverlayPicturesHaveRealTransparency) {
  ASSERT_TRUE(written_);
  for (const Expected& image : ExpectedImages()) {
    SCOPED_TRACE(image.name);
    const Tga tga = Load(image.name);
    ASSERT_TRUE(tga.valid);
    size_t clear = 0, solid = 0;
    for (uint8_t a : tga.alpha) clear += a < 8, solid += a >= 8;
    const bool fullScreen = image.name == "menu.tga" || image.name.rfind("load_", 0) == 0;
    if (fullScreen) {
      EXPECT_EQ(clear, 0u);  // drawn over nothing: must be opaque
    } else {
      EXPECT_GT(clear, 0u);  // drawn over the 3D view
      EXPECT_GT(solid, tga.alpha.size() / 50) << "almost nothing visible";
    }
  }
}

TEST_F(InterfaceImagesTest, LayoutDetailsTheGameReliesOn) {
  ASSERT_TRUE(written_);
  // The pointer's hot spot is its top-left pixel: the arrow tip must be there.
  for (const char* name : {"a000.tga", "a005.tga"}) {
    const Tga pointer = Load(name);
    ASSERT_TRUE(pointer.valid);
    EXPECT_GE(pointer.AlphaAt(0, 0), 8) << name;
    EXPECT_LT(pointer.AlphaAt(31, 0), 8) << name;
  }
  // The banner's right end lies under the score panel and must stay clear.
  const Tga banner = Load("copyright_1.tga");
  ASSERT_TRUE(banner.valid);
  for (int y = 0; y < banner.height; ++y)
    for (int x = banner.width - 60; x < banner.width; ++x) ASSERT_LT(banner.AlphaAt(x, y), 8) << x << "," << y;
  // The crosshairs are centred on the image centre (placed at the screen centre minus 16).
  for (const char* name : {"pricel1.tga", "pricel2.tga", "pricel3.tga"}) {
    const Tga cross = Load(name);
    ASSERT_TRUE(cross.valid);
    double sumX = 0, sumY = 0, sum = 0;
    for (int y = 0; y < cross.height; ++y)
      for (int x = 0; x < cross.width; ++x) {
        const double a = cross.AlphaAt(x, y);
        sumX += a * (x + 0.5), sumY += a * (y + 0.5), sum += a;
      }
    EXPECT_NEAR(sumX / sum, 16.0, 0.5) << name;
    EXPECT_NEAR(sumY / sum, 16.0, 0.5) << name;
  }
}

TEST_F(InterfaceImagesTest, SightsStandOutOnEveryBackgroundTheGameShows) {
  // At a 640-wide window a sight is drawn at half its size: the linear
  // filter gives each screen pixel the mean of 2 x 2 texels, blended over
  // the scene. Over each colour the player aims at (taken from screenshots
  // of play) enough of the sight must differ clearly in brightness.
  ASSERT_TRUE(written_);
  const struct Background {
    const char* name;
    int r, g, b;
  } backgrounds[] = {{"red backdrop", 170, 30, 30}, {"dark red", 120, 20, 20}, {"brown animal", 140, 90, 40},
                     {"tan animal", 225, 145, 85}, {"navy wall", 22, 35, 99},   {"white animal", 242, 242, 242},
                     {"grey animal", 125, 116, 107}, {"yellow animal", 200, 165, 0}, {"green grass", 60, 190, 60}};
  auto brightness = [](double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; };
  for (const char* name : {"pricel1.tga", "pricel2.tga", "pricel3.tga"}) {
    const Tga sight = Load(name);
    ASSERT_TRUE(sight.valid) << name;
    for (const Background& back : backgrounds) {
      const double backLight = brightness(back.r, back.g, back.b);
      int standing = 0;
      for (int y = 0; y + 1 < sight.height; y += 2)
        for (int x = 0; x + 1 < sight.width; x += 2) {
          double a = 0, r = 0, g = 0, b = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              const uint32_t p = sight.argb[size_t(y + dy) * sight.width + x + dx];
              a += (p >> 24) / 4.0, r += (p >> 16 & 255) / 4.0, g += (p >> 8 & 255) / 4.0, b += (p & 255) / 4.0;
            }
          const double k = a / 255;
          const double light = brightness(r * k + back.r * (1 - k), g * k + back.g * (1 - k), b * k + back.b * (1 - k));
          if (std::abs(light - backLight) >= 64) ++standing;  // a quarter of the range
        }
      // An outline's worth: a sight that shows only a few specks is lost.
      EXPECT_GE(standing, 40) << name << " over the " << back.name;
    }
  }
}

TEST_F(InterfaceImagesTest, HighlightedTwinsAndStatesDifferFromTheirPlainPictures) {
  ASSERT_TRUE(written_);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"start_game.tga", "start_game#.tga"}, {"resume_game.tga", "resume_game#.tga"},
      {"sound_on.tga", "sound_on#.tga"},     {"sound_on.tga", "sound_off.tga"},
      {"on2.tga", "off2.tga"},               {"5.tga", "c5.tga"},
      {"+.tga", "++.tga"},                   {"a000.tga", "a005.tga"},
      {"load_0.tga", "load_1.tga"}};
  for (const auto& [a, b] : pairs) EXPECT_NE(Load(a).bytes, Load(b).bytes) << a << " vs " << b;
}

TEST_F(InterfaceImagesTest, DigitsFillTheirCellsSoANumberReadsAsOne) {
  // The game sets a number's digits side by side, one cell each: the gap
  // between two digits' ink stays small beside the digits' own size.
  ASSERT_TRUE(written_);
  for (const char* prefix : {"", "c"}) {
    int left[10], right[10];
    for (int d = 0; d < 10; ++d) {
      const std::string name = prefix + std::to_string(d) + ".tga";
      const Tga digit = Load(name);
      ASSERT_TRUE(digit.valid) << name;
      int top = digit.height, bottom = -1;
      left[d] = digit.width, right[d] = -1;
      for (int y = 0; y < digit.height; ++y)
        for (int x = 0; x < digit.width; ++x)
          if (digit.AlphaAt(x, y) >= 128)
            top = std::min(top, y), bottom = std::max(bottom, y), left[d] = std::min(left[d], x),
            right[d] = std::max(right[d], x);
      EXPECT_GE(bottom - top + 1, digit.height * 85 / 100) << name;
    }
    for (int a = 0; a < 10; ++a)
      for (int b = 0; b < 10; ++b)
        EXPECT_LE(64 - 1 - right[a] + left[b], 64 / 4) << prefix << a << " then " << prefix << b;
  }
}

TEST_F(InterfaceImagesTest, WeaponNamesAreLargeAndClearOfTheCounter) {
  // The weapon bar is drawn at half its pictures' size in the default
  // window: the name's letters stand at least 16 rows tall here, on the
  // bottom row, below where the game draws the counter (down to row 59 in
  // the middle of the picture).
  ASSERT_TRUE(written_);
  for (const char* name : {"on1.tga", "off1.tga", "on2.tga", "off2.tga", "on3.tga", "off3.tga"}) {
    const Tga icon = Load(name);
    ASSERT_TRUE(icon.valid) << name;
    int top = icon.height, bottom = -1, above = 0;
    for (int y = 0; y < icon.height; ++y)
      for (int x = 110; x < 220; ++x)
        if (icon.LightAt(x, y)) {
          if (y >= 57) top = std::min(top, y), bottom = std::max(bottom, y);
          else if (y > 6) ++above;  // inside the frame
        }
    EXPECT_GE(bottom - top + 1, 16) << name;
    EXPECT_EQ(above, 0) << name;
  }
}

TEST_F(InterfaceImagesTest, OptionRowsSitOnAPanelOfTheirOwn) {
  // Read over the moving scene: behind each row's text, from end to end, a
  // panel that lets little of the scene through.
  ASSERT_TRUE(written_);
  for (const char* stem : {"difficulty_usual", "difficulty_baby", "resolution_hi", "resolution_low", "color_depth_16",
                           "color_depth_32", "shadows_off", "shadows_on", "fullscreen_off", "fullscreen_on",
                           "sound_off", "sound_on", "music_off", "music_on", "invert mouse_off", "invert mouse_on"}) {
    const std::string name = std::string(stem) + ".tga";
    const Tga row = Load(name);
    ASSERT_TRUE(row.valid) << name;
    for (int x = 16; x < row.width - 16; ++x) EXPECT_GE(row.AlphaAt(x, 16), 160) << name << " at " << x;
  }
}

TEST(InterfaceImages, DrawingIsDeterministic) {
  const auto first = makedata::DrawInterfaceImages();
  const auto second = makedata::DrawInterfaceImages();
  ASSERT_EQ(first.size(), second.size());
  ASSERT_FALSE(first.empty());
  // The writer writes what is drawn: the pictures asked for and nothing else.
  std::set<std::string> drawn, expected;
  for (const auto& named : first) drawn.insert(named.name);
  for (const Expected& image : ExpectedImages()) expected.insert(image.name);
  EXPECT_EQ(drawn.size(), first.size()) << "a name drawn twice";
  EXPECT_EQ(drawn, expected);
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].name, second[i].name);
    EXPECT_EQ(first[i].image.pixels, second[i].image.pixels) << first[i].name;
  }
}

}  // namespace
