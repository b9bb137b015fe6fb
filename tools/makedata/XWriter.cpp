/*
 * Builds the text form of a .x scene in memory and writes it to disk. FormatXScene emits the
 * header and a blank line, then each top-level frame recursively (its transform, its meshes, then
 * its child frames), and finally the animation sets. Every line goes through one TextOut buffer.
 * Numbers all pass through Num, so the same scene always yields the same bytes.
 */
#include "tools/makedata/XWriter.h"

#include <cstdio>

#include "tools/makedata/Tga.h"

namespace makedata {
namespace {

// Collects the whole file in one string; each depth level indents by one space.
class TextOut {
 public:
  void Line(int depth, const std::string& text) {
    out_.append(size_t(depth), ' ');
    out_ += text;
    out_ += '\n';
  }
  std::string& str() { return out_; }

 private:
  std::string out_;
};

// Fixed six decimals: the same bytes on every run, and no "-0.000000".
std::string Num(double v) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  // A tiny negative such as -1e-9 prints as "-0.000000" and is replaced here.
  std::string s = buffer;
  if (s == "-0.000000") s = "0.000000";
  return s;
}

// Writes the 16 values in m[i][j] order, row by row, separated by commas; only the last value,
// m[3][3], is followed by ";;".
std::string MatrixText(const Mat4& m) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      s += Num(m.m[i][j]);
      s += (i == 3 && j == 3) ? ";;" : ",";
    }
  return s;
}

std::string ColorText(const Color& c) { return Num(c.r) + ";" + Num(c.g) + ";" + Num(c.b) + ";;"; }

// Writes each face as "3;a,b,c" followed by ";," or, on the last face, ";;". FaceCount drops any
// trailing one or two indices.
void WriteFaces(TextOut& out, int d, const XMesh& mesh) {
  const size_t faces = mesh.FaceCount();
  out.Line(d, std::to_string(faces) + ";");
  for (size_t f = 0; f < faces; ++f) {
    out.Line(d, "3;" + std::to_string(mesh.indices[3 * f]) + "," + std::to_string(mesh.indices[3 * f + 1]) + "," +
                    std::to_string(mesh.indices[3 * f + 2]) + (f + 1 == faces ? ";;" : ";,"));
  }
}

void WriteVectors(TextOut& out, int d, const std::vector<Vec3>& list) {
  out.Line(d, std::to_string(list.size()) + ";");
  for (size_t i = 0; i < list.size(); ++i) {
    const Vec3& v = list[i];
    out.Line(d, Num(v.x) + ";" + Num(v.y) + ";" + Num(v.z) + (i + 1 == list.size() ? ";;" : ";,"));
  }
}

void WriteMaterial(TextOut& out, int d, const XMaterial& m) {
  out.Line(d, "Material {");
  out.Line(d + 1, Num(m.diffuse.r) + ";" + Num(m.diffuse.g) + ";" + Num(m.diffuse.b) + ";" + Num(m.alpha) + ";;");
  out.Line(d + 1, Num(m.power) + ";");
  out.Line(d + 1, ColorText(m.specular));
  out.Line(d + 1, ColorText(m.emissive));
  if (!m.texture.empty()) {
    out.Line(d + 1, "TextureFilename {");
    out.Line(d + 2, "\"" + m.texture + "\";");
    out.Line(d + 1, "}");
  }
  out.Line(d, "}");
}

