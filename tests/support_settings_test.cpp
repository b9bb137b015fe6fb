// The settings-file helpers over a real file.
#include "support/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TempFolder.h"

namespace {

class Settings : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    SettingsPath.clear();
  }
};

TEST_F(Settings, NamesArePrefixedOnlyWhenBare) {
  ASSERT_EQ(mkdir("cfg", 0755), 0);
  Put("settings.ini", "");
  Put("cfg/a.ini", "");
  struct Case {
    const char* name;
    bool accepted;
    const char* stored;
  } cases[] = {
      {"settings.ini", true, "./settings.ini"},
      {"cfg\\a.ini", true, "cfg\\a.ini"},
      {"./settings.ini", true, "./settings.ini"},
      {"missing.ini", false, ""},
  };
  for (const Case& c : cases) {
    SettingsPath.clear();
    EXPECT_EQ(SetSettingsFile(c.name), c.accepted) << c.name;
    EXPECT_EQ(SettingsPath, c.stored) << c.name;
  }
}

TEST_F(Settings, ReadsWritesAndCuts) {
  Put("tavrel.ini", "[Game]\nResolution=16abc\nLetters=abc\n[Sound]\nmusic=\n");
  ASSERT_TRUE(SetSettingsFile("./tavrel.ini"));
  WriteSettingString("Game", "Shadow", "1");
  EXPECT_EQ(ReadSettingInt("Game", "Shadow", 5), 1);
  EXPECT_EQ(ReadSettingString("Game", "Shadow", "x"), "1");
  EXPECT_EQ(ReadSettingInt("game", "RESOLUTION", 5), 16);
  EXPECT_EQ(ReadSettingInt("Game", "Letters", 5), 0);
  EXPECT_EQ(ReadSettingInt("Sound", "music", 5), 5);
  EXPECT_EQ(ReadSettingInt("Sound", "none", 5), 5);
  EXPECT_EQ(ReadSettingString("Sound", "none", nullptr), "");

  std::string longValue(300, 'v');
  WriteSettingString("Sound", "path", longValue.c_str());
  EXPECT_EQ(ReadSettingString("Sound", "path", ""), longValue.substr(0, 255));
  EXPECT_EQ(Get("tavrel.ini").find("Resolution=16abc"), 7u) << "the rest of the file stays";
}

TEST_F(Settings, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  EXPECT_FALSE(SetSettingsFile("tavrel.ini"));
  EXPECT_EQ(SettingsPath, "");
  EXPECT_EQ(ReadSettingInt("Game", "Difficulty", 3), 3);
  EXPECT_EQ(ReadSettingString("Game", "Difficulty", "d"), "d");
  WriteSettingString("Game", "sound", "0");
  EXPECT_EQ(Get("tavrel.ini"), "[Game]\r\nsound=0\r\n");
  EXPECT_EQ(ReadSettingInt("Game", "sound", 3), 3) << "reads keep their defaults for this run";
  EXPECT_TRUE(SetSettingsFile("tavrel.ini"));  // the next start finds it
  EXPECT_EQ(ReadSettingInt("Game", "sound", 3), 0);
}

// A write that fails names the file and why, on standard error; the file
// in the folder's place is left as it was.
TEST_F(Settings, FailedWriteIsNamed) {
  Put("blocker", "x");
  SetSettingsFile("blocker/tavrel.ini");
  testing::internal::CaptureStderr();
  WriteSettingString("Game", "sound", "1");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Could not save blocker/tavrel.ini: The system cannot find the path specified.\n");
  EXPECT_EQ(Get("blocker"), "x");
}

}  // namespace
