#pragma once
#include <string>

#include "tools/makedata/XWriter.h"

// Builds one mesh from placed primitives: ellipsoids, boxes, cylinders and
// cones, quads and discs. Every primitive is made in a unit form and placed by
// an affine matrix; normals follow the inverse transpose, and each triangle is
// wound clockwise as seen from the side its normals point to.
namespace makedata {

Color Rgb(int hex);  // 0xRRGGBB
XMaterial Plain(int hex, const std::string& texture = "");
XMaterial Glowing(int hex, double glow, const std::string& texture = "");

// Placement of a unit primitive: scale, then the rotation, then translation.
Mat4 Place(const Vec3& centre, const Vec3& size, const Mat4& rotation = Mat4());
// A unit cylinder (y from 0 to 1, radius 1) stretched from a to b with radius r.
Mat4 Segment(const Vec3& a, const Vec3& b, double r);

class MeshBuilder {
 public:
  int AddMaterial(const XMaterial& material);
  void SetUvScale(double su, double sv) { uScale_ = su; vScale_ = sv; }

  // Unit sphere (radius 1) at the origin.
  void Ellipsoid(const Mat4& place, int material, int slices = 12, int stacks = 8);
  // Part of a unit sphere between polar angles (0 = +y pole) fromAngle and toAngle, open.
  void SphereBand(const Mat4& place, int material, double fromAngle, double toAngle, int slices, int stacks,
                  bool inward = false);
  // Cube from -1 to 1 on each axis, flat faces.
  void Box(const Mat4& place, int material);
  // Along +y from 0 to 1: radius bottom at y = 0, radius top at y = 1 (0 makes a cone).
  void Cylinder(const Mat4& place, int material, int slices = 12, double bottom = 1, double top = 1,
                bool capBottom = true, bool capTop = true);
  // Unit square in the xz plane (x, z from -1 to 1), facing +y; both sides when asked.
  void Quad(const Mat4& place, int material, bool twoSided = false);
  // Unit disc in the xz plane facing +y.
  void Disc(const Mat4& place, int material, int slices = 16, bool twoSided = false);
  // Torus in the xz plane: ring radius 1, tube radius `tube`.
  void Torus(const Mat4& place, int material, double tube, int ringSlices = 16, int tubeSlices = 6);

  // Unit sphere from a subdivided icosahedron: its vertex set is symmetric
  // about the centre, so the vertex average is exactly the centre.
  void IcoSphere(const Mat4& place, int material, int subdivisions = 2);

  size_t FaceCount() const { return mesh_.indices.size() / 3; }
  XMesh Build(const std::string& name) const;

 private:
  uint32_t Vertex(const Mat4& place, const Vec3& p, const Vec3& n, double u, double v);
  void Triangle(uint32_t a, uint32_t b, uint32_t c, int material);

  XMesh mesh_;
  double uScale_ = 1, vScale_ = 1;
};

}  // namespace makedata
