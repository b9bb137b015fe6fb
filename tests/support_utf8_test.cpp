// UTF-8 walking and encoding, code-page conversion and code tables.
#include "support/Utf8.h"
#include "support/KeyChar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Utf8, DecodeNextAndPrev) {
  struct Case {
    const char* bytes;
    CodePoint code;
    int step;  // bytes Utf8Next moves
  } cases[] = {
      {"A", 0x41, 1},
      {"\xE2\x82\xAC\x41", 0x20AC, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xC3\xA9", 0xE9, 2},
      {"a\xA9", 0x61, 1},  // a stray continuation byte is landed on
      {"\x80", 0, 1},
      {"\xF8\x80", 0, 2},
      {"\xC3\xC3", (0x03u << 6) | 0x03u, 1},  // a lead byte after a lead byte: payload taken, one step
      {"\xE9" "ab", 0x9000 | (0x21u << 6) | 0x22u, 1},
      {"\xE2\x82", 0x2000u | (0x02u << 6), 2},  // the NUL counts as 0 and is not passed
      {"\xF0", 0, 1},
      {"", 0, 0},  // the end of the text is not passed
  };
  for (const Case& c : cases) {
    // Copy into an exact-size buffer so that ASan sees any read past the NUL.
    size_t size = std::strlen(c.bytes) + 1;
    char* text = new char[size];
    std::memcpy(text, c.bytes, size);
    EXPECT_EQ(Utf8Decode(text), c.code) << c.bytes;
    EXPECT_EQ(Utf8Next(text) - text, c.step) << c.bytes;
    delete[] text;
  }
  const char text[] = "a\xE2\x82\xAC" "b";
  EXPECT_EQ(Utf8Prev(text + 4), text + 1);
  EXPECT_EQ(Utf8Prev(text + 1), text);
}

TEST(Utf8, EncodeAndSequenceLengths) {
  struct Case {
    CodePoint code;
    int length;
  } cases[] = {{0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x1FFFFF, 4}, {0x200000, 0}};
  for (const Case& c : cases) {
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(Utf8Encode(buffer, c.code), c.length) << std::hex << c.code;
    EXPECT_EQ(Utf8EncodedLength(c.code), c.length);
    if (c.length) {
      EXPECT_EQ(Utf8SequenceLength(buffer), c.length);
      if (c.code <= 0x10FFFF) {
        EXPECT_EQ(Utf8Decode(buffer), c.code);
      }
    } else {
      EXPECT_EQ(buffer[0], 'x') << "nothing written";
    }
  }
  EXPECT_EQ(Utf8SequenceLength("\x80"), 0);
}

TEST(Utf8, Cursor) {
  char text[16] = "a\xC3\xA9z";
  Utf8Cursor cursor(text);
  EXPECT_EQ(cursor.PostIncrement(), text);
  EXPECT_EQ(cursor.Decode(), 0xE9u);
  EXPECT_EQ(cursor.Offset(1).Position(), text + 3);
  EXPECT_EQ(cursor.Offset(0).Position(), text + 1);
  EXPECT_EQ(cursor.Offset(-2).Position(), text + 1);
  EXPECT_EQ(cursor.PostDecrement(), text + 1);
  EXPECT_EQ(cursor.Position(), text);
  cursor.Set(text + 3);
  cursor.Put(0x20AC);
  EXPECT_EQ(cursor.Position(), text + 6);
  EXPECT_STREQ(text + 3, "\xE2\x82\xAC");
}

TEST(Utf8, ToAnsiWithTheUtf8CodePage) {
  struct Case {
    const char* source;
    int length;
    const char* result;
  } cases[] = {
      {"caf\xC3\xA9", -1, "caf\xC3\xA9"},
      {"ab\xA9" "cd", -1, "ab"},                 // a stray continuation byte ends the text
      {"x\xE9" "ab", -1, "x\xE9\xA1\xA2" "ab"},  // U+9862 ("?" in a Western page), then on by one byte
      {"\xF0\x9F\x98\x80!", -1, "\xF0\x9F\x98\x80!"},  // above U+FFFF survives as a pair
      {"abcdef", 3, "abc"},
      {"a\xE2\x82\xAC", 2, "a\xE2\x80\x80"},  // the length bounds the character's bytes too
      {"abc", 0, ""},
      {"ab\0cd", 5, "ab"},          // a NUL inside the length ends the text too
      {"a\xC0\x80" "b", -1, "a"},    // an overlong NUL is still a NUL
      {"\xC1\x81" "b", -1, "Ab"},   // other overlong forms decode to their character
  };
  for (const Case& c : cases) {
    char out[32];
    std::memset(out, 'Z', sizeof out);
    EXPECT_TRUE(Utf8ToAnsi(out, sizeof out, c.source, c.length)) << c.source;
    EXPECT_STREQ(out, c.result) << c.source;
  }
  char small[4];
  EXPECT_FALSE(Utf8ToAnsi(small, sizeof small, "abcd", -1)) << "no room for the terminator";
  EXPECT_STREQ(small, "");
  EXPECT_TRUE(Utf8ToAnsi(small, sizeof small, "abc", -1));
  EXPECT_FALSE(Utf8ToAnsi(small, sizeof small, "\xE2\x82\xAC\xE2\x82\xAC", -1)) << "two characters, six bytes";
  EXPECT_STREQ(small, "");
}

