#include "WholeFile.h"

#include "win_file.h"

namespace win32 {

bool ReadWholeFile(const char* name, std::vector<uint8_t>& bytes, size_t maxBytes) {
  bytes.clear();
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One read of the size the file has now, refused at once beyond the
  // limit; whatever a file still growing adds after it in chunks, to the
  // limit and not beyond.
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetFileSize(file, &high);
  bool ok = size != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
  bool tooLarge = ok && (high != 0 || size > maxBytes);
  if (ok && !tooLarge && size > 0) {
    bytes.resize(size);
    DWORD done = 0;
    ok = ReadFile(file, bytes.data(), size, &done, nullptr) != FALSE;
    bytes.resize(done);
  }
  uint8_t chunk[65536];
  DWORD done = 1;
  while (ok && !tooLarge && done > 0) {
    ok = ReadFile(file, chunk, sizeof chunk, &done, nullptr) != FALSE;
    tooLarge = ok && done > maxBytes - bytes.size();
    if (ok && !tooLarge) bytes.insert(bytes.end(), chunk, chunk + done);
  }
  CloseHandle(file);
  if (tooLarge) SetLastError(ERROR_FILE_TOO_LARGE_TO_READ);
  if (!ok || tooLarge) std::vector<uint8_t>().swap(bytes);
  return ok && !tooLarge;
}

}  // namespace win32
