/*
 * Takes an exclusive lock on the first byte of a lock file, retrying every 10 ms until it gets the
 * lock, meets another error, or the wait runs out; the destructor unlocks and closes the file.
 */
#include "game/ScoreFileLock.h"

#include <cstdio>

ScoreFileLock::ScoreFileLock(const std::string& lockPath, DWORD waitMilliseconds)
    : file_(CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
  if (file_ == INVALID_HANDLE_VALUE) return;
  const DWORD start = timeGetTime();
  for (;;) {
    held_ = LockFile(file_, 0, 0, 1, 0) != FALSE;
    if (held_ || GetLastError() != ERROR_LOCK_VIOLATION) break;
    // Unsigned subtraction keeps the elapsed time correct across a timeGetTime wrap.
    if (timeGetTime() - start >= waitMilliseconds) {
      std::fprintf(stderr, "%s: another copy of the game has held it for %u ms; going on without it\n",
                   MapWindowsPath(lockPath.c_str()).c_str(), unsigned(waitMilliseconds));
      std::fflush(stderr);
      break;
    }
    Sleep(10);
  }
}

ScoreFileLock::~ScoreFileLock() {
  if (file_ == INVALID_HANDLE_VALUE) return;
  if (held_) UnlockFile(file_, 0, 0, 1, 0);
  CloseHandle(file_);
}
