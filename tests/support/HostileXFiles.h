#pragma once
// Small .x files that once cost work or memory far beyond their size:
// templates whose instances read nothing yet multiply, in text and binary
// form, and compressed bodies that inflate past the size they declare.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MsZipXFile.h"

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
  // Values of members: one list token in binary, separated numbers in text.
  XTokens& Ints(const std::vector<uint32_t>& values) {
    if (values.empty()) return *this;
    if (binary_) {
      Word(6), Dword(uint32_t(values.size()));
      out_.append(reinterpret_cast<const char*>(values.data()), values.size() * 4);
      return *this;
    }
    for (uint32_t v : values) out_ += std::to_string(v), out_ += ';';
    out_ += ' ';
    return *this;
  }
  XTokens& Floats(const std::vector<float>& values) {
    if (values.empty()) return *this;
    if (binary_) {
      Word(7), Dword(uint32_t(values.size()));
      out_.append(reinterpret_cast<const char*>(values.data()), values.size() * 4);
      return *this;
    }
    char text[32];
    for (float v : values) std::snprintf(text, sizeof text, "%.9g;", double(v)), out_ += text;
    out_ += ' ';
    return *this;
  }
  // A string member and its terminator.
  XTokens& String(const std::string& text) {
    if (!binary_) return Text("\"" + text + "\";");
    Word(2), Dword(uint32_t(text.size())), out_ += text;
    return Semicolon();
  }
  // A reference to an object elsewhere, by name or by id.
  XTokens& Reference(const std::string& name) { return Open().Name(name).Close(); }
  XTokens& ReferenceById(uint32_t id) { return Open().Id(id).Close(); }

  const std::string& Bytes() const { return out_; }
  size_t Size() const { return out_.size(); }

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

// ---- Whole files of the cost families -------------------------------------
//
// Each generator takes the count that sets its size and writes the same
// objects as text or binary; SizedXFile picks the count for a size in bytes
// and MsZipXFile packs any of them into the compressed form.

// A Mesh of the given vertices (three floats each) and faces (a corner count
// and that many indices each); children() writes its child objects.
template <typename Children>
void WriteMesh(XTokens& x, const std::vector<float>& positions, const std::vector<uint32_t>& faceData,
               uint32_t faces, Children children) {
  x.Name("Mesh").Open();
  x.Ints({uint32_t(positions.size() / 3)}).Floats(positions);
  std::vector<uint32_t> counted{faces};
  counted.insert(counted.end(), faceData.begin(), faceData.end());
  x.Ints(counted);
  children();
  x.Close();
}
inline void WriteMesh(XTokens& x, const std::vector<float>& positions, const std::vector<uint32_t>& faceData,
                      uint32_t faces) {
  WriteMesh(x, positions, faceData, faces, [] {});
}

// A triangle with its normal along +y: turned away from a light above, so
// that every one of them throws a shadow edge.
inline const std::vector<float>& UpTriangle() {
  static const std::vector<float> corners = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  return corners;
}

// `count` empty frames, at the top level or as the children of one frame.
inline std::string EmptyObjectsXFile(size_t count, bool binary, bool nested) {
  XTokens x(binary);
  if (nested) x.Name("Frame").Open();
  for (size_t i = 0; i < count; ++i) x.Name("Frame").Open().Close();
  if (nested) x.Close();
  return x.Bytes();
}

// `count` meshes of one triangle each: a record, two meshes and a shadow
// for every few dozen bytes.
inline std::string MinimalMeshesXFile(size_t count, bool binary) {
  XTokens x(binary);
  for (size_t i = 0; i < count; ++i) WriteMesh(x, UpTriangle(), {3, 0, 1, 2}, 1);
  return x.Bytes();
}

// Offset matrices of skin weights: the identity.
inline const std::vector<float>& IdentityMatrix() {
  static const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return identity;
}

