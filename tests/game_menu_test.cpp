// The menu overlay without a device: pictures keep their layout but draw
// nothing, so what the player would see is read from the flags and from
// where the lit and plain pictures were placed.
#include "game/MenuOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/PlayerWeapons.h"
#include "support/Settings.h"
#include "tests/support/TempFolder.h"

namespace {

class FakeGame : public MenuGameLink {
 public:
  bool Paused() const override { return paused; }
  void ClearPaused() override { paused = false; }
  int Score() const override { return score; }
  void NewGame() override {
    ++newGames;
    if (overlay) overlay->ResetForNewGame();
  }
  bool paused = false;
  int score = 0;
  int newGames = 0;
  MenuOverlay* overlay = nullptr;
};

class Menu : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    SettingsPath.clear();
    Game.overlay = &Overlay;
    Overlay.SetGame(&Game);
    ASSERT_EQ(Overlay.CreateDeviceResources(nullptr), S_OK);
  }

  void Frame(float x, float y, bool click = false, float elapsed = 0) {
    if (click) Overlay.ClickPending = 1;
    Overlay.Draw(Width, Height, x, y, elapsed, 1024, 768, false);
  }
  float S() const { return Width / 1280; }
  // The centre of main-page row k (start game = 0 ... exit = 5).
  void ClickRow(int k) { Frame(Width / 2, (138 + 138 * k + 34) * S(), true); }
  void ClickMainMenuButton() { Frame(Width - 255 * S() + 100 * S(), Height - 48 * S(), true); }
  // A game that has just ended with the score given.
  void EndGame(int score) {
    Frame(0, 0);
    ClickRow(0);
    ASSERT_EQ(Game.newGames, 1);
    Game.score = score;
  }
  void FillTable(int lowest) {
    Overlay.Scores->Entries.clear();
    for (int i = 0; i < 15; ++i) Overlay.Scores->Entries.emplace(lowest + 100 * i, "player");
  }
  bool NoPage() const {
    return !Overlay.HelpShown && !Overlay.CreditsShown && !Overlay.OptionsShown && !Overlay.TopScoresShown;
  }

  float Width = 1280, Height = 1024;
  FakeGame Game;
  MenuOverlay Overlay;
};

TEST_F(Menu, StartsOnTheMainPageWithEightButtons) {
  EXPECT_EQ(Overlay.MainMenuShown, 1);
  EXPECT_TRUE(NoPage());
  EXPECT_EQ(Overlay.ScoreCheckPending, 0);
  ASSERT_EQ(Overlay.Buttons.size(), 8u);
  const int widths[8] = {223, 223, 571, 531, 361, 225, 361, 209};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Overlay.Buttons[i].Width, widths[i]) << i;
  // A second create pass keeps one set of buttons.
  Overlay.CreateDeviceResources(nullptr);
  EXPECT_EQ(Overlay.Buttons.size(), 8u);
}

TEST_F(Menu, MainPageButtonsOpenTheirPagesAndTheMainMenuButtonReturns) {
  struct Case {
    int row;
    BYTE MenuOverlay::*page;
  };
  const Case cases[] = {{1, &MenuOverlay::TopScoresShown},
                        {2, &MenuOverlay::OptionsShown},
                        {3, &MenuOverlay::HelpShown},
                        {4, &MenuOverlay::CreditsShown}};
  for (float width : {1280.0f, 800.0f}) {
    Width = width;
    Height = width * 0.75f;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "width " << width << " row " << c.row);
      ClickRow(c.row);
      EXPECT_EQ(Overlay.*c.page, 1);
      EXPECT_EQ(Overlay.ClickPending, 0);
      Frame(0, 0, true);  // a click beside every button does nothing
      EXPECT_EQ(Overlay.*c.page, 1);
      ClickMainMenuButton();
      EXPECT_TRUE(NoPage());
      EXPECT_EQ(Overlay.MainMenuShown, 1);
    }
  }
  EXPECT_EQ(Game.newGames, 0);
  ClickRow(0);
  EXPECT_EQ(Game.newGames, 1);
  EXPECT_EQ(Overlay.MainMenuShown, 0);
  EXPECT_EQ(Overlay.ScoreCheckPending, 1);
}

TEST_F(Menu, ButtonUnderThePointerIsDrawnLitAndEdgesCount) {
  // Exit button, row 5, at 800 wide: x from 400 - 209s/2, y from 828s, 69s high.
  Width = 800;
  Height = 600;
  float s = S();
  float left = 400 - 209 * s / 2, top = 828 * s;
  const MenuButton& exitButton = Overlay.Buttons[MenuOverlay::ExitButton];
  Frame(left, top);
  EXPECT_EQ(Overlay.ExitHovered, 1);
  EXPECT_FLOAT_EQ(exitButton.HighlightImage->X, left);
  EXPECT_FLOAT_EQ(exitButton.HighlightImage->Y, top);
  EXPECT_FLOAT_EQ(exitButton.HighlightImage->Width, 209 * s);
  EXPECT_FLOAT_EQ(exitButton.Image->X, 0);  // the plain picture was not drawn
  Frame(left + 209 * s, top + 69 * s);
  EXPECT_EQ(Overlay.ExitHovered, 1);
  Frame(left - 0.5f, top);
  EXPECT_EQ(Overlay.ExitHovered, 0);
  EXPECT_FLOAT_EQ(exitButton.Image->X, left);
  Frame(left + 10, top - 0.5f);
  EXPECT_EQ(Overlay.ExitHovered, 0);
  // Clicking exit changes nothing here: the window closes on the press.
  Frame(left + 10, top + 10, true);
  EXPECT_EQ(Overlay.ExitHovered, 1);
  EXPECT_EQ(Overlay.MainMenuShown, 1);
  EXPECT_TRUE(NoPage());
}

