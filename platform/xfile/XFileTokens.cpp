// The text and binary token streams of the .x format.
#include "XFileTokens.h"

#include <charconv>
#include <cstring>

namespace xfile {

namespace {

bool ParseGuidText(std::string_view s, GUID& g) {
  // 8-4-4-4-12 hex digits.
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  auto hex = [&](size_t from, size_t count, uint64_t& v) {
    v = 0;
    for (size_t i = from; i < from + count; ++i) {
      char c = s[i];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + uint64_t(d);
    }
    return true;
  };
  uint64_t a, b, c, d, e;
  if (!hex(0, 8, a) || !hex(9, 4, b) || !hex(14, 4, c) || !hex(19, 4, d) || !hex(24, 12, e)) return false;
  g.Data1 = DWORD(a);
  g.Data2 = WORD(b);
  g.Data3 = WORD(c);
  g.Data4[0] = BYTE(d >> 8);
  g.Data4[1] = BYTE(d);
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = BYTE(e >> (8 * (5 - i)));
  return true;
}

// Character classes by table: the tokenizer looks at every byte.
struct CharSet {
  bool Bits[256] = {};
  constexpr explicit CharSet(const char* chars, size_t n) {
    for (size_t i = 0; i < n; ++i) Bits[uint8_t(chars[i])] = true;
  }
  bool Has(uint8_t c) const { return Bits[c]; }
};
constexpr char kDelimiterChars[] = " \t\r\n{}(),;<>[]\"#";
constexpr CharSet kDelimiters{kDelimiterChars, sizeof kDelimiterChars};  // with the '\0'
constexpr char kBlankChars[] = " \t\r\n";
constexpr CharSet kBlanks{kBlankChars, sizeof kBlankChars};  // with the '\0'

// Exact in a double: a decimal with at most 2^53 as its digits, divided by
// one of these, is rounded once, as the general parser rounds it.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

Token ErrorToken() {
  Token t;
  t.Type = T_ERROR;
  return t;
}

// The value of a decimal with `digits` digits, `fraction` of them after the
// point, when it is exact in a double after one correctly rounded division
// (so the same as the general parser gives); false otherwise.
bool ExactDecimal(uint64_t mantissa, int digits, int fraction, bool negative, double& out) {
  if (digits == 0 || digits > 19 || mantissa > (uint64_t(1) << 53) || fraction > 22) return false;
  double v = double(mantissa) / kPowersOfTen[fraction];
  out = negative ? -v : v;
  return true;
}

// The plain decimal form ("-12.375"): digits with at most one point.
bool ParsePlainDecimal(const char* b, const char* e, double& out) {
  bool negative = false;
  if (b < e && (*b == '-' || *b == '+')) negative = *b++ == '-';
  uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (; b < e; ++b) {
    char c = *b;
    if (c >= '0' && c <= '9') {
      if (++digits > 19) return false;
      mantissa = mantissa * 10 + uint64_t(c - '0');
      fraction += point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return ExactDecimal(mantissa, digits, fraction, negative, out);
}

// A whole text token as a number ("+" allowed in front).
bool ParseNumber(const char* b, const char* e, double& out) {
  if (ParsePlainDecimal(b, e, out)) return true;
  if (b < e && *b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

}  // namespace

bool Tokenizer::NextTextNumber(double& out) {
  if (binary_ || hasPeek_) return false;
  for (;;) {
    while (p_ < end_ && kBlanks.Has(*p_)) ++p_;
    if (p_ == end_) return false;
    uint8_t c = *p_;
    if (c == ',' || c == ';') {
      ++p_;
      continue;
    }
    if (c == '#' || c == '/') return false;  // comments: the general path
    if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')) return false;
    break;
  }
  // Digits with at most one point, read as they are scanned; anything
  // else before the delimiter goes to the general parser.
  const uint8_t* q = p_;
  bool negative = false;
  if (*q == '-' || *q == '+') negative = *q++ == '-';
  uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (; q < end_; ++q) {
    unsigned digit = unsigned(*q) - '0';
    if (digit < 10) {
      mantissa = mantissa * 10 + digit;  // wraps only past 19 digits, which are refused
      ++digits;
      fraction += point;
    } else if (*q == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if ((q == end_ || kDelimiters.Has(*q)) && ExactDecimal(mantissa, digits, fraction, negative, out)) {
    p_ = q;
    return true;
  }
  while (q < end_ && !kDelimiters.Has(*q)) ++q;
  if (!ParseNumber(reinterpret_cast<const char*>(p_), reinterpret_cast<const char*>(q), out)) return false;
  p_ = q;
  return true;
}

Token Tokenizer::ReadBinary() {
  Token t;
  if (end_ - p_ < 2) {
    if (p_ != end_) return ErrorToken();
    return t;  // T_END
  }
  t.Type = ReadU16(p_);
  p_ += 2;
  switch (t.Type) {
    case T_NAME:
    case T_STRING: {
      if (end_ - p_ < 4) return ErrorToken();
      uint32_t count = ReadU32(p_);
      p_ += 4;
      if (count > size_t(end_ - p_)) return ErrorToken();
      t.Text = std::string_view(reinterpret_cast<const char*>(p_), count);
      p_ += count;
      // A string is followed by its terminator (a separator token), which
      // the value reader skips like any separator.
      break;
    }
    case T_INTEGER:
      if (end_ - p_ < 4) return ErrorToken();
      t.Number = ReadU32(p_);
      p_ += 4;
      break;
    case T_GUID:
      if (end_ - p_ < 16) return ErrorToken();
      t.Id.Data1 = ReadU32(p_);
      t.Id.Data2 = ReadU16(p_ + 4);
      t.Id.Data3 = ReadU16(p_ + 6);
      std::memcpy(t.Id.Data4, p_ + 8, 8);
      p_ += 16;
      break;
    case T_INTEGER_LIST:
    case T_FLOAT_LIST: {
      if (end_ - p_ < 4) return ErrorToken();
      uint32_t count = ReadU32(p_);
      p_ += 4;
      size_t elem = t.Type == T_INTEGER_LIST ? 4 : size_t(floatBytes_);
      if (count > size_t(end_ - p_) / elem) return ErrorToken();
      t.List = p_;
      t.ListCount = count;
      p_ += count * elem;
      break;
    }
    case T_OBRACE: case T_CBRACE: case T_OPAREN: case T_CPAREN: case T_OBRACKET: case T_CBRACKET:
    case T_OANGLE: case T_CANGLE: case T_DOT: case T_COMMA: case T_SEMICOLON: case T_TEMPLATE:
    case T_WORD: case T_DWORD: case T_FLOAT: case T_DOUBLE: case T_CHAR: case T_UCHAR: case T_SWORD:
    case T_SDWORD: case T_VOID: case T_LPSTR: case T_UNICODE: case T_CSTRING: case T_ARRAY:
      break;
    default:
      return ErrorToken();
  }
  return t;
}

Token Tokenizer::ReadText() {
  Token t;
  for (;;) {
    while (p_ < end_ && kBlanks.Has(*p_)) ++p_;
    if (p_ == end_) return t;
    if (*p_ == '#' || (*p_ == '/' && end_ - p_ >= 2 && p_[1] == '/')) {
      const void* eol = std::memchr(p_, '\n', size_t(end_ - p_));
      p_ = eol ? static_cast<const uint8_t*>(eol) : end_;
      continue;
    }
    break;
  }
  char c = char(*p_);
  switch (c) {
    case '{': ++p_; t.Type = T_OBRACE; return t;
    case '}': ++p_; t.Type = T_CBRACE; return t;
    case '(': ++p_; t.Type = T_OPAREN; return t;
    case ')': ++p_; t.Type = T_CPAREN; return t;
    case '[': ++p_; t.Type = T_OBRACKET; return t;
    case ']': ++p_; t.Type = T_CBRACKET; return t;
    case ',': ++p_; t.Type = T_COMMA; return t;
    case ';': ++p_; t.Type = T_SEMICOLON; return t;
    case '>': ++p_; t.Type = T_CANGLE; return t;
    case '<': {
      const uint8_t* q = p_ + 1;
      while (q < end_ && *q != '>' && q - p_ < 64) ++q;
      if (q == end_ || *q != '>') return ErrorToken();
      // Tolerate spaces inside the angle brackets.
      char trimmed[64];
      size_t n = 0;
      for (const uint8_t* r = p_ + 1; r < q; ++r)
        if (*r != ' ' && *r != '\t') trimmed[n++] = char(*r);
      if (!ParseGuidText(std::string_view(trimmed, n), t.Id)) return ErrorToken();
      p_ = q + 1;
      t.Type = T_GUID;
      return t;
    }
    case '"': {
      ++p_;
      const uint8_t* start = p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\') ++p_;
      if (p_ < end_ && *p_ == '"') {
        t.Text = std::string_view(reinterpret_cast<const char*>(start), size_t(p_ - start));
      } else {
        // Escapes: the unescaped text goes to scratch space.
        std::string& text = scratch_[nextScratch_];
        nextScratch_ ^= 1;
        text.assign(reinterpret_cast<const char*>(start), size_t(p_ - start));
        while (p_ < end_ && *p_ != '"') {
          if (*p_ == '\\' && end_ - p_ >= 2 && (p_[1] == '\\' || p_[1] == '"')) ++p_;
          text += char(*p_++);
        }
        t.Text = text;
      }
      if (p_ == end_) return ErrorToken();
      ++p_;
      t.Type = T_STRING;
      return t;
    }
    default:
      break;
  }
  const uint8_t* start = p_;
  while (p_ < end_ && !kDelimiters.Has(*p_)) ++p_;
  const char* b = reinterpret_cast<const char*>(start);
  const char* e = reinterpret_cast<const char*>(p_);
  t.Text = std::string_view(b, size_t(e - b));
  char first = *b;
  if (((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') && ParseNumber(b, e, t.Number)) {
    t.Type = T_NUMBER;
    return t;
  }
  t.Type = T_NAME;
  return t;
}

}  // namespace xfile
