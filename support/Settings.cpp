#include "support/Settings.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "support/File.h"
#include "support/FileFailure.h"
#include "support/Log.h"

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
  if (!file.Open(path.c_str(), 0)) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      ReportUnusableDataFile(path.c_str(), "cannot open: " + LastErrorText() + " The defaults are used.");
    return false;
  }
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

namespace {

// A value that is not a plain number in its range, named once for the run
// however often it is read.
void NameOutOfRange(const char* section, const char* key, const std::string& value, const std::string& range,
                    const std::string& used) {
  static std::set<std::string> named;
  if (!named.insert(SettingsPath + "\n" + section + "\n" + key + "\n" + value).second) return;
  std::string shown = value;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  const std::string line = SettingsPath + ": [" + section + "] " + key + "=" + shown + " is not a number from " +
                           range + "; " + used + " is used\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  LogPrintf("%s", line.c_str());
}

}  // namespace

int ReadSettingIntInRange(const char* section, const char* key, int defaultValue, int lowest, int highest) {
  const std::string value = ReadSettingString(section, key, "");
  if (value.empty()) return defaultValue;
  // The profile functions' reading (leading digits, 0 for other text), with
  // a sign, and a number of any length held at the end of the int's range.
  const bool negative = value[0] == '-';
  size_t at = negative ? 1 : 0;
  const size_t digitsFrom = at;
  long long number = 0;
  for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at)
    number = std::min<long long>(number * 10 + (value[at] - '0'), 1LL << 40);
  if (at == digitsFrom) number = 0;
  if (negative) number = -number;
  const int used = int(std::max<long long>(lowest, std::min<long long>(highest, number)));
  if (at != value.size() || at == digitsFrom || used != number)
    NameOutOfRange(section, key, value, std::to_string(lowest) + " to " + std::to_string(highest),
                   std::to_string(used));
  return used;
}

float ReadSettingFloatInRange(const char* section, const char* key, float defaultValue, float lowest,
                              float highest) {
  // A missing key reads as the default; an empty value, as atof reads it, as 0.
  char fallback[32];
  std::snprintf(fallback, sizeof fallback, "%.9g", double(defaultValue));
  const std::string value = ReadSettingString(section, key, fallback);
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  const double clamped = std::isnan(number) ? defaultValue : std::max<double>(lowest, std::min<double>(highest, number));
  const float used = float(clamped);
  if (*end != 0 || end == value.c_str() || clamped != number) {
    char range[64], shown[32];
    std::snprintf(range, sizeof range, "%g to %g", double(lowest), double(highest));
    std::snprintf(shown, sizeof shown, "%g", double(used));
    NameOutOfRange(section, key, value, range, shown);
  }
  return used;
}

void WriteSettingString(const char* section, const char* key, const char* value) {
  const std::string& path = SettingsPath.empty() ? RequestedPath() : SettingsPath;
  if (path.empty()) return;
  // The game keeps the value it shows; the player is told it was not kept.
  if (!WritePrivateProfileStringA(section, key, value, path.c_str())) ReportFailedWrite(path);
}