// The triangle drawn `faces` times, each time with normals of its own (every
// corner's vertex gets that many copies); more() writes further children of
// the mesh.
template <typename More>
void WriteTriangleWithNormalsPerFace(XTokens& x, size_t faces, More more) {
  std::vector<uint32_t> faceData, normalFaces{uint32_t(faces)};
  std::vector<float> normals;
  for (size_t f = 0; f < faces; ++f) {
    faceData.insert(faceData.end(), {3, 0, 1, 2});
    normalFaces.insert(normalFaces.end(), {3, uint32_t(f), uint32_t(f), uint32_t(f)});
    normals.insert(normals.end(), {float(f), 1, 0});
  }
  WriteMesh(x, UpTriangle(), faceData, uint32_t(faces), [&] {
    x.Name("MeshNormals").Open().Ints({uint32_t(faces)}).Floats(normals).Ints(normalFaces).Close();
    more();
  });
}

inline std::string NormalsOnOneVertexXFile(size_t faces, bool binary) {
  XTokens x(binary);
  WriteTriangleWithNormalsPerFace(x, faces, [] {});
  return x.Bytes();
}

// A white material, optionally naming a texture file.
inline void WriteMaterial(XTokens& x, const std::string& texture, const std::string& name = "", int id = -1) {
  x.Name("Material");
  if (!name.empty()) x.Name(name);
  if (id >= 0) x.Id(uint32_t(id));
  x.Open().Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
  if (!texture.empty()) x.Name("TextureFilename").Open().String(texture).Close();
  x.Close();
}

// `faces` triangles, face f of material f; material(f) writes the list's
// entry for it (a material, or a reference to one).
template <typename Material>
void WriteMaterialPerFace(XTokens& x, size_t faces, Material material) {
  std::vector<uint32_t> faceData, list{uint32_t(faces), uint32_t(faces)};
  for (size_t f = 0; f < faces; ++f) {
    faceData.insert(faceData.end(), {3, 0, 1, 2});
    list.push_back(uint32_t(f));
  }
  WriteMesh(x, UpTriangle(), faceData, uint32_t(faces), [&] {
    x.Name("MeshMaterialList").Open().Ints(list);
    for (size_t f = 0; f < faces; ++f) material(f);
    x.Close();
  });
}

// `faces` triangles, each with a material of its own: as many attribute
// ranges as materials. With a texture, every material names the same file.
inline std::string MaterialPerFaceXFile(size_t faces, bool binary, const std::string& texture = "") {
  XTokens x(binary);
  WriteMaterialPerFace(x, faces, [&](size_t) { WriteMaterial(x, texture); });
  return x.Bytes();
}

// `faces` triangles whose materials stand at the top level, named and with
// ids, and are referred to from the mesh's list by name or by id.
inline std::string MaterialsByReferenceXFile(size_t faces, bool binary, bool byId) {
  XTokens x(binary);
  for (size_t f = 0; f < faces; ++f) WriteMaterial(x, "", "m" + std::to_string(f), int(f));
  WriteMaterialPerFace(x, faces, [&](size_t f) {
    byId ? x.ReferenceById(uint32_t(f)) : x.Reference("m" + std::to_string(f));
  });
  return x.Bytes();
}

// `frames` named frames, then an animation set whose animations each drive
// one of them, found by name.
inline std::string FramesAndAnimationsXFile(size_t frames, bool binary) {
  XTokens x(binary);
  for (size_t i = 0; i < frames; ++i) x.Name("Frame").Name("f" + std::to_string(i)).Open().Close();
  x.Name("AnimationSet").Open();
  for (size_t i = 0; i < frames; ++i) {
    x.Name("Animation").Open().Reference("f" + std::to_string(i));
    x.Name("AnimationKey").Open().Ints({2, 1, 0, 3}).Floats({float(i), 0, 0}).Close();
    x.Close();
  }
  x.Close();
  return x.Bytes();
}

