// Private-profile (INI) files with Windows semantics, written atomically.
#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/Profile.h"
#include "tests/support/LinkedFile.h"
#include "tests/support/NotAFile.h"
#include "tests/support/TempFolder.h"

namespace {

using Profile = TempFolderTest;

std::string Read(const char* section, const char* key, const char* fallback, const char* file, DWORD size = 256) {
  char buffer[512];
  DWORD length = GetPrivateProfileStringA(section, key, fallback, buffer, size, file);
  EXPECT_EQ(length, std::string(buffer).size());
  return buffer;
}

TEST_F(Profile, ReadsLikeWindows) {
  Put("game.ini",
      "; comment\r\n"
      "[Game]\r\n"
      "Difficulty = 1 \r\n"
      "Resolution=16abc\r\n"
      "Letters=abc\r\n"
      "Empty=\r\n"
      "Quoted=\"  two words  \"\r\n"
      "  [ sound ]  \r\n"
      "path=Sound\\pack\r\n"
      "channel=-3\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* text;
    int number;
  } cases[] = {
      {"Game", "Difficulty", "1", 1},
      {"GAME", "difficulty", "1", 1},  // names ignore case
      {"Game", "Resolution", "16abc", 16},
      {"Game", "Letters", "abc", 0},  // present but not a number
      {"Game", "Empty", "", 77},      // empty: the default
      {"Game", "Quoted", "  two words  ", 0},
      {"Sound", "PATH", "Sound\\pack", 0},
      {"Sound", "channel", "-3", 0},
      {"Sound", "missing", "def", 77},
      {"Nothing", "path", "def", 77},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.section, c.key, "def", ".\\GAME.INI"), c.text) << c.section << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, 77, "./game.ini"), UINT(c.number)) << c.key;
  }
  EXPECT_EQ(Read("Game", "Difficulty", "def", "missing.ini"), "def");
  EXPECT_EQ(Read("Game", "none", "  padded  ", "game.ini"), "  padded") << "trailing blanks of the default go";
  EXPECT_EQ(Read("Game", "none", nullptr, "game.ini"), "");
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 5, "missing.ini"), 5u);
  EXPECT_EQ(Read("Game", "Quoted", "", "game.ini", 6), "  two") << "cut to the buffer";
}

TEST_F(Profile, ListsSectionsAndKeys) {
  Put("a.ini", "[One]\nx=1\ny=2\n[Two]\n");
  char buffer[64];
  DWORD length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, "a.ini");
  EXPECT_EQ(std::string(buffer, length + 1), std::string("One\0Two\0\0", 9));
  length = GetPrivateProfileStringA("one", nullptr, "", buffer, sizeof buffer, "a.ini");
  EXPECT_EQ(std::string(buffer, length + 1), std::string("x\0y\0\0", 5));
  length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 7, "a.ini");
  EXPECT_EQ(length, 5u) << "a cut list reports size - 2";
  EXPECT_EQ(std::string(buffer, 7), std::string("One\0T\0\0", 7));
}

TEST_F(Profile, CutListsStayInsideTheBuffer) {
  // Names filling the buffer to size - 1 with another name after them once
  // made the room left wrap around (a 4 GiB copy). Buffers are exactly the
  // size passed, so that a byte written past them is caught.
  Put("cut.ini", "[abcde]\n[x]\n[Keys]\nabcde=1\nx=2\n");
  struct Case {
    const char* section;
    DWORD size;
    std::string list;
    DWORD length;
  } cases[] = {
      {nullptr, 1, std::string("\0", 1), 0},
      {nullptr, 2, std::string("\0\0", 2), 0},
      {nullptr, 7, std::string("abcde\0\0", 7), 5},
      {nullptr, 8, std::string("abcde\0\0\0", 8), 6},
      {nullptr, 9, std::string("abcde\0x\0\0", 9), 7},
      {nullptr, 13, std::string("abcde\0x\0Key\0\0", 13), 11},
      {nullptr, 14, std::string("abcde\0x\0Keys\0\0", 14), 13},
      {"Keys", 7, std::string("abcde\0\0", 7), 5},
      {"Keys", 9, std::string("abcde\0x\0\0", 9), 8},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(c.size, '#');
    DWORD length = GetPrivateProfileStringA(c.section, nullptr, "", buffer.data(), c.size, "cut.ini");
    EXPECT_EQ(length, c.length) << (c.section ? c.section : "sections") << " into " << c.size;
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.list) << (c.section ? c.section : "sections") << " into "
                                                                 << c.size;
  }
}

