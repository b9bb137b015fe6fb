#include "game/TopScores.h"

#include <sys/stat.h>

#include <windows.h>

#include <vector>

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
  // A folder in the way of the new file makes the write fail.
  ASSERT_EQ(mkdir("score.top.new", 0700), 0);
  testing::internal::CaptureStderr();
  scores.Save();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Could not save ./score.top: An operation is not supported on a directory.\n");
  EXPECT_EQ(Get("score.top"), "9 OLD\n");
  EXPECT_EQ(Contents(scores), (Table{{20, ""}, {9, "OLD"}})) << "the running game keeps its table";
  rmdir("score.top.new");
  scores.Save();
  EXPECT_EQ(Get("score.top"), "20 someone\n9 OLD\n");
  EXPECT_FALSE(std::filesystem::exists("score.top.new"));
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
