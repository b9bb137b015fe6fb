#pragma once
// Small .x files that once cost work or memory far beyond their size:
// templates whose instances read nothing yet multiply, in text and binary
// form, and compressed bodies that inflate past the size they declare.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace hostile {

// Writes the same token stream as text and as binary.
class XTokens {
 public:
  explicit XTokens(bool binary) : binary_(binary) { out_ = binary ? "xof 0302bin 0032" : "xof 0302txt 0032\n"; }

  XTokens& Name(const std::string& name) {
    if (!binary_) return Text(name);
    Word(1), Dword(uint32_t(name.size())), out_ += name;
    return *this;
  }
  XTokens& Integer(uint32_t value) {
    if (!binary_) return Text(std::to_string(value));
    Word(3), Dword(value);
    return *this;
  }
  // A template's id: <n-0-0-0-0>.
  XTokens& Id(uint32_t n) {
    if (!binary_) {
      char text[48];
      std::snprintf(text, sizeof text, "<%08X-0000-0000-0000-000000000000>", n);
      return Text(text);
    }
    Word(5), Dword(n), Dword(0), Dword(0), Dword(0);
    return *this;
  }
  XTokens& Template() { return binary_ ? Word(31) : Text("template"); }
  XTokens& Array() { return binary_ ? Word(52) : Text("array"); }
  XTokens& Dword() { return binary_ ? Word(41) : Text("DWORD"); }
  XTokens& Open() { return binary_ ? Word(10) : Text("{"); }
  XTokens& Close() { return binary_ ? Word(11) : Text("}"); }
  XTokens& OpenBracket() { return binary_ ? Word(14) : Text("["); }
  XTokens& CloseBracket() { return binary_ ? Word(15) : Text("]"); }
  XTokens& Semicolon() { return binary_ ? Word(20) : Text(";"); }

  const std::string& Bytes() const { return out_; }

 private:
  XTokens& Text(const std::string& text) {
    out_ += text;
    out_ += ' ';
    return *this;
  }
  XTokens& Word(uint16_t v) {
    out_.append(reinterpret_cast<const char*>(&v), 2);
    return *this;
  }
  XTokens& Dword(uint32_t v) {
    out_.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }

  bool binary_;
  std::string out_;
};

enum class Tower {
  TemplatesOfTemplates,  // T0 {}, each Tk ten members of T(k-1)
  ZeroLengthArrayBottom,  // the same over T0 { array DWORD none[0]; }
  EmptyTemplateArrays,    // T0 {}, each Tk one array of 1000 T(k-1)
};


// Templates T0..T(levels-1) as the shape says, then one object of the top
// one. An instance reads no token at all, yet stands for 10^15 (or 10^18)
// instances of T0. Arrays are checked against the bytes still to come, so
// separators after the object give them room. With a triangle, a Mesh of
// one face follows the object.
inline std::string TowerXFile(Tower shape, bool binary, int levels = 0, bool triangle = false) {
  const bool arrays = shape == Tower::EmptyTemplateArrays;
  if (levels == 0) levels = arrays ? 7 : 16;
  XTokens x(binary);
  for (int k = 0; k < levels; ++k) {
    x.Template().Name("T" + std::to_string(k)).Open().Id(0x7E570000u + uint32_t(k));
    if (k == 0) {
      if (shape == Tower::ZeroLengthArrayBottom)
        x.Array().Dword().Name("none").OpenBracket().Integer(0).CloseBracket().Semicolon();
    } else if (arrays) {
      x.Array().Name("T" + std::to_string(k - 1)).Name("many").OpenBracket().Integer(1000).CloseBracket().Semicolon();
    } else {
      for (int i = 0; i < 10; ++i) x.Name("T" + std::to_string(k - 1)).Name("m" + std::to_string(i)).Semicolon();
    }
    x.Close();
  }
  x.Name("T" + std::to_string(levels - 1)).Open().Close();
  if (triangle) {
    x.Name("Mesh").Open();
    for (uint32_t v : {3u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 1u, 0u, 1u, 3u, 0u, 1u, 2u}) x.Integer(v).Semicolon();
    x.Close();
  }
  if (arrays)
    for (int i = 0; i < 600; ++i) x.Semicolon();
  return x.Bytes();
}

// `templates` empty templates declared in lower case ("t0"...), then one
// of `members` members naming them in upper case ("T0"...), and an object
// of it: every member is a lookup in another letter case.
inline std::string NamesInAnotherCaseXFile(int templates, int members, bool binary) {
  XTokens x(binary);
  for (int k = 0; k < templates; ++k) x.Template().Name("t" + std::to_string(k)).Open().Id(uint32_t(k)).Close();
  x.Template().Name("Wide").Open().Id(0x7E57FFFFu);
  for (int i = 0; i < members; ++i) x.Name("T" + std::to_string(i % templates)).Name("m").Semicolon();
  x.Close().Name("Wide").Open().Close();
  return x.Bytes();
}

struct TowerCase {
  std::string What;
  std::string File;
  bool Shallow;  // a hundred or a thousand instances of T0: readable
};

// Every shape in text and binary, deep and shallow.
inline std::vector<TowerCase> TowerCases(bool triangle) {
  const std::pair<Tower, const char*> shapes[] = {{Tower::TemplatesOfTemplates, "templates of templates"},
                                                  {Tower::ZeroLengthArrayBottom, "zero-length array at the bottom"},
                                                  {Tower::EmptyTemplateArrays, "arrays of empty templates"}};
  std::vector<TowerCase> cases;
  for (const auto& [shape, name] : shapes) {
    for (bool binary : {false, true}) {
      const int shallow = shape == Tower::EmptyTemplateArrays ? 2 : 3;
      for (int levels : {shallow, 0}) {
        cases.push_back({std::string(name) + (binary ? ", binary" : ", text") + (levels ? ", shallow" : ""),
                         TowerXFile(shape, binary, levels, triangle), levels != 0});
      }
    }
  }
  return cases;
}

// A compressed .x file ("tzip") of `blocks` blocks of 32 KB of zeros each
// (about 40 bytes apiece) that declares `declared` bytes in all, header
// included.
inline std::vector<uint8_t> ZeroBlocksMsZip(size_t blocks, uint32_t declared) {
  const std::vector<uint8_t> zeros(32768, 0);
  std::vector<uint8_t> packed(compressBound(uLong(zeros.size())));
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  z.next_in = const_cast<Bytef*>(zeros.data());
  z.avail_in = uInt(zeros.size());
  z.next_out = packed.data();
  z.avail_out = uInt(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);

  const std::string header = "xof 0302tzip0032";
  std::vector<uint8_t> file(header.begin(), header.end());
  auto put16 = [&](uint32_t v) { file.push_back(uint8_t(v)), file.push_back(uint8_t(v >> 8)); };
  put16(declared), put16(declared >> 16);
  file.reserve(file.size() + blocks * (packed.size() + 6));
  for (size_t i = 0; i < blocks; ++i) {
    put16(uint32_t(zeros.size()));
    put16(uint32_t(packed.size() + 2));
    file.push_back('C'), file.push_back('K');
    file.insert(file.end(), packed.begin(), packed.end());
  }
  return file;
}

// How many zero blocks make a file of about this many bytes.
inline size_t ZeroBlocksFor(size_t fileBytes) {
  const size_t one = ZeroBlocksMsZip(1, 0).size() - 20;
  return (fileBytes - 20) / one;
}

}  // namespace hostile
