// There is no registry here: every key is missing and nothing can be
// written. Callers see the answers Windows gives for a missing key or a
// refused write, and run their fallbacks. Also the program module's handle
// and path.
#include "Win32Internal.h"

#include <unistd.h>

namespace {

bool IsPredefinedKey(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (result) *result = nullptr;
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!IsPredefinedKey(key)) return ERROR_INVALID_HANDLE;
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM access,
                        struct _SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition) {
  if (result) *result = nullptr;
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!IsPredefinedKey(key)) return ERROR_INVALID_HANDLE;
  return ERROR_ACCESS_DENIED;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
  if (!IsPredefinedKey(key)) return ERROR_INVALID_HANDLE;
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize) {
  if (!IsPredefinedKey(key)) return ERROR_INVALID_HANDLE;
  return ERROR_ACCESS_DENIED;
}

LSTATUS RegCloseKey(HKEY key) { return IsPredefinedKey(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  // Only the program itself is a module here.
  return moduleName ? nullptr : win32::ProgramInstance();
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!fileName || size == 0) return 0;
  if (module && module != win32::ProgramInstance()) return 0;
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return 0;
  // As on Windows: a name that does not fit is cut, terminated, and the
  // whole buffer size returned.
  if (static_cast<DWORD>(length) >= size) {
    std::memcpy(fileName, path, size - 1);
    fileName[size - 1] = '\0';
    return size;
  }
  std::memcpy(fileName, path, static_cast<size_t>(length));
  fileName[length] = '\0';
  return static_cast<DWORD>(length);
}
