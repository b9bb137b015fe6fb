#pragma once
// Whole files read through the layer's own file calls, so that a name finds
// the same file here as everywhere else the program opens one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace win32 {

// Far beyond any data file of the game; a file larger than this is damaged
// or no data file at all, and reading it would only exhaust memory.
constexpr size_t kWholeFileLimit = size_t(256) << 20;

// Reads all of the file at a Windows or host path into bytes. False, with
// the last error saying why, when it cannot be opened (only regular files
// can), a read fails, or it holds more than maxBytes
// (ERROR_FILE_TOO_LARGE_TO_READ); then no bytes are kept.
bool ReadWholeFile(const char* name, std::vector<uint8_t>& bytes, size_t maxBytes = kWholeFileLimit);

}  // namespace win32