TEST_F(Profile, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
  const std::string before =
      "; settings\r\n"
      "[Game]\r\n"
      "Sound=1\r\n"
      "\r\n"
      "[Sound]\r\n"
      "path=Sound\\pack ; keep\r\n";
  Put("t.ini", before);
  ASSERT_TRUE(WritePrivateProfileStringA("game", "SOUND", "0", "t.ini"));
  EXPECT_EQ(Get("t.ini"), "; settings\r\n[Game]\r\nSound=0\r\n\r\n[Sound]\r\npath=Sound\\pack ; keep\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("Game", "music", "1", "t.ini"));
  EXPECT_EQ(Get("t.ini"),
            "; settings\r\n[Game]\r\nSound=0\r\nmusic=1\r\n\r\n[Sound]\r\npath=Sound\\pack ; keep\r\n")
      << "a new key goes after the section's last line";
  ASSERT_TRUE(WritePrivateProfileStringA("Extra", "k", "v", "t.ini"));
  EXPECT_EQ(Get("t.ini").substr(Get("t.ini").size() - 14), "[Extra]\r\nk=v\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("Game", "music", nullptr, "t.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("Extra", nullptr, nullptr, "t.ini"));
  EXPECT_EQ(Get("t.ini"), "; settings\r\n[Game]\r\nSound=0\r\n\r\n[Sound]\r\npath=Sound\\pack ; keep\r\n");
}

TEST_F(Profile, WriteCreatesFileAndKeepsLfStyle) {
  ASSERT_TRUE(WritePrivateProfileStringA("Game", "Shadow", "1", ".\\new.ini"));
  EXPECT_EQ(Get("new.ini"), "[Game]\r\nShadow=1\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Shadow", 0, "new.ini"), 1u);

  Put("lf.ini", "[A]\nx=1");  // no line end at the end
  ASSERT_TRUE(WritePrivateProfileStringA("A", "y", "2", "lf.ini"));
  EXPECT_EQ(Get("lf.ini"), "[A]\nx=1\ny=2\n");
}

TEST_F(Profile, WritesAfterALastLineEndingInALoneCarriageReturn) {
  // A lone CR ends no line: the new line once ran on from the old one and
  // the value written was lost.
  struct Case {
    const char* before;
    const char* section;
    const char* after;
  } cases[] = {
      {"[A]\r", "A", "[A]\r\ny=2\r\n"},
      {"[A]\r\nx=1\r", "A", "[A]\r\nx=1\r\ny=2\r\n"},
      {"[A]\r", "B", "[A]\r\n[B]\r\ny=2\r\n"},
  };
  for (const Case& c : cases) {
    Put("cr.ini", c.before);
    ASSERT_TRUE(WritePrivateProfileStringA(c.section, "y", "2", "cr.ini"));
    EXPECT_EQ(Get("cr.ini"), c.after) << c.before;
    EXPECT_EQ(Read(c.section, "y", "lost", "cr.ini"), "2") << c.before;
  }
}

TEST_F(Profile, AFileThatCannotBeReadIsNotReplaced) {
  ASSERT_EQ(mkdir("folder.ini", 0755), 0);
  Put("folder.ini/keep", "x");
  EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1", "folder.ini"));
  EXPECT_EQ(Get("folder.ini/keep"), "x");
  EXPECT_EQ(Read("A", "x", "def", "folder.ini"), "def");
}

TEST_F(Profile, RefusesLineBreaksThatWouldWriteExtraLines) {
  Put("t.ini", "[A]\nx=1\n");
  EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "2\n[B]\ny=3", "t.ini"));
  EXPECT_FALSE(WritePrivateProfileStringA("A\r\n", "x", "2", "t.ini"));
  EXPECT_FALSE(WritePrivateProfileStringA("A", "x=y", "2", "t.ini"));
  EXPECT_EQ(Get("t.ini"), "[A]\nx=1\n");
}

TEST_F(Profile, InterruptedReplacementLeavesOldFileWholeAndNoLeftovers) {
  Put("t.ini", "[A]\nx=1\n");
  EXPECT_FALSE(ReplaceFileContents("t.ini", "[A]\nx=2\n", [] { return false; }));
  EXPECT_EQ(Get("t.ini"), "[A]\nx=1\n");
  std::string seen;
  EXPECT_TRUE(ReplaceFileContents("t.ini", "[A]\nx=2\n", [&] {
    seen = Get("t.ini");  // the old file is still in place while the new one is written
    return true;
  }));
  EXPECT_EQ(seen, "[A]\nx=1\n");
  EXPECT_EQ(Get("t.ini"), "[A]\nx=2\n");
  int files = 0;
  DIR* dir = opendir(".");
  while (dirent* entry = readdir(dir)) files += entry->d_name[0] != '.';
  closedir(dir);
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

// Dates the file an hour back, as a settings file that was written in an
// earlier run.
void Age(const char* path) {
  timespec hourAgo;
  clock_gettime(CLOCK_REALTIME, &hourAgo);
  hourAgo.tv_sec -= 3600;
  const timespec times[2] = {hourAgo, hourAgo};
  ASSERT_EQ(utimensat(AT_FDCWD, path, times, 0), 0);
}

TEST_F(Profile, ParsesAFileOncePerChange) {
  std::string text = "[Game]\nDifficulty=1\n";
  for (int i = 0; i < 1000; ++i) text += "[S" + std::to_string(i) + "]\nk=v\n";
  Put("game.ini", text);
  Age("game.ini");
  const unsigned before = ProfileParseCount();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 1u);
  EXPECT_EQ(Read("S999", "k", "", "game.ini"), "v");
  EXPECT_EQ(ProfileParseCount() - before, 1u) << "read once for every read after the first";

  // Our own write is parsed as it is written, not again when it is read.
  ASSERT_TRUE(WritePrivateProfileStringA("Game", "Difficulty", "2", "game.ini"));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 2u);
  EXPECT_EQ(ProfileParseCount() - before, 2u);

  // Someone else's edit of the same size in the same instant, and one whose
  // times were put back, are both seen.
  Put("game.ini", "[Game]\nDifficulty=3\n");
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 3u);
  Put("game.ini", "[Game]\nDifficulty=4\n");
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 4u);
  Age("game.ini");
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 4u);
  Put("game.ini", "[Game]\nDifficulty=5\n");
  Age("game.ini");
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 5u);
  ASSERT_EQ(unlink("game.ini"), 0);
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 7u);
}

