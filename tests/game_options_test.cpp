// The options page over a real settings file: what it reads, what a click
// flips and writes, and where the rows lie. No device: pictures keep their
// layout but draw nothing.
#include "game/OptionsScreen.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "support/Settings.h"
#include "tests/support/TempFolder.h"

namespace {

// Key names in row order, matching the flag order in Flag(); Stored() reads them back from the
// file and the traces name the row with them.
const char* const kKeys[8] = {"Difficulty", "Resolution", "ColorDepth", "Shadow",
                              "Fullscreen", "sound",      "music",      "invert"};

// Each test runs in a temporary folder, so "tavrel.ini" names a file of that test alone.
class Options : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // Clearing the shared SettingsPath makes each test start with no settings file chosen; Start
    // or the test itself then sets one.
    SettingsPath.clear();
  }

  // The settings file as given (nullptr: no file), then a created page.
  void Start(const char* contents) {
    // A null argument writes nothing, so the page starts with no settings file at all.
    if (contents) Put("tavrel.ini", contents);
    SetSettingsFile("tavrel.ini");
    // Every test indexes Rows[0] to Rows[7], so a failed create or a row count other than eight
    // stops the test here.
    ASSERT_EQ(Screen.CreateDeviceResources(nullptr), S_OK);
    ASSERT_EQ(Screen.Rows.size(), 8u);
  }

  // Row index to flag: 0 Difficulty, 1 Resolution, 2 ColorDepth, 3 Shadow, 4 Fullscreen, 5 Sound,
  // 6 Music, 7 InvertMouse.
  BYTE Flag(int row) const {
    const BYTE flags[8] = {Screen.Difficulty, Screen.Resolution, Screen.ColorDepth, Screen.Shadow,
                           Screen.Fullscreen, Screen.Sound,      Screen.Music,      Screen.InvertMouse};
    return flags[row];
  }

  // A point well inside row i on a back buffer of the given width.
  static float RowMidY(int row, float width) { return (200 + 80 * row + 16) * width / 1280; }

  // Clicks at the screen's centre, with a height three quarters of the width; for row 2 at 1280
  // the y is 200 + 160 + 16 = 376.
  void ClickRow(int row, float width = 1280) { Screen.Draw(true, width, width * 0.75f, width / 2, RowMidY(row, width)); }

  // The key as the file holds it now (the page itself never reads it back).
  static std::string Stored(int row) {
    char value[64];
    // The default "missing" keeps an absent key apart from a stored "0".
    GetPrivateProfileStringA("Game", kKeys[row], "missing", value, sizeof value, "./tavrel.ini");
    return value;
  }

  OptionsScreen Screen;
};

// In "odd values" a leading non-zero integer counts as on ("7abc", " 1", "99999999999"), while
// "abc", "", "00" and "0x1" read as off.
TEST_F(Options, SettingsFileContentsGiveTheFlags) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no settings file at all
    BYTE expected[8];
  } cases[] = {
      {"no file", nullptr, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"no section", "[Sound]\nmusic=1\n", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"all on", "[Game]\nDifficulty=1\nResolution=1\nColorDepth=1\nShadow=1\nFullscreen=1\nsound=1\nmusic=1\ninvert=1\n",
       {1, 1, 1, 1, 1, 1, 1, 1}},
      {"some keys", "[Game]\nShadow=1\nmusic=1\nsound=0\n", {0, 0, 0, 1, 0, 0, 1, 0}},
      {"keys in any case", "[game]\nDIFFICULTY=1\nSound=1\n", {1, 0, 0, 0, 0, 1, 0, 0}},
      {"odd values",
       "[Game]\nDifficulty=2\nResolution=7abc\nColorDepth=abc\nShadow=\nFullscreen=00\nsound=99999999999\nmusic= 1\n"
       "invert=0x1\n",
       {1, 1, 0, 0, 0, 1, 1, 0}},
      {"binary garbage", "[Game]\nShadow=\x01\xff\xfe\nmusic=\x80\x80\n", {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the file and the chosen path lets each case's fresh screen read only that case's
    // file.
    std::remove("tavrel.ini");
    SettingsPath.clear();
    OptionsScreen fresh;
    if (c.file) Put("tavrel.ini", c.file);
    SetSettingsFile("tavrel.ini");
    ASSERT_EQ(fresh.CreateDeviceResources(nullptr), S_OK);
    const BYTE flags[8] = {fresh.Difficulty, fresh.Resolution, fresh.ColorDepth, fresh.Shadow,
                           fresh.Fullscreen, fresh.Sound,      fresh.Music,      fresh.InvertMouse};
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(flags[row], c.expected[row]) << kKeys[row];
      EXPECT_EQ(fresh.Rows[row].State, c.expected[row]) << kKeys[row];
    }
    // The stored settings are applied once the frames run.
    EXPECT_EQ(fresh.VideoModeChanged, 1);
    EXPECT_EQ(fresh.FullscreenChanged, 0);
    EXPECT_EQ(fresh.MusicChanged, 1);
  }
}

