/*
 * Walks and encodes UTF-8, converts between UTF-8 and the ANSI code page through UTF-16, and
 * decodes game text with code tables whose 128 slots give code points for bytes 0x80 to 0xFF.
 * DecodeBounded turns a byte that is no lead byte, a NUL or the end of a bounded range into 0,
 * which Utf8ToAnsi and BuildCodeTable take as the end of the text. Utf8ToAnsi forms the UTF-16
 * units itself and lets WideCharToMultiByte produce the code page. DecodeText takes a table from
 * leading '@' lines and converts the body in two passes through ConvertWithCodeTable: one to size,
 * one to fill.
 */
#include "support/Utf8.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>



namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes at p without reading at or past `end` (null: no end) nor past a NUL.
CodePoint DecodeBounded(const char* p, const char* end) {
  // Bytes at or past end read as 0, as a NUL would.
  auto byte = [&](int i) -> unsigned char { return end && p + i >= end ? 0 : (unsigned char)p[i]; };
  unsigned char lead = byte(0);
  int more;
  CodePoint code;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    code = lead & 0x07;
  } else {
    return 0;
  }
  bool ended = false;
  for (int i = 1; i <= more; ++i) {
    // After a NUL no further byte is read; the missing ones count as zero bits.
    unsigned char next = ended ? 0 : byte(i);
    if (next == 0) ended = true;
    code = (code << 6) | (next & 0x3F);
  }
  return code;
}

// Steps over the bytes 10xxxxxx that belong to the character at p: as many
// as its lead byte announces (three at most for a byte that is no lead), so
// that a stray continuation byte after a complete character is landed on,
// decodes as 0 and ends the text. A NUL is the end of the text: the walk
// stays on it rather than reading on.
const char* NextBounded(const char* p, const char* end) {
  if (*p == 0) return p;
  int length = Utf8SequenceLength(p);
  // A lead 0xE2 gives 3, so two continuation bytes are skipped; a stray 0x80 gives 0, so up to
  // three are.
  int more = length ? length - 1 : 3;
  ++p;
  for (int i = 0; i < more && (!end || p < end) && IsContinuation(*p); ++i) ++p;
  return p;
}

}  // namespace

CodePoint Utf8Decode(const char* p) { return DecodeBounded(p, nullptr); }

const char* Utf8Next(const char* p) { return NextBounded(p, nullptr); }

const char* Utf8Prev(const char* p) {
  --p;
  // p must lie past the start of the buffer: at most three continuation bytes are stepped back
  // over to reach the lead.
  for (int i = 0; i < 3 && IsContinuation(*p); ++i) --p;
  return p;
}

