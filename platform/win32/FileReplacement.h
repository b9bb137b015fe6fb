#pragma once
// Files replaced whole: the new contents go to a file of their own beside
// the old one, which is renamed over it once it is complete and on the
// disk, so that the old file stays whole until then.
#include <functional>
#include <string>

// Replaces the host file at `path` with `text`. A symbolic link keeps its
// place: the file it leads to is replaced. The new file takes the old one's
// mode (a new file the default mode). `beforeRename` runs between the write
// and the rename; when it returns false the new file is removed and nothing
// changes. Returns whether the file was replaced; a target that is not a
// regular file (a folder, a pipe, a device) is refused.
bool ReplaceFileContents(const std::string& path, const std::string& text,
                         const std::function<bool()>& beforeRename = nullptr);
