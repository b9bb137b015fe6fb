#pragma once
// Names compared without regard to letter case, as Windows compares file,
// window class, profile and list box names: ASCII letters only, so that the
// result does not depend on the host's locale.
#include <string>
#include <string_view>

namespace win32 {

std::string LowerAscii(std::string text);
bool EqualIgnoringCase(std::string_view a, std::string_view b);
// Negative, zero or positive as a sorts before, with or after b.
int CompareIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace win32
