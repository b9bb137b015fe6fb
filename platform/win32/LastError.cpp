// GetLastError, SetLastError and the system texts of the codes the layer
// keeps: a failing file call records why, so that a caller can say it.
#include "LastError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "win_file.h"

namespace {

// Kept per thread, so a failure on one thread never overwrites the code another thread is about to
// read.
thread_local DWORD g_lastError = ERROR_SUCCESS;

// Several errno values share one code: EACCES and EPERM both give ERROR_ACCESS_DENIED. Any
// unlisted value becomes ERROR_GEN_FAILURE.
DWORD CodeOfErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EISDIR: return ERROR_DIRECTORY_NOT_SUPPORTED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_GEN_FAILURE;
  }
}

// Returns the fixed text for a code, or null for any code without one; each caller turns null into
// a numbered fallback or a failure.
const char* SystemText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_WRITE_PROTECT: return "The media is write protected.";
    case ERROR_GEN_FAILURE: return "A device attached to the system is not functioning.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
    case ERROR_LOCK_VIOLATION:
      return "The process cannot access the file because another process has locked a portion of the file.";
    case ERROR_DIRECTORY_NOT_SUPPORTED: return "An operation is not supported on a directory.";
    case ERROR_FILE_IS_PIPE: return "The name is a named pipe, not a file.";
    case ERROR_FILE_IS_DEVICE: return "The name is a device, not a file.";
    case ERROR_FILE_IS_SOCKET: return "The name is a socket, not a file.";
    case ERROR_FILE_TOO_LARGE_TO_READ: return "The file is too large to be read whole.";
    default: return nullptr;
  }
}

}  // namespace

namespace win32 {

void KeepErrno(int error) { g_lastError = CodeOfErrno(error); }

std::string LastErrorReason() {
  const char* text = SystemText(g_lastError);
  // A code with no text, such as one set through SetLastError, reads as "error" followed by its
  // number, so the reason is never empty.
  return text ? text : "error " + std::to_string(g_lastError);
}

}  // namespace win32

DWORD GetLastError() { return g_lastError; }

void SetLastError(DWORD code) { g_lastError = code; }

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments) {
  // Only the system's own texts, without inserts, into the caller's buffer.
  const char* text = (flags & FORMAT_MESSAGE_FROM_SYSTEM) && !(flags & FORMAT_MESSAGE_ALLOCATE_BUFFER)
                         ? SystemText(messageId)
                         : nullptr;
  // An unknown system code reports ERROR_MR_MID_NOT_FOUND. A request without
  // FORMAT_MESSAGE_FROM_SYSTEM, or one asking for an allocated buffer, reports
  // ERROR_INVALID_PARAMETER.
  if (!text) {
    g_lastError = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? ERROR_MR_MID_NOT_FOUND : ERROR_INVALID_PARAMETER;
    return 0;
  }
  // The length counts the text plus \r\n but not the terminator, which is why size must be
  // strictly greater. For example, "Access is denied." has 17 characters, so it needs 19 plus the
  // terminator, and any size of 20 or more works.
  const size_t length = std::strlen(text) + 2;  // with Windows' line end
  if (!buffer || size <= length) {
    g_lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  std::snprintf(buffer, size, "%s\r\n", text);
  // The count excludes the terminating null, matching what snprintf placed in the buffer.
  return DWORD(length);
}
