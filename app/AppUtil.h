#pragma once
// Small services beside the framework: the media folder and media-file
// lookup, registry values, text conversions, debug output and GUID text.
#include <windows.h>

#include <cstddef>

// The media folder named in the registry (with "\Media\" appended), or an
// empty string when the registry has none.
const char* MediaFolder();

// Finds a media file: the name as a full path, its file-name part alone,
// then the file-name part in the media folder. Writes the path found (or the
// name itself, with E_FAIL, when none opens) into a buffer of pathSize bytes.
HRESULT LocateMediaFile(char* path, size_t pathSize, const char* name);

// Values under an open registry key. A read that finds no value stores the
// fallback and answers S_FALSE.
HRESULT ReadRegistryString(HKEY key, const char* name, char* value, DWORD valueSize, const char* fallback);
HRESULT ReadRegistryInt(HKEY key, const char* name, DWORD* value, DWORD fallback);
HRESULT ReadRegistryBool(HKEY key, const char* name, bool* value, bool fallback);
HRESULT ReadRegistryGuid(HKEY key, const char* name, GUID* value, const GUID& fallback);
HRESULT WriteRegistryString(HKEY key, const char* name, const char* value);
HRESULT WriteRegistryInt(HKEY key, const char* name, DWORD value);
HRESULT WriteRegistryBool(HKEY key, const char* name, bool value);
HRESULT WriteRegistryGuid(HKEY key, const char* name, const GUID& value);

// Conversions between 8-bit text in the active code page and UTF-16, into
// buffers of the given size (in units of the destination); the copy is cut to
// fit and always terminated.
HRESULT AnsiToWide(WCHAR* destination, const char* source, int destinationUnits);
HRESULT WideToAnsi(char* destination, const WCHAR* source, int destinationBytes);

// Writes "file(line): message(hr=XXXXXXXX)" as a debug-output line and
// returns hr.
HRESULT DebugTrace(const char* file, long line, HRESULT hr, const char* message);
// printf-style debug output, cut to 511 characters.
void DebugPrintf(const char* format, ...);

// GUID text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". GuidToText needs
// 39 bytes; TextToGuid answers false for text not of that form.
bool GuidToText(const GUID& guid, char* text, size_t textSize);
bool TextToGuid(const char* text, GUID* guid);
