#pragma once
// A fresh folder under /tmp, removed with all it holds when the object
// goes; and a fixture whose tests run with one as the current folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "tests/support/CurrentFolder.h"
#include "tests/support/FileContents.h"

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/pelmora_test_XXXXXX";
    if (mkdtemp(pattern))
      path_ = pattern;
    else
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    EXPECT_FALSE(error) << "removing " << path_ << ": " << error.message();
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<TempFolder>();
    ASSERT_FALSE(folder_->Path().empty());
    Root = folder_->Path();
    current_ = std::make_unique<CurrentFolder>(Root);
    ASSERT_TRUE(current_->Entered());
  }
  void TearDown() override {
    current_.reset();
    folder_.reset();
  }
  static void Put(const std::string& path, const std::string& text) { WriteFileText(path, text); }
  static std::string Get(const std::string& path) { return ReadFileText(path); }

  std::string Root;

 private:
  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<CurrentFolder> current_;
};
