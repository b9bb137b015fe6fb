// Loaders name the data files they could not use, so that a player or a
// packager sees what is missing or damaged while the game goes on without it.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "win_file.h"

namespace {

struct LookedFor {
  std::string path;
  std::string whyNot;
};

std::mutex lock;
std::set<std::string> named;
std::map<std::string, LookedFor> fallbacks;  // by the fallback's absolute host path

// The file a path names, from wherever the process stands now.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char folder[4096];
  return getcwd(folder, sizeof folder) ? std::string(folder) + "/" + path : path;
}

}  // namespace

void NoteDataFileFallback(LPCSTR fallback, LPCSTR lookedFor, const std::string& whyNot) {
  std::lock_guard<std::mutex> guard(lock);
  fallbacks[Absolute(MapWindowsPath(fallback ? fallback : ""))] = {MapWindowsPath(lookedFor ? lookedFor : ""), whyNot};
}

void ReportUnusableDataFile(LPCSTR name, const std::string& reason) {
  const std::string path = MapWindowsPath(name ? name : "");
  std::lock_guard<std::mutex> guard(lock);
  const std::string file = Absolute(path);
  if (!named.insert(file).second) return;
  auto fallback = fallbacks.find(file);
  if (fallback == fallbacks.end())
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, path.c_str(), reason.c_str());
  else
    std::fprintf(stderr, "%s: %s: %s (tried %s in its place: %s)\n", program_invocation_short_name,
                 fallback->second.path.c_str(), fallback->second.whyNot.c_str(), path.c_str(), reason.c_str());
  std::fflush(stderr);
}