int Utf8SequenceLength(const char* p) {
  unsigned char lead = *p;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

int Utf8EncodedLength(CodePoint code) {
  if (code < 0x80) return 1;
  if (code < 0x800) return 2;
  if (code < 0x10000) return 3;
  // Four bytes hold 21 bits; a larger code gives 0, and Utf8Encode writes nothing.
  if (code <= 0x1FFFFF) return 4;
  return 0;
}

int Utf8Encode(char* buffer, CodePoint code) {
  int length = Utf8EncodedLength(code);
  static const unsigned char kLeads[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
  for (int i = length - 1; i > 0; --i) {
    buffer[i] = char(0x80 | (code & 0x3F));
    code >>= 6;
  }
  // Example: 0xE9 has length 2; buffer[1] = 0x80 | 0x29 = 0xA9, code becomes 3, and buffer[0] =
  // 0xC0 | 3 = 0xC3.
  if (length) buffer[0] = char(kLeads[length] | code);
  return length;
}

char* Utf8Cursor::PostIncrement() {
  char* before = Pos;
  Pos = const_cast<char*>(Utf8Next(Pos));
  return before;
}

char* Utf8Cursor::PostDecrement() {
  char* before = Pos;
  Pos = const_cast<char*>(Utf8Prev(Pos));
  return before;
}

Utf8Cursor Utf8Cursor::Offset(int characters) const {
  Utf8Cursor moved(Pos);
  for (int i = 0; i < characters; ++i) moved.PostIncrement();
  return moved;
}

// The caller leaves room for up to four bytes; a code that does not encode leaves Pos where it
// was.
void Utf8Cursor::Put(CodePoint code) { Pos += Utf8Encode(Pos, code); }

bool Utf8ToAnsi(char* destination, int destinationSize, const char* source, int sourceLength) {
  if (!destination || destinationSize <= 0) return false;
  destination[0] = 0;
  // A null source fails; a length of 0 succeeds with an empty destination.
  if (!source || sourceLength == 0) return sourceLength == 0 && source;

  // Walk the source into UTF-16 units. A code point that needs two units is
  // stored as a surrogate pair so that it survives the conversion.
  const char* end = sourceLength > 0 ? source + sourceLength : nullptr;
  std::vector<WCHAR> units;
  units.reserve(destinationSize);
  bool ended = false;  // the terminator, or a byte that ends the text, was met
  const char* p = source;
  // Units are capped at destinationSize. Example: with 256 bytes, a 255-character name reaches its
  // NUL and ends, while a 300-character one fills 256 units first and fails.
  while (int(units.size()) < destinationSize) {
    if (end && p >= end) {
      ended = true;
      break;
    }
    CodePoint code = DecodeBounded(p, end);
    if (code == 0) {
      ended = true;
      break;
    }
    if (code > 0xFFFF) {
      // A code past 0x10FFFF becomes '?'; a surrogate pair without room for both units stops the
      // walk unended, so the call fails.
      if (code > 0x10FFFF || int(units.size()) + 2 > destinationSize) {
        if (code > 0x10FFFF) units.push_back('?');
        else break;
      } else {
        code -= 0x10000;
        units.push_back(WCHAR(0xD800 | (code >> 10)));
        units.push_back(WCHAR(0xDC00 | (code & 0x3FF)));
      }
    } else {
      units.push_back(WCHAR(code));
    }
    p = NextBounded(p, end);
  }
  if (!ended) return false;  // the text does not fit the destination

  if (units.empty()) return true;
  if (destinationSize < 2) return false;
  // destinationSize - 1 keeps a byte for the terminator written below; characters the code page
  // lacks become '?'.
  int written = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_DEFAULTCHAR | WC_DISCARDNS, units.data(),
                                    int(units.size()), destination, destinationSize - 1, "?", nullptr);
  // A result that needs more bytes than the destination holds fails here and leaves the
  // destination empty.
  if (written <= 0) {
    destination[0] = 0;
    return false;
  }
  destination[written] = 0;
  return true;
}

int AnsiToUtf8(char* destination, int destinationSize, const char* source, int sourceLength) {
  if (!source) return 0;
  int unitCount = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, source, sourceLength, nullptr, 0);
  if (unitCount <= 0) return 0;
  std::vector<WCHAR> units(unitCount);
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, source, sourceLength, units.data(), unitCount);
  if (!destination)
    return WideCharToMultiByte(CP_UTF8, 0, units.data(), unitCount, nullptr, 0, nullptr, nullptr);
  if (destinationSize <= 0) return 0;
  return WideCharToMultiByte(CP_UTF8, 0, units.data(), unitCount, destination, destinationSize, nullptr,
                             nullptr);
}

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

// ---- Code tables ---------------------------------------------------------------

namespace {

CodeTable MakeCp1250Table() {
  CodeTable table;
  for (int i = 0; i < 128; ++i) {
    char byte[2] = {char(0x80 + i), 0};
    WCHAR unit[2] = {0, 0};
    // MB_ERR_INVALID_CHARS makes bytes undefined in code page 1250 fail, and those slots show '.';
    // slot i stands for byte 0x80 + i.
    int count = MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, byte, 1, unit, 2);
    table.Chars[i] = count == 1 ? unit[0] : uint16_t('.');
  }
  return table;
}

bool IsControl(CodePoint c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

int AppendUtf8(char* destination, int destinationSize, int used, CodePoint code) {
  char bytes[4];
  int length = Utf8Encode(bytes, code);
  if (destination) {
    if (used + length > destinationSize) return -1;
    std::memcpy(destination + used, bytes, length);
  }
  return used + length;
}

}  // namespace

CodeTable& DefaultCodeTable() {
  static CodeTable table = MakeCp1250Table();
  return table;
}

void BuildCodeTable(CodeTable* table, const char* utf8Text) {
  if (!table) return;
  std::memset(table->Chars, 0, sizeof table->Chars);
  int next = 0;
  for (const char* p = utf8Text; p && *p && next < 128; p = Utf8Next(p)) {
    CodePoint code = Utf8Decode(p);
    if (code == 0) break;
    if (code == '@' || code == ' ' || IsControl(code)) continue;
    // A slot is 16 bits, so code points above 0xFFFF become '?'.
    table->Chars[next++] = code > 0xFFFF ? uint16_t('?') : uint16_t(code);
  }
}

void SetDefaultCodeTable(const char* utf8Text) { BuildCodeTable(&DefaultCodeTable(), utf8Text); }

