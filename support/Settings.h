#pragma once
// The game's settings file (Windows private-profile format): named once at
// start-up, then read and written by section and key.
#include <string>

// The accepted settings file; empty until SetSettingsFile succeeds.
extern std::string SettingsPath;

// A bare file name means the file in the current folder ("./" is put in
// front). True, and the name is kept in SettingsPath, when the file can be
// read. Otherwise false; the name is still remembered so that the first
// write creates the file.
bool SetSettingsFile(const char* name);
// At most 255 characters; the default (null counts as empty) when the file,
// section or key is missing.
std::string ReadSettingString(const char* section, const char* key, const char* defaultValue);
// The value's leading decimal digits (0 when it starts otherwise); the
// default when the file, section or key is missing or the value is empty.
int ReadSettingInt(const char* section, const char* key, int defaultValue);
// Creates the file, section or key as needed and replaces an existing value.
void WriteSettingString(const char* section, const char* key, const char* value);
