/*
 * Runs an options page of eight two-state rows. Each row is tied to a key in the "Game" section of
 * the settings, a public BYTE flag and four pictures: plain and lit, for state 0 and state 1. The
 * first create pass builds the pictures, and every create pass reloads each row's state and flag
 * from the settings. A click in Draw flips the row under the pointer, writes the setting at once,
 * mirrors it in the flag and sets the matching change flags. This code only ever sets those flags,
 * except FullscreenChanged, which a create pass clears.
 */
#include "game/OptionsScreen.h"

#include "scene/ScreenFrame.h"
#include "support/Settings.h"

namespace {

constexpr float kReferenceWidth = 1280.0f;
// Row i's top is 200 + 80·i reference units down the frame, 32 high; the last row sits at 760 to
// 792.
constexpr float kRowHeight = 32.0f;
constexpr float kFirstRowTop = 200.0f;
constexpr float kRowPitch = 80.0f;
constexpr float kTitleWidth = 168.0f;
constexpr float kTitleTop = 80.0f;
constexpr const char* kSection = "Game";

// image0 pairs with state 0 and image1 with state 1. State 0 is not always "off": for difficulty
// it is usual, for resolution hi, and for colour depth 16.
struct RowLayout {
  const char* key;
  const char* image0;
  const char* highlight0;
  const char* image1;
  const char* highlight1;
  int width;
};

// Top to bottom on the page; the keys keep the case the settings file uses.
constexpr RowLayout kRowLayouts[] = {
    {"Difficulty", "difficulty_usual.tga", "difficulty_usual#.tga", "difficulty_baby.tga", "difficulty_baby#.tga",
     589},
    {"Resolution", "resolution_hi.tga", "resolution_hi#.tga", "resolution_low.tga", "resolution_low#.tga", 354},
    {"ColorDepth", "color_depth_16.tga", "color_depth_16#.tga", "color_depth_32.tga", "color_depth_32#.tga", 371},
    {"Shadow", "shadows_off.tga", "shadows_off#.tga", "shadows_on.tga", "shadows_on#.tga", 290},
    {"Fullscreen", "fullscreen_off.tga", "fullscreen_off#.tga", "fullscreen_on.tga", "fullscreen_on#.tga", 348},
    {"sound", "sound_off.tga", "sound_off#.tga", "sound_on.tga", "sound_on#.tga", 235},
    {"music", "music_off.tga", "music_off#.tga", "music_on.tga", "music_on#.tga", 235},
    {"invert", "invert mouse_off.tga", "invert mouse_off#.tga", "invert mouse_on.tga", "invert mouse_on#.tga", 420},
};
// Eight rows; Flag and RaiseRequests index rows in this table's order.
constexpr size_t kRowCount = sizeof kRowLayouts / sizeof kRowLayouts[0];

}  // namespace

// Any State other than 1 shows the state-0 pictures.
ScreenImage* OptionRow::Picture(bool underPointer) const {
  if (underPointer) return State == 1 ? HighlightImage1 : HighlightImage0;
  return State == 1 ? Image1 : Image0;
}

OptionsScreen::OptionsScreen() = default;

OptionsScreen::~OptionsScreen() = default;

ScreenImage* OptionsScreen::MakePicture(const char* file, float width, IDirect3DDevice8* device) {
  pictures_.push_back(std::make_unique<ScreenImage>(file, width, kRowHeight, 0.0f, 0.0f));
  pictures_.back()->CreateDeviceResources(device);
  return pictures_.back().get();
}

// row must be below kRowCount; the array follows kRowLayouts order.
BYTE& OptionsScreen::Flag(size_t row) {
  BYTE* flags[kRowCount] = {&Difficulty, &Resolution, &ColorDepth, &Shadow,
                            &Fullscreen, &Sound,      &Music,      &InvertMouse};
  return *flags[row];
}

void OptionsScreen::RaiseRequests(size_t row) {
  // Row 1 is resolution, 2 colour depth, 4 fullscreen and 6 music. Difficulty, shadow, sound and
  // invert set no change flag.
  if (row == 1 || row == 2) VideoModeChanged = 1;
  if (row == 4) FullscreenChanged = 1;
  if (row == 6) MusicChanged = 1;
}

