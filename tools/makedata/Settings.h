#pragma once
#include <string>

namespace makedata {

// The name of the sound pack ("path" setting) and of the music file the
// settings point at, relative to the game's folder.
extern const char* const kSoundPackPrefix;  // "Sound/pelmora."
extern const char* const kMusicFile;        // "music.ogg"

// Writes root/tavrel.ini with sound and music on, unless the file exists: a
// player's settings are never replaced. False on an I/O error.
bool WriteDefaultSettings(const std::string& root);

// Writes a starting root/score.top, unless the file exists: a player's scores
// are never replaced. False on an I/O error.
bool WriteDefaultScores(const std::string& root);

}  // namespace makedata
