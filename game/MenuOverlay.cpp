/*
 * Builds and runs the menu overlay. The first create pass makes every picture once, owned by
 * pictures_, along with the score table and the options page; every create pass then opens the
 * main page with all other flags cleared. ForEachResource walks that same set for the restore,
 * release and destroy passes. Each Draw advances the pointer animation and offers a finished
 * game's score to the table once. It then draws either the in-game buttons or, through DrawMenu,
 * the main menu and its pages, and finally drops any click no button took. DrawButton consumes the
 * click it acts on, so at most one button acts per click.
 */
#include "game/MenuOverlay.h"

#include "game/PlayerWeapons.h"
#include "scene/ScreenFrame.h"
#include "sound/GameSound.h"

namespace {

// Layout numbers below are in units of a 1280-wide reference page; frame.Scale turns them into
// pixels.
constexpr float kReferenceWidth = 1280.0f;
// The pointer image flips every 250 of 4800 ticks, about 0.052 s; a 0.02 s frame adds 96 ticks, so
// the third such frame reaches 288 and flips it.
constexpr float kTicksPerSecond = 4800.0f;
constexpr float kCursorFrameTicks = 250.0f;
// ASCII carriage return, handed to the score table as if Return were typed.
constexpr int kReturnKey = 13;

// File names of a button's plain and lit pictures, with the picture size in reference units; only
// the width is kept on the button.
struct ButtonLayout {
  const char* image;
  const char* highlight;
  int width;
  int height;
};

// In the order of MenuOverlay::ButtonIndex.
constexpr ButtonLayout kButtonLayouts[] = {
    {"main_menu.tga", "main_menu#.tga", 223, 32},     {"restart_game.tga", "restart_game#.tga", 223, 32},
    {"start_game.tga", "start_game#.tga", 571, 69},   {"top_scores.tga", "top_scores#.tga", 531, 69},
    {"options.tga", "options#.tga", 361, 69},         {"help.tga", "help#.tga", 225, 69},
    {"credits.tga", "credits#.tga", 361, 69},         {"exit.tga", "exit#.tga", 209, 69},
};

void PlayClickSound() {
  // Silent without a sound system or sample; the button acts all the same.
  PreloadSample("dblclick");
  PlaySample("dblclick", 0, 0);
}

}  // namespace

MenuOverlay::MenuOverlay() = default;

MenuOverlay::~MenuOverlay() = default;

// Each picture is owned by a unique_ptr in pictures_, so the returned raw pointer stays valid when
// the vector grows, for as long as the overlay lives.
ScreenImage* MenuOverlay::MakePicture(const char* file, float width, float height, IDirect3DDevice8* device) {
  pictures_.push_back(std::make_unique<ScreenImage>(file, width, height, 0.0f, 0.0f));
  pictures_.back()->CreateDeviceResources(device);
  return pictures_.back().get();
}

