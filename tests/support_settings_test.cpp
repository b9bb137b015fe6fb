// The settings-file helpers over a real file.
#include "support/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/NotAFile.h"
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

// The key in section "Range" with the value (none: no key), read twice by
// `read`: standard error holds the line given (after the file, section and
// key) once, or nothing.
template <class Read>
void ReadsTwiceSayingOnce(const std::string& key, const char* value, const char* line, Read read) {
  WriteFileText("tavrel.ini", value ? "[Range]\r\n" + key + "=" + value + "\r\n" : "[Range]\r\n");
  ASSERT_TRUE(SetSettingsFile("tavrel.ini"));
  testing::internal::CaptureStderr();
  read(key.c_str());
  read(key.c_str());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, line ? "./tavrel.ini: [Range] " + key + "=" + line + "\n" : "");
}

// Numbers kept within their range: a value outside it, or one that is no
// plain number, is brought into it and named once on standard error, with
// the number used; a plain number in range, a missing key and an empty value
// say nothing.
TEST_F(Settings, ValuesOutsideTheirRangeAreBroughtInAndNamedOnce) {
  struct Case {
    const char* value;  // nullptr: no key
    int lowest, highest, fallback;
    int expected;
    const char* line;  // what is said after "./tavrel.ini: [Range] key="; nullptr: nothing
  } cases[] = {
      {"1", 0, 1, 0, 1, nullptr},
      {"0", 0, 1, 0, 0, nullptr},
      {"00", 0, 1, 0, 0, nullptr},
      {nullptr, 1, 256, 16, 16, nullptr},
      {"", 1, 256, 16, 16, nullptr},
      {"99", 0, 1, 0, 1, "99 is not a number from 0 to 1; 1 is used"},
      {"-1", 0, 1, 0, 0, "-1 is not a number from 0 to 1; 0 is used"},
      {"-", 0, 1, 0, 0, "- is not a number from 0 to 1; 0 is used"},
      {"0", 1, 256, 16, 1, "0 is not a number from 1 to 256; 1 is used"},
      {"100000", 1, 256, 16, 256, "100000 is not a number from 1 to 256; 256 is used"},
      {"99999999999999999999999", 1, 256, 16, 256,
       "99999999999999999999999 is not a number from 1 to 256; 256 is used"},
      {"-99999999999999999999999", -5, 5, 0, -5,
       "-99999999999999999999999 is not a number from -5 to 5; -5 is used"},
      {"7abc", 0, 1, 0, 1, "7abc is not a number from 0 to 1; 1 is used"},
      {"abc", 0, 1, 0, 0, "abc is not a number from 0 to 1; 0 is used"},
      {"0x1", 0, 1, 0, 0, "0x1 is not a number from 0 to 1; 0 is used"},
      {"\x01\xff" "1", 0, 1, 0, 0, "??1 is not a number from 0 to 1; 0 is used"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(no key)");
    ReadsTwiceSayingOnce("key" + std::to_string(index++), c.value, c.line, [&](const char* key) {
      EXPECT_EQ(ReadSettingIntInRange("Range", key, c.fallback, c.lowest, c.highest), c.expected);
    });
  }
}

TEST_F(Settings, DecimalNumbersOutsideTheirRangeAreBroughtInAndNamedOnce) {
  struct Case {
    const char* value;
    float expected;
    const char* line;
  } cases[] = {
      {nullptr, 0.5f, nullptr},
      {"0.25", 0.25f, nullptr},
      {"0.3", 0.3f, nullptr},
      {"1", 1.0f, nullptr},
      {"0", 0.0f, nullptr},
      {"5", 1.0f, "5 is not a number from 0 to 1; 1 is used"},
      {"-3", 0.0f, "-3 is not a number from 0 to 1; 0 is used"},
      {"1e999", 1.0f, "1e999 is not a number from 0 to 1; 1 is used"},
      {"nan", 0.5f, "nan is not a number from 0 to 1; 0.5 is used"},
      {"abc", 0.0f, "abc is not a number from 0 to 1; 0 is used"},
      {"0.5x", 0.5f, "0.5x is not a number from 0 to 1; 0.5 is used"},
      {"", 0.0f, " is not a number from 0 to 1; 0 is used"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(no key)");
    ReadsTwiceSayingOnce("volume" + std::to_string(index++), c.value, c.line, [&](const char* key) {
      EXPECT_EQ(ReadSettingFloatInRange("Range", key, 0.5f, 0.0f, 1.0f), c.expected);
    });
  }
}

// A settings file that is there but is no file the game can read is named
// at once with what it is; the game goes on with its defaults.
TEST_F(Settings, ASettingsFileThatIsNoFileIsNamed) {
  for (const MadeNotAFile& made : MakeEachNotAFile("item", ".ini")) {
    SCOPED_TRACE(made.kind.kind);
    SettingsPath.clear();
    const std::string& name = made.name;
    testing::internal::CaptureStderr();
    bool accepted = true;
    ReturnsAtOnce({name}, [&] { accepted = SetSettingsFile(name.c_str()); }, "SetSettingsFile");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(accepted);
    EXPECT_NE(said.find(": ./" + name + ": cannot open: " + ReasonOf(made.kind) + " The defaults are used.\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(ReadSettingInt("Game", "Difficulty", 3), 3);
  }
  // A name too long for the system names its reason.
  SettingsPath.clear();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SetSettingsFile(std::string(300, 'n').c_str()));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot open: The filename or extension is too long."), std::string::npos) << said;
  // A missing file is no news.
  SettingsPath.clear();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SetSettingsFile("missing.ini"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
