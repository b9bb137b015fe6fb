// Template declarations and data objects of the .x format, read from its
// token stream into a document.
#include <algorithm>
#include <cstring>

#include "MsZip.h"
#include "XFileDocument.h"
#include "XFileTokens.h"

namespace xfile {

namespace {

constexpr int kMaxNesting = 128;
constexpr int kMaxTemplateDepth = 16;
// Work allowed per byte of the body, and for any file: a member of a
// template that reads nothing costs no byte, so without a budget a few
// declarations multiply into unbounded work. Real files spend about one
// unit for every few bytes.
constexpr uint64_t kWorkPerByte = 16;
constexpr uint64_t kWorkForAnyFile = 4096;
// A compressed body may unpack to far more than its file: its work is
// weighed against the file's bytes as well, within what a second allows.
constexpr uint64_t kWorkPerFileByte = 64;
constexpr uint64_t kWorkForAnyCompressedFile = uint64_t(16) << 20;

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
  // fileBytes: the size of the file the tokens were unpacked from.
  Parser(Tokenizer& tokens, Document& doc, const TemplateSet* standard, size_t fileBytes)
      : t_(tokens),
        doc_(doc),
        standard_(standard),
        work_(kWorkForAnyFile + std::min(kWorkPerByte * tokens.Remaining(),
                                         kWorkForAnyCompressedFile + kWorkPerFileByte * fileBytes)),
        scratch_(doc.Budget) {}

  // Units of work spent so far.
  uint64_t WorkSpent() const { return spent_; }

  HRESULT Run() {
    for (;;) {
      const Token& tok = t_.Peek();
      if (tok.Type == T_END) return DXFILE_OK;
      if (tok.Type == T_TEMPLATE || (tok.Type == T_NAME && tok.Text == "template")) {
        t_.Next();
        if (!ReadTemplate()) return Failure();
      } else if (tok.Type == T_NAME) {
        DataNode* node = nullptr;
        if (!ReadDataObject(node, 0)) return Failure();
        if (node) {
          (lastTop_ ? lastTop_->Next : doc_.FirstTopLevel) = node;
          lastTop_ = node;
        }
      } else if (IsSeparator(tok.Type)) {
        t_.Next();
      } else if (tok.Type == T_OBRACE) {
        // A reference at the top level means nothing; pass over it.
        Reference ignored;
        if (!ReadReference(ignored)) return DXFILEERR_PARSEERROR;
      } else {
        return DXFILEERR_PARSEERROR;
      }
    }
  }

  // Whether the file refers to objects by name or by id.
  bool NamesReferred() const { return namesReferred_; }
  bool IdsReferred() const { return idsReferred_; }

 private:
  // A reference as read, before it is kept.
  struct Reference {
    std::string Name;
    GUID Id{};
    bool HasId = false;
  };

  bool Expect(int type) { return t_.Next().Type == type; }

  // Why reading stopped: the budget, or the file.
  HRESULT Failure() const { return refused_ ? DXFILEERR_BADALLOC : DXFILEERR_PARSEERROR; }
  // Memory refused: the file is past its budget.
  bool Refuse() {
    refused_ = true;
    return false;
  }

