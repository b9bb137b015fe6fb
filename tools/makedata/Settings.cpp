/*
 * Writes the game's default settings file and a starting score table into a given root folder,
 * each only when that file is not already there. Both public functions build their whole text in
 * memory and hand it to one shared helper, which checks for the file and otherwise writes the
 * bytes in a single call.
 */
#include "Settings.h"

#include <filesystem>
#include <system_error>

#include "Tga.h"

namespace makedata {

const char* const kSoundPackPrefix = "Sound/pelmora.";
const char* const kMusicFile = "music.ogg";

namespace {

// Writes the text only where no file is yet.
bool WriteUnlessPresent(const std::string& path, const std::string& text) {
  std::error_code error;
  // With the error_code overload, exists returns false when the check itself fails, so a failed
  // check falls through to an attempted write instead of returning true early.
  if (std::filesystem::exists(path, error)) return true;
  return WriteFileBytes(path, text.data(), text.size());
}

}  // namespace

bool WriteDefaultSettings(const std::string& root) {
  // The two exported constants are spliced in here, so the path and music keys always match the
  // names the header publishes.
  const std::string text = std::string() +
                           "[Game]\n"
                           "Difficulty=0\n"
                           "Resolution=0\n"
                           "ColorDepth=1\n"
                           "Shadow=1\n"
                           "Fullscreen=0\n"
                           "sound=1\n"
                           "music=1\n"
                           "invert=0\n"
                           "\n"
                           "[Sound]\n"
                           "path=" + kSoundPackPrefix + "\n"
                           "channel=16\n"
                           "music=" + kMusicFile + "\n"
                           "music_volume=0.5\n";
  return WriteUnlessPresent(root + "/tavrel.ini", text);
}

bool WriteDefaultScores(const std::string& root) {
  const char* const text =
      "60 Champion\n"
      "50 Bullseye\n"
      "42 Sharpshot\n"
      "35 Marksman\n"
      "28 Ranger\n"
      "21 Ringmaster\n"
      "15 Juggler\n"
      "10 Rookie\n"
      "8 Visitor\n"
      "6 Tourist\n";
  return WriteUnlessPresent(root + "/score.top", text);
}

}  // namespace makedata
