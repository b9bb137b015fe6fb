#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/FileContents.h"
#include "tests/support/GeneratedData.h"
#include "tests/support/TempFolder.h"
#include "tools/makedata/MakeData.h"
#include "tools/makedata/Settings.h"

namespace {

namespace fs = std::filesystem;

// section.key (lower-case) -> value, read the way a Windows profile reader does.
std::map<std::string, std::string> ParseIni(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  std::string line, section;
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      section = lower(line.substr(1, line.size() - 2));
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      values[section + "." + lower(line.substr(0, eq))] = line.substr(eq + 1);
    }
  }
  return values;
}

class MediaFolderTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.Path().empty()); }
  TempFolder folder_;
  const fs::path root_ = folder_.Path();
};

TEST_F(MediaFolderTest, TheSameFolderEveryTimeWithSettingsThatNameItsFiles) {
  // A fresh run of the writer against the build's run.
  const fs::path folder = root_;
  ASSERT_TRUE(makedata::WriteMedia(folder.string()));
  const std::string data = GeneratedDataFolder();
  ASSERT_FALSE(data.empty());
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const fs::path twin = fs::path(data) / fs::relative(entry.path(), folder);
    EXPECT_TRUE(ReadFileText(entry.path()) == ReadFileText(twin)) << twin;
    ++files;
  }
  EXPECT_EQ(files, 100u + 2 + 3);  // pictures, pack, music, settings, scores
  const auto ini = ParseIni(ReadFileText(folder / "tavrel.ini"));
  for (const char* key : {"difficulty", "resolution", "colordepth", "shadow", "fullscreen", "invert"})
    EXPECT_EQ(ini.count(std::string("game.") + key), 1u) << key;
  EXPECT_EQ(ini.at("game.sound"), "1");
  EXPECT_EQ(ini.at("game.music"), "1");
  EXPECT_EQ(ini.at("game.difficulty"), "0");
  EXPECT_EQ(ini.at("sound.channel"), "16");
  EXPECT_EQ(std::stod(ini.at("sound.music_volume")), 0.5);

  // The pack is the path value plus "hdr" and "rus", as written.
  const std::string path = ini.at("sound.path");
  EXPECT_TRUE(fs::is_regular_file(folder / (path + "hdr")));
  EXPECT_TRUE(fs::is_regular_file(folder / (path + "rus")));
  // The music name is lower-cased before it is opened, so it must already be lower-case.
  const std::string music = ini.at("sound.music");
  for (char c : music) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << music;
  EXPECT_EQ(music.substr(music.size() - 4), ".ogg");
  EXPECT_TRUE(fs::is_regular_file(folder / music));

  // The starting score table: "<score> <name>" lines, best first, names that fit the table.
  std::istringstream scores(ReadFileText(folder / "score.top"));
  int score = 0, previous = 1 << 30, entries = 0;
  std::string name;
  while (scores >> score >> name) {
    EXPECT_LE(score, previous);
    EXPECT_LE(name.size(), 10u);
    previous = score;
    ++entries;
  }
  EXPECT_TRUE(scores.eof());
  EXPECT_GT(entries, 0);
  EXPECT_LE(entries, 15);
}

TEST_F(MediaFolderTest, APlayersSettingsAndScoresAreKept) {
  const std::string settings = "[Game]\nsound=0\nmusic=0\n";
  const std::string scores = "7 Me\n";
  WriteFileText(root_ / "tavrel.ini", settings);
  WriteFileText(root_ / "score.top", scores);
  EXPECT_TRUE(makedata::WriteDefaultSettings(root_.string()));
  EXPECT_TRUE(makedata::WriteDefaultScores(root_.string()));
  EXPECT_EQ(ReadFileText(root_ / "tavrel.ini"), settings);
  EXPECT_EQ(ReadFileText(root_ / "score.top"), scores);
}

TEST_F(MediaFolderTest, AFolderThatCannotBeWrittenIsReportedAsAFailure) {
  // A plain file where the folder should be: nothing can be created under it.
  const fs::path blocked = root_ / "blocked";
  WriteFileText(blocked, "x");
  EXPECT_FALSE(makedata::WriteDefaultScores((blocked / "sub").string()));
  EXPECT_FALSE(makedata::WriteMedia(blocked.string()));
}

}  // namespace
