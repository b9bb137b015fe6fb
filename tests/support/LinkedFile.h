#pragma once
// A file kept elsewhere and linked into place, as a player who shares a
// file between folders leaves it: what a replacement of it must keep.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/FileContents.h"

// The file at `target` with the text and the mode, and `link` leading to it.
inline void MakeLinkedFile(const std::string& link, const std::string& target, const std::string& text,
                           mode_t mode) {
  WriteFileText(target, text);
  ASSERT_EQ(chmod(target.c_str(), mode), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
}

// `link` is still a link, and the file it leads to holds the text, with the
// mode it had.
inline void ExpectLinkedFile(const std::string& link, const std::string& target, const std::string& text,
                             mode_t mode) {
  struct stat info;
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << link << " is no link any more";
  EXPECT_EQ(ReadFileText(target), text);
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, mode);
}
