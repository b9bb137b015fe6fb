#pragma once
// The compressed forms of the .x format ("tzip", "bzip"). Internal to the reader.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace xfile {

// Inflates the body after the 16-byte header into out. False for damaged
// data or a size other than the one the body declares; out then holds
// what could be inflated.
bool InflateMsZip(const uint8_t* p, size_t n, std::vector<uint8_t>& out);

}  // namespace xfile
