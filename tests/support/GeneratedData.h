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
