#pragma once
// The compressed forms of the .x format ("tzip", "bzip"). Internal to the reader.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace xfile {

// Inflated .x data beyond this is not a model the game draws (its largest
// file is 8 MB): a declared size above it is refused unread.
constexpr size_t kMaxInflatedBytes = 64u << 20;

// Inflates the body after the 16-byte header into out. False for damaged
// data or a size other than the one the body declares; out then holds
// what could be inflated, never more than the declared size. With room for
// the declared size set aside (counted in a budget), out takes it at once
// rather than growing into it.
bool InflateMsZip(const uint8_t* p, size_t n, std::vector<uint8_t>& out, size_t room = 0);

}  // namespace xfile
