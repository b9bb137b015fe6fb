// Every 2D page of the game on a real device (Xvfb + Mesa), with pictures
// made by the test: the menus and their pages, the pause and game-over
// screens, the score table with a name being typed, the in-game display in
// both modes with the sights, and the logo and banner.
//
// On the screens the pages were drawn for (the 640 x 499 window, 4:3 and
// 5:4) each page is, pixel for pixel, the picture the game has always
// shown: the checksums below were taken from those pictures. On every
// shape from 5:4 to 21:9 each page lies within the screen, keeps its
// proportions, and the pointer over what is shown lights that.
#include <d3d8.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/GameController.h"
#include "game/Hud.h"
#include "game/MenuOverlay.h"
#include "game/PlayerWeapons.h"
#include "support/Settings.h"
#include "tests/render/PictureTextures.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TgaFile.h"

namespace {

class StillGame : public MenuGameLink {
 public:
  bool Paused() const override { return paused; }
  void ClearPaused() override { paused = false; }
  int Score() const override { return 0; }
  void NewGame() override {}
  bool paused = false;
};

// Every picture a page draws, by file stem.
const char* const kPictureStems[] = {
    // menus
    "main_menu", "main_menu#", "restart_game", "restart_game#", "start_game", "start_game#", "top_scores",
    "top_scores#", "options", "options#", "help", "help#", "credits", "credits#", "exit", "exit#", "game_ower",
    "resume_game", "resume_game#", "a000", "a005", "pause", "help1", "credits_t",
    // options page
    "options1", "difficulty_usual", "difficulty_usual#", "difficulty_baby", "difficulty_baby#", "resolution_hi",
    "resolution_hi#", "resolution_low", "resolution_low#", "color_depth_16", "color_depth_16#", "color_depth_32",
    "color_depth_32#", "shadows_off", "shadows_off#", "shadows_on", "shadows_on#", "fullscreen_off",
    "fullscreen_off#", "fullscreen_on", "fullscreen_on#", "sound_off", "sound_off#", "sound_on", "sound_on#",
    "music_off", "music_off#", "music_on", "music_on#", "invert mouse_off", "invert mouse_off#",
    "invert mouse_on", "invert mouse_on#",
    // score table
    "top_scores_", "top_scores_up", "top_scores1",
    // in-game display
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9",
    "on1", "on2", "on3", "off1", "off2", "off3", "pricel1", "pricel2", "pricel3", "+", "++", "rzult",
    // logos
    "Logo", "Copyright_1"};

// A colour of its own for each picture, far from black and from the others.
uint32_t ColourOf(const std::string& stem) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : stem) hash = (hash ^ c) * 16777619u;
  const uint32_t r = 0x40 + (hash & 0xBF), g = 0x40 + (hash >> 8 & 0xBF), b = 0x40 + (hash >> 16 & 0xBF);
  return r << 16 | g << 8 | b;
}

// The colour of the picture a file name (as resolved, in lower case) names.
uint32_t ColourOfFile(const std::string& file) {
  for (const char* stem : kPictureStems) {
    std::string name = std::string(stem) + ".tga";
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (name == file) return ColourOf(stem);
  }
  ADD_FAILURE() << "no picture " << file;
  return 0;
}

enum class Pictures { Solid, Patterned };

enum class Page { Main, Options, Help, Credits, Scores, Pause, GameOver, Hud, HudEasy, Logos };
const char* Name(Page page) {
  static const char* const names[] = {"main menu", "options", "help", "credits", "scores",
                                      "pause",     "game over", "display", "easy display", "logos"};
  return names[int(page)];
}
constexpr Page kPages[] = {Page::Main,  Page::Options,  Page::Help, Page::Credits, Page::Scores,
                           Page::Pause, Page::GameOver, Page::Hud,  Page::HudEasy, Page::Logos};

// FNV-1a over the red, green and blue bytes of every pixel.
uint64_t Checksum(const std::vector<uint32_t>& pixels) {
  uint64_t hash = 14695981039346656037ull;
  for (uint32_t p : pixels)
    for (int shift : {16, 8, 0}) hash = (hash ^ (p >> shift & 0xFF)) * 1099511628211ull;
  return hash;
}

