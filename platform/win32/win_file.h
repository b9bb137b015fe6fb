#pragma once
// Files, private-profile (settings) files, code pages, debug output and the
// mutex, with Windows' names and return conventions, on POSIX.
//
// Every name the program hands to these functions goes through
// MapWindowsPath: backslashes are separators, ".\" is the current folder and
// a path component that does not exist as spelled is matched without regard
// to case.
#include "win_types.h"

#include <cstdarg>
#include <string>

// Windows path (backslashes, any case) -> host path. Exact names win; where a
// component does not exist as spelled, the directory entry equal to it
// ignoring ASCII case is taken (the smallest in byte order when several are);
// a component found nowhere is kept as given, so that a new file can be
// created under its own name.
std::string MapWindowsPath(const char* path);

// ---- Files -----------------------------------------------------------------

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)0xFFFFFFFF)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Asynchronous I/O is not offered: every call takes a null OVERLAPPED.
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

// 100-nanosecond intervals since 1 January 1601 (UTC).
typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

// Opens regular files only, following links: a name that leads to a folder,
// a pipe, a device or a socket fails at once (see the last error).
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);
// Returns the low 32 bits of the new position, INVALID_SET_FILE_POINTER on
// failure (a target before the start, a bad handle or method). Without a high
// part the distance is a signed 32-bit value.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL FlushFileBuffers(HANDLE file);
// Closes any handle of this layer (files, searches, mutexes). FALSE for a
// handle that is not open.
BOOL CloseHandle(HANDLE object);

// Byte ranges locked by one handle against every other handle, in this
// process or another; advisory here (reads and writes of the range are not
// stopped), released by UnlockFile or when the handle is closed. LockFile
// does not wait: a range another handle holds fails with
// ERROR_LOCK_VIOLATION. The handle must be open for writing.
BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);
BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);

DWORD GetCurrentProcessId();

BOOL DeleteFileA(LPCSTR name);
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_WRITE_THROUGH 0x00000008u
// Renames a file in one step (within one volume). Without
// MOVEFILE_REPLACE_EXISTING an existing target makes it fail; with
// MOVEFILE_WRITE_THROUGH it returns once the rename is on the disk.
BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags);
#define REPLACEFILE_WRITE_THROUGH 0x00000001u
#define REPLACEFILE_IGNORE_MERGE_ERRORS 0x00000002u
// Gives the replaced file the replacement's contents in one step, keeping
// the replaced file's identity: its mode, and, for a symbolic link, the link
// (the file it leads to is replaced). With a backup name the old contents
// are copied there first (an existing backup is replaced). The replaced file
// must exist. The replacement is gone afterwards.
BOOL ReplaceFileA(LPCSTR replacedName, LPCSTR replacementName, LPCSTR backupName, DWORD flags, LPVOID exclude,
                  LPVOID reserved);
BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security);
DWORD GetFileAttributesA(LPCSTR name);

// Patterns take "*" and "?" in their last component, matched without regard
// to case. INVALID_HANDLE_VALUE when nothing matches.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found);
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found);
BOOL FindClose(HANDLE search);

#define CreateFile CreateFileA
#define DeleteFile DeleteFileA
#define MoveFileEx MoveFileExA
#define ReplaceFile ReplaceFileA
#define CreateDirectory CreateDirectoryA
#define GetFileAttributes GetFileAttributesA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define WIN32_FIND_DATA WIN32_FIND_DATAA

// ---- Mutexes ---------------------------------------------------------------

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// Unnamed mutexes only (a name is refused with NULL); owned by a thread and
// recursive, as on Windows.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL ReleaseMutex(HANDLE mutex);
#define CreateMutex CreateMutexA

// ---- Private-profile (INI) files -------------------------------------------
// Section and key names match without regard to case; values lose the blanks
// around them and one pair of enclosing quotes; LF and CRLF files are read.
// A write keeps every other line as it was and replaces the file atomically
// (a new file beside it, flushed, renamed over the old one).

// With a null section: the section names; with a null key: the keys of the
// section; each NUL-terminated, the list ended by a second NUL. Returns the
// characters copied, not counting the final NUL (size - 1 when the value was
// cut, size - 2 for a cut list).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
// The value's leading decimal digits; 0 for a value
// that starts otherwise; the default for a missing or empty value.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// A null value deletes the key, a null key deletes the section. The file, the
// section and the key are created as needed.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define WritePrivateProfileString WritePrivateProfileStringA

// ---- Code pages ------------------------------------------------------------
// The layer's active code page is UTF-8. Conversions run through iconv; a
// character the target code page lacks becomes the default character ("?").

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_DISCARDNS 0x00000010u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_COMPOSITECHECK 0x00000200u
#define WC_ERR_INVALID_CHARS 0x00000080u

UINT GetACP();
UINT GetOEMCP();
BOOL IsDBCSLeadByte(BYTE byte);

// Lengths of -1 mean NUL-terminated (the terminator is converted and
// counted). A destination size of 0 asks for the size needed. Returns the
// units written, 0 on failure (a destination too small, an unknown code page).
// Bytes that are not valid in the source code page become U+FFFD (with
// MB_ERR_INVALID_CHARS the call fails instead).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength,
                        LPWSTR destination, int destinationSize);
// Characters the code page cannot show, and lone surrogates, become the
// default character (the given one, else "?"); usedDefault reports it.
// WC_COMPOSITECHECK and WC_DISCARDNS are accepted but build no composed
// forms: a base letter followed by a combining mark converts one by one.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength,
                        LPSTR destination, int destinationSize, LPCSTR defaultChar,
                        LPBOOL usedDefault);

// ---- Last error --------------------------------------------------------------

// The file calls that fail keep why (ERROR_ACCESS_DENIED, ERROR_DISK_FULL,
// ...) for the calling thread; a successful call may leave any value.
//
// Only regular files open: a folder, a pipe, a device or a socket is refused
// at once with a code that says which it is. The system's own code serves
// where it has one; the others are the layer's (the customer bit, 0x20000000,
// marks a code as no system's).
#ifndef ERROR_LOCK_VIOLATION
#define ERROR_LOCK_VIOLATION 33L
#endif
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
#define ERROR_FILE_IS_PIPE 0x20000001L
#define ERROR_FILE_IS_DEVICE 0x20000002L
#define ERROR_FILE_IS_SOCKET 0x20000003L
// A file beyond the size a whole-file read takes.
#define ERROR_FILE_TOO_LARGE_TO_READ 0x20000004L

DWORD GetLastError();
void SetLastError(DWORD code);

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
// Only FORMAT_MESSAGE_FROM_SYSTEM into the caller's buffer: the system's
// text of a code the layer keeps, ending in "\r\n"; 0 for other codes.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);
#define FormatMessage FormatMessageA

// ---- Data files that cannot be used -------------------------------------------

// Names a data file that a loader could not use, and why ("cannot open: ...",
// "malformed at byte 120"), on standard error: once per file for the whole
// run, however often it is tried again.
void ReportUnusableDataFile(LPCSTR name, const std::string& reason);
// A name handed out in place of another that could not be opened (a ".dds"
// picture for a missing ".tga"): when the fallback is reported unusable, the
// line names the file looked for first, and why it could not be used, with
// the fallback's own reason after it.
void NoteDataFileFallback(LPCSTR fallback, LPCSTR lookedFor, const std::string& whyNot);

// ---- Debug output ----------------------------------------------------------

// Writes the text to standard error.
void OutputDebugStringA(LPCSTR text);
#define OutputDebugString OutputDebugStringA