HRESULT MenuOverlay::CreateDeviceResources(IDirect3DDevice8* device) {
  if (!pictures_.empty()) {
    // A repeated create pass hands the existing pictures the new device
    // rather than building a second set of buttons.
    for (auto& picture : pictures_) picture->CreateDeviceResources(device);
    Scores->CreateDeviceResources(device);
    Options->CreateDeviceResources(device);
  } else {
    auto addButton = [&](size_t index) {
      const ButtonLayout& layout = kButtonLayouts[index];
      MenuButton button;
      button.Image = MakePicture(layout.image, float(layout.width), float(layout.height), device);
      button.HighlightImage = MakePicture(layout.highlight, float(layout.width), float(layout.height), device);
      button.Width = layout.width;
      Buttons.push_back(button);
    };
    // Indices 0 to 5 and then 6 and 7 are added in enum order, so Buttons[i] always matches
    // kButtonLayouts[i] and ButtonIndex. Pictures that are not buttons are made in between.
    for (size_t index = MainMenuButton; index <= HelpButton; ++index) addButton(index);
    GameOverImage = MakePicture("game_ower.tga", 512, 64, device);
    addButton(CreditsButton);
    addButton(ExitButton);
    ResumeImage = MakePicture("resume_game.tga", 278, 32, device);
    ResumeHighlightImage = MakePicture("resume_game#.tga", 278, 32, device);
    CursorImage0 = MakePicture("a000.tga", 32, 32, device);
    CursorImage1 = MakePicture("a005.tga", 32, 32, device);
    PauseImage = MakePicture("pause.tga", 270, 64, device);
    scores_ = std::make_unique<TopScores>();
    Scores = scores_.get();
    Scores->CreateDeviceResources(device);
    options_ = std::make_unique<OptionsScreen>();
    Options = options_.get();
    Options->CreateDeviceResources(device);
    HelpImage = MakePicture("help1.tga", 800, 640, device);
    CreditsImage = MakePicture("credits_t.tga", 387, 292, device);
  }
  // Every create pass, the first or a repeated one, resets the pointer animation, opens the main
  // page and clears each page, entry and pending flag.
  CursorFrame = 0;
  CursorTimer = 0;
  MainMenuShown = 1;
  ExitHovered = 0;
  TopScoresShown = 0;
  ScoreCheckPending = 0;
  NameEntryActive = 0;
  OptionsShown = 0;
  CreditsShown = 0;
  HelpShown = 0;
  GameOverShown = 0;
  ClickPending = 0;
  return S_OK;
}

// Unlike a repeated create pass, this keeps the page shown and every flag. Scores is null until
// the first create pass, so calling it earlier does nothing.
void MenuOverlay::ReloadDeviceResources(IDirect3DDevice8* device) {
  if (!Scores) return;  // nothing built yet
  for (auto& picture : pictures_) picture->CreateDeviceResources(device);
  Scores->ReloadDeviceResources(device);
  Options->ReloadDeviceResources(device);
}

// The pass gets ScreenImage, TopScores and OptionsScreen pointers in turn, so it must be a generic
// callable; no entry is null once Scores is set.
template <typename Pass>
void MenuOverlay::ForEachResource(Pass pass) {
  if (!Scores) return;  // nothing built yet
  for (MenuButton& button : Buttons) {
    pass(button.Image);
    pass(button.HighlightImage);
  }
  pass(ResumeImage);
  pass(ResumeHighlightImage);
  pass(GameOverImage);
  pass(Scores);
  pass(Options);
  pass(CursorImage0);
  pass(CursorImage1);
  pass(PauseImage);
  pass(HelpImage);
  pass(CreditsImage);
}

HRESULT MenuOverlay::RestoreDeviceResources() {
  ForEachResource([](auto* resource) { resource->RestoreDeviceResources(); });
  return S_OK;
}

HRESULT MenuOverlay::ReleaseVolatileResources() {
  ForEachResource([](auto* resource) { resource->ReleaseVolatileResources(); });
  return S_OK;
}

HRESULT MenuOverlay::DestroyDeviceResources() {
  ForEachResource([](auto* resource) { resource->DestroyDeviceResources(); });
  return S_OK;
}

// Leaves the menu and arms the score check, which waits for a Draw in which the game link reports
// not paused.
void MenuOverlay::ResetForNewGame() {
  TopScoresShown = 0;
  ScoreCheckPending = 1;
  NameEntryActive = 0;
  if (Scores) Scores->Editing = false;
  MainMenuShown = 0;
  OptionsShown = 0;
  ClickPending = 0;
}

// The entry flag clears even without a table; with one, editing stops, Return is fed to the table
// and the table is saved.
void MenuOverlay::CompleteNameEntry() {
  NameEntryActive = 0;
  if (!Scores) return;
  Scores->Editing = false;
  Scores->OnNameKey(kReturnKey);
  Scores->Save();
}

