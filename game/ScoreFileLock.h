#pragma once
// The score table's lock, held while one copy of the game reads the table
// on disk, merges its own entries in and replaces the file, so that two
// copies in one folder take turns. It is a lock on a file of its own beside
// the table (the table itself is replaced, so a lock on it would go with
// the old file); the lock, not the file, is what counts, so a lock file left
// by a copy that died blocks nobody.
#include <windows.h>

#include <string>

class ScoreFileLock {
 public:
  // Waits at most `waitMilliseconds` for the lock. A lock that cannot be
  // had (a folder that cannot be written, another copy that holds it too
  // long) is gone without: the save goes on alone.
  ScoreFileLock(const std::string& lockPath, DWORD waitMilliseconds);
  ~ScoreFileLock();
  ScoreFileLock(const ScoreFileLock&) = delete;
  ScoreFileLock& operator=(const ScoreFileLock&) = delete;

  bool Held() const { return held_; }

 private:
  HANDLE file_;
  bool held_ = false;
};
