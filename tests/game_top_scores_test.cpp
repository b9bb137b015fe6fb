#include "game/TopScores.h"

#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/LinkedFile.h"
#include "tests/support/NotAFile.h"
#include "tests/support/TempFolder.h"

namespace {
using Table = std::vector<std::pair<int, std::string>>;

Table Contents(const TopScores& scores) { return Table(scores.Entries.begin(), scores.Entries.end()); }

class TopScoresTest : public TempFolderTest {};

TEST_F(TopScoresTest, ReadsScoreFiles) {
  struct Case {
    const char* name;
    std::string file;
    Table expected;
  };
  const std::string longName(5000, 'N');
  const Case cases[] = {
      {"lines sorted, highest first", "5 BOB\n9 CID\n", {{9, "CID"}, {5, "BOB"}}},
      {"a lone score is dropped", "12 ANN 7", {{12, "ANN"}}},
      {"CR LF and tabs separate", "3\tAL\r\n-4 BO\r\n", {{3, "AL"}, {-4, "BO"}}},
      {"equal scores keep file order", "5 X\n5 Y\n5 Z\n", {{5, "X"}, {5, "Y"}, {5, "Z"}}},
      {"pairs split across line ends", "5\nBOB 9\n\nCID\n", {{9, "CID"}, {5, "BOB"}}},
      {"tokens that are no integer are passed over one by one", "7 A\nabc DEF\n12x B\n- C\n6 F\n",
       {{7, "A"}, {6, "F"}}},
      {"a stray token leaves the pairs after it in place", "5 BO B\n9 CID\n8 DAN\n",
       {{9, "CID"}, {8, "DAN"}, {5, "BO"}}},
      {"scores beyond 32 bits are skipped with their names",
       "2147483647 MAX\n2147483648 OVER\n-2147483648 MIN\n99999999999999999999 HUGE\n-2147483649 UNDER\n"
       "2147483648 100\n5 X\n",
       {{2147483647, "MAX"}, {5, "X"}, {-2147483648, "MIN"}}},
      {"leading zeros", "007 BOND\n", {{7, "BOND"}}},
      {"long names keep their first 64 bytes", "1 " + longName + "\n", {{1, std::string(64, 'N')}}},
      {"a score of thousands of digits takes its name with it", std::string(5000, '9') + " HUGE\n5 X\n",
       {{5, "X"}}},
      {"junk before a pair is passed over", std::string("\0\xff\x01 9 Q\n", 8) + "4 R", {{9, "Q"}, {4, "R"}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    Put("score.top", c.file);
    TopScores scores;
    EXPECT_EQ(Contents(scores), c.expected) << c.name;
  }
}

TEST_F(TopScoresTest, MissingFileGivesAnEmptyTable) {
  TopScores scores;
  EXPECT_TRUE(scores.Entries.empty());
}

TEST_F(TopScoresTest, KeepsTheFifteenBestInTableOrderAndSavesThem) {
  // Ten fives, ten nines, five more fives: the nines go first, then the
  // first five of the fives in file order; the rest never get a place.
  std::string file;
  Table expected;
  for (int i = 0; i < 10; ++i) file += "5 T" + std::to_string(i) + "\n";
  for (int i = 0; i < 10; ++i) file += "9 N" + std::to_string(i) + "\n";
  for (int i = 0; i < 5; ++i) file += "5 U" + std::to_string(i) + "\n";
  for (int i = 0; i < 10; ++i) expected.push_back({9, "N" + std::to_string(i)});
  for (int i = 0; i < 5; ++i) expected.push_back({5, "T" + std::to_string(i)});
  Put("score.top", file);
  TopScores scores;
  EXPECT_EQ(Contents(scores), expected);
  scores.Save();
  TopScores again;
  EXPECT_EQ(Contents(again), expected);
}

TEST_F(TopScoresTest, StopsReadingAtTheFileLimit) {
  // Pairs up to four bytes short of the limit, then a pair whose name the
  // limit cuts, then a pair beyond it: only the whole pairs before the
  // limit count.
  std::string file;
  for (uint64_t i = 0; i + 1 < TopScores::MaxFileBytes / 4; ++i) file += "1 A\n";
  file += "9 BOB\n10 ZED\n";
  Put("score.top", file);
  TopScores scores;
  EXPECT_EQ(Contents(scores), Table(TopScores::ShownEntries, {1, "A"}));
}

TEST_F(TopScoresTest, SaveRoundTripKeepsTiesAndNamesNamelessEntries) {
  Put("score.top", "5 X\n9 CID\n5 Y\n");
  {
    TopScores scores;
    scores.AddScore(5);  // closed during name entry
    scores.Save();
  }
  EXPECT_EQ(Get("score.top"), "9 CID\n5 X\n5 Y\n5 someone\n");
  TopScores again;
  EXPECT_EQ(Contents(again), (Table{{9, "CID"}, {5, "X"}, {5, "Y"}, {5, "someone"}}));
}

TEST_F(TopScoresTest, NamesWithBytesThatCannotBeWrittenStillReadBack) {
  Put("score.top", std::string("5 A\0B\n3 \0\n1 C\n", 14));
  {
    TopScores scores;
    EXPECT_EQ(Contents(scores), (Table{{5, std::string("A\0B", 3)}, {3, std::string(1, '\0')}, {1, "C"}}));
    scores.Save();
  }
  EXPECT_EQ(Get("score.top"), "5 A?B\n3 ?\n1 C\n");
  TopScores again;
  EXPECT_EQ(Contents(again), (Table{{5, "A?B"}, {3, "?"}, {1, "C"}}));
}

TEST_F(TopScoresTest, FailedSaveLeavesTheOldFileWhole) {
  Put("score.top", "9 OLD\n");
  TopScores scores;
  scores.AddScore(20);
  // A folder in the way of this process's new file makes the write fail.
  const std::string temporary = "score.top." + std::to_string(getpid()) + ".new";
  ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
  testing::internal::CaptureStderr();
  scores.Save();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not save ./score.top: The file exists.\n");
  EXPECT_EQ(Get("score.top"), "9 OLD\n");
  EXPECT_EQ(Contents(scores), (Table{{20, ""}, {9, "OLD"}})) << "the running game keeps its table";
  rmdir(temporary.c_str());
  scores.Save();
  EXPECT_EQ(Get("score.top"), "20 someone\n9 OLD\n");
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// One copy of the game as a player uses it: a finished game's score, the
// name typed, Return, and the save that follows.
void Enter(TopScores& copy, int score, const std::string& name) {
  copy.AddScore(score);
  for (char c : name) copy.OnNameKey(c);
  copy.OnNameKey(VK_RETURN);
  copy.Save();
}

// Two copies of the game in one folder, each saving the table as it knows
// it: the table on disk is merged in, so no copy's entry is lost, an entry
// both loaded is not doubled, and equal scores keep the order in which they
// reached the file.
TEST_F(TopScoresTest, TwoCopiesSavingInTurnLoseNothing) {
  struct Step {
    char copy;          // 'A' or 'B'; 'F' puts `name` as the whole file
    int score;          // -1: a save without a new score
    const char* name;
  };
  struct Case {
    const char* what;
    std::string file;
    std::vector<Step> steps;
    std::string expected;
  } cases[] = {
      {"each copy's new entry is kept, loaded ones once", "9 CID\n",
       {{'A', 5, "ZED"}, {'B', 3, "HU"}, {'A', -1, ""}, {'B', -1, ""}}, "9 CID\n5 ZED\n3 HU\n"},
      {"equal new entries of two copies both stay", "",
       {{'A', 0, ""}, {'B', 0, ""}, {'B', -1, ""}, {'A', -1, ""}}, "0 someone\n0 someone\n"},
      {"equal scores: the one saved first goes first", "",
       {{'B', 5, "BBB"}, {'A', 5, "AAA"}, {'B', -1, ""}}, "5 BBB\n5 AAA\n"},
      {"a copy's own equal entry beside a loaded one", "4 X\n",
       {{'A', 4, "X"}, {'B', -1, ""}, {'A', -1, ""}}, "4 X\n4 X\n"},
      {"an entry another copy added twice stays twice", "4 X\n",
       {{'B', 4, "X"}, {'B', 4, "X"}, {'A', -1, ""}}, "4 X\n4 X\n4 X\n"},
      {"the best fifteen of both", Repeated("10 T\n", 15), {{'A', 20, "TOP"}, {'B', 1, "LOW"}},
       "20 TOP\n" + Repeated("10 T\n", 14)},
      {"entries the file lost while a copy ran come back", "9 CID\n",
       {{'F', 0, ""}, {'A', 5, "ZED"}}, "9 CID\n5 ZED\n"},
      {"another program's entry in the file is kept", "9 CID\n",
       {{'F', 0, "9 CID\n7 NEW\n"}, {'A', 5, "ZED"}}, "9 CID\n7 NEW\n5 ZED\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("score.top", c.file);
    TopScores a, b;
    for (const Step& step : c.steps) {
      if (step.copy == 'F') {
        Put("score.top", step.name);
        continue;
      }
      TopScores& copy = step.copy == 'A' ? a : b;
      if (step.score < 0)
        copy.Save();
      else
        Enter(copy, step.score, step.name);
    }
    EXPECT_EQ(Get("score.top"), c.expected);
  }
}

// A copy that merges while its player is still typing keeps the entry being
// named, which goes on taking the keys.
TEST_F(TopScoresTest, AMergeKeepsTheEntryBeingNamed) {
  TopScores a, b;
  a.AddScore(5);
  a.OnNameKey('Z');
  a.OnNameKey('E');
  a.Editing = true;
  Enter(b, 5, "HU");
  Enter(b, 9, "CID");
  a.Save();
  EXPECT_EQ(Contents(a), (Table{{9, "CID"}, {5, "HU"}, {5, "ZE"}}));
  a.OnNameKey('D');
  EXPECT_EQ(a.EditedEntry->second, "ZED");
  a.Save();
  EXPECT_EQ(Get("score.top"), "9 CID\n5 HU\n5 ZED\n");
}

// Through a link the linked file gets the table and keeps its mode; the
// new file a save writes first has a name of this process's own.
TEST_F(TopScoresTest, SavesThroughALinkKeepingItAndItsMode) {
  ASSERT_EQ(mkdir("shared", 0755), 0);
  MakeLinkedFile("score.top", "shared/score.top", "9 CID\n", 0604);
  TopScores scores;
  Enter(scores, 5, "ZED");
  ExpectLinkedFile("score.top", "shared/score.top", "9 CID\n5 ZED\n", 0604);
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_TRUE(entry.path().filename() == "score.top" || entry.path().filename() == "score.top.lock" ||
                entry.path().filename() == "shared")
        << entry.path();
}

// A save waits while another copy holds the lock, and reads the table that
// copy wrote; a lock file whose holder is gone stops nobody.
TEST_F(TopScoresTest, ASaveWaitsForAnotherCopysSave) {
  TopScores scores;
  HANDLE other = CreateFileA("score.top.lock", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(other, 0, 0, 1, 0));
  std::thread otherCopy([&] {
    Sleep(300);
    Put("score.top", "7 OTHER\n");  // its save, under its lock
    CloseHandle(other);
  });
  testing::internal::CaptureStderr();
  Enter(scores, 5, "ZED");
  otherCopy.join();
  EXPECT_EQ(Get("score.top"), "7 OTHER\n5 ZED\n");
  // The lock file stays behind, held by nobody.
  Enter(scores, 3, "HU");
  EXPECT_EQ(Get("score.top"), "7 OTHER\n5 ZED\n3 HU\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A copy that never lets go of the lock does not stop the save for long:
// it goes on alone and says so.
TEST_F(TopScoresTest, ALockHeldTooLongIsPassedBy) {
  TopScores scores;
  HANDLE stuck = CreateFileA("score.top.lock", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_TRUE(LockFile(stuck, 0, 0, 1, 0));
  testing::internal::CaptureStderr();
  Enter(scores, 5, "ZED");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "./score.top.lock: another copy of the game has held it for 3000 ms; going on without it\n");
  EXPECT_EQ(Get("score.top"), "5 ZED\n");
  CloseHandle(stuck);
}

// A table that could not be read whole is kept aside before the first save
// over it, with one line that says why; an earlier damaged table is never
// overwritten. A table read whole is not.
TEST_F(TopScoresTest, ADamagedTableIsKeptAsideOnce) {
  struct Case {
    const char* what;
    std::string file;
    std::string said;  // after "./score.top: could not be read whole ("; empty: nothing kept
    std::string saved;
  } cases[] = {
      {"garbage", std::string("\x7f" "ELF\x01\x01", 6), "a word where a score belongs at byte 0", "5 ZED\n"},
      {"a damaged line", "9 CID\n8 D@N X\n7 EVE\n", "a word where a score belongs at byte 12",
       "9 CID\n8 D@N\n7 EVE\n5 ZED\n"},
      {"a lone score at the end", "9 CID\n8", "a score without a name at byte 6", "9 CID\n5 ZED\n"},
      {"a score beyond 32 bits", "4294967296 BIG\n", "a score beyond the range of scores at byte 0", "5 ZED\n"},
      {"a name too long", "9 " + std::string(100, 'N') + "\n", "a name longer than 64 bytes at byte 2",
       "9 " + std::string(64, 'N') + "\n5 ZED\n"},
      {"beyond the bytes read", "9 CID\n" + std::string(TopScores::MaxFileBytes, ' ') + "1 LATE\n",
       "larger than the 1048576 bytes read", "9 CID\n5 ZED\n"},
      {"whole: tabs and CR LF", "9\tCID\r\n8 DAN\r\n", "", "9 CID\n8 DAN\n5 ZED\n"},
      {"whole: empty", "", "", "5 ZED\n"},
      {"whole: more than fifteen", Repeated("1 A\n", 16), "", "5 ZED\n" + Repeated("1 A\n", 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("score.top.damaged");
    Put("score.top", c.file);
    TopScores scores;
    testing::internal::CaptureStderr();
    Enter(scores, 5, "ZED");
    Enter(scores, -9, "LAST");  // a second save over the table now whole
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.said.empty()) {
      EXPECT_EQ(said, "");
      EXPECT_FALSE(std::filesystem::exists("score.top.damaged"));
    } else {
      EXPECT_EQ(said, "./score.top: could not be read whole (" + c.said +
                          "); the old file is kept as ./score.top.damaged\n");
      EXPECT_EQ(Get("score.top.damaged"), c.file);
    }
    const std::string expected = c.saved + (std::count(c.saved.begin(), c.saved.end(), '\n') < 15 ? "-9 LAST\n" : "");
    EXPECT_EQ(Get("score.top"), expected);
  }

  // Later garbage goes beside the earlier, which stays as it was.
  std::filesystem::remove("score.top.damaged");
  Put("score.top", "first garbage");
  TopScores first;
  first.Save();
  Put("score.top", "second garbage");
  testing::internal::CaptureStderr();
  first.Save();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "./score.top: could not be read whole (a word where a score belongs at byte 0); the old file is kept "
            "as ./score.top.damaged.2\n");
  EXPECT_EQ(Get("score.top.damaged"), "first garbage");
  EXPECT_EQ(Get("score.top.damaged.2"), "second garbage");
}

// A score file that is no file the game can read (a folder, a pipe, a
// device) is named at once when the table is read, and is not replaced:
// the save says why, and the name stays what it was.
TEST_F(TopScoresTest, AScoreFileThatIsNoFileIsNamedAndLeftAlone) {
  const std::vector<NotAFile>& kinds = NotAFileKinds();
  for (size_t i = 0; i < kinds.size(); ++i) {
    const NotAFile& kind = kinds[i];
    SCOPED_TRACE(kind.kind);
    const std::string folder = Root + "/game" + std::to_string(i);  // a data folder of its own
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    CurrentFolder inside(folder);
    kind.make("score.top");
    struct stat before;
    ASSERT_EQ(lstat("score.top", &before), 0);
    const std::string text = ReasonOf(kind);
    testing::internal::CaptureStderr();
    ReturnsAtOnce({"score.top"}, [&] {
      TopScores scores;
      EXPECT_TRUE(scores.Entries.empty());
      Enter(scores, 5, "ZED");
    }, "load and save");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("score.top: cannot open: " + text + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Could not save ./score.top: " + text + "\n"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << "once when read, once when saved: " << said;
    struct stat after;
    ASSERT_EQ(lstat("score.top", &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

TEST_F(TopScoresTest, AddScorePlacesAfterEqualScores) {
  TopScores empty;
  empty.AddScore(0);
  EXPECT_EQ(empty.Rank, 0);

  std::string file;
  for (int i = 0; i < 15; ++i) file += std::to_string(100 - i) + " P\n";
  Put("score.top", file);
  TopScores scores;
  scores.AddScore(86);  // equal to the 15th
  EXPECT_EQ(scores.Rank, 15);
  scores.AddScore(100);
  EXPECT_EQ(scores.Rank, 1);
  scores.AddScore(1000);
  EXPECT_EQ(scores.Rank, 0);
  EXPECT_EQ(scores.EditedEntry->first, 1000);
}

TEST_F(TopScoresTest, NameEntryKeys) {
  TopScores scores;
  scores.OnNameKey('A');  // no entry yet: nothing to edit
  EXPECT_TRUE(scores.Entries.empty());

  scores.AddScore(10);
  std::string& name = scores.EditedEntry->second;
  scores.OnNameKey(VK_BACK);  // on an empty name
  EXPECT_EQ(name, "");
  for (int key : std::vector<int>{'A', '1', VK_BACK, 'B'}) scores.OnNameKey(key);
  EXPECT_EQ(name, "AB");
  for (int key : std::vector<int>{' ', '-', 0x60, 0x7B, 200, -1, VK_SHIFT}) scores.OnNameKey(key);
  EXPECT_EQ(name, "AB");
  scores.OnNameKey(0x61);  // the keypad's 1 has the code of 'a'
  EXPECT_EQ(name, "ABa");
  scores.OnNameKey(VK_RETURN);
  EXPECT_EQ(name, "ABa");
  for (int i = 0; i < 20; ++i) scores.OnNameKey('Z');
  EXPECT_EQ(name, "ABa" + std::string(13, 'Z'));

  scores.AddScore(3);
  scores.OnNameKey(VK_RETURN);
  EXPECT_EQ(scores.EditedEntry->second, "someone");
}
}  // namespace