HRESULT OptionsScreen::CreateDeviceResources(IDirect3DDevice8* device) {
  // A repeated create pass hands the existing pictures the new device
  // rather than building a second set of rows.
  if (TitleImage) {
    ReloadDeviceResources(device);
  } else {
    TitleImage = MakePicture("options1.tga", kTitleWidth, device);
    for (const RowLayout& layout : kRowLayouts) {
      OptionRow row;
      float width = float(layout.width);
      row.Image0 = MakePicture(layout.image0, width, device);
      row.HighlightImage0 = MakePicture(layout.highlight0, width, device);
      row.Image1 = MakePicture(layout.image1, width, device);
      row.HighlightImage1 = MakePicture(layout.highlight1, width, device);
      row.Width = layout.width;
      row.State = 0;
      Rows.push_back(row);
    }
  }

  // Each setting is 0 or 1: a larger number turns it on, a negative one
  // off, and either is named once (a missing key, an empty or non-numeric
  // value read as 0).
  for (size_t i = 0; i < kRowCount; ++i) {
    Rows[i].State = ReadSettingIntInRange(kSection, kRowLayouts[i].key, 0, 0, 1);
    Flag(i) = BYTE(Rows[i].State);
    // Every create pass sets VideoModeChanged whatever was read, and the two lines after leave a
    // music request set and no fullscreen request.
    if (i == 1) VideoModeChanged = 1;
  }
  FullscreenChanged = 0;
  MusicChanged = 1;
  return S_OK;
}

// Only the pictures get the new device; row states and flags stay.
void OptionsScreen::ReloadDeviceResources(IDirect3DDevice8* device) {
  for (auto& picture : pictures_) picture->CreateDeviceResources(device);
}

template <typename Pass>
void OptionsScreen::ForEachImage(Pass pass) {
  for (OptionRow& row : Rows)
    for (ScreenImage* image : {row.Image0, row.HighlightImage0, row.Image1, row.HighlightImage1}) pass(image);
  // Before the first create pass there are no rows and no title, so nothing is visited.
  if (TitleImage) pass(TitleImage);
}

HRESULT OptionsScreen::RestoreDeviceResources() {
  ForEachImage([](ScreenImage* image) { image->RestoreDeviceResources(); });
  return S_OK;
}

HRESULT OptionsScreen::ReleaseVolatileResources() {
  ForEachImage([](ScreenImage* image) { image->ReleaseVolatileResources(); });
  return S_OK;
}

HRESULT OptionsScreen::DestroyDeviceResources() {
  ForEachImage([](ScreenImage* image) { image->DestroyDeviceResources(); });
  return S_OK;
}

void OptionsScreen::Draw(bool clicked, float screenWidth, float screenHeight, float pointerX, float pointerY) {
  const ScreenFrame frame = ScreenFrame::ForPage(screenWidth, screenHeight);
  const float s = frame.Scale(kReferenceWidth);
  const float centre = frame.CentreX();

  if (TitleImage) {
    TitleImage->SetSize(kTitleWidth * s, kRowHeight * s);
    TitleImage->SetPosition(centre - kTitleWidth / 2 * s, frame.Top + kTitleTop * s);
    TitleImage->Draw();
  }

  for (size_t i = 0; i < Rows.size(); ++i) {
    OptionRow& row = Rows[i];
    const float w = float(row.Width) * s;
    // With s = 0.5, row 0 (589 wide) is 294.5 pixels wide and its top is 100 pixels below the
    // frame top.
    const float y = frame.Top + (kFirstRowTop + kRowPitch * float(i)) * s;
    // Strict on all four sides: a pointer exactly on an edge selects nothing.
    const bool underPointer =
        centre - w / 2 < pointerX && pointerX < centre + w / 2 && y < pointerY && pointerY < y + kRowHeight * s;

    if (underPointer && clicked) {
      // Any state other than 1 becomes 1. The picture drawn below already shows the new state,
      // lit.
      row.State = row.State == 1 ? 0 : 1;
      WriteSettingString(kSection, kRowLayouts[i].key, row.State == 1 ? "1" : "0");
      Flag(i) = BYTE(row.State);
      RaiseRequests(i);
      clicked = false;  // one flip per click
    }

    ScreenImage* picture = row.Picture(underPointer);
    picture->SetSize(w, kRowHeight * s);
    picture->SetPosition(centre - w / 2, y);
    picture->Draw();
  }
}
