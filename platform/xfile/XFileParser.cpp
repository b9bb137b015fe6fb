// Reader of the .x format: header, MSZIP decompression, the text and binary
// token streams, template declarations and data objects.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "XFileDocument.h"

namespace xfile {

void TemplateSet::Add(const Template& t) { byName_[t.Name] = std::make_shared<const Template>(t); }

const Template* TemplateSet::FindExact(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const Template* TemplateSet::FindById(const GUID& id) const {
  for (const auto& [key, value] : byName_)
    if (value->Id == id) return value.get();
  return nullptr;
}

const Template* TemplateSet::Find(const std::string& name) const {
  if (const Template* exact = FindExact(name)) return exact;
  // Some exporters write template names in another letter case
  // ("TextureFileName").
  for (const auto& [key, value] : byName_)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value.get();
  return nullptr;
}

namespace {

void IndexNames(const DataNode& node, std::map<std::string, const DataNode*>& names) {
  if (!node.Name.empty()) names.emplace(node.Name, &node);
  for (const ChildObject& c : node.Children)
    if (c.Data) IndexNames(*c.Data, names);
}

const DataNode* FindNode(const DataNode& node, const std::string* name, const GUID* id) {
  if ((name && node.Name == *name) || (id && node.HasId && node.Id == *id)) return &node;
  for (const ChildObject& c : node.Children)
    if (c.Data)
      if (const DataNode* found = FindNode(*c.Data, name, id)) return found;
  return nullptr;
}

}  // namespace

const DataNode* Document::FindByName(const std::string& name) const {
  // References are resolved once the whole file is read.
  if (!named_) {
    for (const auto& n : TopLevel) IndexNames(*n, names_);
    named_ = true;
  }
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

const DataNode* Document::FindById(const GUID& id) const {
  for (const auto& n : TopLevel)
    if (const DataNode* found = FindNode(*n, nullptr, &id)) return found;
  return nullptr;
}

namespace {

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

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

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

  // The data's common case without building tokens: passes over separators
  // and reads a text number if one comes next. False, with nothing but
  // separators consumed, when something else comes (or the binary form,
  // or a token already peeked at): the caller goes on with Peek.
  bool NextTextNumber(double& out) {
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
    if ((q == end_ || kDelimiters.Has(*q)) && digits > 0 && digits <= 19 && mantissa <= (uint64_t(1) << 53) &&
        fraction <= 22) {
      double v = double(mantissa) / kPowersOfTen[fraction];
      out = negative ? -v : v;
      p_ = q;
      return true;
    }
    while (q < end_ && !kDelimiters.Has(*q)) ++q;
    if (!ParseNumber(reinterpret_cast<const char*>(p_), reinterpret_cast<const char*>(q), out)) return false;
    p_ = q;
    return true;
  }
  int FloatBytes() const { return floatBytes_; }

 private:
  Token Error() {
    Token t;
    t.Type = T_ERROR;
    return t;
  }

  Token ReadBinary() {
    Token t;
    if (end_ - p_ < 2) {
      if (p_ != end_) return Error();
      return t;  // T_END
    }
    t.Type = ReadU16(p_);
    p_ += 2;
    switch (t.Type) {
      case T_NAME:
      case T_STRING: {
        if (end_ - p_ < 4) return Error();
        uint32_t count = ReadU32(p_);
        p_ += 4;
        if (count > size_t(end_ - p_)) return Error();
        t.Text = std::string_view(reinterpret_cast<const char*>(p_), count);
        p_ += count;
        // A string is followed by its terminator (a separator token), which
        // the value reader skips like any separator.
        break;
      }
      case T_INTEGER:
        if (end_ - p_ < 4) return Error();
        t.Number = ReadU32(p_);
        p_ += 4;
        break;
      case T_GUID:
        if (end_ - p_ < 16) return Error();
        t.Id.Data1 = ReadU32(p_);
        t.Id.Data2 = ReadU16(p_ + 4);
        t.Id.Data3 = ReadU16(p_ + 6);
        std::memcpy(t.Id.Data4, p_ + 8, 8);
        p_ += 16;
        break;
      case T_INTEGER_LIST:
      case T_FLOAT_LIST: {
        if (end_ - p_ < 4) return Error();
        uint32_t count = ReadU32(p_);
        p_ += 4;
        size_t elem = t.Type == T_INTEGER_LIST ? 4 : size_t(floatBytes_);
        if (count > size_t(end_ - p_) / elem) return Error();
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
        return Error();
    }
    return t;
  }

  // The plain decimal form ("-12.375"): digits with at most one point. Sets
  // the value when it is exact in a double after one correctly rounded
  // division (so the same as the general parser gives); false otherwise.
  static bool ParsePlainDecimal(const char* b, const char* e, double& out) {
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
    if (digits == 0 || mantissa > (uint64_t(1) << 53) || fraction > 22) return false;
    double v = double(mantissa) / kPowersOfTen[fraction];
    out = negative ? -v : v;
    return true;
  }

  // A whole text token as a number ("+" allowed in front).
  static bool ParseNumber(const char* b, const char* e, double& out) {
    if (ParsePlainDecimal(b, e, out)) return true;
    if (b < e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
  }

  Token ReadText() {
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
        if (q == end_ || *q != '>') return Error();
        // Tolerate spaces inside the angle brackets.
        char trimmed[64];
        size_t n = 0;
        for (const uint8_t* r = p_ + 1; r < q; ++r)
          if (*r != ' ' && *r != '\t') trimmed[n++] = char(*r);
        if (!ParseGuidText(std::string_view(trimmed, n), t.Id)) return Error();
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
        if (p_ == end_) return Error();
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

constexpr int kMaxNesting = 128;
constexpr int kMaxTemplateDepth = 16;

bool IsSeparator(int type) { return type == T_COMMA || type == T_SEMICOLON; }

struct PrimitiveName {
  const char* Name;
  int Token;
  MemberKind Kind;
};
const PrimitiveName kPrimitives[] = {
    {"WORD", T_WORD, MemberKind::Word},       {"DWORD", T_DWORD, MemberKind::Dword},
    {"FLOAT", T_FLOAT, MemberKind::Float},    {"DOUBLE", T_DOUBLE, MemberKind::Double},
    {"CHAR", T_CHAR, MemberKind::Char},       {"UCHAR", T_UCHAR, MemberKind::UChar},
    {"BYTE", -1, MemberKind::UChar},          {"SWORD", T_SWORD, MemberKind::Word},
    {"SDWORD", T_SDWORD, MemberKind::Dword},  {"STRING", T_LPSTR, MemberKind::String},
    {"LPSTR", -1, MemberKind::String},        {"CSTRING", T_CSTRING, MemberKind::String},
    {"UNICODE", T_UNICODE, MemberKind::String},
};


class Parser {
 public:
  Parser(Tokenizer& tokens, Document& doc, const TemplateSet* standard)
      : t_(tokens), doc_(doc), standard_(standard) {}

  HRESULT Run() {
    for (;;) {
      const Token& tok = t_.Peek();
      if (tok.Type == T_END) return DXFILE_OK;
      if (tok.Type == T_TEMPLATE || (tok.Type == T_NAME && tok.Text == "template")) {
        t_.Next();
        if (!ReadTemplate()) return DXFILEERR_PARSEERROR;
      } else if (tok.Type == T_NAME) {
        std::unique_ptr<DataNode> node;
        if (!ReadDataObject(node, 0)) return DXFILEERR_PARSEERROR;
        if (node) doc_.TopLevel.push_back(std::move(node));
      } else if (IsSeparator(tok.Type)) {
        t_.Next();
      } else if (tok.Type == T_OBRACE) {
        // A reference at the top level means nothing; pass over it.
        ChildObject ignored;
        if (!ReadReference(ignored)) return DXFILEERR_PARSEERROR;
      } else {
        return DXFILEERR_PARSEERROR;
      }
    }
  }

 private:
  bool Expect(int type) { return t_.Next().Type == type; }

  bool ReadName(std::string& out) {
    Token tok = t_.Next();
    if (tok.Type != T_NAME) return false;
    out = tok.Text;
    return true;
  }

  // A member type: a primitive keyword or a template name.
  bool ReadMemberType(TemplateMember& m) {
    Token tok = t_.Next();
    for (const PrimitiveName& p : kPrimitives) {
      if ((tok.Type == T_NAME && tok.Text == p.Name) || (p.Token >= 0 && tok.Type == p.Token)) {
        m.Kind = p.Kind;
        return true;
      }
    }
    if (tok.Type != T_NAME) return false;
    m.Kind = MemberKind::Template;
    m.TypeName = tok.Text;
    return true;
  }

  bool ReadTemplate() {
    Template tmpl;
    if (!ReadName(tmpl.Name) || !Expect(T_OBRACE)) return false;
    Token id = t_.Next();
    if (id.Type != T_GUID) return false;
    tmpl.Id = id.Id;
    for (;;) {
      const Token& tok = t_.Peek();
      if (tok.Type == T_CBRACE) {
        t_.Next();
        break;
      }
      if (tok.Type == T_OBRACKET) {
        // Restrictions ("[...]" or a list of allowed templates): children
        // are not checked against them.
        t_.Next();
        for (;;) {
          Token r = t_.Next();
          if (r.Type == T_CBRACKET) break;
          if (r.Type == T_END || r.Type == T_ERROR) return false;
        }
        continue;
      }
      TemplateMember m;
      bool isArray = false;
      if (tok.Type == T_ARRAY || (tok.Type == T_NAME && tok.Text == "array")) {
        t_.Next();
        isArray = true;
      }
      if (!ReadMemberType(m)) return false;
      if (t_.Peek().Type == T_NAME) m.Name = t_.Next().Text;
      while (isArray && t_.Peek().Type == T_OBRACKET) {
        t_.Next();
        Token dim = t_.Next();
        ArrayDim d;
        if (dim.Type == T_INTEGER || dim.Type == T_NUMBER) {
          if (!(dim.Number >= 0 && dim.Number <= 4294967295.0)) return false;  // NaN included
          d.Value = uint32_t(dim.Number);
        } else if (dim.Type == T_NAME) {
          d.IsConstant = false;
          d.MemberName = dim.Text;
        } else {
          return false;
        }
        if (!Expect(T_CBRACKET)) return false;
        m.Dims.push_back(d);
      }
      if (isArray && m.Dims.empty()) return false;
      if (!Expect(T_SEMICOLON)) return false;
      // A size names the latest integer member before the array.
      for (ArrayDim& d : m.Dims) {
        if (d.IsConstant) continue;
        tmpl.SizedByMembers = true;
        for (size_t j = tmpl.Members.size(); j > 0; --j) {
          const TemplateMember& earlier = tmpl.Members[j - 1];
          if (earlier.Dims.empty() && earlier.Kind != MemberKind::Template && earlier.Kind != MemberKind::String &&
              earlier.Name == d.MemberName) {
            d.MemberIndex = int(j - 1);
            break;
          }
        }
      }
      tmpl.Members.push_back(std::move(m));
    }
    // The loaders rely on the standard templates' layouts (strings are
    // pointers): a declaration that reuses a standard name or id gets the
    // standard layout, whatever the file says.
    if (standard_) {
      const Template* known = standard_->FindExact(tmpl.Name);
      if (!known) known = standard_->FindById(tmpl.Id);
      if (known) {
        Template copy = *known;
        copy.Name = tmpl.Name;
        doc_.Templates.Add(copy);
        if (tmpl.Name != known->Name) doc_.Templates.Add(*known);
        return true;
      }
    }
    doc_.Templates.Add(tmpl);
    return true;
  }

  // The next number of the data, from a text number or a binary list.
  bool NextNumber(double& out) {
    if (listLeft_ > 0) {
      if (listFloat_) {
        if (t_.FloatBytes() == 8) {
          double d;
          std::memcpy(&d, list_, 8);
          out = d;
          list_ += 8;
        } else {
          float f;
          std::memcpy(&f, list_, 4);
          out = f;
          list_ += 4;
        }
      } else {
        out = ReadU32(list_);
        list_ += 4;
      }
      --listLeft_;
      return true;
    }
    if (t_.NextTextNumber(out)) return true;
    for (;;) {
      const Token& tok = t_.Peek();
      if (IsSeparator(tok.Type)) {
        t_.Next();
        continue;
      }
      if (tok.Type == T_NUMBER || tok.Type == T_INTEGER) {
        out = tok.Number;
        t_.Next();
        return true;
      }
      if (tok.Type == T_INTEGER_LIST || tok.Type == T_FLOAT_LIST) {
        Token list = t_.Next();
        if (list.ListCount == 0) continue;
        list_ = list.List;
        listLeft_ = list.ListCount;
        listFloat_ = list.Type == T_FLOAT_LIST;
        return NextNumber(out);
      }
      return false;
    }
  }

  bool NextString(std::string_view& out) {
    if (listLeft_ > 0) return false;
    for (;;) {
      const Token& tok = t_.Peek();
      if (IsSeparator(tok.Type)) {
        t_.Next();
        continue;
      }
      if (tok.Type == T_STRING || tok.Type == T_NAME) {
        out = t_.Next().Text;
        return true;
      }
      return false;
    }
  }

  // node.Data grows in steps and is cut to the bytes written (used_) once
  // the members are read.
  template <typename T>
  void Append(std::vector<uint8_t>& data, T value) {
    if (data.size() - used_ < sizeof(T)) data.resize(std::max(used_ + sizeof(T), data.size() * 2 + 64));
    std::memcpy(data.data() + used_, &value, sizeof(T));
    used_ += sizeof(T);
  }

  // One value of a member; a template member's instance is read by the
  // caller, which has looked its template up once.
  bool ReadValue(const TemplateMember& m, DataNode& node, uint32_t* integerOut) {
    if (m.Kind == MemberKind::String) {
      std::string_view text;
      if (!NextString(text)) return false;
      doc_.Strings.emplace_back(text);
      Append(node.Data, doc_.Strings.back().c_str());
      return true;
    }
    double v;
    if (!NextNumber(v)) return false;
    // An integer member takes a signed or an unsigned 32-bit value; a NaN,
    // an infinity or anything beyond is malformed data.
    bool inRange = v > -2147483649.0 && v < 4294967296.0;
    if (!inRange && m.Kind != MemberKind::Float && m.Kind != MemberKind::Double) return false;
    auto asInteger = [](double d) -> uint32_t { return d >= 0 ? uint32_t(d) : uint32_t(int32_t(d)); };
    switch (m.Kind) {
      case MemberKind::Word: Append(node.Data, uint16_t(asInteger(v))); break;
      case MemberKind::Dword: Append(node.Data, asInteger(v)); break;
      case MemberKind::Float: Append(node.Data, float(v)); break;
      case MemberKind::Double: Append(node.Data, v); break;
      case MemberKind::Char:
      case MemberKind::UChar: Append(node.Data, uint8_t(asInteger(v))); break;
      default: return false;
    }
    // A real number beyond 32 bits sizing an array counts more elements than
    // any file holds.
    if (integerOut) *integerOut = inRange ? asInteger(v) : 0xFFFFFFFFu;
    return true;
  }

  // Reads one instance of a template's members into node.Data. With slots,
  // records where each member lies (for GetData by member name).
  bool ReadMembers(const Template& tmpl, DataNode& node, int depth, std::vector<MemberSlot>* slots) {
    // Integer values of this instance's members, by member, for arrays
    // sized by them.
    const size_t countsBase = counts_.size();
    struct Restore {
      std::vector<uint32_t>& counts;
      size_t size;
      ~Restore() { counts.resize(size); }
    } restore{counts_, countsBase};
    if (tmpl.SizedByMembers) counts_.resize(countsBase + tmpl.Members.size());
    for (size_t index = 0; index < tmpl.Members.size(); ++index) {
      const TemplateMember& m = tmpl.Members[index];
      size_t start = used_;
      // Looked up once for the whole array; null when it cannot be read.
      const Template* sub = nullptr;
      if (m.Kind == MemberKind::Template && depth < kMaxTemplateDepth) sub = doc_.Templates.Find(m.TypeName);
      if (m.Dims.empty()) {
        uint32_t value = 0;
        if (m.Kind == MemberKind::Template) {
          if (!sub || !ReadMembers(*sub, node, depth + 1, nullptr)) return false;
        } else {
          if (!ReadValue(m, node, &value)) return false;
          if (tmpl.SizedByMembers) counts_[countsBase + index] = value;
        }
      } else {
        uint64_t total = 1;
        for (const ArrayDim& d : m.Dims) {
          uint64_t n = d.Value;
          if (!d.IsConstant) {
            if (d.MemberIndex < 0 || size_t(d.MemberIndex) >= index) return false;
            n = counts_[countsBase + size_t(d.MemberIndex)];
          }
          total *= n;
          // Every element takes at least one byte of the file (or of a
          // list already read): a larger count is a lie.
          if (total > t_.Remaining() + listLeft_ + 1) return false;
        }
        for (uint64_t i = 0; i < total; ++i) {
          if (m.Kind == MemberKind::Template ? !sub || !ReadMembers(*sub, node, depth + 1, nullptr)
                                             : !ReadValue(m, node, nullptr))
            return false;
          if (i == 0 && depth == 0) {
            // Room for the rest as big as the first, within a bound set by
            // what is left to read.
            uint64_t first = used_ - start;
            if (first * total <= 16 * (uint64_t(t_.Remaining()) + 8 * listLeft_ + 64) &&
                start + first * total > node.Data.size())
              node.Data.resize(start + size_t(first * total));
          }
        }
      }
      if (slots) slots->push_back({m.Name, start, used_ - start});
    }
    return true;
  }

  bool ReadReference(ChildObject& ref) {
    if (!Expect(T_OBRACE)) return false;
    for (;;) {
      Token tok = t_.Next();
      if (tok.Type == T_CBRACE) return !ref.RefName.empty() || ref.RefHasId;
      if (tok.Type == T_NAME || tok.Type == T_NUMBER) {
        if (!ref.RefName.empty()) return false;
        ref.RefName = tok.Text;
      } else if (tok.Type == T_GUID) {
        ref.RefId = tok.Id;
        ref.RefHasId = true;
      } else if (!IsSeparator(tok.Type)) {
        return false;
      }
    }
  }

  // Passes over the body of an object whose template is unknown.
  bool SkipBody() {
    int level = 1;
    while (level > 0) {
      Token tok = t_.Next();
      if (tok.Type == T_OBRACE) ++level;
      else if (tok.Type == T_CBRACE) --level;
      else if (tok.Type == T_END || tok.Type == T_ERROR) return false;
    }
    return true;
  }

  // TemplateName [name] [<guid>] { members children }. An object of an
  // unknown template is read past and gives no node.
  bool ReadDataObject(std::unique_ptr<DataNode>& out, int nesting) {
    if (nesting > kMaxNesting) return false;
    std::string templateName;
    if (!ReadName(templateName)) return false;
    auto node = std::make_unique<DataNode>();
    int type = t_.Peek().Type;
    if (type == T_NAME || type == T_NUMBER) {
      node->Name = t_.Next().Text;
      type = t_.Peek().Type;
    }
    if (type == T_GUID) {
      node->Id = t_.Next().Id;
      node->HasId = true;
    }
    if (!Expect(T_OBRACE)) return false;
    const Template* tmpl = doc_.Templates.Find(templateName);
    if (!tmpl) return SkipBody();
    node->Type = tmpl->Id;
    node->TemplateName = templateName;
    listLeft_ = 0;
    used_ = 0;
    if (!ReadMembers(*tmpl, *node, 0, &node->Members)) return false;
    node->Data.resize(used_);
    // Values left in a binary list belong to no member.
    listLeft_ = 0;
    for (;;) {
      const Token& tok = t_.Peek();
      if (tok.Type == T_CBRACE) {
        t_.Next();
        break;
      }
      if (tok.Type == T_NAME) {
        ChildObject child;
        if (!ReadDataObject(child.Data, nesting + 1)) return false;
        if (child.Data) node->Children.push_back(std::move(child));
      } else if (tok.Type == T_OBRACE) {
        ChildObject child;
        if (!ReadReference(child)) return false;
        node->Children.push_back(std::move(child));
      } else if (IsSeparator(tok.Type) || tok.Type == T_NUMBER || tok.Type == T_STRING ||
                 tok.Type == T_INTEGER || tok.Type == T_INTEGER_LIST || tok.Type == T_FLOAT_LIST) {
        t_.Next();  // stray data after the members
      } else {
        return false;
      }
    }
    out = std::move(node);
    return true;
  }

  Tokenizer& t_;
  Document& doc_;
  const TemplateSet* standard_;
  const uint8_t* list_ = nullptr;
  uint32_t listLeft_ = 0;
  std::vector<uint32_t> counts_;
  size_t used_ = 0;  // bytes written to the data of the node being read
  bool listFloat_ = false;
};

// MSZIP: after the header a DWORD with the whole uncompressed size, then
// blocks of WORD uncompressed size, WORD compressed size, "CK" and raw
// deflate data that may refer back into the previous blocks' output.
bool InflateMsZip(const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
  if (n < 4) return false;
  uint32_t total = ReadU32(p);
  p += 4;
  n -= 4;
  // The header's size is only a claim: room for what the data plausibly
  // gives, growing from there, so that a few bytes cannot make it reserve
  // megabytes.
  out.reserve(std::min<size_t>(total, 16 * n));
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  bool ok = true;
  std::vector<uint8_t> block;
  while (n > 0) {
    if (n < 6) { ok = false; break; }
    uint16_t plain = ReadU16(p);
    uint16_t packed = ReadU16(p + 2);
    p += 4;
    n -= 4;
    if (packed < 2 || packed > n || p[0] != 'C' || p[1] != 'K') { ok = false; break; }
    inflateReset(&z);
    if (!out.empty()) {
      size_t dict = std::min<size_t>(out.size(), 32768);
      inflateSetDictionary(&z, out.data() + out.size() - dict, uInt(dict));
    }
    block.assign(plain, 0);
    z.next_in = const_cast<Bytef*>(p + 2);
    z.avail_in = packed - 2u;
    z.next_out = block.data();
    z.avail_out = plain;
    int r = inflate(&z, Z_FINISH);
    size_t produced = plain - z.avail_out;
    out.insert(out.end(), block.begin(), block.begin() + long(produced));
    if (r != Z_STREAM_END || produced != plain) { ok = false; break; }
    p += packed;
    n -= packed;
  }
  inflateEnd(&z);
  // The declared size counts the 16-byte header too.
  return ok && uint64_t(out.size()) + 16 == total;
}

}  // namespace

namespace {

HRESULT Parse(const uint8_t* bytes, size_t size, const TemplateSet& known, const TemplateSet* standard, Document& doc);

const TemplateSet* StandardSet() {
  static const TemplateSet* set = [] {
    static Document doc;
    Parse(reinterpret_cast<const uint8_t*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES, TemplateSet(), nullptr, doc);
    return &doc.Templates;
  }();
  return set;
}

}  // namespace

HRESULT ParseXFile(const uint8_t* bytes, size_t size, const TemplateSet& known, Document& doc) {
  return Parse(bytes, size, known, StandardSet(), doc);
}

namespace {

HRESULT Parse(const uint8_t* bytes, size_t size, const TemplateSet& known, const TemplateSet* standard, Document& doc) {
  if (size < 16 || std::memcmp(bytes, "xof ", 4) != 0) return DXFILEERR_BADFILETYPE;
  if (std::memcmp(bytes + 4, "0302", 4) != 0 && std::memcmp(bytes + 4, "0303", 4) != 0)
    return DXFILEERR_BADFILEVERSION;
  int floatBytes;
  if (std::memcmp(bytes + 12, "0032", 4) == 0) floatBytes = 4;
  else if (std::memcmp(bytes + 12, "0064", 4) == 0) floatBytes = 8;
  else return DXFILEERR_BADFILEFLOATSIZE;
  const uint8_t* body = bytes + 16;
  size_t bodySize = size - 16;
  bool binary;
  std::vector<uint8_t> inflated;
  bool inflateFailed = false;
  if (std::memcmp(bytes + 8, "txt ", 4) == 0) binary = false;
  else if (std::memcmp(bytes + 8, "bin ", 4) == 0) binary = true;
  else if (std::memcmp(bytes + 8, "tzip", 4) == 0 || std::memcmp(bytes + 8, "bzip", 4) == 0) {
    binary = bytes[8] == 'b';
    inflateFailed = !InflateMsZip(body, bodySize, inflated);
    body = inflated.data();
    bodySize = inflated.size();
  } else {
    return DXFILEERR_BADFILECOMPRESSIONTYPE;
  }
  doc.Templates = known;
  Tokenizer tokens(body, bodySize, binary, floatBytes);
  Parser parser(tokens, doc, standard);
  HRESULT hr = parser.Run();
  if (hr == DXFILE_OK && inflateFailed) hr = DXFILEERR_BADFILE;
  doc.Error = hr;
  return DXFILE_OK;
}

}  // namespace

namespace {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  // One read of the size the file has now; whatever follows (a file still
  // growing, or one with no size, like a pipe) in chunks after it.
  struct stat info;
  if (fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    out.resize(size_t(info.st_size));
    out.resize(std::fread(out.data(), 1, out.size(), f));
  }
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Finds each component of a relative or absolute path without regard to
// letter case, as Windows would.
bool ResolveCaseInsensitive(const std::string& path, std::string& resolved) {
  std::string current = path.empty() || path[0] != '/' ? "." : "";
  size_t pos = path.empty() || path[0] != '/' ? 0 : 1;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    std::string dir = current.empty() ? "/" : current;
    std::string match;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        if (part == e->d_name) { match = e->d_name; break; }
        if (match.empty() && strcasecmp(part.c_str(), e->d_name) == 0) match = e->d_name;
      }
      closedir(d);
    }
    if (match.empty()) return false;
    current += "/" + match;
  }
  resolved = current;
  return true;
}

}  // namespace

bool ReadHostFile(const char* path, std::vector<uint8_t>& out) {
  if (!path || !*path) return false;
  std::string host(path);
  for (char& c : host)
    if (c == '\\') c = '/';
  if (ReadWholeFile(host, out)) return true;
  std::string resolved;
  return ResolveCaseInsensitive(host, resolved) && ReadWholeFile(resolved, out);
}

}  // namespace xfile
