/*
 * Checks each required data file, found through ResolveResourcePath, and composes the message
 * shown when some are missing, naming at most three of them.
 */
#include "gameapp/DataSetCheck.h"

#include <windows.h>

#include "scene/ResourcePath.h"

namespace {

// The level, the splash, the loading pictures and the main menu's pictures.
const char* const kRequiredFiles[] = {
    "scene1.x",   "menu.tga",      "load_0.tga",     "load_1.tga",  "load_2.tga",     "load_3.tga",
    "load_4.tga", "main_menu.tga", "start_game.tga", "options.tga", "top_scores.tga", "exit.tga",
};

}  // namespace

std::vector<std::string> MissingDataFiles() {
  std::vector<std::string> missing;
  for (const char* name : kRequiredFiles) {
    const std::string path = ResolveResourcePath(name);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A folder with the file's name counts as missing, as does a name whose attributes cannot be
    // read.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) missing.push_back(name);
  }
  return missing;
}

std::string MissingDataMessage(const std::string& folder, const std::vector<std::string>& missing) {
  std::string text = "The game's data was not found in " + folder + " (missing";
  // With five missing, the first three are named and " and 2 more" follows.
  const size_t shown = missing.size() < 3 ? missing.size() : 3;
  for (size_t i = 0; i < shown; ++i) text += (i ? ", " : " ") + missing[i];
  if (missing.size() > shown) text += " and " + std::to_string(missing.size() - shown) + " more";
  text += ").\nStart the game with ./play.sh, or run it from its data folder (build/data).";
  return text;
}
