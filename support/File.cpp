/*
 * Wraps one Win32 file handle whose names arrive as UTF-8. Each name is converted with Utf8ToAnsi
 * into a 256-byte buffer for the ANSI calls (CreateFileA, CreateDirectoryA, FindFirstFileA), and
 * found names go back through AnsiToUtf8. Read and Write report the bytes actually moved. ReadAt
 * and the one-call helpers open, seek, transfer and close within one call.
 */
#include "support/File.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "support/Utf8.h"

namespace {

// The layer's names are 8-bit code-page names of at most 255 bytes.
constexpr int kNameBuffer = 256;

FILETIME Zero() { return FILETIME{0, 0}; }

void FillFindData(const WIN32_FIND_DATAA& from, FindData* to) {
  to->Attributes = from.dwFileAttributes;
  to->CreationTime = from.ftCreationTime;
  to->LastAccessTime = from.ftLastAccessTime;
  to->LastWriteTime = from.ftLastWriteTime;
  to->SizeHigh = from.nFileSizeHigh;
  to->SizeLow = from.nFileSizeLow;
  // With -1 the terminator is converted too, so a name that fits comes back terminated; a name
  // that does not convert or fit leaves Name empty.
  if (AnsiToUtf8(to->Name, sizeof to->Name, from.cFileName, -1) <= 0) to->Name[0] = 0;
}

// Converts a UTF-8 name for the layer's file calls; false, with the last
// error saying so, when it does not fit.
bool ConvertName(const char* utf8Name, char* name, int size) {
  if (!utf8Name) {
    // Callers reading GetLastError after a failed Open see a reason; SetSettingsFile tells missing
    // files apart that way.
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!Utf8ToAnsi(name, size, utf8Name, -1)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

}  // namespace

bool File::Open(const char* utf8Name, unsigned flags) {
  char name[kNameBuffer];
  if (!ConvertName(utf8Name, name, sizeof name)) {
    Handle = INVALID_HANDLE_VALUE;
    return false;
  }
  bool readWrite = flags & FileOpenFlags::ReadWrite;
  DWORD access = readWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  DWORD share = readWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
  // CREATE_ALWAYS empties an existing file; OPEN_EXISTING fails on a missing one instead of
  // creating it.
  DWORD disposition = (flags & FileOpenFlags::Create) ? CREATE_ALWAYS : OPEN_EXISTING;
  Handle = CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return Handle != INVALID_HANDLE_VALUE;
}

BOOL File::Close() {
  BOOL result = CloseHandle(Handle);
  Handle = INVALID_HANDLE_VALUE;
  return result;
}

DWORD File::Read(void* buffer, DWORD bytes) {
  DWORD done = 0;
  // ReadFile's result is not checked: done starts at 0, so a failed read reports 0 bytes, as the
  // end of the file does.
  ReadFile(Handle, buffer, bytes, &done, nullptr);
  return done;
}

DWORD File::Write(const void* buffer, DWORD bytes) {
  DWORD done = 0;
  WriteFile(Handle, buffer, bytes, &done, nullptr);
  return done;
}

DWORD File::Seek(LONG distance, DWORD method) { return SetFilePointer(Handle, distance, nullptr, method); }

DWORD File::Tell() { return SetFilePointer(Handle, 0, nullptr, FILE_CURRENT); }

DWORD File::GetSize() { return GetFileSize(Handle, nullptr); }

FILETIME File::GetWriteTime() {
  FILETIME time = Zero();
  GetFileTime(Handle, nullptr, nullptr, &time);
  return time;
}

FILETIME File::GetCreationTime() {
  FILETIME time = Zero();
  GetFileTime(Handle, &time, nullptr, nullptr);
  return time;
}

int File::ReadAt(const char* utf8Name, DWORD offset, void* buffer, DWORD bytes) {
  if (!Open(utf8Name, 0)) return -1;
  if (offset != 0) Seek(LONG(offset), FILE_BEGIN);
  int done = int(Read(buffer, bytes));
  Close();
  return done;
}

int File::ReadLine(char* buffer, int size) {
  if (!buffer || size <= 0) return -1;
  // Remembered because the read may take bytes past the line; the final seek puts the position at
  // start plus the bytes the line used.
  DWORD start = Tell();
  // With size 1 there is room only for the terminator: nothing is read, and -1 comes back with an
  // empty buffer.
  int got = size > 1 ? int(Read(buffer, DWORD(size - 1))) : 0;
  if (got <= 0) {
    buffer[0] = 0;
    return -1;
  }
  int length = 0;
  while (length < got && buffer[length] != '\r' && buffer[length] != '\n') ++length;
  int next = length;
  if (next < got) {  // a line end: one byte, or a CR LF / LF CR pair
    char first = buffer[next++];
    // Example: with a, b, CR, LF, c, d read, length is 2, and the CR is followed by its LF pair,
    // so next is 4; the buffer holds "ab", 2 is returned and the position ends at start + 4.
    char pair = first == '\r' ? '\n' : '\r';
    if (next < got) {
      if (buffer[next] == pair) ++next;
    } else {
      // The line end was the last byte read: look at the one after it.
      char after = 0;
      // This extra byte, paired or not, is undone by the seek below.
      if (Read(&after, 1) == 1 && after == pair) ++next;
    }
  }
  buffer[length] = 0;
  if (start != INVALID_SET_FILE_POINTER) Seek(LONG(start + DWORD(next)), FILE_BEGIN);
  return length;
}

int File::WriteLine(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  if (length) Write(text, DWORD(length));
  // The line end is written even for null or empty text.
  Write("\r\n", 2);
  return int(length) + 2;
}

int File::Printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return 0;
  // vsnprintf returns the untruncated length, so a 600-character result is cut to 511 bytes.
  if (length > int(sizeof text) - 1) length = int(sizeof text) - 1;
  return int(Write(text, DWORD(length)));
}

int ReadFileAt(const char* utf8Name, DWORD offset, void* buffer, DWORD bytes) {
  File file;
  return file.ReadAt(utf8Name, offset, buffer, bytes);
}

int WriteFileAt(const char* utf8Name, DWORD offset, const void* data, DWORD bytes) {
  File file;
  // ReadWrite | Create maps to CREATE_ALWAYS, so existing content is gone before the write at the
  // offset.
  if (!file.Open(utf8Name, FileOpenFlags::ReadWrite | FileOpenFlags::Create)) return -1;
  if (offset != 0) file.Seek(LONG(offset), FILE_BEGIN);
  int done = int(file.Write(data, bytes));
  file.Close();
  return done;
}

bool MakeDirectory(const char* utf8Name) {
  char name[kNameBuffer];
  if (!ConvertName(utf8Name, name, sizeof name)) return false;
  return CreateDirectoryA(name, nullptr) != FALSE;
}

HANDLE FindFirst(const char* utf8Pattern, FindData* found) {
  char pattern[1040];
  if (!found || !ConvertName(utf8Pattern, pattern, sizeof pattern)) return INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search != INVALID_HANDLE_VALUE) FillFindData(data, found);
  return search;
}

bool FindNext(HANDLE search, FindData* found) {
  WIN32_FIND_DATAA data;
  if (!found || !FindNextFileA(search, &data)) return false;
  FillFindData(data, found);
  return true;
}
