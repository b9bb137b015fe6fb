#include "scene/ResourcePath.h"

#include <windows.h>

#include "support/FileFailure.h"

const std::string ResourceBaseFolder = ".\\";
const std::string ResourceExtensions[5] = {".x", ".tga", ".bmp", ".wav", ".top"};
const std::string ResourceFolders[5] = {"Meshes\\", "Textures\\", "Textures\\", "Sound\\", ""};

namespace {

bool CanOpen(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

std::string ResolveResourcePath(const std::string& name) {
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  size_t backslash = lower.rfind('\\');
  if (backslash != std::string::npos) lower.erase(0, backslash + 1);

  size_t dot = lower.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : lower.substr(dot);
  std::string stem = dot == std::string::npos ? lower : lower.substr(0, dot);
  for (int i = 0; i < 5; ++i)
    if (extension == ResourceExtensions[i]) {
      stem = ResourceFolders[i] + stem;
      break;
    }
  stem = ResourceBaseFolder + stem;

  // Image textures have a second chance as DirectDraw surfaces. Should the
  // surface fail too, the picture asked for is the one named, with why.
  if (!CanOpen(stem + extension) && extension == ".tga") {
    const std::string whyNot = "cannot open: " + LastErrorText();
    NoteDataFileFallback((stem + ".dds").c_str(), (stem + extension).c_str(), whyNot);
    extension = ".dds";
  }
  return stem + extension;
}
