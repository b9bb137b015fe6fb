#pragma once
// Makes a folder the current one for as long as the object lives, then
// goes back: the game opens its files by names relative to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

class CurrentFolder {
 public:
  // An empty name (a folder that could not be made) changes nothing.
  explicit CurrentFolder(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code error;
    previous_ = std::filesystem::current_path(error);
    if (!error) std::filesystem::current_path(folder, error);
    if (error)
      ADD_FAILURE() << "cannot enter " << folder << ": " << error.message();
    else
      entered_ = true;
  }
  ~CurrentFolder() {
    if (!entered_) return;
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    EXPECT_FALSE(error) << "cannot go back to " << previous_ << ": " << error.message();
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

  bool Entered() const { return entered_; }

 private:
  std::filesystem::path previous_;
  bool entered_ = false;
};
