// ReplaceFileA and the settings writer's replacement of a whole file.
#include "FileReplacement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "LastError.h"
#include "RegularFile.h"
#include "win_file.h"

namespace {

// The file a name stands for: a symbolic link's final target, so that a
// replacement updates the linked file and leaves the link in place.
std::string FinalTarget(const std::string& path) {
  struct stat info;
  char resolved[PATH_MAX];
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && realpath(path.c_str(), resolved)) return resolved;
  return path;
}

// False, with the last error, when the target exists and is no regular
// file: a rename would put a file in place of a folder, a pipe or a device.
bool ReplaceableTarget(const std::string& target, struct stat& info, bool& exists) {
  exists = stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) {
    win32::KeepErrno(errno);
    return false;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    SetLastError(win32::NotAFileCode(info.st_mode));
    return false;
  }
  return true;
}

mode_t DefaultMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void SyncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

bool WriteAll(int fd, const char* data, size_t size) {
  size_t written = 0;
  while (written < size) {
    ssize_t n = write(fd, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += size_t(n);
  }
  return true;
}

bool CopyAll(int from, int to) {
  std::vector<char> chunk(65536);
  for (;;) {
    ssize_t n = read(from, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, chunk.data(), size_t(n))) return false;
  }
}

// Fills a new file beside `target` (a name no other process picks) and
// renames it over `target`. Keeps the last error when it fails.
bool ReplaceWith(const std::string& target, mode_t mode, const std::function<bool(int)>& fill,
                 const std::function<bool()>& beforeRename) {
  std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) {
    win32::KeepErrno(errno);
    return false;
  }
  const std::string temporary(name.data());
  errno = 0;
  bool ok = fchmod(fd, mode) == 0 && fill(fd) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && beforeRename) ok = beforeRename();
  if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    win32::KeepErrno(errno ? errno : EIO);
    unlink(temporary.c_str());
    return false;
  }
  SyncFolderOf(target);  // the rename itself on the disk
  return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& text,
                         const std::function<bool()>& beforeRename) {
  const std::string target = FinalTarget(path);
  struct stat info;
  bool exists;
  if (!ReplaceableTarget(target, info, exists)) return false;
  return ReplaceWith(
      target, exists ? info.st_mode & 07777 : DefaultMode(),
      [&](int fd) { return WriteAll(fd, text.data(), text.size()); }, beforeRename);
}

BOOL ReplaceFileA(LPCSTR replacedName, LPCSTR replacementName, LPCSTR backupName, DWORD flags, LPVOID, LPVOID) {
  if (!replacedName || !replacementName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string target = FinalTarget(MapWindowsPath(replacedName));
  const std::string replacement = MapWindowsPath(replacementName);
  struct stat info;
  bool exists;
  if (!ReplaceableTarget(target, info, exists)) return FALSE;
  if (!exists) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const mode_t mode = info.st_mode & 07777;
  const int source = win32::OpenRegularFile(replacement, O_RDONLY);
  if (source < 0) return FALSE;

  if (backupName) {
    const int old = win32::OpenRegularFile(target, O_RDONLY);
    const std::string backup = FinalTarget(MapWindowsPath(backupName));
    bool kept = old >= 0;
    if (kept) {
      struct stat backupInfo;
      bool backupExists;
      kept = ReplaceableTarget(backup, backupInfo, backupExists) &&
             ReplaceWith(backup, mode, [&](int fd) { return CopyAll(old, fd); }, nullptr);
      close(old);
    }
    if (!kept) {
      close(source);
      return FALSE;
    }
  }

  // The replacement takes the old file's mode and its place; where the two
  // lie on different file systems, its contents are copied instead.
  bool ok = fchmod(source, mode) == 0 && rename(replacement.c_str(), target.c_str()) == 0;
  if (!ok && errno == EXDEV) {
    ok = ReplaceWith(target, mode, [&](int fd) { return CopyAll(source, fd); }, nullptr);
    if (ok) unlink(replacement.c_str());
  } else if (!ok) {
    win32::KeepErrno(errno);
  } else if (flags & REPLACEFILE_WRITE_THROUGH) {
    SyncFolderOf(target);
  }
  close(source);
  return ok ? TRUE : FALSE;
}
