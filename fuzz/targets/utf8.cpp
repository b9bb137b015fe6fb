// The UTF-8 and code-page helpers on any text: walking and decoding,
// conversion to and from the code page into buffers of every small size,
// code tables, stored texts, character ranges and code-point tables.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "support/KeyChar.h"
#include "support/Utf8.h"

namespace {

// A heap copy of exactly `size` bytes, so that a byte read past it shows.
std::vector<char> Copy(const uint8_t* data, size_t size, bool terminated) {
  std::vector<char> text(data, data + size);
  if (terminated) text.push_back(0);
  return text;
}

void Walk(const char* text) {
  std::vector<const char*> starts;
  for (const char* p = text; *p && starts.size() < 4096;) {
    starts.push_back(p);
    CodePoint code = Utf8Decode(p);
    char encoded[4];
    int length = Utf8Encode(encoded, code);
    FUZZ_CHECK(length == Utf8EncodedLength(code));
    Utf8SequenceLength(p);
    const char* next = Utf8Next(p);
    FUZZ_CHECK(next > p && next <= p + 4);
    p = next;
  }
  // Back over at most four bytes: only where four bytes lie behind.
  for (const char* p : starts)
    if (p - text >= 4) FUZZ_CHECK(Utf8Prev(p) >= p - 4);
}

}  // namespace

PELMORA_FUZZ_TARGET(utf8) {
  if (size > 1 << 16) return;
  std::vector<char> text = Copy(data, size, true);
  Walk(text.data());

  // To the code page: every small destination size, counted and terminated.
  std::vector<char> counted = Copy(data, size, false);
  for (int destinationSize = 1; destinationSize <= 24; ++destinationSize) {
    std::vector<char> out(static_cast<size_t>(destinationSize), '#');
    Utf8ToAnsi(out.data(), destinationSize, counted.empty() ? text.data() : counted.data(), int(size));
    FUZZ_CHECK(std::memchr(out.data(), 0, out.size()));
    Utf8ToAnsi(out.data(), destinationSize, text.data(), -1);
    FUZZ_CHECK(std::memchr(out.data(), 0, out.size()));
  }
  std::vector<char> ansi(size * 3 + 16);
  Utf8ToAnsi(ansi.data(), int(ansi.size()), text.data(), -1);

  // From the code page: the size asked for, then exactly that much.
  int needed = AnsiToUtf8(nullptr, 0, text.data(), -1);
  if (needed > 0) {
    std::vector<char> utf8(static_cast<size_t>(needed));
    FUZZ_CHECK(AnsiToUtf8(utf8.data(), needed, text.data(), -1) == needed);
    FUZZ_CHECK(utf8[size_t(needed) - 1] == 0);
    if (needed > 1) {
      std::vector<char> shorter(size_t(needed) - 1);
      AnsiToUtf8(shorter.data(), needed - 1, text.data(), -1);
    }
  }
  if (size > 0) KeyCharToUnicode(text[0]);

  CodeTable table;
  BuildCodeTable(&table, text.data());
  int bytes = ConvertWithCodeTable(nullptr, 0, text.data(), &table);
  FUZZ_CHECK(bytes > 0);
  std::vector<char> converted(static_cast<size_t>(bytes));
  FUZZ_CHECK(ConvertWithCodeTable(converted.data(), bytes, text.data(), &table) == bytes);
  for (int cut : {1, 2, bytes / 2, bytes - 1})
    if (cut > 0 && cut < bytes) {
      std::vector<char> small(static_cast<size_t>(cut));
      FUZZ_CHECK(ConvertWithCodeTable(small.data(), cut, text.data(), &table) == 0);
      FUZZ_CHECK(std::memchr(small.data(), 0, small.size()));
    }

  char* stored = new char[text.size()];
  std::memcpy(stored, text.data(), text.size());
  delete[] DecodeText(stored, false);
  delete[] DecodeText(stored, true);

  CharRanges ranges;
  ParseCharRanges(&ranges, text.data());
  FUZZ_CHECK(ranges.Count >= 0 && ranges.Count <= 256);
  const CodePoint probes[] = {0, 0x41, 0xFF, 0x100, 0x4E2D, 0xFFFF, 0x10000, 0x10FFFF, Utf8Decode(text.data())};
  for (CodePoint code : probes) {
    InCharRanges(&ranges, code);
    CodepointTableLookup(counted.empty() ? nullptr : counted.data(), code, uint32_t(size));
  }
}
