#pragma once
#include <string>

// The default data set: every file the game loads, generated from code.
// Each writer fills its part of the folder `root` and returns false on an
// I/O failure (the message is printed to standard error).
namespace makedata {

bool WriteMeshes(const std::string& root);   // Meshes/ and the textures the meshes name
bool WriteMedia(const std::string& root);    // Textures/ (interface), Sound/, music, settings

}  // namespace makedata