  // Every member read and every array element costs a unit; a file that
  // asks for more than its size allows is malformed.
  bool Spend(uint64_t units) {
    if (units > work_) return false;
    work_ -= units;
    spent_ += units;
    return true;
  }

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
        if (!doc_.Held.Take(TemplateBytes(copy) + (tmpl.Name != known->Name ? TemplateBytes(*known) : 0)))
          return Refuse();
        doc_.Templates.Add(copy);
        if (tmpl.Name != known->Name) doc_.Templates.Add(*known);
        return true;
      }
    }
    if (!doc_.Held.Take(TemplateBytes(tmpl))) return Refuse();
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

  // An object's data is written to data_ (reused for every object, its
  // growth counted) and copied to the arena once the members are read.
  bool Reserve(size_t bytes) {
    if (bytes <= data_.size()) return true;
    if (!scratch_.Take(bytes - data_.size())) return Refuse();
    data_.resize(bytes);
    return true;
  }
  template <typename T>
  bool Append(T value) {
    if (data_.size() - used_ < sizeof(T) && !Reserve(std::max(used_ + sizeof(T), data_.size() * 2 + 64)))
      return false;
    std::memcpy(data_.data() + used_, &value, sizeof(T));
    used_ += sizeof(T);
    return true;
  }

  // One value of a member; a template member's instance is read by the
  // caller, which has looked its template up once.
  bool ReadValue(const TemplateMember& m, uint32_t* integerOut) {
    if (m.Kind == MemberKind::String) {
      std::string_view text;
      if (!NextString(text)) return false;
      const char* copy = doc_.Memory.Copy(text);
      return copy ? Append(copy) : Refuse();
    }
    double v;
    if (!NextNumber(v)) return false;
    // An integer member takes a signed or an unsigned 32-bit value; a NaN,
    // an infinity or anything beyond is malformed data.
    bool inRange = v > -2147483649.0 && v < 4294967296.0;
    if (!inRange && m.Kind != MemberKind::Float && m.Kind != MemberKind::Double) return false;
    auto asInteger = [](double d) -> uint32_t { return d >= 0 ? uint32_t(d) : uint32_t(int32_t(d)); };
    bool appended = false;
    switch (m.Kind) {
      case MemberKind::Word: appended = Append(uint16_t(asInteger(v))); break;
      case MemberKind::Dword: appended = Append(asInteger(v)); break;
      case MemberKind::Float: appended = Append(float(v)); break;
      case MemberKind::Double: appended = Append(v); break;
      case MemberKind::Char:
      case MemberKind::UChar: appended = Append(uint8_t(asInteger(v))); break;
      default: return false;
    }
    if (!appended) return false;
    // A real number beyond 32 bits sizing an array counts more elements than
    // any file holds.
    if (integerOut) *integerOut = inRange ? asInteger(v) : 0xFFFFFFFFu;
    return true;
  }

  // Reads one instance of a template's members into data_. With ends,
  // records where each member ends (for GetData by member name).
  bool ReadMembers(const Template& tmpl, int depth, std::vector<uint32_t>* ends) {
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
      if (!Spend(1)) return false;
      size_t start = used_;
      // Looked up once for the whole array; null when it cannot be read.
      const Template* sub = nullptr;
      if (m.Kind == MemberKind::Template && depth < kMaxTemplateDepth) sub = doc_.Templates.Find(m.TypeName);
      if (m.Dims.empty()) {
        uint32_t value = 0;
        if (m.Kind == MemberKind::Template) {
          if (!sub || !ReadMembers(*sub, depth + 1, nullptr)) return false;
        } else {
          if (!ReadValue(m, &value)) return false;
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
        // Elements of a template that reads nothing take no byte.
        if (!Spend(total)) return false;
        for (uint64_t i = 0; i < total; ++i) {
          if (m.Kind == MemberKind::Template ? !sub || !ReadMembers(*sub, depth + 1, nullptr)
                                             : !ReadValue(m, nullptr))
            return false;
          if (i == 0 && depth == 0) {
            // Room for the rest as big as the first, within a bound set by
            // what is left to read.
            uint64_t first = used_ - start;
            if (first * total <= 16 * (uint64_t(t_.Remaining()) + 8 * listLeft_ + 64) &&
                !Reserve(start + size_t(first * total)))
              return false;
          }
        }
      }
      if (ends) ends->push_back(uint32_t(used_));
    }
    return true;
  }

  bool ReadReference(Reference& ref) {
    if (!Expect(T_OBRACE)) return false;
    for (;;) {
      Token tok = t_.Next();
      if (tok.Type == T_CBRACE) return !ref.Name.empty() || ref.HasId;
      if (tok.Type == T_NAME || tok.Type == T_NUMBER) {
        if (!ref.Name.empty()) return false;
        ref.Name = tok.Text;
      } else if (tok.Type == T_GUID) {
        ref.Id = tok.Id;
        ref.HasId = true;
      } else if (!IsSeparator(tok.Type)) {
        return false;
      }
    }
  }

  // A child reference, kept in the arena.
  bool ReadChildReference(DataNode*& out) {
    Reference ref;
    if (!ReadReference(ref)) return false;
    DataNode* node = doc_.Memory.Make<DataNode>();
    const char* name = node ? doc_.Memory.Copy(ref.Name) : nullptr;
    if (!name) return Refuse();
    node->Name = std::string_view(name, ref.Name.size());
    node->Id = ref.Id;
    node->HasId = ref.HasId;
    namesReferred_ |= !ref.Name.empty();
    idsReferred_ |= ref.HasId;
    out = node;
    return true;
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
  bool ReadDataObject(DataNode*& out, int nesting) {
    out = nullptr;
    if (nesting > kMaxNesting) return false;
    std::string templateName;
    if (!ReadName(templateName)) return false;
    std::string name;
    GUID id{};
    bool hasId = false;
    int type = t_.Peek().Type;
    if (type == T_NAME || type == T_NUMBER) {
      name = t_.Next().Text;
      type = t_.Peek().Type;
    }
    if (type == T_GUID) {
      id = t_.Next().Id;
      hasId = true;
    }
    if (!Expect(T_OBRACE)) return false;
    const Template* tmpl = doc_.Templates.Find(templateName);
    if (!tmpl) return SkipBody();
    DataNode* node = doc_.Memory.Make<DataNode>();
    const char* kept = node && !name.empty() ? doc_.Memory.Copy(name) : nullptr;
    if (!node || (!name.empty() && !kept)) return Refuse();
    node->Tmpl = tmpl;
    if (kept) node->Name = std::string_view(kept, name.size());
    node->Id = id;
    node->HasId = hasId;
    listLeft_ = 0;
    used_ = 0;
    ends_.clear();
    if (!ReadMembers(*tmpl, 0, &ends_)) return false;
    if (used_ && !(node->Data = doc_.Memory.Copy(data_.data(), used_))) return Refuse();
    node->DataSize = uint32_t(used_);
    if (!ends_.empty()) {
      auto* ends = static_cast<uint32_t*>(doc_.Memory.Allocate(ends_.size() * sizeof(uint32_t), alignof(uint32_t)));
      if (!ends) return Refuse();
      std::memcpy(ends, ends_.data(), ends_.size() * sizeof(uint32_t));
      node->MemberEnds = ends;
    }
    // Values left in a binary list belong to no member.
    listLeft_ = 0;
    DataNode* last = nullptr;
    for (;;) {
      const Token& tok = t_.Peek();
      if (tok.Type == T_CBRACE) {
        t_.Next();
        break;
      }
      DataNode* child = nullptr;
      if (tok.Type == T_NAME) {
        if (!ReadDataObject(child, nesting + 1)) return false;
      } else if (tok.Type == T_OBRACE) {
        if (!ReadChildReference(child)) return false;
      } else if (IsSeparator(tok.Type) || tok.Type == T_NUMBER || tok.Type == T_STRING ||
                 tok.Type == T_INTEGER || tok.Type == T_INTEGER_LIST || tok.Type == T_FLOAT_LIST) {
        t_.Next();  // stray data after the members
      } else {
        return false;
      }
      if (child) {
        (last ? last->Next : node->FirstChild) = child;
        last = child;
      }
    }
    out = node;
    return true;
  }

  Tokenizer& t_;
  Document& doc_;
  const TemplateSet* standard_;
  uint64_t work_;  // units left for the rest of the file
  uint64_t spent_ = 0;
  const uint8_t* list_ = nullptr;
  uint32_t listLeft_ = 0;
  std::vector<uint32_t> counts_;
  std::vector<uint8_t> data_;  // the data of the object being read
  BudgetHold scratch_;         // data_'s bytes, counted
  size_t used_ = 0;            // bytes of it written
  std::vector<uint32_t> ends_;
  DataNode* lastTop_ = nullptr;
  bool listFloat_ = false;
  bool refused_ = false;
  bool namesReferred_ = false;
  bool idsReferred_ = false;
};

