#pragma once
// UTF-8 walking, decoding and encoding, and conversion between UTF-8 and the
// system's 8-bit code page (and the layer's own 128-entry code tables).
#include <cstdint>

typedef uint32_t CodePoint;

// The character starting at the pointer: 0x00-0x7F itself; a lead byte
// combined with the low six bits of its next one, two or three bytes whatever
// their form, except that a NUL ends the character early (the missing bytes
// count as 0, and nothing after the NUL is read); any other byte gives 0.
CodePoint Utf8Decode(const char* p);
// One byte further, then past the bytes 10xxxxxx the lead byte announces
// (at most three); at a NUL, the same pointer (nothing after the end of the
// text is read).
const char* Utf8Next(const char* p);
// One byte back, then back over at most three bytes 10xxxxxx.
const char* Utf8Prev(const char* p);
// 1 to 4 as announced by the lead byte; 0 for any other byte.
int Utf8SequenceLength(const char* p);
// Bytes written (1 to 4), 0 above 0x1FFFFF (nothing written).
int Utf8Encode(char* buffer, CodePoint code);
int Utf8EncodedLength(CodePoint code);

class Utf8Cursor {
 public:
  Utf8Cursor() = default;
  explicit Utf8Cursor(char* p) : Pos(p) {}
  void Set(char* p) { Pos = p; }
  char* Position() const { return Pos; }
  CodePoint Decode() const { return Utf8Decode(Pos); }
  char* PostIncrement();
  char* PostDecrement();
  Utf8Cursor Offset(int characters) const;
  // Encodes the character at the cursor and moves past it.
  void Put(CodePoint code);

 private:
  char* Pos = nullptr;
};

// UTF-8 (length in bytes, negative for NUL-terminated) to the 8-bit code
// page. A byte that cannot start a character ends the text there; characters
// the code page lacks become "?". The destination is always NUL-terminated
// when its size is not 0. Returns false when the whole text did not fit
// (the destination then holds an empty string).
bool Utf8ToAnsi(char* destination, int destinationSize, const char* source, int sourceLength);
// 8-bit code page to UTF-8; returns the UTF-8 bytes (with the terminator when
// the source length is negative); a null destination only counts.
int AnsiToUtf8(char* destination, int destinationSize, const char* source, int sourceLength);
bool IsLeadByte(unsigned char c);

// The characters of the bytes 0x80-0xFF of an 8-bit text.
struct CodeTable {
  uint16_t Chars[128];
};
// The layer's default table: Windows code page 1250, "." where it has none.
CodeTable& DefaultCodeTable();
// Clears the table and fills it from the text's characters, skipping "@",
// the space and control characters; characters beyond 128 are ignored.
void BuildCodeTable(CodeTable* table, const char* utf8Text);
void SetDefaultCodeTable(const char* utf8Text);
// Each byte to UTF-8 (0x80-0xFF through the table, the default one when null),
// NUL-terminated. Returns the bytes with the NUL; with a destination, 0 when
// the result did not fit.
int ConvertWithCodeTable(char* destination, int destinationSize, const char* text, const CodeTable* table);
// A stored text as a new UTF-8 text (release with delete[]): "@" texts carry
// their own table in their leading "@" lines, "%" texts are UTF-8 already,
// others go through the default table. With releaseInput the input (which
// must come from new[]) is released, or reused for a "%" text.
char* DecodeText(char* text, bool releaseInput);

struct CharRanges {
  struct Range {
    CodePoint First;
    CodePoint Last;
  };
  Range Ranges[256];
  int Count;
};
// Items "first-last" or "first" in hexadecimal, separated by ",".
void ParseCharRanges(CharRanges* ranges, const char* text);
bool InCharRanges(const CharRanges* ranges, CodePoint code);

// The entry of a code point in a three-level table of 32-bit offsets relative
// to the table's start. `tableBytes` bounds every offset and index; null when
// the table does not hold the code point.
const void* CodepointTableLookup(const void* table, CodePoint code, uint32_t tableBytes);
