#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Tga.h"

namespace makedata {

// One interface picture: its file name under Textures/ and its pixels.
struct NamedImage {
  std::string name;
  Image image;
};

// Draws the 100 interface pictures (menus, options, score table, in-game
// display, splash and loading pictures). Each is stored at the pixel size it
// has in a 1280-wide window, so its aspect is the one it is drawn at.
// Empty when no font could be opened.
std::vector<NamedImage> DrawInterfaceImages();

// Writes them as 32-bit TGA files to root/Textures/. False on a failure.
bool WriteInterfaceImages(const std::string& root);

}  // namespace makedata
