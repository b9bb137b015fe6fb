#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/makedata/Geometry.h"

// An in-memory .x scene (frames, meshes, animation sets) and its writer in the
// text form "xof 0303txt 0032", the subset the game's loaders read.
namespace makedata {

struct Color {
  double r = 1, g = 1, b = 1;
};

struct XMaterial {
  Color diffuse;
  double alpha = 1;
  double power = 8;
  Color specular{0.1, 0.1, 0.1};
  Color emissive{0, 0, 0};
  std::string texture;  // lower-case file name in Textures/, empty for none
};

struct XMesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;        // one per position
  std::vector<double> uvs;          // u, v per position
  std::vector<uint32_t> indices;    // three per face, clockwise seen from the front
  std::vector<uint32_t> faceMaterials;
  std::vector<XMaterial> materials;
  size_t FaceCount() const { return indices.size() / 3; }
};

struct XFrame {
  std::string name;
  Mat4 matrix;
  std::vector<XMesh> meshes;
  std::vector<XFrame> children;
};

// One key array each; times in ticks (4800 per second).
struct XAnimation {
  std::string target;
  std::vector<std::pair<uint32_t, Quat>> rotationKeys;  // written as w, x, y, z
  std::vector<std::pair<uint32_t, Vec3>> scaleKeys;
  std::vector<std::pair<uint32_t, Vec3>> positionKeys;
};

struct XAnimationSet {
  std::string name;
  std::vector<XAnimation> animations;
};

struct XScene {
  std::vector<XFrame> frames;             // top level, in file order
  std::vector<XAnimationSet> animationSets;  // written after the frames
};

std::string FormatXScene(const XScene& scene);

// Writes `scene` to `path` (parent folders created). False on an I/O error.
bool WriteXScene(const std::string& path, const XScene& scene);

}  // namespace makedata