TEST_F(Menu, PlacingScoreOpensTheTableWithNameEntry) {
  FillTable(1000);
  EndGame(1050);
  Frame(0, 0);
  EXPECT_EQ(Overlay.ScoreCheckPending, 0);
  EXPECT_EQ(Overlay.MainMenuShown, 1);
  EXPECT_EQ(Overlay.TopScoresShown, 1);
  EXPECT_EQ(Overlay.NameEntryActive, 1);
  EXPECT_TRUE(Overlay.Scores->Editing);
  EXPECT_EQ(Overlay.GameOverShown, 0);
  EXPECT_EQ(Overlay.Scores->Rank, 14);
  // Leaving by the main-menu button with an empty name stores "someone".
  ClickMainMenuButton();
  EXPECT_EQ(Overlay.TopScoresShown, 0);
  EXPECT_EQ(Overlay.NameEntryActive, 0);
  EXPECT_FALSE(Overlay.Scores->Editing);
  EXPECT_EQ(Overlay.Scores->EditedEntry->second, "someone");
  Frame(0, 0);
  EXPECT_EQ(Overlay.Scores->Entries.size(), 16u);  // checked once only
}

TEST_F(Menu, CompletedNameIsWrittenToTheTableAtOnce) {
  // By Return (the game application's key) and by leaving the table with
  // the main-menu button, nothing else happening before the file is read.
  for (bool byButton : {false, true}) {
    SCOPED_TRACE(byButton ? "main-menu button" : "Return");
    FillTable(1000);
    Frame(0, 0);
    ClickRow(0);
    Game.score = 1050;
    Frame(0, 0);
    ASSERT_EQ(Overlay.NameEntryActive, 1);
    for (int key : {'A', 'C', 'E'}) Overlay.Scores->OnNameKey(key);
    if (byButton)
      ClickMainMenuButton();
    else
      Overlay.CompleteNameEntry();
    EXPECT_EQ(Overlay.NameEntryActive, 0);
    EXPECT_FALSE(Overlay.Scores->Editing);
    const std::string table = Get("score.top");
    EXPECT_NE(table.find("1050 ACE\n"), std::string::npos) << table;
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 15) << table;
    if (!byButton) ClickMainMenuButton();
  }
}

TEST_F(Menu, ScoreEqualToTheFifteenthGivesGameOverAndRestartPlaysAgain) {
  FillTable(1000);
  EndGame(1000);
  Frame(0, 0);
  EXPECT_EQ(Overlay.Scores->Rank, 15);
  EXPECT_EQ(Overlay.MainMenuShown, 0);
  EXPECT_EQ(Overlay.TopScoresShown, 0);
  EXPECT_EQ(Overlay.NameEntryActive, 0);
  EXPECT_EQ(Overlay.GameOverShown, 1);
  // Restart is drawn 302 wide from the left margin: its far edge acts.
  float s = S();
  Frame(334 * s + 1, Height - 48 * s, true);
  EXPECT_EQ(Game.newGames, 1);
  Frame(334 * s, Height - 48 * s, true);
  EXPECT_EQ(Game.newGames, 2);
  EXPECT_EQ(Overlay.GameOverShown, 0);
  EXPECT_EQ(Overlay.ScoreCheckPending, 1);
}

TEST_F(Menu, PauseShowsResumeNotRestartAndNeverChecksTheScore) {
  FillTable(1000);
  EndGame(5000);
  Game.paused = true;
  PlayerWeapons::Instance()->Halted = 1;
  float s = S();
  Frame(320 * s, Height - 48 * s, true);  // inside restart's area, beyond resume's
  EXPECT_EQ(Game.newGames, 1);
  EXPECT_EQ(Overlay.ScoreCheckPending, 1);
  EXPECT_EQ(Overlay.Scores->Entries.size(), 15u);
  EXPECT_EQ(Overlay.MainMenuShown, 0);
  Frame(300 * s, Height - 48 * s, true);  // resume
  EXPECT_FALSE(Game.paused);
  EXPECT_EQ(PlayerWeapons::Instance()->Halted, 0);
  EXPECT_EQ(Overlay.ScoreCheckPending, 1);

  // Abandoning a paused game through the main menu discards its score.
  Game.paused = true;
  ClickMainMenuButton();
  EXPECT_EQ(Overlay.MainMenuShown, 1);
  ClickRow(0);
  Game.paused = false;
  Game.score = 0;
  Frame(0, 0);
  EXPECT_EQ(Overlay.Scores->Entries.size(), 16u);
  EXPECT_EQ(Overlay.Scores->EditedEntry->first, 0);
  EXPECT_EQ(Overlay.GameOverShown, 1);
}

TEST_F(Menu, ClickMadeAwayFromButtonsIsConsumedByOneFrame) {
  Overlay.ClickPending = 1;
  Frame(5, 5);
  EXPECT_EQ(Overlay.ClickPending, 0);
  Frame(Width / 2, (138 + 34) * S());  // now over start game, but the click is gone
  EXPECT_EQ(Game.newGames, 0);
}

TEST_F(Menu, PointerPictureChangesEveryFourthFrameAtSixtyPerSecond) {
  std::string frames;
  for (int i = 0; i < 12; ++i) {
    Frame(10, 20, false, 1.0f / 60);
    frames += char('0' + Overlay.CursorFrame);
  }
  EXPECT_EQ(frames, "000111100001");
  EXPECT_FLOAT_EQ(Overlay.CursorImage0->X, 10);
  EXPECT_FLOAT_EQ(Overlay.CursorImage1->Y, 20);
  EXPECT_FLOAT_EQ(Overlay.CursorImage1->Width, 32);
}

}  // namespace