void WriteMesh(TextOut& out, int d, const XMesh& mesh) {
  out.Line(d, mesh.name.empty() ? "Mesh {" : "Mesh " + mesh.name + " {");
  WriteVectors(out, d + 1, mesh.positions);
  WriteFaces(out, d + 1, mesh);

  out.Line(d + 1, "MeshNormals {");
  // Normals are one per position, so the normal block reuses the mesh's own face indices.
  WriteVectors(out, d + 2, mesh.normals);
  WriteFaces(out, d + 2, mesh);
  out.Line(d + 1, "}");

  out.Line(d + 1, "MeshTextureCoords {");
  // uvs stores u and v per position, so its size is halved; an odd leftover value is dropped.
  const size_t n = mesh.uvs.size() / 2;
  out.Line(d + 2, std::to_string(n) + ";");
  for (size_t i = 0; i < n; ++i)
    out.Line(d + 2, Num(mesh.uvs[2 * i]) + ";" + Num(mesh.uvs[2 * i + 1]) + (i + 1 == n ? ";;" : ";,"));
  out.Line(d + 1, "}");

  out.Line(d + 1, "MeshMaterialList {");
  out.Line(d + 2, std::to_string(mesh.materials.size()) + ";");
  // This count comes from faceMaterials rather than FaceCount, so the two sizes are not checked
  // against each other.
  out.Line(d + 2, std::to_string(mesh.faceMaterials.size()) + ";");
  for (size_t i = 0; i < mesh.faceMaterials.size(); ++i)
    out.Line(d + 2, std::to_string(mesh.faceMaterials[i]) + (i + 1 == mesh.faceMaterials.size() ? ";" : ","));
  for (const XMaterial& m : mesh.materials) WriteMaterial(out, d + 2, m);
  out.Line(d + 1, "}");
  out.Line(d, "}");
}

void WriteFrame(TextOut& out, int d, const XFrame& frame) {
  out.Line(d, "Frame " + frame.name + " {");
  out.Line(d + 1, "FrameTransformMatrix {");
  out.Line(d + 2, MatrixText(frame.matrix));
  out.Line(d + 1, "}");
  for (const XMesh& mesh : frame.meshes) WriteMesh(out, d + 1, mesh);
  for (const XFrame& child : frame.children) WriteFrame(out, d + 1, child);
  out.Line(d, "}");
}

// Writes nothing for an empty key array. Each key is "time;value;;", with the last one ending
// ";;;". For example, position key (4800, (1,2,3)) is written as
// "4800;3;1.000000,2.000000,3.000000;;".
template <typename Keys, typename Format>
void WriteKeys(TextOut& out, int d, int type, const Keys& keys, Format format) {
  if (keys.empty()) return;
  out.Line(d, "AnimationKey {");
  out.Line(d + 1, std::to_string(type) + ";");
  out.Line(d + 1, std::to_string(keys.size()) + ";");
  for (size_t i = 0; i < keys.size(); ++i)
    out.Line(d + 1, std::to_string(keys[i].first) + ";" + format(keys[i].second) + (i + 1 == keys.size() ? ";;;" : ";;,"));
  out.Line(d, "}");
}

void WriteAnimationSet(TextOut& out, const XAnimationSet& set) {
  out.Line(0, "AnimationSet " + set.name + " {");
  for (const XAnimation& a : set.animations) {
    out.Line(1, "Animation {");
    // The frame name, in braces, that these keys animate.
    out.Line(2, "{" + a.target + "}");
    // Type codes 0, 1 and 2 select rotation, scale and position keys.
    WriteKeys(out, 2, 0, a.rotationKeys,
              [](const Quat& q) { return "4;" + Num(q.w) + "," + Num(q.x) + "," + Num(q.y) + "," + Num(q.z); });
    auto vec = [](const Vec3& v) { return "3;" + Num(v.x) + "," + Num(v.y) + "," + Num(v.z); };
    WriteKeys(out, 2, 1, a.scaleKeys, vec);
    WriteKeys(out, 2, 2, a.positionKeys, vec);
    out.Line(1, "}");
  }
  out.Line(0, "}");
}

}  // namespace

std::string FormatXScene(const XScene& scene) {
  TextOut out;
  out.Line(0, "xof 0303txt 0032");
  out.Line(0, "");
  for (const XFrame& frame : scene.frames) WriteFrame(out, 0, frame);
  for (const XAnimationSet& set : scene.animationSets) WriteAnimationSet(out, set);
  // Moves the buffer out, since the local TextOut is discarded afterwards.
  return std::move(out.str());
}

bool WriteXScene(const std::string& path, const XScene& scene) {
  const std::string text = FormatXScene(scene);
  return WriteFileBytes(path, text.data(), text.size());
}

}  // namespace makedata