class Pages : public TempFolderTest, protected RenderTestDevice {
 protected:
  // The pictures of every page, and the settings and scores they show.
  void Make(Pictures kind) {
    ASSERT_EQ(mkdir("Textures", 0755), 0);
    std::set<uint32_t> colours;
    for (const char* stem : kPictureStems) {
      const uint32_t colour = ColourOf(stem);
      ASSERT_TRUE(colours.insert(colour).second) << stem << " shares its colour";
      const std::string file = std::string("Textures/") + stem + ".tga";
      if (kind == Pictures::Solid) {
        WriteSolidTga(file, 0xFF000000 | colour);
        continue;
      }
      // Stripes and a darker corner: a picture moved or scaled by a
      // fraction of a pixel shows in its filtered edges and stripes.
      std::vector<uint32_t> pixels(8 * 8);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          uint32_t c = (x + 2 * y) % 3 ? colour : colour >> 1 & 0x7F7F7F;
          if (x < 2 && y < 2) c = 0x202020;
          pixels[size_t(y * 8 + x)] = 0xFF000000 | c;
        }
      WriteTga(file, 8, 8, pixels);
    }
    Put("tavrel.ini", "[Game]\nShadow=1\nmusic=1\n");
    Put("score.top", "90 ANN\n75 BOB\n75 CID\n12 DORA\n");
    SettingsPath.clear();
    ASSERT_TRUE(SetSettingsFile("tavrel.ini"));
  }

  void Open(UINT width, UINT height) {
    width_ = float(width);
    height_ = float(height);
    ASSERT_TRUE(OpenDevice(width, height));
    overlay_ = std::make_unique<MenuOverlay>();
    overlay_->SetGame(&game_);
    ASSERT_EQ(S_OK, overlay_->CreateDeviceResources(Device));
    ASSERT_EQ(S_OK, overlay_->RestoreDeviceResources());
    overlay_->Scores->AddScore(40);
    overlay_->Scores->EditedEntry->second = "EVELYNMARGARET";
    overlay_->Scores->Editing = true;

    PlayerWeapons* weapons = PlayerWeapons::Instance();
    for (int i = 0; i < 3; ++i) weapons->Available[i] = 1;
    weapons->Ammo[0] = 5, weapons->Ammo[1] = 12, weapons->Ammo[2] = 60;  // bazooka, cannon, machine gun
    hud_ = std::make_unique<Hud>();
    hud_->WatchPause(&hudPaused_);
    hud_->CreateDeviceResources(Device);
    hud_->RestoreDeviceResources();

    controller_ = std::make_unique<GameController>();
    controller_->LogoImage = new ScreenImage("Logo.tga", 64, 64, 0, 0);
    controller_->BannerImage = new ScreenImage("Copyright_1.tga", 442, 52, 0, 0);
    for (ScreenImage* image : {controller_->LogoImage, controller_->BannerImage}) {
      image->CreateDeviceResources(Device);
      image->RestoreDeviceResources();
    }
  }

  void TearDown() override {
    if (overlay_) {
      overlay_->ReleaseVolatileResources();
      overlay_->DestroyDeviceResources();
      for (MenuButton& button : overlay_->Buttons) ReleasePictureTextures({button.Image, button.HighlightImage});
      ReleasePictureTextures({overlay_->GameOverImage, overlay_->ResumeImage, overlay_->ResumeHighlightImage,
                              overlay_->CursorImage0, overlay_->CursorImage1, overlay_->PauseImage,
                              overlay_->HelpImage, overlay_->CreditsImage});
      ReleasePictureTextures(*overlay_->Options);
      overlay_.reset();
    }
    if (hud_) {
      hud_->ReleaseVolatileResources();
      hud_->DestroyDeviceResources();
      hud_.reset();
    }
    if (controller_) {
      for (ScreenImage* image : {controller_->LogoImage, controller_->BannerImage}) {
        image->ReleaseVolatileResources();
        image->DestroyDeviceResources();
      }
      controller_.reset();
    }
    PlayerWeapons* weapons = PlayerWeapons::Instance();
    for (int i = 0; i < 3; ++i) weapons->Available[i] = 0, weapons->Ammo[i] = 0;
    EXPECT_EQ(CloseDevice(), 0u);
    TempFolderTest::TearDown();
  }

  // Every picture the page may draw.
  std::vector<ScreenImage*> PicturesOf(Page page) const {
    std::vector<ScreenImage*> images;
    if (page == Page::Hud || page == Page::HudEasy) {
      images.assign(std::begin(hud_->DigitImages), std::end(hud_->DigitImages));
      images.insert(images.end(), std::begin(hud_->Crosshairs), std::end(hud_->Crosshairs));
      for (const ImagePair& pair : hud_->IconPairs) images.insert(images.end(), {pair.Primary, pair.Secondary});
      images.insert(images.end(), {hud_->PlusImage, hud_->DoublePlusImage, hud_->ScorePanel});
    } else if (page == Page::Logos) {
      images = {controller_->LogoImage, controller_->BannerImage};
    } else {
      for (const MenuButton& button : overlay_->Buttons) images.insert(images.end(), {button.Image, button.HighlightImage});
      images.insert(images.end(), {overlay_->GameOverImage, overlay_->ResumeImage, overlay_->ResumeHighlightImage,
                                   overlay_->CursorImage0, overlay_->CursorImage1, overlay_->PauseImage,
                                   overlay_->HelpImage, overlay_->CreditsImage, overlay_->Options->TitleImage,
                                   overlay_->Scores->RowImage, overlay_->Scores->HeaderImage,
                                   overlay_->Scores->TitleImage});
      for (const OptionRow& row : overlay_->Options->Rows)
        images.insert(images.end(), {row.Image0, row.HighlightImage0, row.Image1, row.HighlightImage1});
    }
    return images;
  }

  // One frame of the page over black, the pointer at (x, y).
  void Draw(Page page, float x, float y) {
    ASSERT_EQ(D3D_OK, Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0));
    ASSERT_EQ(D3D_OK, Device->BeginScene());
    MenuOverlay& menu = *overlay_;
    menu.MainMenuShown = page == Page::Main || page == Page::Options || page == Page::Help ||
                         page == Page::Credits || page == Page::Scores;
    menu.OptionsShown = page == Page::Options;
    menu.HelpShown = page == Page::Help;
    menu.CreditsShown = page == Page::Credits;
    menu.TopScoresShown = page == Page::Scores;
    menu.GameOverShown = page == Page::GameOver;
    menu.ScoreCheckPending = 0;
    menu.ClickPending = 0;
    game_.paused = page == Page::Pause;
    switch (page) {
      case Page::Hud:
      case Page::HudEasy: {
        const bool easy = page == Page::HudEasy;
        hud_->SetScore(easy ? 7 : 42);
        hud_->SetWeapon(easy ? 1.0f : 2.0f);
        const D3DXVECTOR2 aim = GameController::AimPosition(width_, height_);
        if (easy)
          hud_->DrawEasy(width_, height_, aim.x, aim.y);
        else
          hud_->Draw(width_, height_, aim.x, aim.y);
        break;
      }
      case Page::Logos: controller_->DrawImages(width_, height_); break;
      default: menu.Draw(width_, height_, x, y, 0, 1024, 768, false); break;
    }
    ASSERT_EQ(D3D_OK, Device->EndScene());
  }

  StillGame game_;
  std::unique_ptr<MenuOverlay> overlay_;
  std::unique_ptr<Hud> hud_;
  BYTE hudPaused_ = 0;
  std::unique_ptr<GameController> controller_;
  float width_ = 0, height_ = 0;
};