// Skin weights of one bone per triangle of a frame's mesh: the bones are
// bound to frames by name.
inline std::string BonesOfFramesXFile(size_t bones, bool binary) {
  XTokens x(binary);
  for (size_t i = 0; i < bones; ++i) x.Name("Frame").Name("b" + std::to_string(i)).Open().Close();
  std::vector<float> positions;
  std::vector<uint32_t> faceData;
  for (size_t i = 0; i < bones; ++i) {
    positions.insert(positions.end(), {float(i), 0, 0, float(i) + 1, 0, 0, float(i), 0, 1});
    faceData.insert(faceData.end(), {3, uint32_t(3 * i), uint32_t(3 * i + 1), uint32_t(3 * i + 2)});
  }
  WriteMesh(x, positions, faceData, uint32_t(bones), [&] {
    for (size_t i = 0; i < bones; ++i) {
      x.Name("SkinWeights").Open().String("b" + std::to_string(i));
      std::vector<float> weights = {1, 1, 1};
      weights.insert(weights.end(), IdentityMatrix().begin(), IdentityMatrix().end());
      x.Ints({3, uint32_t(3 * i), uint32_t(3 * i + 1), uint32_t(3 * i + 2)}).Floats(weights).Close();
    }
  });
  return x.Bytes();
}

// `faces` triangles that share no corner, all turned away from a light
// above: every edge is on the shadow's outline.
inline std::string SeparateTrianglesXFile(size_t faces, bool binary) {
  XTokens x(binary);
  std::vector<float> positions;
  std::vector<uint32_t> faceData;
  for (size_t f = 0; f < faces; ++f) {
    const float at = float(f % 1000), row = float(f / 1000);
    positions.insert(positions.end(), {at, 0, row, at + 1, 0, row, at, 0, row + 1});
    faceData.insert(faceData.end(), {3, uint32_t(3 * f), uint32_t(3 * f + 1), uint32_t(3 * f + 2)});
  }
  WriteMesh(x, positions, faceData, uint32_t(faces));
  return x.Bytes();
}

// `vertices` vertices at the origin under one triangle.
inline std::string BigMeshXFile(size_t vertices, bool binary) {
  XTokens x(binary);
  WriteMesh(x, std::vector<float>(3 * std::max<size_t>(vertices, 3), 0.0f), {3, 0, 1, 2}, 1);
  return x.Bytes();
}

// The text header and nothing but blanks.
inline std::string BlanksXFile(size_t bytes) {
  std::string file = "xof 0302txt 0032\n";
  file.append(bytes > file.size() ? bytes - file.size() : 0, ' ');
  return file;
}

// `meshes` one-triangle meshes inside one frame of a name `nameBytes` long:
// each level mesh keeps its frame's name.
inline std::string LongNameMeshesXFile(size_t meshes, size_t nameBytes, bool binary) {
  XTokens x(binary);
  x.Name("Frame").Name(std::string(nameBytes, 'n')).Open();
  for (size_t i = 0; i < meshes; ++i) WriteMesh(x, UpTriangle(), {3, 0, 1, 2}, 1);
  x.Close();
  return x.Bytes();
}

// A triangle drawn `faces` times with normals of its own (its vertices get
// that many copies), weighted `entries` times to one bone through the first
// vertex: every entry applies to every copy.
inline std::string WeightsOnCopiesXFile(size_t faces, size_t entries, bool binary) {
  XTokens x(binary);
  x.Name("Frame").Name("bone").Open().Close();
  WriteTriangleWithNormalsPerFace(x, faces, [&] {
    x.Name("SkinWeights").Open().String("bone");
    std::vector<uint32_t> indices{uint32_t(entries)};
    indices.resize(entries + 1, 0);
    std::vector<float> weights(entries, 1.0f);
    weights.insert(weights.end(), IdentityMatrix().begin(), IdentityMatrix().end());
    x.Ints(indices).Floats(weights).Close();
  });
  return x.Bytes();
}

