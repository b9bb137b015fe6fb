// The settings file: read as the game reads it, its sections and keys
// listed into buffers of the sizes where a list is cut, written and read
// back.
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzTarget.h"
#include "support/Settings.h"

namespace {

const char kFile[] = "settings.ini";

// The whole list of names, NUL-separated and ended by a second NUL.
std::string FullList(const char* section) {
  // Large enough for the lists of any input run.sh gives: one read.
  for (DWORD size = 8192;; size *= 2) {
    std::vector<char> buffer(size);
    DWORD length = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), size, kFile);
    FUZZ_CHECK(length <= size - 1);
    // size - 2 is also what a cut list reports: only a larger buffer tells.
    if (length != size - 2) return std::string(buffer.data(), length + 1);
  }
}

// A list into a buffer of exactly `size` bytes: the whole list when it fits,
// else its first size - 2 bytes and two NULs, nothing written past the end.
void CheckCutList(const char* section, const std::string& full, DWORD size) {
  std::vector<char> buffer(size + 1);
  char* start = buffer.data() + 1;  // a byte written before the buffer shows too
  buffer[0] = '#';
  DWORD length = GetPrivateProfileStringA(section, nullptr, "", size ? start : nullptr, size, kFile);
  FUZZ_CHECK(buffer[0] == '#');
  if (size < 2) {
    FUZZ_CHECK(length == 0);
    if (size == 1) FUZZ_CHECK(start[0] == 0);
    return;
  }
  if (full.size() <= size) {
    FUZZ_CHECK(length == full.size() - 1);
    FUZZ_CHECK(std::memcmp(start, full.data(), full.size()) == 0);
  } else {
    FUZZ_CHECK(length == size - 2);
    FUZZ_CHECK(std::memcmp(start, full.data(), size - 2) == 0);
    FUZZ_CHECK(start[size - 2] == 0 && start[size - 1] == 0);
  }
}

std::vector<std::string> Names(const std::string& full) {
  std::vector<std::string> names;
  for (size_t at = 0; at < full.size() && full[at];) {
    names.push_back(full.c_str() + at);
    at += names.back().size() + 1;
  }
  return names;
}

// Sizes around the end of each of the first names, and around the whole;
// each size once, as every list reads the whole file again.
void CheckList(const char* section, const std::string& full) {
  std::set<DWORD> sizes = {0, 1, 2, 3};
  DWORD end = 0;
  std::vector<std::string> names = Names(full);
  for (size_t i = 0; i < names.size() && i < 4; ++i) {
    end += DWORD(names[i].size() + 1);
    sizes.insert({end, end + 1, end + 2});
  }
  sizes.insert({DWORD(full.size()), DWORD(full.size() + 1), DWORD(full.size() + 2)});
  for (DWORD size : sizes) CheckCutList(section, full, size);
}

// Names are read without the blanks around them, and a line break, a "]"
// in a section name or a "=" in a key would change the line they make.
bool CanWriteBack(const std::string& section, const std::string& key) {
  auto trimmed = [](const std::string& name) {
    return name.empty() || (name.front() != ' ' && name.front() != '\t' && name.back() != ' ' && name.back() != '\t');
  };
  return trimmed(section) && trimmed(key) && section.find_first_of("\r\n]") == std::string::npos &&
         key.find_first_of("\r\n=") == std::string::npos;
}

}  // namespace

PELMORA_FUZZ_TARGET(settings) {
  WriteFuzzFile(kFile, data, size);
  FUZZ_CHECK(SetSettingsFile(kFile));
  ReadSettingString("Sound", "path", "");
  ReadSettingString("Sound", "music", "");
  ReadSettingString("Sound", "music_volume", "0.5");
  ReadSettingInt("Sound", "channel", 16);
  for (const char* key : {"Difficulty", "Resolution", "ColorDepth", "Shadow", "Fullscreen", "sound", "music"})
    ReadSettingInt("Game", key, 0);

  std::string sectionList = FullList(nullptr);
  CheckList(nullptr, sectionList);
  std::vector<std::string> sections = Names(sectionList);
  std::string keyList;
  if (!sections.empty()) {
    keyList = FullList(sections[0].c_str());
    CheckList(sections[0].c_str(), keyList);
  }
  std::vector<std::string> keys = Names(keyList);
  for (size_t i = 0; i < keys.size() && i < 8; ++i) {
    std::string value = ReadSettingString(sections[0].c_str(), keys[i].c_str(), "");
    FUZZ_CHECK(value.size() < 256);
    ReadSettingInt(sections[0].c_str(), keys[i].c_str(), -1);
  }

  std::string section = sections.empty() ? "Fuzz" : sections[0];
  std::string key = keys.empty() ? "fuzz_key" : keys[0];
  WriteSettingString(section.c_str(), key.c_str(), "fuzz value");
  if (CanWriteBack(section, key)) FUZZ_CHECK(ReadSettingString(section.c_str(), key.c_str(), "none") == "fuzz value");
  WriteSettingString("Fuzz", "added", "12");
  FUZZ_CHECK(ReadSettingInt("Fuzz", "added", 7) == 12);
  WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, kFile);
  WritePrivateProfileStringA("Fuzz", nullptr, nullptr, kFile);
}
