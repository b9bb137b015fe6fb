#pragma once
// Whole files read through the layer's own file calls, so that a name finds
// the same file here as everywhere else the program opens one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace win32 {

// Reads all of the file at a Windows or host path into bytes. False when it
// cannot be opened (a folder cannot), a read fails, or it holds more than
// maxBytes.
bool ReadWholeFile(const char* name, std::vector<uint8_t>& bytes, size_t maxBytes = SIZE_MAX);

}  // namespace win32
