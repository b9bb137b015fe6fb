#pragma once
// The .x files a benchmark runs over: the folder PELMORA_MESH_DIR names,
// else the generated set in "data/Meshes" (when run from the build folder),
// else the real-world test files; the first of these that holds any. Files
// with "malformed" in their name are left out.
#include <dirent.h>

#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<std::string> ModelFiles() {
  std::vector<std::string> files;
  const char* chosen = std::getenv("PELMORA_MESH_DIR");
  for (const std::string& dir :
       {std::string(chosen ? chosen : ""), std::string("data/Meshes"), std::string(PELMORA_TESTDATA) + "/xfile"}) {
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        const bool isX = name.size() > 2 &&
                         (name.compare(name.size() - 2, 2, ".x") == 0 || name.compare(name.size() - 2, 2, ".X") == 0);
        if (isX && name.find("malformed") == std::string::npos) files.push_back(dir + "/" + name);
      }
      closedir(d);
    }
    if (!files.empty()) break;
  }
  return files;
}
