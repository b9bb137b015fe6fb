#pragma once
// The game's settings file (Windows private-profile format): named once at
// start-up, then read and written by section and key.
#include <string>

// The accepted settings file; empty until SetSettingsFile succeeds.
extern std::string SettingsPath;

// A bare file name means the file in the current folder ("./" is put in
// front). True, and the name is kept in SettingsPath, when the file can be
// read. Otherwise false; the name is still remembered so that the first
// write creates the file. A file that is there but cannot be read (a
// folder, a pipe, a device, no permission) is named on standard error.
bool SetSettingsFile(const char* name);
// At most 255 characters; the default (null counts as empty) when the file,
// section or key is missing.
std::string ReadSettingString(const char* section, const char* key, const char* defaultValue);
// The value's leading decimal digits (0 when it starts otherwise); the
// default when the file, section or key is missing or the value is empty.
int ReadSettingInt(const char* section, const char* key, int defaultValue);
// The key's whole number, kept within [lowest, highest]: the value's leading
// digits after an optional minus sign, 0 for a value that starts otherwise;
// the default when the file, section or key is missing or the value is empty.
// A value that is not a plain number in the range is brought into it, and
// named on standard error with the number used, once for the whole run.
int ReadSettingIntInRange(const char* section, const char* key, int defaultValue, int lowest, int highest);
// The same for a decimal number, read as the C library's atof reads it (an
// empty value reads as 0).
float ReadSettingFloatInRange(const char* section, const char* key, float defaultValue, float lowest,
                              float highest);
// Creates the file, section or key as needed and replaces an existing value.
void WriteSettingString(const char* section, const char* key, const char* value);
