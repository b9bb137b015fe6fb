/*
 * Gathers small Win32 helpers whose only shared state is MediaFolder's static buffer.
 * LocateMediaFile expands a name with ExpandFullPath, probes three candidate paths with
 * OpensForReading and copies the first that opens with CopyBounded. Every registry read goes
 * through QueryValue and every write through SetValue. The GUID pair is layered on the string
 * pair, converting with TextToGuid and GuidToText. The text conversions first measure, then
 * convert into a scratch vector, then copy a cut that fits the caller's buffer.
 */
#include "app/AppUtil.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t MaxFullPath = 1023;

// Copies only when the text and its terminator both fit: with size 8, a 7-character text is
// copied, while an 8-character one returns false and leaves the destination untouched.
bool CopyBounded(char* destination, size_t size, const std::string& text) {
  if (text.size() >= size) return false;
  std::memcpy(destination, text.c_str(), text.size() + 1);
  return true;
}

// The name as a full path, refused when longer than 1023 characters.
bool ExpandFullPath(const char* name, std::string& full) {
  char expanded[MaxFullPath + 1];
  const DWORD length = GetFullPathNameA(name, sizeof expanded, expanded, nullptr);
  // GetFullPathNameA returns the length without the terminator when the path fits, and the needed
  // size with the terminator when it does not. Any result above 1023 therefore marks a path that
  // did not fit, and 0 marks a failure.
  if (length == 0 || length > MaxFullPath) return false;
  full = expanded;
  return true;
}

bool OpensForReading(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// length goes in as the buffer size and comes back as the number of bytes stored. A value of
// another type is refused only after the call, so data may already hold its bytes.
bool QueryValue(HKEY key, const char* name, DWORD expectedType, void* data, DWORD size, DWORD* got) {
  DWORD type = 0;
  DWORD length = size;
  if (!key || !name) return false;
  if (RegQueryValueExA(key, name, nullptr, &type, static_cast<BYTE*>(data), &length) != ERROR_SUCCESS)
    return false;
  if (type != expectedType) return false;
  if (got) *got = length;
  return true;
}

HRESULT SetValue(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
  if (!key || !name) return E_INVALIDARG;
  return RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS ? S_OK
                                                                                                     : E_FAIL;
}

}  // namespace

const char* MediaFolder() {
  static char folder[MAX_PATH];
  // Cleared on each call, so a failed lookup yields an empty string. Every call returns the same
  // static buffer, which later calls overwrite.
  folder[0] = '\0';
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return folder;
  char value[MAX_PATH];
  DWORD length = 0;
  const bool found = QueryValue(key, "DX81SDK Samples Path", REG_SZ, value, sizeof value, &length);
  RegCloseKey(key);
  if (!found || length == 0) return folder;
  // Registry string data need not end in a terminator, so the last byte is forced to one.
  value[sizeof value - 1] = '\0';
  // A folder that does not fit with its suffix is treated as missing.
  CopyBounded(folder, sizeof folder, std::string(value) + "\\Media\\");
  return folder;
}

// For the name "tex\\wood.bmp" the candidates are its full path against the current directory,
// then "wood.bmp" relative to the current directory, then the media folder followed by "wood.bmp".
HRESULT LocateMediaFile(char* path, size_t pathSize, const char* name) {
  if (!path || !name || pathSize == 0) return E_INVALIDARG;
  std::string full;
  if (!ExpandFullPath(name, full)) return E_FAIL;
  const size_t separator = full.find_last_of("\\/");
  const std::string filePart = separator == std::string::npos ? full : full.substr(separator + 1);

  const std::string candidates[] = {full, filePart, std::string(MediaFolder()) + filePart};
  for (const std::string& candidate : candidates) {
    // The first candidate that opens wins even when it is too long for path. In that case the call
    // returns E_FAIL without trying the rest and leaves path unchanged.
    if (OpensForReading(candidate)) return CopyBounded(path, pathSize, candidate) ? S_OK : E_FAIL;
  }
  // When no candidate opens, path receives the name itself, or an empty string when even the name
  // does not fit.
  if (!CopyBounded(path, pathSize, name)) path[0] = '\0';
  return E_FAIL;
}

HRESULT ReadRegistryString(HKEY key, const char* name, char* value, DWORD valueSize, const char* fallback) {
  if (!value || valueSize == 0) return E_INVALIDARG;
  // The scratch buffer keeps the caller's value untouched when the read fails. A value longer than
  // valueSize bytes makes the query fail, so the fallback is used.
  std::vector<char> buffer(valueSize + 1, '\0');
  DWORD length = 0;
  if (QueryValue(key, name, REG_SZ, buffer.data(), valueSize, &length)) {
    std::memcpy(value, buffer.data(), valueSize);
    value[valueSize - 1] = '\0';
    return S_OK;
  }
  // snprintf cuts the fallback to fit and terminates it; a null fallback gives an empty string.
  std::snprintf(value, valueSize, "%s", fallback ? fallback : "");
  return S_FALSE;
}

HRESULT ReadRegistryInt(HKEY key, const char* name, DWORD* value, DWORD fallback) {
  if (!value) return E_INVALIDARG;
  DWORD read = 0;
  DWORD length = 0;
  // The value must be a REG_DWORD of exactly four bytes; anything else falls back.
  if (QueryValue(key, name, REG_DWORD, &read, sizeof read, &length) && length == sizeof read) {
    *value = read;
    return S_OK;
  }
  *value = fallback;
  return S_FALSE;
}

