/*
 * Folds only the bytes A to Z to lower case and leaves every other byte as it stands. The equality
 * and prefix tests are both built on one byte-by-byte comparison.
 */
#include "IgnoreCase.h"

#include <algorithm>

namespace win32 {

namespace {

unsigned char Lower(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

}  // namespace

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(Lower(c));
  return text;
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const int difference = int(Lower(a[i])) - int(Lower(b[i]));
    if (difference != 0) return difference;
  }
  // Once the shared part is equal, length decides: "ab" sorts before "ABC" and gives -1.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareIgnoringCase(a, b) == 0;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace win32