// hovered is reported on every call, click or not. A click is consumed only by a button under the
// pointer, and only then does the click sound play.
bool MenuOverlay::DrawButton(ScreenImage* image, ScreenImage* highlight, float x, float y, float width, float height,
                             float pointerX, float pointerY, bool* hovered) {
  // Edges count as inside.
  bool over = x <= pointerX && pointerX <= x + width && y <= pointerY && pointerY <= y + height;
  if (hovered) *hovered = over;
  ScreenImage* picture = over ? highlight : image;
  picture->SetSize(width, height);
  picture->SetPosition(x, y);
  picture->Draw();
  if (!over || !ClickPending) return false;
  ClickPending = 0;  // one click acts once
  PlayClickSound();
  return true;
}

// The button spans Right-255 to Right-32 and Bottom-64 to Bottom-32 in reference units. This
// leaves a 32-unit margin right and below; with s = 0.5 that is a 111.5 by 16 pixel button.
bool MenuOverlay::DrawMainMenuButton(const ScreenFrame& frame, float mx, float my) {
  float s = frame.Scale(kReferenceWidth);
  const MenuButton& button = Buttons[MainMenuButton];
  return DrawButton(button.Image, button.HighlightImage, frame.Right() - 255 * s, frame.Bottom() - 64 * s, 223 * s,
                    32 * s, mx, my);
}

bool MenuOverlay::LeavePageByMainMenu(BYTE* pageShown, const ScreenFrame& frame, float mx, float my) {
  if (!DrawMainMenuButton(frame, mx, my)) return false;
  MainMenuShown = 1;
  *pageShown = 0;
  return true;
}

// With s = 0.5, the 800 by 640 help picture becomes 400 by 320, its corner 200 left of and 160
// above the frame centre.
void MenuOverlay::DrawCentred(ScreenImage* image, float width, float height, const ScreenFrame& frame) {
  float s = frame.Scale(kReferenceWidth);
  image->SetSize(width * s, height * s);
  image->SetPosition(frame.CentreX() - width / 2 * s, frame.CentreY() - height / 2 * s);
  image->Draw();
}

void MenuOverlay::Draw(float w, float h, float mx, float my, float elapsed, unsigned modeWidth, unsigned modeHeight,
                       bool fullscreen) {
  // Buttons is filled only by the first create pass, and Scores, the cursors and the other
  // pictures depend on it too.
  if (Buttons.empty()) return;  // before the create pass there is nothing to show
  const ScreenFrame frame = ScreenFrame::ForPage(w, h);
  float s = frame.Scale(kReferenceWidth);

  CursorTimer += elapsed * kTicksPerSecond;
  for (ScreenImage* cursor : {CursorImage0, CursorImage1}) {
    cursor->SetSize(32 * s, 32 * s);
    cursor->SetPosition(mx, my);
  }

  // A finished game, not a paused one, is offered to the table once.
  if (ScoreCheckPending && game_ && !game_->Paused()) {
    Scores->AddScore(game_->Score());
    bool places = Scores->Rank < TopScores::ShownEntries;
    TopScoresShown = places;
    MainMenuShown = places;
    NameEntryActive = places;
    Scores->Editing = places;
    if (!places) GameOverShown = 1;
    ScoreCheckPending = 0;
  }

  // Restart and resume share the bottom-left spot; only one is drawn, restart while running and
  // resume while paused.
  if (!MainMenuShown) {
    bool paused = game_ && game_->Paused();
    const float bottomLeftX = frame.Left + 32 * s, bottomY = frame.Bottom() - 64 * s;
    if (!paused) {
      const MenuButton& restart = Buttons[RestartButton];
      if (DrawButton(restart.Image, restart.HighlightImage, bottomLeftX, bottomY, 302 * s, 32 * s, mx, my)) {
        if (game_) game_->NewGame();
        ClickPending = 0;
        GameOverShown = 0;
      }
    }
    if (GameOverShown) {
      GameOverImage->SetSize(512 * s, 64 * s);
      GameOverImage->SetPosition(frame.CentreX() - 256 * s, frame.CentreY() - 32 * s);
      GameOverImage->Draw();
    }
    if (paused) {
      PauseImage->SetSize(270 * s, 64 * s);
      PauseImage->SetPosition(frame.CentreX() - 135 * s, frame.CentreY() - 32 * s);
      PauseImage->Draw();
      if (DrawButton(ResumeImage, ResumeHighlightImage, bottomLeftX, bottomY, 278 * s, 32 * s, mx, my)) {
        PlayerWeapons::Instance()->Halted = 0;
        game_->ClearPaused();
      }
    }
    // Opening the menu here lets DrawMenu draw it this same frame. The click is already consumed,
    // so no menu button acts on it.
    if (DrawMainMenuButton(frame, mx, my)) {
      MainMenuShown = 1;
      GameOverShown = 0;
    }
  }

  if (MainMenuShown) DrawMenu(w, h, frame, mx, my, modeWidth, modeHeight, fullscreen);

  // Any click no button took is dropped instead of acting next frame.
  ClickPending = 0;

  (CursorFrame == 1 ? CursorImage0 : CursorImage1)->Draw();
  // The first check resets the timer, so the second cannot also fire in the same frame. Ticks
  // beyond 250 are discarded, not carried over.
  if (CursorFrame == 0 && CursorTimer >= kCursorFrameTicks) {
    CursorFrame = 1;
    CursorTimer = 0;
  }
  if (CursorFrame == 1 && CursorTimer >= kCursorFrameTicks) {
    CursorFrame = 0;
    CursorTimer = 0;
  }
}