HRESULT ReadRegistryBool(HKEY key, const char* name, bool* value, bool fallback) {
  if (!value) return E_INVALIDARG;
  DWORD read = 0;
  const HRESULT hr = ReadRegistryInt(key, name, &read, fallback ? 1 : 0);
  *value = read != 0;
  return hr;
}

HRESULT ReadRegistryGuid(HKEY key, const char* name, GUID* value, const GUID& fallback) {
  if (!value) return E_INVALIDARG;
  char text[64];
  // A string that is present but not in GUID form also falls back, with S_FALSE.
  if (ReadRegistryString(key, name, text, sizeof text, nullptr) == S_OK && TextToGuid(text, value))
    return S_OK;
  *value = fallback;
  return S_FALSE;
}

HRESULT WriteRegistryString(HKEY key, const char* name, const char* value) {
  if (!value) return E_INVALIDARG;
  return SetValue(key, name, REG_SZ, value, static_cast<DWORD>(std::strlen(value) + 1));
}

HRESULT WriteRegistryInt(HKEY key, const char* name, DWORD value) {
  return SetValue(key, name, REG_DWORD, &value, sizeof value);
}

HRESULT WriteRegistryBool(HKEY key, const char* name, bool value) {
  return WriteRegistryInt(key, name, value ? 1 : 0);
}

HRESULT WriteRegistryGuid(HKEY key, const char* name, const GUID& value) {
  char text[40];
  GuidToText(value, text, sizeof text);
  return WriteRegistryString(key, name, text);
}

HRESULT AnsiToWide(WCHAR* destination, const char* source, int destinationUnits) {
  if (!destination || !source || destinationUnits <= 0) return E_INVALIDARG;
  const int needed = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, source, -1, nullptr, 0);
  if (needed <= 0) {
    destination[0] = 0;
    return E_FAIL;
  }
  std::vector<WCHAR> converted(static_cast<size_t>(needed));
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, source, -1, converted.data(), needed);
  // This counts the characters copied, without the terminator: with needed 10 (nine characters)
  // and destinationUnits 5, units is 4 and the result is the first four characters plus a
  // terminator.
  int units = std::min(needed - 1, destinationUnits - 1);
  // Do not leave half of a surrogate pair at the cut.
  if (units > 0 && units < needed - 1 && converted[units - 1] >= 0xD800 && converted[units - 1] < 0xDC00) --units;
  std::memcpy(destination, converted.data(), static_cast<size_t>(units) * sizeof(WCHAR));
  destination[units] = 0;
  return S_OK;
}

HRESULT WideToAnsi(char* destination, const WCHAR* source, int destinationBytes) {
  if (!destination || !source || destinationBytes <= 0) return E_INVALIDARG;
  const int needed = WideCharToMultiByte(CP_ACP, 0, source, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    destination[0] = '\0';
    return E_FAIL;
  }
  std::vector<char> converted(static_cast<size_t>(needed));
  WideCharToMultiByte(CP_ACP, 0, source, -1, converted.data(), needed, nullptr, nullptr);
  int bytes = std::min(needed - 1, destinationBytes - 1);
  // The active code page may use several bytes a character: cut before the
  // start of a character, never inside one.
  if (bytes < needed - 1) {
    while (bytes > 0 && (static_cast<unsigned char>(converted[bytes]) & 0xC0) == 0x80) --bytes;
  }
  std::memcpy(destination, converted.data(), static_cast<size_t>(bytes));
  destination[bytes] = '\0';
  return S_OK;
}

HRESULT DebugTrace(const char* file, long line, HRESULT hr, const char* message) {
  char text[512];
  // snprintf cuts the line to 511 characters. A null file or message prints as empty, and hr
  // prints as eight hex digits.
  std::snprintf(text, sizeof text, "%s(%ld): %s(hr=%08lx)\n", file ? file : "", line, message ? message : "",
                static_cast<unsigned long>(static_cast<DWORD>(hr)));
  OutputDebugStringA(text);
  return hr;
}

void DebugPrintf(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  OutputDebugStringA(text);
}

bool GuidToText(const GUID& guid, char* text, size_t textSize) {
  if (!text) return false;
  const int written =
      std::snprintf(text, textSize, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                    static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                    guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  // A cut or failed write answers false; the buffer may then hold a partial GUID.
  return written > 0 && static_cast<size_t>(written) < textSize;
}

bool TextToGuid(const char* text, GUID* guid) {
  if (!text || !guid) return false;
  unsigned data1 = 0, data2 = 0, data3 = 0, data4[8] = {};
  const int fields = std::sscanf(text, "{%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X}", &data1, &data2, &data3,
                                 &data4[0], &data4[1], &data4[2], &data4[3], &data4[4], &data4[5], &data4[6],
                                 &data4[7]);
  // sscanf counts the fields it converted; with fewer than 11 the GUID is left unchanged.
  if (fields != 11) return false;
  guid->Data1 = data1;
  // The field widths cap data2 and data3 at four hex digits, so narrowing to WORD loses nothing;
  // the same holds for each two-digit byte.
  guid->Data2 = static_cast<WORD>(data2);
  guid->Data3 = static_cast<WORD>(data3);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<BYTE>(data4[i]);
  return true;
}
