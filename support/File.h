#pragma once
// A thin wrapper of one Win32 file handle taking UTF-8 names, and the one-call
// file helpers built on it.
#include <windows.h>

// Bits of File::Open's flags.
struct FileOpenFlags {
  enum : unsigned {
    ReadWrite = 1,  // else read only
    Create = 2,     // create, replacing an existing file; else open an existing one
  };
};

// One directory entry found by FindFirst / FindNext.
struct FindData {
  DWORD Attributes;
  FILETIME CreationTime;
  FILETIME LastAccessTime;
  FILETIME LastWriteTime;
  DWORD SizeHigh;
  DWORD SizeLow;
  char Name[1040];  // UTF-8, NUL-terminated
};

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // False when the name does not convert into 255 code-page bytes or the
  // file cannot be opened. A handle held before is not closed.
  bool Open(const char* utf8Name, unsigned flags);
  BOOL Close();
  DWORD Read(void* buffer, DWORD bytes);
  DWORD Write(const void* buffer, DWORD bytes);
  // method 0 from the start, 1 from the current position, 2 from the end;
  // returns the new position or 0xFFFFFFFF.
  DWORD Seek(LONG distance, DWORD method);
  DWORD Tell();
  DWORD GetSize();
  bool IsOpen() const { return Handle != INVALID_HANDLE_VALUE; }

  FILETIME GetWriteTime();
  FILETIME GetCreationTime();
  // Opens this object read-only on the name, reads at the offset and closes;
  // -1 when the file does not open.
  int ReadAt(const char* utf8Name, DWORD offset, void* buffer, DWORD bytes);
  // Up to size - 1 bytes of one line, NUL-terminated, without its line end
  // (CR, LF, CR LF or LF CR); the file position moves just past the line end.
  // Returns the line's length, -1 when nothing was read.
  int ReadLine(char* buffer, int size);
  // Writes the text and CR LF; returns the text's length + 2.
  int WriteLine(const char* text);
  // Formats at most 511 characters and writes them; returns the bytes written.
  int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  HANDLE Handle = INVALID_HANDLE_VALUE;
};

int ReadFileAt(const char* utf8Name, DWORD offset, void* buffer, DWORD bytes);
// Creates or empties the file, writes at the offset and closes; -1 when the
// file cannot be created.
int WriteFileAt(const char* utf8Name, DWORD offset, const void* data, DWORD bytes);
bool MakeDirectory(const char* utf8Name);
// INVALID_HANDLE_VALUE when nothing matches; close the search with FindClose.
HANDLE FindFirst(const char* utf8Pattern, FindData* found);
bool FindNext(HANDLE search, FindData* found);
