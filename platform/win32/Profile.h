#pragma once
// The private-profile engine's file replacement, open to its tests.
#include <functional>
#include <string>

// Replaces the host file at `path` with `text`: writes a new file beside it,
// flushes it to disk, then renames it over the old one, so that the old file
// stays whole until the new one is complete. `beforeRename` runs between the
// two steps; when it returns false the new file is removed and nothing
// changes. Returns whether the file was replaced.
bool ReplaceFileContents(const std::string& path, const std::string& text,
                         const std::function<bool()>& beforeRename = nullptr);

// How many times a settings file has been read and split into lines: once
// per change of the file, however often it is read.
unsigned ProfileParseCount();
