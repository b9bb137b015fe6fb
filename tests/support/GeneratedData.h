#pragma once
// The default data set the build generated (build/data): the suites that
// draw or play the real game read it in place and never write into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

// A temporary copy of the generated data set to run the game in, for suites
// that write settings or scores: the small files copied, the folders of
// meshes, textures and sounds linked. It is the current folder while it lives.
class GameFolder {
 public:
  GameFolder() {
    const std::string data = GeneratedDataFolder();
    char pattern[] = "/tmp/pelmora_game_XXXXXX";
    if (data.empty() || !mkdtemp(pattern)) return;
    Path = pattern;
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
      const fs::path target = fs::path(Path) / entry.path().filename();
      if (entry.is_directory())
        fs::create_directory_symlink(entry.path(), target);
      else
        fs::copy_file(entry.path(), target);
    }
    previous_ = fs::current_path();
    fs::current_path(Path);
  }
  ~GameFolder() {
    if (Path.empty()) return;
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(Path);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  std::string Path;  // empty when the data set is missing

 private:
  std::filesystem::path previous_;
};