// The pointer, in pixels of a page's screen, where it rests over something
// the page shows (a button, a row), or in a corner.
POINT PointerFor(Page page, float width, float height) {
  const float s = width / 1280;
  switch (page) {
    case Page::Main: return {LONG(width / 2), LONG((138 + 138 * 2 + 30) * s)};       // options
    case Page::Options: return {LONG(width / 2), LONG((200 + 80 * 3 + 16) * s)};     // shadows
    case Page::Pause: return {LONG(100 * s), LONG(height - 48 * s)};                 // resume
    case Page::GameOver: return {LONG(width - 140 * s), LONG(height - 48 * s)};      // main menu
    default: return {LONG(3 * s), LONG(3 * s)};
  }
}

struct Screen {
  UINT width, height;
};

// Checksums of each page (in the order of kPages) on the screens the pages
// were drawn for, as the game has always drawn them.
struct Recorded {
  Screen screen;
  uint64_t checksums[10];
};
const Recorded kRecorded[] = {
    {{640, 499},
     {0xc6e24f362ffa986aull, 0x2d7301a9446a0aaaull,
      0x8576bab2f4422e82ull, 0xa2ffadcc3a37e225ull,
      0xe35e638ea581b25dull, 0xf5ea3e883971bb63ull,
      0x9a58a5d5c3162e18ull, 0x50f6801cc3a16eafull,
      0xe03ba2b7ef834257ull, 0xc8b1d9f2f36935abull}},
    {{800, 600},
     {0xd6a69c9ed4969800ull, 0x3bf8f8696cb32077ull,
      0x171554dee36d6b81ull, 0x087ea6e3bdf24cd9ull,
      0xa5b55b5442fd804eull, 0xe5682e1f0ec71abeull,
      0x045fe1036eca4df4ull, 0x10544221725e3aa1ull,
      0xb1b7e604384a2b40ull, 0xb24820dc797ac422ull}},
    {{1280, 1024},
     {0x7f43973d799e8506ull, 0xe13e3438f55ab017ull,
      0x3000ff2cf7351273ull, 0x96282753d8767291ull,
      0xc0d578576d6d3e06ull, 0x0ac3995029525f29ull,
      0x9328853315064d39ull, 0x059981bd6c2c08f3ull,
      0x9c6acdfcd2f4a95aull, 0x2af0124cf57becd2ull}},
};

