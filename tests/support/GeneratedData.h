#pragma once
// The default data set the build generated once for every suite
// (build/data): suites read it in place and never write into it; those
// that write settings or scores run in a GameFolder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/CurrentFolder.h"
#include "tests/support/TempFolder.h"

// The generated folder, or an empty string (with a failure) when the build
// has not made it.
inline std::string GeneratedDataFolder() {
  const std::string folder = std::string(PELMORA_BINARY_DIR) + "/data";
  if (!std::filesystem::exists(folder + "/.generated")) {
    ADD_FAILURE() << "no generated data set in " << folder << " (build the `data` target)";
    return "";
  }
  return folder;
}

// The generated data set as the current folder while it lives, for suites
// that load the game's files by the names the game uses.
class InGeneratedData {
 public:
  InGeneratedData() : current_(GeneratedDataFolder()) {}
  bool Entered() const { return current_.Entered(); }

 private:
  CurrentFolder current_;
};

// A temporary copy of the generated data set to run the game in, for suites
// that write settings or scores: the small files copied, the folders of
// meshes, textures and sounds linked. It is the current folder while it lives.
class GameFolder {
 public:
  GameFolder() : path_(Copy(folder_.Path())), current_(path_) {}
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  // Empty when the data set is missing.
  const std::string& Path() const { return path_; }

 private:
  static std::string Copy(const std::string& target) {
    const std::string data = GeneratedDataFolder();
    if (data.empty() || target.empty()) return "";
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
      const fs::path copy = fs::path(target) / entry.path().filename();
      if (entry.is_directory())
        fs::create_directory_symlink(entry.path(), copy);
      else
        fs::copy_file(entry.path(), copy);
    }
    return target;
  }

  TempFolder folder_;
  std::string path_;
  CurrentFolder current_;
};
