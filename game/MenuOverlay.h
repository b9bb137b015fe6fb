#pragma once
// Everything shown while play is halted: the main menu and its pages, the
// pause and game-over screens, the check of a finished game's score against
// the table with the name entry that follows, and the animated pointer.
#include <d3d8.h>

#include <memory>
#include <vector>

#include "game/OptionsScreen.h"
#include "game/TopScores.h"
#include "scene/ScreenFrame.h"
#include "scene/ScreenImage.h"

// What the overlay needs from the running game; the game controller
// implements it and hands itself over with MenuOverlay::SetGame.
class MenuGameLink {
 public:
  virtual ~MenuGameLink() = default;
  virtual bool Paused() const = 0;
  virtual void ClearPaused() = 0;
  // The running game's score.
  virtual int Score() const = 0;
  virtual void NewGame() = 0;
};

struct MenuButton {
  ScreenImage* Image = nullptr;
  ScreenImage* HighlightImage = nullptr;
  int Width = 0;  // reference units
};

class MenuOverlay {
 public:
  enum ButtonIndex { MainMenuButton, RestartButton, StartGameButton, TopScoresButton,
                     OptionsButton, HelpButton, CreditsButton, ExitButton };

  MenuOverlay();
  ~MenuOverlay();
  MenuOverlay(const MenuOverlay&) = delete;
  MenuOverlay& operator=(const MenuOverlay&) = delete;

  // Without a game the overlay still draws, but never checks a score, and
  // its game buttons only change the menu.
  void SetGame(MenuGameLink* game) { game_ = game; }

  // Builds the pictures, the score table (reads "score.top") and the options
  // page (reads the settings) and opens the main page. Always S_OK.
  HRESULT CreateDeviceResources(IDirect3DDevice8* device);
  // The pictures, the table and the options page again for a new device;
  // the page shown and every flag stay.
  void ReloadDeviceResources(IDirect3DDevice8* device);
  HRESULT RestoreDeviceResources();
  HRESULT ReleaseVolatileResources();
  HRESULT DestroyDeviceResources();

  void ResetForNewGame();

  // Ends the name entry as Return does (an empty name becomes "someone")
  // and writes the table at once: a finished game's place must not wait
  // for a clean exit that a crash, a kill or a closed terminal never gives.
  void CompleteNameEntry();

  // One overlay frame, laid out in the screen's page frame (a 4:3 rectangle
  // in the middle of a wider screen, see ScreenFrame); the display mode and
  // the fullscreen option are only handed on to the score table.
  void Draw(float screenWidth, float screenHeight, float pointerX, float pointerY, float elapsed,
            unsigned modeWidth, unsigned modeHeight, bool fullscreen);

  BYTE ClickPending = 0;
  BYTE MainMenuShown = 0;
  BYTE ExitHovered = 0;
  TopScores* Scores = nullptr;
  BYTE TopScoresShown = 0;
  BYTE ScoreCheckPending = 0;
  BYTE NameEntryActive = 0;
  BYTE OptionsShown = 0;
  OptionsScreen* Options = nullptr;
  BYTE CreditsShown = 0;
  BYTE HelpShown = 0;
  BYTE GameOverShown = 0;
  std::vector<MenuButton> Buttons;
  ScreenImage* GameOverImage = nullptr;
  ScreenImage* ResumeImage = nullptr;
  ScreenImage* ResumeHighlightImage = nullptr;
  ScreenImage* CursorImage0 = nullptr;
  ScreenImage* CursorImage1 = nullptr;
  ScreenImage* PauseImage = nullptr;
  BYTE CursorFrame = 0;
  ScreenImage* HelpImage = nullptr;
  ScreenImage* CreditsImage = nullptr;
  float CursorTimer = 0;

 private:
  void DrawMenu(float screenWidth, float screenHeight, const ScreenFrame& frame, float pointerX, float pointerY,
                unsigned modeWidth, unsigned modeHeight, bool fullscreen);
  // Draws the pair at the rectangle, lit when under the pointer; true when
  // it acts on a pending click.
  bool DrawButton(ScreenImage* image, ScreenImage* highlight, float x, float y, float width, float height,
                  float pointerX, float pointerY, bool* hovered = nullptr);
  bool DrawMainMenuButton(const ScreenFrame& frame, float pointerX, float pointerY);
  // The main-menu button of a page; a click on it shows the main menu in
  // the page's place. True when it was clicked.
  bool LeavePageByMainMenu(BYTE* pageShown, const ScreenFrame& frame, float pointerX, float pointerY);
  // The picture at its reference size, scaled, in the middle of the frame.
  void DrawCentred(ScreenImage* image, float width, float height, const ScreenFrame& frame);
  ScreenImage* MakePicture(const char* file, float width, float height, IDirect3DDevice8* device);
  template <typename Pass>
  void ForEachResource(Pass pass);

  MenuGameLink* game_ = nullptr;
  std::vector<std::unique_ptr<ScreenImage>> pictures_;
  std::unique_ptr<TopScores> scores_;
  std::unique_ptr<OptionsScreen> options_;
};
