// The .x reader finds a file by the Win32 layer's path rules: where names
// differ only by letter case, it opens the file the file calls would open.
#include <windows.h>

#include <dxfile.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/XFileTree.h"

namespace {

using XFilePathMapping = TempFolderTest;

// Each file holds one frame named after the file's own path.
std::string FrameNameFor(std::string path) {
  if (path.rfind("./", 0) == 0) path.erase(0, 2);
  for (char& c : path)
    if (c == '/' || c == '.') c = '_';
  return path;
}

std::string FirstObjectName(const std::string& windowsPath) {
  xfile_tree::XFile file = xfile_tree::ReadXFile(windowsPath);
  if (FAILED(file.result) && file.top.empty()) return "(not opened)";
  return file.top.empty() ? "(no object)" : file.top[0]->name;
}

TEST_F(XFilePathMapping, NamesDifferingOnlyByCaseOpenTheFileTheFileCallsPick) {
  for (const char* folder : {"Models", "models"}) {
    ASSERT_EQ(mkdir(folder, 0755), 0);
    for (const char* name : {"cube.x", "CUBE.x", "Cube.X"}) {
      const std::string path = std::string(folder) + "/" + name;
      Put(path, "xof 0303txt 0032\nFrame " + FrameNameFor(path) + " {\n}\n");
    }
  }
  struct Case {
    const char* windowsPath;
    const char* hostPath;  // the smallest name in byte order where none matches exactly
  } cases[] = {
      {".\\MODELS\\cube.X", "./Models/CUBE.x"},
      {"models\\CUBE.X", "models/CUBE.x"},
      {"MoDeLs\\cube.x", "Models/cube.x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapWindowsPath(c.windowsPath), c.hostPath) << c.windowsPath;
    EXPECT_EQ(FirstObjectName(c.windowsPath), FrameNameFor(c.hostPath)) << c.windowsPath;
  }
}

}  // namespace