// Each open page draws its picture and its own main-menu button. The button list shows only when
// no page is open.
void MenuOverlay::DrawMenu(float w, float h, const ScreenFrame& frame, float mx, float my, unsigned modeWidth,
                           unsigned modeHeight, bool fullscreen) {
  float s = frame.Scale(kReferenceWidth);
  if (HelpShown) {
    DrawCentred(HelpImage, 800, 640, frame);
    LeavePageByMainMenu(&HelpShown, frame, mx, my);
  }
  if (CreditsShown) {
    DrawCentred(CreditsImage, 387, 292, frame);
    LeavePageByMainMenu(&CreditsShown, frame, mx, my);
  }
  if (OptionsShown) {
    Options->Draw(ClickPending != 0, w, h, mx, my);
    LeavePageByMainMenu(&OptionsShown, frame, mx, my);
  }
  if (TopScoresShown) {
    Scores->Draw(w, h, modeWidth, modeHeight, fullscreen);
    // Leaving the table ends the entry the way Return would.
    if (LeavePageByMainMenu(&TopScoresShown, frame, mx, my) && NameEntryActive) CompleteNameEntry();
  }
  if (TopScoresShown || OptionsShown || CreditsShown || HelpShown) return;

  for (size_t index = StartGameButton; index <= ExitButton; ++index) {
    const MenuButton& button = Buttons[index];
    float width = button.Width * s;
    // Rows are 138 units apart from 138 down. Start is at 138 and exit at 828, each 69 high and
    // centred on its own width; with s = 0.5, exit's top is 414 pixels below the frame top.
    float top = frame.Top + (138 + 138 * float(index - StartGameButton)) * s;
    bool hovered = false;
    bool acted = DrawButton(button.Image, button.HighlightImage, frame.CentreX() - width / 2, top, width, 69 * s, mx,
                            my, &hovered);
    // Exit is drawn last and always stores its own hover state, so after the loop ExitHovered is
    // exactly whether the pointer is over exit.
    if (index == ExitButton)
      ExitHovered = hovered;
    else if (hovered)
      ExitHovered = 0;
    if (!acted) continue;
    switch (index) {
      case StartGameButton:
        if (game_) game_->NewGame();
        MainMenuShown = 0;
        break;
      case TopScoresButton: TopScoresShown = 1; break;
      case OptionsButton: OptionsShown = 1; break;
      case HelpButton: HelpShown = 1; break;
      case CreditsButton: CreditsShown = 1; break;
      default: break;  // exit: the window closes on the press itself
    }
  }
}
