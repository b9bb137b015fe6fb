/*
 * Each fixture test gets its own directory from mkdtemp and works inside it. TearDown returns to
 * the saved directory before deleting the tree. Put and Get write and read a file's bytes
 * unchanged.
 */
#pragma once
// A fresh temporary folder that is the current folder while a test runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/pelmora_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root = pattern;
    ASSERT_NE(getcwd(Previous, sizeof Previous), nullptr);
    ASSERT_EQ(chdir(Root.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(Previous), 0);
    std::error_code error;
    std::filesystem::remove_all(Root, error);
    ASSERT_FALSE(error) << error.message();
  }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Root;
  char Previous[PATH_MAX];
};
