#include "WholeFile.h"

#include "win_file.h"

namespace win32 {

bool ReadWholeFile(const char* name, std::vector<uint8_t>& bytes, size_t maxBytes) {
  bytes.clear();
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One read of the size the file has now; whatever follows (a file still
  // growing, or one with no size, like a pipe) in chunks after it.
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  bool ok = true;
  if (size != INVALID_FILE_SIZE && high == 0 && size > 0) {
    ok = size <= maxBytes;
    if (ok) {
      bytes.resize(size);
      DWORD done = 0;
      ok = ReadFile(file, bytes.data(), size, &done, nullptr) != FALSE;
      bytes.resize(done);
    }
  }
  uint8_t chunk[65536];
  DWORD done = 1;
  while (ok && done > 0) {
    ok = ReadFile(file, chunk, sizeof chunk, &done, nullptr) != FALSE && done <= maxBytes - bytes.size();
    if (ok) bytes.insert(bytes.end(), chunk, chunk + done);
  }
  CloseHandle(file);
  return ok;
}

}  // namespace win32
