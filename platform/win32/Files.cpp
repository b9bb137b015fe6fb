// Win32 files, directory searches and mutexes on POSIX.
#include "win_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "IgnoreCase.h"
#include "LastError.h"
#include "RegularFile.h"

namespace {

// ---- Handles -----------------------------------------------------------------
// Every handle is a pointer to a live KernelObject; the registry lets a stale
// or foreign handle fail cleanly instead of being dereferenced.

struct KernelObject {
  // The virtual destructor lets CloseHandle delete any handle through KernelObject* and still run
  // FileObject's destructor, which closes its descriptor; it also makes the type polymorphic,
  // which Lookup's dynamic_cast needs.
  virtual ~KernelObject() = default;
};

struct FileObject : KernelObject {
  int fd = -1;
  ~FileObject() override {
    if (fd >= 0) close(fd);
  }
};

// FindFirstFileA gathers every match at once; `next` is the index of the entry that FindNextFileA
// hands out next.
struct SearchObject : KernelObject {
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

// `lock` guards `owner` and `depth`; `depth` counts the owner's nested acquisitions, and a depth
// of zero means the mutex is free.
struct MutexObject : KernelObject {
  std::mutex lock;
  std::condition_variable released;
  std::thread::id owner;
  unsigned depth = 0;
};

// Register, Lookup and CloseHandle each take this lock before they touch the registry.
std::mutex registryLock;
std::unordered_set<KernelObject*>& Registry() {
  // The set is allocated once and never freed, so it outlives the destruction of statics at exit.
  static auto* objects = new std::unordered_set<KernelObject*>;
  return *objects;
}

HANDLE Register(KernelObject* object) {
  std::lock_guard<std::mutex> guard(registryLock);
  Registry().insert(object);
  return object;
}

// Returns the object only when the handle is registered and is of type T; dynamic_cast yields null
// for a live handle of another kind, such as a search handle passed to ReadFile.
template <class T>
T* Lookup(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
  std::lock_guard<std::mutex> guard(registryLock);
  auto* object = static_cast<KernelObject*>(handle);
  if (!Registry().count(object)) return nullptr;
  return dynamic_cast<T*>(object);
}

// ---- Paths -------------------------------------------------------------------

bool Exists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` equal to `name` without regard to case; the smallest
// by byte order when several are, so that the choice does not depend on the
// order of the directory.
bool FindIgnoringCase(const std::string& folder, const std::string& name, std::string& found) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (dirent* entry = readdir(dir)) {
    // For example, with "data.txt" asked for and both "Data.txt" and "DATA.TXT" present, the
    // second bytes are 'a' (0x61) and 'A' (0x41), so "DATA.TXT" is kept.
    if (win32::EqualIgnoringCase(name, entry->d_name) && (!any || found > entry->d_name)) {
      found = entry->d_name;
      any = true;
    }
  }
  closedir(dir);
  return any;
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

FILETIME ToFileTime(const timespec& t) {
  // Seconds become 100-ns ticks (times 10000000) and nanoseconds are divided by 100; the 64-bit
  // sum is then split into its low and high DWORDs.
  uint64_t value = kUnixEpochAsFileTime + uint64_t(t.tv_sec) * 10000000ull + uint64_t(t.tv_nsec) / 100;
  return FILETIME{DWORD(value), DWORD(value >> 32)};
}

DWORD AttributesOf(const struct stat& info) {
  DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // The file is read-only only when no one (owner, group or others) has write permission.
  if (!(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool FillFindData(const std::string& folder, const char* name, WIN32_FIND_DATAA& data) {
  struct stat info;
  std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
  // stat follows links, so a link reports its target, and an entry whose stat fails is left out of
  // the search.
  if (stat(path.c_str(), &info) != 0) return false;
  // cFileName holds at most MAX_PATH - 1 characters and its terminator.
  if (std::strlen(name) >= MAX_PATH) return false;  // not representable
  std::memset(&data, 0, sizeof data);
  data.dwFileAttributes = AttributesOf(info);
  data.ftCreationTime = ToFileTime(info.st_mtim);
  data.ftLastAccessTime = ToFileTime(info.st_atim);
  data.ftLastWriteTime = ToFileTime(info.st_mtim);
  // Folders keep the size of zero that the memset gave them.
  if (!S_ISDIR(info.st_mode)) {
    data.nFileSizeHigh = DWORD(uint64_t(info.st_size) >> 32);
    data.nFileSizeLow = DWORD(info.st_size);
  }
  std::strcpy(data.cFileName, name);
  return true;
}

}  // namespace

// Backslashes become slashes, and a path that exists as spelled is returned as it is; otherwise
// each missing component is swapped for an entry of its folder that differs only in case, so
// "Data\\Maps\\a.dat" finds "data/maps/a.dat".
std::string MapWindowsPath(const char* path) {
  if (!path) return std::string();
  std::string host(path);
  std::replace(host.begin(), host.end(), '\\', '/');
  if (host.empty() || Exists(host)) return host;

  // Walk the components, matching each one that is missing as spelled.
  std::string mapped;
  size_t start = 0;
  if (host[0] == '/') {
    mapped = "/";
    start = 1;
  }
  // The `<=` also handles the text after the last slash; when `end` reaches the size, `start`
  // becomes size + 1 and the loop ends.
  while (start <= host.size()) {
    size_t end = host.find('/', start);
    if (end == std::string::npos) end = host.size();
    std::string component = host.substr(start, end - start);
    std::string folder = mapped;
    // Empty components (from doubled slashes), "." and ".." are kept as written.
    if (!component.empty() && component != "." && component != "..") {
      std::string candidate = folder + component;
      std::string found;
      // A component with no match keeps its spelling, so a later open fails with "not found".
      if (!Exists(candidate) && FindIgnoringCase(folder.empty() ? "." : folder, component, found))
        component = found;
    }
    mapped += component;
    if (end < host.size()) mapped += '/';
    start = end + 1;
  }
  return mapped;
}

// ---- Files -------------------------------------------------------------------

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int flags = 0;
  bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
  // An access mask with neither bit opens the file for reading.
  flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    // O_TRUNC without O_CREAT: a missing file fails instead of being created.
    case TRUNCATE_EXISTING:
      if (!writes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // Only regular files: a pipe or a device would block the open or the
  // reads for ever, or never end.
  int fd = win32::OpenRegularFile(MapWindowsPath(name), flags, 0666);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  // The handle is the object's own address, which Lookup checks against the registry.
  auto* file = new FileObject;
  file->fd = fd;
  return Register(file);
}

// Reads repeat until the request is filled or the file ends; at the end of the file it returns
// TRUE with a smaller count, which is how callers see the end. A retry after EINTR keeps the bytes
// already read.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED) {
  if (bytesRead) *bytesRead = 0;
  FileObject* file = Lookup<FileObject>(handle);
  if (!file || (!buffer && bytesToRead)) return FALSE;
  DWORD total = 0;
  while (total < bytesToRead) {
    ssize_t n = read(file->fd, static_cast<char*>(buffer) + total, bytesToRead - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      win32::KeepErrno(errno);
      if (bytesRead) *bytesRead = total;
      return FALSE;
    }
    if (n == 0) break;  // end of file
    total += DWORD(n);
  }
  if (bytesRead) *bytesRead = total;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED) {
  if (bytesWritten) *bytesWritten = 0;
  FileObject* file = Lookup<FileObject>(handle);
  if (!file || (!buffer && bytesToWrite)) return FALSE;
  DWORD total = 0;
  while (total < bytesToWrite) {
    ssize_t n = write(file->fd, static_cast<const char*>(buffer) + total, bytesToWrite - total);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns zero bytes is reported as a full disk.
    if (n <= 0) {
      win32::KeepErrno(n < 0 ? errno : ENOSPC);
      if (bytesWritten) *bytesWritten = total;
      return FALSE;
    }
    total += DWORD(n);
  }
  if (bytesWritten) *bytesWritten = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
  FileObject* file = Lookup<FileObject>(handle);
  if (!file) return INVALID_SET_FILE_POINTER;
  // With a high part, the two halves form one signed 64-bit offset: high 0xFFFFFFFF and low
  // 0xFFFFFFFE give -2. Without one, the 32-bit distance is sign-extended.
  int64_t offset = distanceHigh ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                                : int64_t(distance);
  int64_t base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = lseek(file->fd, 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat info;
      base = fstat(file->fd, &info) == 0 ? int64_t(info.st_size) : -1;
      break;
    }
    default: return INVALID_SET_FILE_POINTER;
  }
  // A failed lseek or fstat leaves `base` negative.
  if (base < 0) return INVALID_SET_FILE_POINTER;
  int64_t target = base + offset;
  // A position before the start is refused; one past the end is allowed, as lseek allows.
  if (target < 0 || lseek(file->fd, off_t(target), SEEK_SET) < 0) return INVALID_SET_FILE_POINTER;
  // The high half goes back through distanceHigh and the low half is returned: a target of
  // 0x100000010 gives high 1 and a return value of 0x10.
  if (distanceHigh) *distanceHigh = LONG(uint64_t(target) >> 32);
  return DWORD(target);
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  FileObject* file = Lookup<FileObject>(handle);
  struct stat info;
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (fstat(file->fd, &info) != 0) {
    win32::KeepErrno(errno);
    return INVALID_FILE_SIZE;
  }
  // The 64-bit size is split the same way: the high half goes through sizeHigh and the low half is
  // returned.
  if (sizeHigh) *sizeHigh = DWORD(uint64_t(info.st_size) >> 32);
  // A size whose low part equals the failure value is told apart by the
  // last error, as on Windows.
  if (DWORD(info.st_size) == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return DWORD(info.st_size);
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  FileObject* file = Lookup<FileObject>(handle);
  struct stat info;
  if (!file || fstat(file->fd, &info) != 0) return FALSE;
  // POSIX keeps no creation time in stat; the last write is the closest fact.
  if (creation) *creation = ToFileTime(info.st_mtim);
  if (lastAccess) *lastAccess = ToFileTime(info.st_atim);
  if (lastWrite) *lastWrite = ToFileTime(info.st_mtim);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  FileObject* file = Lookup<FileObject>(handle);
  if (!file) return FALSE;
  if (fsync(file->fd) == 0) return TRUE;
  win32::KeepErrno(errno);
  return FALSE;
}

// The handle leaves the registry under the lock before it is deleted, so a second CloseHandle of
// the same handle finds nothing and returns FALSE. Every kind of object (file, search, mutex) is
// closed here.
BOOL CloseHandle(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return FALSE;
  auto* object = static_cast<KernelObject*>(handle);
  {
    std::lock_guard<std::mutex> guard(registryLock);
    if (!Registry().erase(object)) return FALSE;
  }
  delete object;
  return TRUE;
}

namespace {

// Windows' byte-range locks on POSIX: locks of the open file description
// (as Windows' belong to the handle), so that two handles conflict even in
// one process and closing one handle never drops another's lock.
BOOL SetLock(HANDLE handle, short type, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
  FileObject* file = Lookup<FileObject>(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const uint64_t offset = (uint64_t(offsetHigh) << 32) | offsetLow;
  const uint64_t bytes = (uint64_t(bytesHigh) << 32) | bytesLow;
  if (bytes == 0) return TRUE;  // an empty range locks nothing
  // fcntl takes signed offsets, so the range has to end at or below INT64_MAX: an offset of
  // INT64_MAX with one byte is refused.
  if (offset > uint64_t(INT64_MAX) || bytes > uint64_t(INT64_MAX) - offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = off_t(offset);
  range.l_len = off_t(bytes);
  // F_OFD_SETLK does not wait: a range locked through another handle fails at once.
  if (fcntl(file->fd, F_OFD_SETLK, &range) == 0) return TRUE;
  if (errno == EAGAIN || errno == EACCES)
    SetLastError(ERROR_LOCK_VIOLATION);
  else if (errno == EBADF)  // a write lock on a handle opened for reading only
    SetLastError(ERROR_ACCESS_DENIED);
  else
    win32::KeepErrno(errno);
  return FALSE;
}

}  // namespace

BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
  // LockFile takes an exclusive write lock; UnlockFile releases the same range.
  return SetLock(file, F_WRLCK, offsetLow, offsetHigh, bytesLow, bytesHigh);
}

BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
  return SetLock(file, F_UNLCK, offsetLow, offsetHigh, bytesLow, bytesHigh);
}

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

BOOL DeleteFileA(LPCSTR name) {
  if (!name) return FALSE;
  std::string path = MapWindowsPath(name);
  struct stat info;
  // Because lstat does not follow links, a link to a folder is unlinked and not refused.
  if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);  // as Windows answers for a folder
    return FALSE;
  }
  // The second lstat sets errno when the name does not exist.
  if (lstat(path.c_str(), &info) != 0 || unlink(path.c_str()) != 0) {
    win32::KeepErrno(errno);
    return FALSE;
  }
  return TRUE;
}

namespace {

// Returns false with errno set by the call that failed; MoveFileExA turns that errno into the last
// error.
bool MoveOnDisk(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  if (!existingName || !newName) return FALSE;
  std::string from = MapWindowsPath(existingName), to = MapWindowsPath(newName);
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) return FALSE;
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
    // A link fails on an existing name, so no file can slip in between.
    if (link(from.c_str(), to.c_str()) != 0 || unlink(from.c_str()) != 0) return FALSE;
  } else {
    if (lstat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {  // a folder is not replaced
      errno = EISDIR;
      return FALSE;
    }
    // rename puts the source in place of an existing target in one step.
    if (rename(from.c_str(), to.c_str()) != 0) return FALSE;
  }
  // Write-through syncs the destination's folder, so that the new name itself reaches the disk.
  if (flags & MOVEFILE_WRITE_THROUGH) {
    size_t slash = to.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return FALSE;
    bool synced = fsync(dir) == 0;
    close(dir);
    if (!synced) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  // errno is cleared first, so a failure that sets no errno (a null name) is reported as EINVAL.
  errno = 0;
  if (MoveOnDisk(existingName, newName, flags)) return TRUE;
  win32::KeepErrno(errno ? errno : EINVAL);
  return FALSE;
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) {
  if (!name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // The requested mode 0777 is reduced by the process's umask.
  if (mkdir(MapWindowsPath(name).c_str(), 0777) == 0) return TRUE;
  win32::KeepErrno(errno);
  return FALSE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  struct stat info;
  if (!name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (stat(MapWindowsPath(name).c_str(), &info) != 0) {
    win32::KeepErrno(errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(info);
}

// ---- Directory search --------------------------------------------------------

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
  if (!pattern || !found) return INVALID_HANDLE_VALUE;
  std::string host(pattern);
  std::replace(host.begin(), host.end(), '\\', '/');
  size_t slash = host.rfind('/');
  // `folder` keeps its trailing slash, and FillFindData adds its own slash after it.
  std::string folder = slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
  // The mask is lowered here and each name is lowered before fnmatch, so matching ignores ASCII
  // case.
  std::string mask = win32::LowerAscii(slash == std::string::npos ? host : host.substr(slash + 1));
  if (mask.empty()) return INVALID_HANDLE_VALUE;
  // With "*" instead of "*.*", names without a dot match too.
  if (mask == "*.*") mask = "*";  // Windows' spelling of "everything"
  std::string glob;  // only "*" and "?" are wildcards on Windows
  for (char c : mask) {
    // Brackets are escaped so that fnmatch takes them literally: "a[1].txt" matches only itself.
    if (c == '[' || c == ']') glob += '\\';
    glob += c;
  }
  // Only the folder part goes through case matching; the mask is matched against each entry.
  folder = folder.empty() ? std::string() : MapWindowsPath(folder.c_str());

  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return INVALID_HANDLE_VALUE;
  auto* search = new SearchObject;
  // All matches are gathered now, "." and ".." included for "*", so changes to the folder after
  // this call do not appear in the search.
  while (dirent* entry = readdir(dir)) {
    if (fnmatch(glob.c_str(), win32::LowerAscii(entry->d_name).c_str(), 0) != 0) continue;
    WIN32_FIND_DATAA data;
    if (FillFindData(folder, entry->d_name, data)) search->entries.push_back(data);
  }
  closedir(dir);
  if (search->entries.empty()) {
    delete search;
    return INVALID_HANDLE_VALUE;
  }
  *found = search->entries[0];
  // Entry 0 has already been handed out through `found`.
  search->next = 1;
  return Register(search);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA found) {
  SearchObject* search = Lookup<SearchObject>(handle);
  if (!search || !found || search->next >= search->entries.size()) return FALSE;
  *found = search->entries[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // Only a search handle is accepted; any other kind returns FALSE and stays open.
  if (!Lookup<SearchObject>(handle)) return FALSE;
  return CloseHandle(handle);
}

// ---- Mutexes -----------------------------------------------------------------

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  if (name) return nullptr;  // named (cross-process) mutexes are not offered
  auto* mutex = new MutexObject;
  // The creator owns the mutex once, as if it had already waited on it once.
  if (initialOwner) {
    mutex->owner = std::this_thread::get_id();
    mutex->depth = 1;
  }
  return Register(mutex);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  MutexObject* mutex = Lookup<MutexObject>(handle);
  if (!mutex) return WAIT_FAILED;
  std::unique_lock<std::mutex> guard(mutex->lock);
  auto self = std::this_thread::get_id();
  // The mutex counts as free when no one owns it or the caller already does, so the owner can
  // enter again and raise `depth`.
  auto free = [&] { return mutex->depth == 0 || mutex->owner == self; };
  if (milliseconds == INFINITE) {
    mutex->released.wait(guard, free);
  } else if (!mutex->released.wait_for(guard, std::chrono::milliseconds(milliseconds), free)) {
    return WAIT_TIMEOUT;
  }
  mutex->owner = self;
  ++mutex->depth;
  return WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE handle) {
  MutexObject* mutex = Lookup<MutexObject>(handle);
  if (!mutex) return FALSE;
  std::lock_guard<std::mutex> guard(mutex->lock);
  // Only the owning thread may release, and only while it holds the mutex.
  if (mutex->depth == 0 || mutex->owner != std::this_thread::get_id()) return FALSE;
  if (--mutex->depth == 0) {
    mutex->owner = std::thread::id();
    // A waiter is woken only when the depth drops to zero, so two waits by the owner need two
    // releases.
    mutex->released.notify_one();
  }
  return TRUE;
}

// ---- Debug output ------------------------------------------------------------

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  // The flush makes each message appear right away, even when stderr is buffered.
  std::fputs(text, stderr);
  std::fflush(stderr);
}