int ConvertWithCodeTable(char* destination, int destinationSize, const char* text, const CodeTable* table) {
  if (!table) table = &DefaultCodeTable();
  if (destination && destinationSize <= 0) return 0;
  int used = 0;
  bool fits = true;
  for (const unsigned char* p = (const unsigned char*)text; p && *p; ++p) {
    // Example: a byte 0xE9 reads slot 0x69; if that slot holds a code point of two UTF-8 bytes,
    // used grows by 2.
    CodePoint code = *p < 0x80 ? *p : table->Chars[*p - 0x80];
    // Keep room for the terminator.
    int after = AppendUtf8(destination, destination ? destinationSize - 1 : 0, used, code);
    if (after < 0) {
      fits = false;
      break;
    }
    used = after;
  }
  // A destination that is too small gets the converted prefix, terminated, and the call returns 0.
  if (destination) destination[used] = 0;
  return fits ? used + 1 : 0;
}

char* DecodeText(char* text, bool releaseInput) {
  if (!text) return nullptr;
  char* result;
  if (text[0] == '%') {
    size_t length = std::strlen(text);
    if (releaseInput) {
      // The strlen(text) bytes from text + 1 are the rest and its NUL: '%' marks text that is used
      // as it stands.
      std::memmove(text, text + 1, length);
      return text;
    }
    result = new char[length];
    std::memcpy(result, text + 1, length);
    return result;
  }
  CodeTable own;
  const CodeTable* table = nullptr;
  const char* body = text;
  if (text[0] == '@') {
    std::string header;
    // Every leading line that starts with '@' joins the header without its CR, LF or CR LF; the
    // body starts after the last such line.
    while (*body == '@') {
      const char* lineEnd = std::strpbrk(body, "\r\n");
      if (!lineEnd) lineEnd = body + std::strlen(body);  // a header without a line end ends the text
      header.append(body, lineEnd);
      body = lineEnd;
      if (*body == '\r') ++body;
      if (*body == '\n') ++body;
    }
    BuildCodeTable(&own, header.c_str());
    table = &own;
  }
  int size = ConvertWithCodeTable(nullptr, 0, body, table);
  result = new char[size];
  ConvertWithCodeTable(result, size, body, table);
  // The input is released with delete[], so it must come from new[]; the result is new[] storage
  // for the caller to delete[].
  if (releaseInput) delete[] text;
  return result;
}

void ParseCharRanges(CharRanges* ranges, const char* text) {
  if (!ranges) return;
  ranges->Count = 0;
  const char* p = text;
  while (p && *p && ranges->Count < 256) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* itemEnd = std::strchr(p, ',');
    if (!itemEnd) itemEnd = p + std::strlen(p);
    std::string item(p, itemEnd);
    unsigned first = 0, last = 0;
    // Example: "20-7E, 400" gives {0x20, 0x7E} and {0x400, 0x400}; an item that is not hex is
    // skipped.
    int fields = std::sscanf(item.c_str(), "%x-%x", &first, &last);
    if (fields == 2) ranges->Ranges[ranges->Count++] = {first, last};
    else if (fields == 1) ranges->Ranges[ranges->Count++] = {first, first};
    p = *itemEnd ? itemEnd + 1 : itemEnd;
  }
}

bool InCharRanges(const CharRanges* ranges, CodePoint code) {
  if (!ranges) return false;
  for (int i = 0; i < ranges->Count && i < 256; ++i)
    if (ranges->Ranges[i].First <= code && code <= ranges->Ranges[i].Last) return true;
  return false;
}

const void* CodepointTableLookup(const void* table, CodePoint code, uint32_t tableBytes) {
  if (!table) return nullptr;
  const unsigned char* base = static_cast<const unsigned char*>(table);
  // The 32-bit entry at a byte offset, when it lies inside the table.
  auto entry = [&](uint64_t byteOffset, uint32_t& value) {
    // Offsets are 64-bit, so a block offset plus an index cannot wrap; any entry past the table's
    // end gives null.
    if (byteOffset + 4 > tableBytes) return false;
    std::memcpy(&value, base + byteOffset, 4);
    return true;
  };
  uint32_t offset;
  if (code <= 0xFF) {
    if (!entry(uint64_t(code) * 4, offset)) return nullptr;
  } else if (code <= 0xFFFF) {
    uint32_t block;
    // Example: code 0x1234 reads entry 255 + 0x12 = 273, at byte 1092, for its block, then the
    // offset at block + 0x34 * 4 = block + 208.
    if (!entry(uint64_t(255 + (code >> 8)) * 4, block) || !entry(uint64_t(block) + (code & 0xFF) * 4, offset))
      return nullptr;
  } else {
    uint32_t blocks, block;
    // Beyond 0xFFFF, entry 511 + (code >> 16) locates a block of blocks, indexed by bits 8 to 15,
    // then by the low byte.
    if (!entry(uint64_t(511 + (code >> 16)) * 4, blocks) ||
        !entry(uint64_t(blocks) + ((code >> 8) & 0xFF) * 4, block) ||
        !entry(uint64_t(block) + (code & 0xFF) * 4, offset))
      return nullptr;
  }
  if (offset >= tableBytes) return nullptr;
  return base + offset;
}