// `faces` separate triangles of one material, each weighted to its own set
// of four bones out of `bones`: no two faces can share a bone combination.
inline std::string BoneSetsXFile(size_t faces, size_t bones, bool binary) {
  std::vector<std::vector<uint32_t>> vertsOf(bones);
  std::vector<float> positions;
  std::vector<uint32_t> faceData;
  size_t f = 0;
  for (uint32_t a = 0; a < bones && f < faces; ++a)
    for (uint32_t b = a + 1; b < bones && f < faces; ++b)
      for (uint32_t c = b + 1; c < bones && f < faces; ++c)
        for (uint32_t d = c + 1; d < bones && f < faces; ++d, ++f) {
          const uint32_t v = uint32_t(3 * f);
          positions.insert(positions.end(), {float(f), 0, 0, float(f) + 1, 0, 0, float(f), 0, 1});
          faceData.insert(faceData.end(), {3, v, v + 1, v + 2});
          vertsOf[a].push_back(v), vertsOf[b].push_back(v), vertsOf[c].push_back(v + 1), vertsOf[d].push_back(v + 2);
        }
  XTokens x(binary);
  WriteMesh(x, positions, faceData, uint32_t(f), [&] {
    for (size_t b = 0; b < bones; ++b) {
      x.Name("SkinWeights").Open().String("b" + std::to_string(b));
      std::vector<uint32_t> indices{uint32_t(vertsOf[b].size())};
      indices.insert(indices.end(), vertsOf[b].begin(), vertsOf[b].end());
      std::vector<float> weights(vertsOf[b].size(), 0.5f);
      weights.insert(weights.end(), IdentityMatrix().begin(), IdentityMatrix().end());
      x.Ints(indices).Floats(weights).Close();
    }
  });
  return x.Bytes();
}

// `count` meshes of no vertices and no faces: nothing to draw, a record
// of each all the same.
inline std::string EmptyMeshesXFile(size_t count, bool binary) {
  XTokens x(binary);
  for (size_t i = 0; i < count; ++i) WriteMesh(x, {}, {}, 0);
  return x.Bytes();
}

// One frame driven by one animation of `keys` matrix keys.
inline std::string AnimationKeysXFile(size_t keys, bool binary) {
  XTokens x(binary);
  x.Name("Frame").Name("f").Open().Close();
  x.Name("AnimationSet").Open().Name("Animation").Open().Reference("f");
  std::vector<uint32_t> head{4, uint32_t(keys)};
  x.Name("AnimationKey").Open().Ints(head);
  for (size_t k = 0; k < keys; ++k) {
    x.Ints({uint32_t(k), 16});
    std::vector<float> matrix = IdentityMatrix();
    matrix[12] = float(k);
    x.Floats(matrix);
  }
  x.Close().Close().Close();
  return x.Bytes();
}

// Chains of frames `depth` deep, `count` frames in all, every chain of the
// same few names, then an animation for each name: the names are found
// among frames deep in the tree.
inline std::string DeepFramesXFile(size_t count, bool binary, size_t depth = 100) {
  XTokens x(binary);
  for (size_t done = 0; done < count;) {
    const size_t chain = std::min(depth, count - done);
    for (size_t d = 0; d < chain; ++d) x.Name("Frame").Name("f" + std::to_string(d % 10)).Open();
    for (size_t d = 0; d < chain; ++d) x.Close();
    done += chain;
  }
  x.Name("AnimationSet").Open();
  for (size_t i = 0; i < 10; ++i) {
    x.Name("Animation").Open().Reference("f" + std::to_string(i));
    x.Name("AnimationKey").Open().Ints({2, 1, 0, 3}).Floats({float(i), 0, 0}).Close();
    x.Close();
  }
  x.Close();
  return x.Bytes();
}

// The count for which make(count) is about `bytes` long (never longer,
// when a count of one fits), made.
template <typename Make>
std::string SizedXFile(size_t bytes, Make make) {
  const size_t small = make(256).size(), twice = make(512).size();
  const size_t each = std::max<size_t>(1, (twice - small) / 256);
  const size_t fixed = small > 256 * each ? small - 256 * each : 0;
  size_t count = bytes > fixed ? std::max<size_t>(1, (bytes - fixed) / each) : 1;
  std::string file = make(count);
  while (file.size() > bytes && count > 1) {
    count = std::max<size_t>(1, size_t(double(count) * double(bytes) / double(file.size()) * 0.999));
    file = make(count);
  }
  return file;
}

using ::MsZipXFile;

}  // namespace hostile