// Before CreateDeviceResources there are no rows, so a click on row 0's place finds nothing to
// flip.
TEST_F(Options, BeforeCreationTheFlagsAreOffAndDrawDoesNothing) {
  OptionsScreen screen;
  EXPECT_EQ(screen.Shadow | screen.Fullscreen | screen.Difficulty | screen.Resolution | screen.VideoModeChanged |
                screen.FullscreenChanged | screen.ColorDepth | screen.Sound | screen.Music | screen.MusicChanged |
                screen.InvertMouse,
            0);
  screen.Draw(true, 1280, 1024, 640, RowMidY(0, 1280));
  EXPECT_EQ(screen.Difficulty, 0);
  EXPECT_EQ(screen.Rows.size(), 0u);
}

TEST_F(Options, AClickFlipsItsRowWritesTheKeyAndRaisesItsRequest) {
  Start(nullptr);  // the first write creates the file
  struct Case {
    BYTE videoMode, fullscreen, music;
  } requests[8] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(kKeys[row]);
    // Each row is clicked on and then off, so every other row is still 0 when the next row is
    // checked.
    for (int expected : {1, 0}) {
      // The requests are cleared before each click so the checks below see only that click's
      // requests.
      Screen.VideoModeChanged = Screen.FullscreenChanged = Screen.MusicChanged = 0;
      ClickRow(row);
      EXPECT_EQ(Flag(row), expected);
      EXPECT_EQ(Screen.Rows[row].State, expected);
      EXPECT_EQ(Stored(row), expected ? "1" : "0");
      EXPECT_EQ(Screen.VideoModeChanged, requests[row].videoMode);
      EXPECT_EQ(Screen.FullscreenChanged, requests[row].fullscreen);
      EXPECT_EQ(Screen.MusicChanged, requests[row].music);
      for (int other = 0; other < 8; ++other) {
        if (other == row) continue;
        EXPECT_EQ(Screen.Rows[other].State, 0) << "row " << other << " was touched";
      }
    }
  }
  // What was written is what the next run reads.
  ClickRow(3);
  ClickRow(7);
  OptionsScreen next;
  ASSERT_TRUE(SetSettingsFile("tavrel.ini"));
  next.CreateDeviceResources(nullptr);
  EXPECT_EQ(next.Shadow, 1);
  EXPECT_EQ(next.InvertMouse, 1);
  EXPECT_EQ(next.Music, 0);
}

TEST_F(Options, AStoredNonZeroValueTogglesToZeroAndBack) {
  // A stored 2 reads as on; the clicks then write plain "0" and "1", not the value first read.
  Start("[Game]\nsound=2\n");
  ASSERT_EQ(Screen.Sound, 1);
  ClickRow(5);
  EXPECT_EQ(Screen.Sound, 0);
  EXPECT_EQ(Stored(5), "0");
  ClickRow(5);
  EXPECT_EQ(Screen.Sound, 1);
  EXPECT_EQ(Stored(5), "1");
}