TEST(Utf8, AnsiToUtf8CountsAndConverts) {
  EXPECT_EQ(AnsiToUtf8(nullptr, 0, "caf\xC3\xA9", -1), 6);
  char out[8];
  EXPECT_EQ(AnsiToUtf8(out, sizeof out, "caf\xC3\xA9", -1), 6);
  EXPECT_STREQ(out, "caf\xC3\xA9");
  EXPECT_EQ(AnsiToUtf8(out, 3, "abcd", -1), 0) << "does not fit";
  EXPECT_EQ(AnsiToUtf8(out, sizeof out, "abcd", 2), 2);
}

TEST(Utf8, KeyCharactersAndLeadBytes) {
  EXPECT_EQ(KeyCharToUnicode('a'), uint16_t('a'));
  EXPECT_EQ(KeyCharToUnicode('\0'), uint16_t('?')) << "only the terminator: not one character";
  EXPECT_EQ(KeyCharToUnicode('\xC3'), 0xFFFD) << "half a UTF-8 character is one replacement character";
  EXPECT_FALSE(IsLeadByte(0xC3)) << "UTF-8 has no double-byte lead bytes";
}

TEST(Utf8, CodeTables) {
  // The default table is code page 1250 with "." for its five holes.
  const CodeTable& table = DefaultCodeTable();
  EXPECT_EQ(table.Chars[0x80 - 0x80], 0x20AC);
  EXPECT_EQ(table.Chars[0x9A - 0x80], 0x0161);
  for (int hole : {0x81, 0x83, 0x88, 0x90, 0x98}) EXPECT_EQ(table.Chars[hole - 0x80], '.') << hole;

  char out[16];
  EXPECT_EQ(ConvertWithCodeTable(out, sizeof out, "a\x9A", nullptr), 4);
  EXPECT_STREQ(out, "a\xC5\xA1");
  EXPECT_EQ(ConvertWithCodeTable(nullptr, 0, "a\x9A\x9A", nullptr), 6);
  EXPECT_EQ(ConvertWithCodeTable(out, 4, "a\x9A\x9A", nullptr), 0) << "does not fit";
  EXPECT_STREQ(out, "a\xC5\xA1") << "stops before the character that does not fit";

  CodeTable own;
  BuildCodeTable(&own, "@ \xC3\xA9\t\xC5\xA1\r\nx");
  EXPECT_EQ(own.Chars[0], 0xE9);
  EXPECT_EQ(own.Chars[1], 0x161);
  EXPECT_EQ(own.Chars[2], 'x');
  EXPECT_EQ(own.Chars[3], 0);
}

TEST(Utf8, DecodeText) {
  struct Case {
    const char* stored;
    const char* text;
  } cases[] = {
      {"%ready \xC3\xA9", "ready \xC3\xA9"},
      {"plain \x9A", "plain \xC5\xA1"},
      {"@\xC3\xA9\xC5\xA1\r\n@x\nbody \x80\x81\x82", "body \xC3\xA9\xC5\xA1x"},
      {"@\xC3\xA9", ""},  // a header without its line end has no body
  };
  for (const Case& c : cases) {
    char* decoded = DecodeText(const_cast<char*>(c.stored), false);
    EXPECT_STREQ(decoded, c.text) << c.stored;
    delete[] decoded;
    char* input = new char[std::strlen(c.stored) + 1];
    std::strcpy(input, c.stored);
    decoded = DecodeText(input, true);
    EXPECT_STREQ(decoded, c.text) << c.stored;
    delete[] decoded;
  }
  EXPECT_EQ(DecodeText(nullptr, false), nullptr);
}

TEST(Utf8, CharRanges) {
  CharRanges ranges;
  ParseCharRanges(&ranges, "20-7e,\t a0 - ff, zz, 401-451,2000");
  ASSERT_EQ(ranges.Count, 4);
  struct Case {
    CodePoint code;
    bool in;
  } cases[] = {{0x20, true}, {0x7E, true}, {0x7F, false}, {0xA0, true}, {0x451, true}, {0x2000, true}, {0x2001, false}};
  for (const Case& c : cases) EXPECT_EQ(InCharRanges(&ranges, c.code), c.in) << std::hex << c.code;
  std::string many;
  for (int i = 0; i < 300; ++i) many += "1,";
  ParseCharRanges(&ranges, many.c_str());
  EXPECT_EQ(ranges.Count, 256);
}

TEST(Utf8, CodepointTableLookupStaysInsideTheTable) {
  // 528 top entries, one block of 256 for U+01xx, one block-of-blocks for plane 1.
  std::vector<uint32_t> table(528 + 256 + 256 + 256, 0);
  const uint32_t blockBytes = 528 * 4, planeBytes = (528 + 256) * 4, plane1Block = (528 + 512) * 4;
  table[0x41] = 4000;
  table[255 + 1] = blockBytes;
  table[528 + 0x61] = 4004;
  table[511 + 1] = planeBytes;
  table[528 + 256 + 0xF6] = plane1Block;
  table[528 + 512 + 0x00] = 4008;
  const uint32_t size = uint32_t(table.size() * 4);
  const char* base = reinterpret_cast<const char*>(table.data());
  EXPECT_EQ(CodepointTableLookup(table.data(), 0x41, size), base + 4000);
  EXPECT_EQ(CodepointTableLookup(table.data(), 0x161, size), base + 4004);
  EXPECT_EQ(CodepointTableLookup(table.data(), 0x1F600, size), base + 4008);
  table[255 + 2] = 0xFFFFFF00;  // a block offset outside the table
  EXPECT_EQ(CodepointTableLookup(table.data(), 0x261, size), nullptr);
  EXPECT_EQ(CodepointTableLookup(table.data(), 0x10FFFF, 2000), nullptr) << "its top entry lies beyond 2000 bytes";
}

}  // namespace
