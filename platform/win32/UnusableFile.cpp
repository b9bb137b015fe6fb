// Loaders name the data files they could not use, so that a player or a
// packager sees what is missing or damaged while the game goes on without it.
#include <errno.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "win_file.h"

void ReportUnusableDataFile(LPCSTR name, const std::string& reason) {
  static std::mutex lock;
  static std::set<std::string> named;
  const std::string path = MapWindowsPath(name ? name : "");
  std::lock_guard<std::mutex> guard(lock);
  if (!named.insert(path).second) return;
  std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, path.c_str(), reason.c_str());
  std::fflush(stderr);
}