TEST_F(Options, OnlyAClickTogglesAndNotOnTheEdges) {
  // Row 0 at 1280 is centred: 640 - 589/2 = 345.5. Points exactly on its edges do not count, as
  // the loop checks.
  Start("[Game]\nShadow=0\n");
  // Row 0 on 1280: 589 wide from 345.5 to 934.5, 200 to 232 high.
  struct Case {
    const char* name;
    float x, y;
  } edges[] = {
      {"left edge", 345.5f, 216}, {"right edge", 934.5f, 216}, {"top line", 640, 200},
      {"bottom line", 640, 232},  {"between rows", 640, 250}, {"on the title", 640, 90},
  };
  for (const Case& c : edges) {
    Screen.Draw(true, 1280, 1024, c.x, c.y);
    EXPECT_EQ(Screen.Rows[0].State, 0) << c.name;
    EXPECT_EQ(Screen.Difficulty, 0) << c.name;
  }
  // Just inside the corner it does.
  Screen.Draw(true, 1280, 1024, 345.6f, 200.1f);
  EXPECT_EQ(Screen.Difficulty, 1);
  // Hovering without a click changes nothing and writes nothing.
  Screen.Draw(false, 1280, 1024, 640, RowMidY(3, 1280));
  EXPECT_EQ(Screen.Shadow, 0);
  EXPECT_EQ(Stored(3), "0");
}

