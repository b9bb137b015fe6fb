// File: the handle wrapper with UTF-8 names, and the one-call helpers.
#include "support/File.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

using FileTest = TempFolderTest;

// The fixture makes its temporary folder current, so relative names land there. Seek's second
// argument picks the origin, as the results show: 2 counts from the end (Seek(0, 2) gives 20), 0
// from the start and 1 from the current position (10 - 3 = 7).
TEST_F(FileTest, OpenReadSeekTellAndSize) {
  File file;
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Open("missing.bin", 0));
  EXPECT_FALSE(file.IsOpen());
  char buffer[64];
  EXPECT_EQ(file.Read(buffer, 4), 0u) << "a closed file reads nothing";

  ASSERT_TRUE(file.Open("data.bin", FileOpenFlags::ReadWrite | FileOpenFlags::Create));
  EXPECT_EQ(file.Write("0123456789abcdefghij", 20), 20u);
  EXPECT_EQ(file.Seek(0, 2), 20u);
  EXPECT_EQ(file.GetSize(), 20u);
  EXPECT_EQ(file.Seek(0, 0), 0u);
  EXPECT_EQ(file.Read(buffer, 10), 10u);
  EXPECT_EQ(file.Tell(), 10u);
  EXPECT_EQ(file.Seek(-3, 1), 7u);
  // A position before the start is refused with 0xFFFFFFFF.
  EXPECT_EQ(file.Seek(-1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(file.Seek(5, 2), 25u) << "past the end is allowed";
  EXPECT_EQ(file.Read(buffer, 10), 0u) << "reading past the end gives 0";
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Close());

  ASSERT_TRUE(file.Open("data.bin", 0));
  // Flags 0 give a read-only handle, so Write reports 0 bytes.
  EXPECT_EQ(file.Write("x", 1), 0u) << "flags 0 open read-only";
  file.Close();
  // Opening again with Create empties the 20 bytes written above.
  ASSERT_TRUE(file.Open("data.bin", FileOpenFlags::Create | FileOpenFlags::ReadWrite));
  EXPECT_EQ(file.GetSize(), 0u) << "Create replaces the file";
  file.Close();
}

TEST_F(FileTest, NamesInUtf8WithBackslashesAndAnyCase) {
  ASSERT_EQ(mkdir("Sound", 0755), 0);
  Put("Sound/Caf\xC3\xA9.hdr", "pack");
  File file;
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {
      {".\\Sound\\Caf\xC3\xA9.hdr", true},
      {".\\sound\\CAF\xC3\xA9.HDR", true},
      {"sound/caf\xC3\xA9.hdr", true},
      {"sound\\Caf\xA9.hdr", false},     // a stray continuation byte cuts the name: "sound\Caf"
      {"sound\\Caf\xC3", false},          // a lead byte before the end is never read past
      {"sound\\Caf\xE9" "ab.hdr", false},  // E9 takes "ab" as its payload
  };
  // Names are taken as UTF-8, matched without regard to case, and may use backslashes as
  // separators. In each refused case the malformed bytes cut the name short or swallow the bytes
  // after them, so the name no longer matches the file.
  for (const Case& c : cases) {
    EXPECT_EQ(file.Open(c.name, 0), c.opens) << c.name;
    char text[8] = {};
    if (c.opens) {
      // The file holds 4 bytes, so a read of 8 returns 4 and the zeroed buffer keeps its
      // terminator.
      EXPECT_EQ(file.Read(text, 8), 4u);
      EXPECT_STREQ(text, "pack");
      file.Close();
    }
  }
}

TEST_F(FileTest, NamesThatDoNotFitAreRefused) {
  std::string name(255, 'n');
  File file;
  EXPECT_TRUE(file.Open(name.c_str(), FileOpenFlags::Create)) << "255 characters fit";
  file.Close();
  name += 'n';
  // Clearing the last error first shows that the error checked below comes from this Open.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(file.Open(name.c_str(), FileOpenFlags::Create));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE)) << "the reason is the name's length";
  std::string wide;
  // Each euro sign is 3 bytes in UTF-8, so 100 characters make 300 bytes.
  for (int i = 0; i < 100; ++i) wide += "\xE2\x82\xAC";  // 100 characters, 300 bytes
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(file.Open(wide.c_str(), FileOpenFlags::Create)) << "converted, it does not fit 256 bytes";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(file.IsOpen());
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(MakeDirectory(name.c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(FileTest, LinesAndFormattedText) {
  File file;
  ASSERT_TRUE(file.Open("lines.txt", FileOpenFlags::ReadWrite | FileOpenFlags::Create));
  // The result 7 is the five letters plus a two-byte line end. The Printf result 8 counts "b=42",
  // LF, CR, "c" and CR.
  EXPECT_EQ(file.WriteLine("first"), 7);
  EXPECT_EQ(file.Printf("%s=%d\n\r%s\r", "b", 42, "c"), 8);
  EXPECT_EQ(file.Write("\nlast", 5), 5u);
  file.Seek(0, 0);
  char line[16];
  std::string lines;
  int length;
  while ((length = file.ReadLine(line, sizeof line)) >= 0) lines += std::string(line) + "|";
  EXPECT_EQ(lines, "first|b=42|c|last|") << "CR LF, LF CR and CR then LF across reads are one line end each";
  file.Close();

  ASSERT_TRUE(file.Open("lines.txt", 0));
  // A buffer of 4 holds 3 characters and the terminator, so the first line comes back cut to
  // "fir".
  EXPECT_EQ(file.ReadLine(line, 4), 3) << "a long line comes in pieces";
  EXPECT_STREQ(line, "fir");
  file.Close();
}

TEST_F(FileTest, OneCallHelpersAndSearch) {
  // Each helper opens the file, moves to the offset, transfers the bytes and closes the file in
  // one call. It returns the byte count, or -1 when the file or its folder is missing. "AT.BIN"
  // still finds "at.bin".
  EXPECT_EQ(WriteFileAt("at.bin", 0, "abcdef", 6), 6);
  char buffer[8] = {};
  EXPECT_EQ(ReadFileAt("AT.BIN", 2, buffer, 3), 3);
  EXPECT_STREQ(buffer, "cde");
  EXPECT_EQ(ReadFileAt("none.bin", 0, buffer, 3), -1);
  EXPECT_EQ(WriteFileAt("nowhere\\at.bin", 0, "x", 1), -1);
  File file;
  // Asking for 8 bytes at offset 4 of the 6-byte file gives the 2 bytes that remain, and the File
  // is left closed.
  EXPECT_EQ(file.ReadAt("at.bin", 4, buffer, 8), 2);
  EXPECT_FALSE(file.IsOpen());

  EXPECT_TRUE(MakeDirectory("Caf\xC3\xA9"));
  // This name differs only in case from the folder just made, so it counts as already existing.
  EXPECT_FALSE(MakeDirectory("caf\xC3\xA9")) << "exists";
  FindData found;
  // The folder holds only what this test made, plus the "." and ".." entries the search lists.
  HANDLE search = FindFirst("*", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::set<std::string> names;
  do {
    names.insert(found.Name);
    if (std::string(found.Name) == "at.bin") {
      EXPECT_EQ(found.SizeLow, 6u);
    }
  } while (FindNext(search, &found));
  FindClose(search);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "at.bin", "Caf\xC3\xA9"}));
}

}  // namespace
