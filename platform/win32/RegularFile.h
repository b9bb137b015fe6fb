#pragma once
// Only regular files are opened: a name that leads to a folder, a pipe, a
// device or a socket is refused at once, before a read could block on it or
// never end.
#include <sys/types.h>

#include <string>

#include "win_types.h"

namespace win32 {

// open(2) of a host path that must lead, through any links, to a regular
// file. The open itself does not wait (a pipe without a writer would block
// it); once the file is known to be regular its reads block as usual.
// Returns the descriptor, or -1 with the calling thread's last error saying
// why (ERROR_DIRECTORY_NOT_SUPPORTED, ERROR_FILE_IS_PIPE, ...).
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0);

// The last-error code that names what a file of this type is, for a type
// that is not a regular file; ERROR_SUCCESS for a regular file.
DWORD NotAFileCode(mode_t type);

}  // namespace win32