// The scale is width / 1280: at 640 it is 0.5, so row 0 is 294.5 wide starting at 320 - 147.25 and
// row 7 sits at (200 + 560) * 0.5 = 380.
TEST_F(Options, RowsAreCentredAndScaledOnTheScreenWidth) {
  Start("[Game]\nShadow=1\n");
  struct Case {
    float width;
    float titleX, titleY, titleW, titleH;
    float row0X, row0Y, row0W, rowH;
    float row7X, row7Y, row7W;
  } cases[] = {
      {1280, 556, 80, 168, 32, 345.5f, 200, 589, 32, 430, 760, 420},
      {640, 278, 40, 84, 16, 320 - 147.25f, 100, 294.5f, 16, 215, 380, 210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The height passed equals the width; the expected layout follows from the width alone.
    Screen.Draw(false, c.width, c.width, 0, 0);
    const ScreenImage& title = *Screen.TitleImage;
    EXPECT_FLOAT_EQ(title.X, c.titleX);
    EXPECT_FLOAT_EQ(title.Y, c.titleY);
    EXPECT_FLOAT_EQ(title.Width, c.titleW);
    EXPECT_FLOAT_EQ(title.Height, c.titleH);
    const ScreenImage& row0 = *Screen.Rows[0].Image0;
    EXPECT_FLOAT_EQ(row0.X, c.row0X);
    EXPECT_FLOAT_EQ(row0.Y, c.row0Y);
    EXPECT_FLOAT_EQ(row0.Width, c.row0W);
    EXPECT_FLOAT_EQ(row0.Height, c.rowH);
    const ScreenImage& row7 = *Screen.Rows[7].Image0;
    EXPECT_FLOAT_EQ(row7.X, c.row7X);
    EXPECT_FLOAT_EQ(row7.Y, c.row7Y);
    EXPECT_FLOAT_EQ(row7.Width, c.row7W);
    // Row 3 is on: its state-1 picture is the one laid out.
    EXPECT_FLOAT_EQ(Screen.Rows[3].Image1->Y, (200 + 240) * c.width / 1280);
    EXPECT_EQ(Screen.Rows[3].Image0->Y, 0) << "the other state's picture stays where it was made";
  }
}

TEST_F(Options, TheRowUnderThePointerShowsItsHighlight) {
  Start("[Game]\nmusic=1\n");
  for (int row : {2, 6}) {
    SCOPED_TRACE(kKeys[row]);
    const OptionRow& r = Screen.Rows[row];
    // Picture(lit) chooses among four pictures by the row's State and whether it is lit.
    EXPECT_EQ(r.Picture(false), r.State ? r.Image1 : r.Image0);
    EXPECT_EQ(r.Picture(true), r.State ? r.HighlightImage1 : r.HighlightImage0);
    ScreenImage* lit = r.Picture(true);
    Screen.Draw(false, 640, 480, 320, RowMidY(row, 640));
    // At 640 wide the lit picture of row r lies at (200 + 80r) * 0.5.
    EXPECT_FLOAT_EQ(lit->Y, (200 + 80 * row) * 0.5f);
    EXPECT_FLOAT_EQ(lit->Width, r.Width * 0.5f);
  }
  // A click shows the new state lit at once.
  ClickRow(6, 640);
  EXPECT_FLOAT_EQ(Screen.Rows[6].HighlightImage0->Y, 340);
}

TEST_F(Options, AFailedWriteStillFlipsTheSetting) {
  Start("[Game]\n");
  // A folder that does not exist makes the write fail, yet the flag and its request still change.
  SettingsPath = Root + "/no such folder/tavrel.ini";
  ClickRow(4);
  EXPECT_EQ(Screen.Fullscreen, 1);
  EXPECT_EQ(Screen.FullscreenChanged, 1);
}

TEST_F(Options, ARepeatedCreatePassKeepsOneSetOfRows) {
  Start("[Game]\nShadow=1\n");
  ScreenImage* title = Screen.TitleImage;
  ScreenImage* first = Screen.Rows[0].Image0;
  Screen.VideoModeChanged = Screen.MusicChanged = 0;
  // A second create reuses the title and row pictures, rereads Shadow and raises the requests
  // again after they were cleared.
  ASSERT_EQ(Screen.CreateDeviceResources(nullptr), S_OK);
  EXPECT_EQ(Screen.Rows.size(), 8u);
  EXPECT_EQ(Screen.TitleImage, title);
  EXPECT_EQ(Screen.Rows[0].Image0, first);
  EXPECT_EQ(Screen.Shadow, 1);
  EXPECT_EQ(Screen.VideoModeChanged, 1);
  EXPECT_EQ(Screen.MusicChanged, 1);
}

// Each setting is 0 or 1: a value beyond is brought into that range and
// named once on standard error, however often the page reads its settings.
TEST_F(Options, SettingsBeyondTheirRangeAreBroughtInAndNamedOnce) {
  testing::internal::CaptureStderr();
  // Negative values go to 0, values above 1 go to 1, and "12abc" reads as 12, so 1 is used; an
  // empty invert is 0 and draws no message.
  Start("[Game]\nDifficulty=3\nResolution=99\nColorDepth=-1\nShadow=1\nFullscreen=0\nsound=-7\nmusic=12abc\n"
        "invert=\n");
  // The page reads the file a second time here, yet each bad key is still named only once.
  ASSERT_EQ(Screen.CreateDeviceResources(nullptr), S_OK);  // a new device reads them again
  const std::string said = testing::internal::GetCapturedStderr();
  const BYTE expected[8] = {1, 1, 0, 1, 0, 0, 1, 0};
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(Flag(row), expected[row]) << kKeys[row];
    EXPECT_EQ(Screen.Rows[row].State, expected[row]) << kKeys[row];
  }
  EXPECT_EQ(said,
            "./tavrel.ini: [Game] Difficulty=3 is not a number from 0 to 1; 1 is used\n"
            "./tavrel.ini: [Game] Resolution=99 is not a number from 0 to 1; 1 is used\n"
            "./tavrel.ini: [Game] ColorDepth=-1 is not a number from 0 to 1; 0 is used\n"
            "./tavrel.ini: [Game] sound=-7 is not a number from 0 to 1; 0 is used\n"
            "./tavrel.ini: [Game] music=12abc is not a number from 0 to 1; 1 is used\n");
  // "[Game]\n" takes 7 bytes and "Difficulty=3\n" 13 more, so finding "Resolution=99" at byte 20
  // shows the file was not rewritten.
  EXPECT_EQ(Get("tavrel.ini").find("Resolution=99"), 20u) << "the file is left as it is";
}

}  // namespace