TEST_F(Pages, OnTheScreensTheyWereDrawnForEveryPageIsThePictureItAlwaysWas) {
  Make(Pictures::Patterned);
  for (const Recorded& recorded : kRecorded) {
    const Screen screen = recorded.screen;
    SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
    Open(screen.width, screen.height);
    for (size_t i = 0; i < std::size(kPages); ++i) {
      const Page page = kPages[i];
      const POINT pointer = PointerFor(page, width_, height_);
      Draw(page, float(pointer.x), float(pointer.y));
      char actual[32];
      std::snprintf(actual, sizeof actual, "0x%016llx", static_cast<unsigned long long>(Checksum(Pixels())));
      char expected[32];
      std::snprintf(expected, sizeof expected, "0x%016llx",
                    static_cast<unsigned long long>(recorded.checksums[i]));
      EXPECT_STREQ(expected, actual) << Name(page);
    }
    TearDown();
    TempFolderTest::SetUp();
    Make(Pictures::Patterned);
  }
}

// The shapes of today's screens, at 640 pixels wide.
const struct Shape {
  const char* name;
  UINT width, height;
} kShapes[] = {{"5:4", 640, 512}, {"4:3", 640, 480}, {"16:10", 640, 400}, {"16:9", 640, 360}, {"21:9", 640, 270}};

constexpr float kUnplaced = -100000;

