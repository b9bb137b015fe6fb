// The .x reader finds a file by the Win32 layer's path rules: where names
// differ only by letter case, it opens the file the file calls would open.
#include <windows.h>

#include <dxfile.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/TempFolder.h"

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
  IDirectXFile* file = nullptr;
  EXPECT_EQ(DirectXFileCreate(&file), DXFILE_OK);
  EXPECT_EQ(file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), DXFILE_OK);
  IDirectXFileEnumObject* objects = nullptr;
  IDirectXFileData* data = nullptr;
  std::string name = "(not opened)";
  if (file->CreateEnumObject((void*)windowsPath.c_str(), DXFILELOAD_FROMFILE, &objects) == DXFILE_OK) {
    name = "(no object)";
    if (objects->GetNextDataObject(&data) == DXFILE_OK) {
      char buffer[64] = {};
      DWORD size = sizeof buffer;
      EXPECT_EQ(data->GetName(buffer, &size), DXFILE_OK);
      name = buffer;
      data->Release();
    }
    objects->Release();
  }
  file->Release();
  return name;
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
