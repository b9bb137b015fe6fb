#pragma once
// The token streams of the .x format: the text form and the binary form
// yield the same tokens. Internal to the reader.
#include <cstdint>
#include <string>
#include <string_view>

#include "dxfile.h"

namespace xfile {

enum TokenType : int {
  T_END = 0, T_NAME = 1, T_STRING = 2, T_INTEGER = 3, T_GUID = 5, T_INTEGER_LIST = 6, T_FLOAT_LIST = 7,
  T_OBRACE = 10, T_CBRACE = 11, T_OPAREN = 12, T_CPAREN = 13, T_OBRACKET = 14, T_CBRACKET = 15,
  T_OANGLE = 16, T_CANGLE = 17, T_DOT = 18, T_COMMA = 19, T_SEMICOLON = 20, T_TEMPLATE = 31,
  T_WORD = 40, T_DWORD = 41, T_FLOAT = 42, T_DOUBLE = 43, T_CHAR = 44, T_UCHAR = 45, T_SWORD = 46,
  T_SDWORD = 47, T_VOID = 48, T_LPSTR = 49, T_UNICODE = 50, T_CSTRING = 51, T_ARRAY = 52,
  T_NUMBER = 1000,  // a text number
  T_ERROR = -1,
};

struct Token {
  int Type = T_END;
  // Names and strings; the spelling of a text number. Points into the file
  // or into the tokenizer's scratch space: valid until two more tokens are read.
  std::string_view Text;
  GUID Id{};
  double Number = 0;
  // Binary lists: raw little-endian elements.
  const uint8_t* List = nullptr;
  uint32_t ListCount = 0;
};

inline uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Yields tokens from the text or the binary form, never reading past the end.
class Tokenizer {
 public:
  Tokenizer(const uint8_t* p, size_t n, bool binary, int floatBytes)
      : p_(p), end_(p + n), binary_(binary), floatBytes_(floatBytes) {}

  const Token& Peek() {
    if (!hasPeek_) {
      peek_ = binary_ ? ReadBinary() : ReadText();
      hasPeek_ = true;
    }
    return peek_;
  }
  Token Next() {
    Peek();
    hasPeek_ = false;
    return peek_;
  }
  size_t Remaining() const { return size_t(end_ - p_); }
  bool Binary() const { return binary_; }
  int FloatBytes() const { return floatBytes_; }

  // The data's common case without building tokens: passes over separators
  // and reads a text number if one comes next. False, with nothing but
  // separators consumed, when something else comes (or the binary form,
  // or a token already peeked at): the caller goes on with Peek.
  bool NextTextNumber(double& out);

 private:
  Token ReadBinary();
  Token ReadText();

  const uint8_t* p_;
  const uint8_t* end_;
  bool binary_;
  int floatBytes_;
  Token peek_;
  bool hasPeek_ = false;
  // Two, so that a string token stays valid while the next one is peeked at.
  std::string scratch_[2];
  int nextScratch_ = 0;
};

}  // namespace xfile