TEST_F(Pages, OnEveryShapeEachPageLiesWithinTheScreenAtItsProportionsAndThePointerLightsWhatIsShown) {
  Make(Pictures::Solid);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    Open(shape.width, shape.height);
    const float w = width_, h = height_;
    // What fits both ways: a 1280-wide page is at most 960 high, a 640-wide one 480.
    const float s = std::min(w / 1280, h / 960);
    for (Page page : kPages) {
      SCOPED_TRACE(Name(page));
      const std::vector<ScreenImage*> pictures = PicturesOf(page);
      for (ScreenImage* picture : pictures) picture->SetPosition(kUnplaced, kUnplaced);
      Draw(page, 1, 1);
      const std::vector<uint32_t> pixels = Pixels();

      int placed = 0;
      for (ScreenImage* picture : pictures) {
        if (picture->X == kUnplaced) continue;
        ++placed;
        const std::string file = picture->ResolvedPath.substr(picture->ResolvedPath.find_last_of("\\/") + 1);
        SCOPED_TRACE(file);
        EXPECT_GE(picture->X, 0);
        EXPECT_GE(picture->Y, 0);
        EXPECT_LE(picture->X + picture->Width, w);
        EXPECT_LE(picture->Y + picture->Height, h);
        // Both pointer pictures follow the pointer; one is shown at a time.
        if (picture == overlay_->CursorImage0) continue;
        // Shown where it was placed: near its four corners, clear of what
        // is drawn over its middle (digits, texts).
        const uint32_t colour = ColourOfFile(file);
        for (float fx : {0.08f, 0.92f})
          for (float fy : {0.25f, 0.75f}) {
            const int x = int(picture->X + fx * picture->Width), y = int(picture->Y + fy * picture->Height);
            if (x < 0 || y < 0 || x >= int(w) || y >= int(h)) {
              ADD_FAILURE() << "off the screen at " << x << "," << y;
              continue;
            }
            EXPECT_EQ(colour, pixels[size_t(y) * shape.width + size_t(x)] & 0xFFFFFF) << "at " << x << "," << y;
          }
      }
      EXPECT_GE(placed, 2);

      if (page == Page::Scores) {
        // The texts (what is neither black nor a picture) on their bands.
        std::set<uint32_t> pictureColours;
        for (const char* stem : kPictureStems) pictureColours.insert(ColourOf(stem));
        const ScreenImage& band = *overlay_->Scores->RowImage;
        const size_t rows = overlay_->Scores->Entries.size();
        const float sy = h / 1024;
        int text = 0, offBand = 0;
        for (UINT y = 0; y < shape.height; ++y)
          for (UINT x = 0; x < shape.width; ++x) {
            const uint32_t p = pixels[size_t(y) * shape.width + x] & 0xFFFFFF;
            if (p == 0 || pictureColours.count(p)) continue;
            ++text;
            const float row = (float(y) + 0.5f - 190 * sy) / (49 * sy);
            const float inRow = float(y) + 0.5f - (190 + 49 * std::floor(row)) * sy;
            const bool onBand = row >= 0 && row < float(rows) && inRow <= 38 * sy && float(x) >= band.X &&
                                float(x) + 1 <= band.X + band.Width;
            offBand += !onBand;
          }
        EXPECT_GT(text, 100) << "no texts";
        EXPECT_EQ(0, offBand) << "of " << text << " pixels of text, off the bands";
      }

      // The proportions it was drawn with, scaled by what fits both ways.
      switch (page) {
        case Page::Main: EXPECT_FLOAT_EQ(209 * s, overlay_->Buttons[MenuOverlay::ExitButton].Image->Width); break;
        case Page::Options: EXPECT_FLOAT_EQ(420 * s, overlay_->Options->Rows[7].Image0->Width); break;
        case Page::Scores:
          EXPECT_FLOAT_EQ(1116 * s, overlay_->Scores->RowImage->Width);
          EXPECT_FLOAT_EQ(38 * h / 1024, overlay_->Scores->RowImage->Height);
          break;
        case Page::Hud:
          EXPECT_FLOAT_EQ(164.5f * 2 * s, hud_->IconPairs[0].Secondary->Width);
          EXPECT_FLOAT_EQ(32 * s, hud_->Crosshairs[1]->Width);
          break;
        case Page::Logos: EXPECT_FLOAT_EQ(64 * s, controller_->LogoImage->Width); break;
        default: EXPECT_FLOAT_EQ(223 * s, overlay_->Buttons[MenuOverlay::MainMenuButton].Image->Width);
      }
    }

    // The sights centred on the middle pixel, where the shots go.
    const D3DXVECTOR2 aim = GameController::AimPosition(w, h);
    EXPECT_FLOAT_EQ(float(int(w / 2)), aim.x + 16 * s);
    EXPECT_FLOAT_EQ(float(int(h / 2)), aim.y + 16 * s);

    // The pointer over a row shown lights that row: the same rectangles
    // take the pointer as show the pictures.
    auto lights = [&](Page page, ScreenImage* plain, ScreenImage* lit) {
      Draw(page, 1, 1);
      const float x = plain->X + plain->Width / 2, y = plain->Y + plain->Height / 2;
      lit->SetPosition(kUnplaced, kUnplaced);
      Draw(page, x, y);
      EXPECT_NE(kUnplaced, lit->X) << "the pointer at " << x << "," << y << " lit nothing";
      EXPECT_EQ(plain->X, lit->X);
      EXPECT_EQ(plain->Y, lit->Y);
    };
    for (int index = MenuOverlay::StartGameButton; index <= MenuOverlay::ExitButton; ++index)
      lights(Page::Main, overlay_->Buttons[size_t(index)].Image, overlay_->Buttons[size_t(index)].HighlightImage);
    for (OptionRow& row : overlay_->Options->Rows)
      lights(Page::Options, row.State ? row.Image1 : row.Image0, row.State ? row.HighlightImage1 : row.HighlightImage0);
    lights(Page::Pause, overlay_->ResumeImage, overlay_->ResumeHighlightImage);

    TearDown();
    TempFolderTest::SetUp();
    Make(Pictures::Solid);
  }
}

}  // namespace
