// Code-page conversion: UTF-8 as the active code page, "?" for what a page lacks.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Converts bytes to UTF-16 units in two passes: a sizing call with no buffer returns the count
// needed, and the filling call must report that same count. A count of 0, from empty input or a
// failure, gives an empty vector with no second call.
std::vector<WCHAR> Wide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), nullptr, 0);
  std::vector<WCHAR> units(n > 0 ? n : 0);
  if (n > 0) {
    EXPECT_EQ(MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), units.data(), n), n);
  }
  return units;
}

// Uses the same two-pass shape in the other direction, with "?" replacing characters the page
// lacks; usedDefault, when given, receives whether any replacement was made.
std::string Narrow(UINT codePage, const std::vector<WCHAR>& units, BOOL* usedDefault = nullptr) {
  int n = WideCharToMultiByte(codePage, WC_DEFAULTCHAR, units.data(), int(units.size()), nullptr, 0, "?",
                              usedDefault);
  std::string bytes(n > 0 ? n : 0, '\0');
  if (n > 0) {
    EXPECT_EQ(WideCharToMultiByte(codePage, WC_DEFAULTCHAR, units.data(), int(units.size()), &bytes[0], n, "?",
                                  usedDefault),
              n);
  }
  return bytes;
}

// Active page 65001 makes CP_ACP behave as UTF-8: C3 A9 decodes to U+00E9, U+20AC encodes to E2 82
// AC, and no byte counts as a double-byte lead.
TEST(CodePage, ActiveCodePageIsUtf8) {
  EXPECT_EQ(GetACP(), 65001u);
  EXPECT_EQ(Wide(CP_ACP, "\xC3\xA9"), (std::vector<WCHAR>{0xE9}));
  EXPECT_EQ(Narrow(CP_ACP, {0x20AC}), "\xE2\x82\xAC");
  EXPECT_FALSE(IsDBCSLeadByte(0xC3));
}

TEST(CodePage, ConversionTable) {
  struct Case {
    UINT page;
    std::vector<WCHAR> units;
    std::string bytes;
    bool usedDefault;
  } cases[] = {
      {CP_UTF8, {'a', 0xE9, 0x20AC}, "a\xC3\xA9\xE2\x82\xAC", false},
      {CP_UTF8, {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", false},  // a surrogate pair is one character
      {CP_UTF8, {'a', 0xD800, 'b'}, "a?b", true},               // a lone surrogate is not
      {1252, {'a', 0xE9, 0x20AC}, "a\xE9\x80", false},
      {1252, {'x', 0x9000, 'y'}, "x?y", true},  // a CJK character a Western page lacks
      {1250, {0x0161}, "\x9A", false},
      {1250, {0xD83D, 0xDE00, 'z'}, "?z", true},  // one "?" per character, not per unit
  };
  for (const Case& c : cases) {
    // Seeded with 7, neither TRUE nor FALSE, so a case expecting no replacement fails if Narrow
    // leaves the flag unwritten.
    BOOL used = 7;
    EXPECT_EQ(Narrow(c.page, c.units, &used), c.bytes) << c.page;
    EXPECT_EQ(used != FALSE, c.usedDefault) << c.page;
    // Only lossless cases are widened back, since a "?" cannot return to the character it
    // replaced.
    if (!c.usedDefault) {
      EXPECT_EQ(Wide(c.page, c.bytes), c.units) << c.page;
    }
  }
}

TEST(CodePage, TerminatorsSizesAndErrors) {
  WCHAR units[8];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, units, 8), 3) << "the terminator is counted";
  EXPECT_EQ(units[2], 0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, units, 3), 0) << "too small";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, units, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, units, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(4242, 0, "a", -1, units, 8), 0) << "unknown code page";
  // Without MB_ERR_INVALID_CHARS the stray 0xFF becomes U+FFFD and decoding goes on; with the flag
  // the whole call fails.
  EXPECT_EQ(Wide(CP_UTF8, "a\xFF" "b"), (std::vector<WCHAR>{'a', 0xFFFD, 'b'}));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, units, 8), 0);
  EXPECT_EQ(Wide(CP_UTF8, "\xE2\x82"), (std::vector<WCHAR>{0xFFFD, 0xFFFD})) << "truncated at the end";

  const WCHAR text[] = {'h', 'i', 0};
  char bytes[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, 8, nullptr, nullptr), 3);
  EXPECT_STREQ(bytes, "hi");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, 2, nullptr, nullptr), 0) << "too small";
  const WCHAR euro[] = {0x20AC};
  // The euro sign needs three UTF-8 bytes, so two bytes of room give 0 rather than part of the
  // sequence.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, euro, 1, bytes, 2, nullptr, nullptr), 0)
      << "a character is never split";
}

}  // namespace