// A file whose times are within two seconds of a read may change again
// without its times showing it (where the file system keeps coarse times),
// so until they are older every read goes back to the file and compares
// its bytes rather than trusting the parse: each read opens it again,
// whichever of its times is recent. An edit of the same size that puts the
// old modification time back is seen.
TEST_F(Profile, AFileChangedWithinTwoSecondsIsReadAgainAtEveryRead) {
  Put("game.ini", "[Game]\nDifficulty=1\n");
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 1u);
  struct stat first;
  ASSERT_EQ(stat("game.ini", &first), 0);

  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, "game.ini", IN_OPEN), 0);
  // How many times the file was opened since the last call.
  auto opens = [&] {
    alignas(inotify_event) char events[4096];
    int count = 0;
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < n; ++count)
        at += ssize_t(sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(events + at)->len);
    return count;
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 1u);
    EXPECT_EQ(opens(), 1) << "read " << i << " of a file changed this instant";
  }
  // Dated an hour back, but its times were changed this instant.
  Age("game.ini");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 1u);
    EXPECT_EQ(opens(), 1) << "read " << i << " of a file whose times were put back this instant";
  }

  // The same size, the first version's modification time put back.
  Put("game.ini", "[Game]\nDifficulty=2\n");
  const timespec times[2] = {first.st_atim, first.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, "game.ini", times, 0), 0);
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "game.ini"), 2u);
  close(watch);
}

TEST_F(Profile, AnOversizedFileIsDamagedAndSaysSoOnce) {
  const std::string text = "[Game]\nDifficulty=1\n;" + std::string(4 << 20, '#') + "\n";
  Put("big.ini", text);
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Difficulty", 7, "big.ini"), 7u);
  EXPECT_EQ(Read("Game", "Difficulty", "def", "big.ini"), "def");
  EXPECT_FALSE(WritePrivateProfileStringA("Game", "Difficulty", "2", "big.ini"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("big.ini"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(Get("big.ini"), text) << "the damaged file is left as it was";
}

// A settings name that leads to no regular file reads as a missing file,
// at once, and is never written: the write fails saying what it is, and
// the name stays what it was.
TEST_F(Profile, NamesThatAreNoFileReadAsMissingAndAreNotWritten) {
  for (const MadeNotAFile& made : MakeEachNotAFile("item", ".ini")) {
    SCOPED_TRACE(made.kind.kind);
    const std::string& name = made.name;
    UINT number = 0;
    std::string text;
    BOOL written = TRUE;
    DWORD error = 0;
    ReturnsAtOnce({name}, [&] {
      number = GetPrivateProfileIntA("Game", "Difficulty", 7, name.c_str());
      text = Read("Game", "Difficulty", "def", name.c_str());
      written = WritePrivateProfileStringA("Game", "Difficulty", "1", name.c_str());
      error = GetLastError();
    }, "settings");
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(text, "def");
    EXPECT_FALSE(written);
    EXPECT_EQ(error, DWORD(made.kind.code));
    ExpectUnchanged(made);
  }
}

// Written through a link, the settings file keeps the link, and the file it
// leads to keeps its mode.
TEST_F(Profile, WritesThroughALinkKeepingItAndTheMode) {
  ASSERT_EQ(mkdir("shared", 0755), 0);
  MakeLinkedFile("game.ini", "shared/game.ini", "[Game]\nsound=0\n", 0604);
  ASSERT_TRUE(WritePrivateProfileStringA("Game", "sound", "1", "game.ini"));
  ExpectLinkedFile("game.ini", "shared/game.ini", "[Game]\nsound=1\n", 0604);
}

}  // namespace