// The header, then the body: text or binary, inflated first when compressed.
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
  BudgetHold inflatedHold(doc.Budget);
  bool inflateFailed = false;
  if (std::memcmp(bytes + 8, "txt ", 4) == 0) binary = false;
  else if (std::memcmp(bytes + 8, "bin ", 4) == 0) binary = true;
  else if (std::memcmp(bytes + 8, "tzip", 4) == 0 || std::memcmp(bytes + 8, "bzip", 4) == 0) {
    binary = bytes[8] == 'b';
    doc.Compressed = true;
    // What the body unpacks to counts against the file's budget, so the
    // size it declares is weighed before any of it is unpacked.
    const uint32_t declared = bodySize >= 4 ? ReadU32(body) : 0;
    const size_t room = declared > 16 && declared - 16 <= kMaxInflatedBytes ? declared - 16 : 0;
    if (room && !inflatedHold.Take(room)) {
      doc.Error = DXFILEERR_BADALLOC;
      return DXFILE_OK;
    }
    inflateFailed = !InflateMsZip(body, bodySize, inflated, room);
    body = inflated.data();
    bodySize = inflated.size();
  } else {
    return DXFILEERR_BADFILECOMPRESSIONTYPE;
  }
  doc.Templates = known;
  Tokenizer tokens(body, bodySize, binary, floatBytes);
  Parser parser(tokens, doc, standard, size);
  HRESULT hr = parser.Run();
  doc.WorkSpent = parser.WorkSpent();
  if (hr == DXFILE_OK && inflateFailed) hr = DXFILEERR_BADFILE;
  // References are resolved through indexes made once the file is read.
  if (hr != DXFILEERR_BADALLOC && ((parser.NamesReferred() && !doc.IndexNames()) ||
                                   (parser.IdsReferred() && !doc.IndexIds())))
    hr = DXFILEERR_BADALLOC;
  doc.Error = hr;
  doc.ErrorOffset = (doc.Compressed ? 0 : 16) + bodySize - tokens.Remaining();
  return DXFILE_OK;
}

const TemplateSet* StandardSet() {
  static const TemplateSet* set = [] {
    static Document doc;  // without a budget
    Parse(reinterpret_cast<const uint8_t*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES, TemplateSet(), nullptr, doc);
    return &doc.Templates;
  }();
  return set;
}

}  // namespace

HRESULT ParseXFile(const uint8_t* bytes, size_t size, const TemplateSet& known, Document& doc) {
  return Parse(bytes, size, known, StandardSet(), doc);
}

}  // namespace xfile
