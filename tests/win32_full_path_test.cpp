/*
 * These tests check GetFullPathNameA against a real directory. The fixture enters a fresh
 * temporary folder, records its name as getcwd reports it and creates Tree.X there. The tests
 * resolve mixed separators, dot segments and trailing separators, and probe the buffer-size and
 * empty-input rules.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <string>

#include "tests/support/TempFolder.h"

namespace {

class FullPathTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The folder as the system spells it, the base of every full path.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    folder = here;
    // Gives the first case an existing file whose stored case differs from the name asked for.
    Put("Tree.X", "x");
  }
  std::string folder;
};

TEST_F(FullPathTest, FoldsRelativeNamesIntoTheCurrentFolder) {
  struct Case {
    const char* name;
    std::string full;
    const char* filePart;
  };
  // Backslashes and slashes both separate parts, and each .. drops the part before it but stops at
  // the root. So /../.. gives / with no file part, and a trailing separator also leaves no file
  // part.
  const Case cases[] = {
      {".\\tree.x", folder + "/Tree.X", "Tree.X"},  // stored spelling of an existing file
      {"Meshes\\..\\new.x", folder + "/new.x", "new.x"},
      {"a/./b\\c.txt", folder + "/a/b/c.txt", "c.txt"},
      {"/usr/../tmp/./q", "/tmp/q", "q"},
      {"/../..", "/", nullptr},
      {"sub\\", folder + "/sub/", nullptr},
  };
  for (const Case& c : cases) {
    char buffer[4096];
    // filePart starts non-null, so a case that expects nullptr proves the call cleared it.
    LPSTR filePart = buffer;
    const DWORD length = GetFullPathNameA(c.name, sizeof buffer, buffer, &filePart);
    // On success the length leaves out the terminator, unlike the too-small result below, which
    // counts it.
    EXPECT_EQ(length, c.full.size()) << c.name;
    EXPECT_EQ(std::string(buffer), c.full) << c.name;
    if (c.filePart) {
      ASSERT_NE(filePart, nullptr) << c.name;
      EXPECT_STREQ(filePart, c.filePart) << c.name;
      EXPECT_GE(filePart, buffer);
    } else {
      EXPECT_EQ(filePart, nullptr) << c.name;
    }
  }
}

TEST_F(FullPathTest, ASmallBufferIsLeftAloneAndTheNeededSizeReturned) {
  const std::string full = folder + "/Tree.X";
  char buffer[8] = "unset";
  LPSTR filePart = buffer;
  // The needed size counts the terminator, the 8-byte buffer keeps its text and filePart is
  // cleared.
  EXPECT_EQ(GetFullPathNameA("tree.x", sizeof buffer, buffer, &filePart), full.size() + 1);
  EXPECT_STREQ(buffer, "unset");
  EXPECT_EQ(filePart, nullptr);
  EXPECT_EQ(GetFullPathNameA("tree.x", 0, nullptr, nullptr), full.size() + 1);
  // Exactly the length without room for the NUL is still too small.
  std::string exact(full.size(), '#');
  EXPECT_EQ(GetFullPathNameA("tree.x", static_cast<DWORD>(full.size()), &exact[0], nullptr), full.size() + 1);
  EXPECT_EQ(exact, std::string(full.size(), '#'));

  EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
  EXPECT_EQ(GetFullPathNameA(nullptr, sizeof buffer, buffer, nullptr), 0u);
}

}  // namespace
