#include "support/Settings.h"

#include <windows.h>

#include <cstring>

#include "support/File.h"
#include "support/FileFailure.h"

std::string SettingsPath;

namespace {

// The name asked for at start-up, kept even when the file did not exist yet:
// without it no option of a fresh installation would ever be saved.
std::string& RequestedPath() {
  static std::string path;
  return path;
}

}  // namespace

bool SetSettingsFile(const char* name) {
  if (!name) return false;
  std::string path = name;
  if (path.find_first_of("\\/") == std::string::npos) path = "./" + path;
  RequestedPath() = path;
  File file;
  if (!file.Open(path.c_str(), 0)) return false;
  file.Close();
  SettingsPath = path;
  return true;
}

std::string ReadSettingString(const char* section, const char* key, const char* defaultValue) {
  const char* fallback = defaultValue ? defaultValue : "";
  if (SettingsPath.empty()) return fallback;
  char buffer[256];
  GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, SettingsPath.c_str());
  return buffer;
}

int ReadSettingInt(const char* section, const char* key, int defaultValue) {
  if (SettingsPath.empty()) return defaultValue;
  return int(GetPrivateProfileIntA(section, key, defaultValue, SettingsPath.c_str()));
}

void WriteSettingString(const char* section, const char* key, const char* value) {
  const std::string& path = SettingsPath.empty() ? RequestedPath() : SettingsPath;
  if (path.empty()) return;
  // The game keeps the value it shows; the player is told it was not kept.
  if (!WritePrivateProfileStringA(section, key, value, path.c_str())) ReportFailedWrite(path);
}
