#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "LastError.h"
#include "win_file.h"

namespace win32 {

DWORD NotAFileCode(mode_t type) {
  if (S_ISREG(type)) return ERROR_SUCCESS;
  if (S_ISDIR(type)) return ERROR_DIRECTORY_NOT_SUPPORTED;
  if (S_ISFIFO(type)) return ERROR_FILE_IS_PIPE;
  if (S_ISCHR(type) || S_ISBLK(type)) return ERROR_FILE_IS_DEVICE;
  return ERROR_FILE_IS_SOCKET;
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  struct stat info;
  if (fd < 0) {
    const int error = errno;
    // A pipe opened for writing without a reader, or a socket, cannot be
    // opened at all: say what it is rather than "no such device".
    if ((error == ENXIO || error == EOPNOTSUPP) && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      SetLastError(NotAFileCode(info.st_mode));
    else
      KeepErrno(error);
    return -1;
  }
  if (fstat(fd, &info) != 0) {
    KeepErrno(errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    SetLastError(NotAFileCode(info.st_mode));
    close(fd);
    return -1;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    KeepErrno(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace win32
