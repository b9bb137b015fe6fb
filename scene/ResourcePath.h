#pragma once
// Where the game's data files live: a bare file name becomes a path under
// the current folder, in the data folder of its extension.
#include <string>

extern const std::string ResourceBaseFolder;     // ".\"
extern const std::string ResourceExtensions[5];  // ".x", ".tga", ".bmp", ".wav", ".top"
extern const std::string ResourceFolders[5];     // "Meshes\", "Textures\", "Textures\", "Sound\", ""

// Lower-cases A-Z, drops any directory part up to the last backslash, puts
// ".\" and the extension's folder in front; a ".tga" that cannot be opened
// becomes ".dds". Never fails: the caller opens the result.
std::string ResolveResourcePath(const std::string& name);
