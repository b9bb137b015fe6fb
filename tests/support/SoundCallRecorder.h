#pragma once
// The game's sound calls recorded as lines of text, in order, in place of
// the sound layer: "preload NAME", "play NAME PRIORITY FLAGS",
// "position NAME X Y Z", "distances NAME MINIMUM MAXIMUM DEFERRED" (numbers
// to two decimals), "stop NAME", "rewind NAME", "stop all" and "music".
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/SoundCalls.h"

namespace recorded_sound {

inline std::vector<std::string> calls;
// What IsPlaying answers for every sound.
inline bool everythingPlays = false;

inline void Clear() {
  calls.clear();
  everythingPlays = false;
}

inline void Preload(const char* name) { calls.push_back(std::string("preload ") + name); }
inline HRESULT Play(const char* name, int priority, int flags) {
  calls.push_back("play " + std::string(name) + " " + std::to_string(priority) + " " + std::to_string(flags));
  return S_OK;
}
inline void Position(const D3DVECTOR& p, const char* name) {
  char text[128];
  snprintf(text, sizeof text, "position %s %.2f %.2f %.2f", name, p.x, p.y, p.z);
  calls.push_back(text);
}
inline void Distances(float minimum, float maximum, int deferred, const char* name) {
  char text[128];
  snprintf(text, sizeof text, "distances %s %.2f %.2f %d", name, minimum, maximum, deferred);
  calls.push_back(text);
}
inline int IsPlaying(const char*) { return everythingPlays ? 1 : 0; }
inline HRESULT Stop(const char* name) {
  calls.push_back(std::string("stop ") + name);
  return S_OK;
}
inline HRESULT Rewind(const char* name) {
  calls.push_back(std::string("rewind ") + name);
  return S_OK;
}
inline void StopAll() { calls.push_back("stop all"); }
inline void StartMusic() { calls.push_back("music"); }

// The table to give the game in place of the sound layer's calls.
inline SoundCalls Recorder() { return {Preload, Play, Position, Distances, IsPlaying, Stop, Rewind, StopAll, StartMusic}; }

// The calls that begin with `prefix`, in order.
inline std::vector<std::string> StartingWith(const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& call : calls)
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  return found;
}

// The names of the sounds played, in order.
inline std::vector<std::string> Played() {
  std::vector<std::string> played;
  for (const std::string& call : StartingWith("play ")) played.push_back(call.substr(5, call.find(' ', 5) - 5));
  return played;
}

}  // namespace recorded_sound
