#pragma once
#include <string>
#include <vector>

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
  void SetUvScale(double su, double sv) { SetUvWindow(0, 0, su, sv); }
  // Texture coordinates from here on: scaled, then moved by (ou, ov).
  void SetUvWindow(double ou, double ov, double su, double sv) {
    uOffset_ = ou;
    vOffset_ = ov;
    uScale_ = su;
    vScale_ = sv;
  }

  // Unit sphere (radius 1) at the origin.
  void Ellipsoid(const Mat4& place, int material, int slices = 12, int stacks = 8);
  // Part of a unit sphere between polar angles (0 = +y pole) fromAngle and toAngle, open.
  void SphereBand(const Mat4& place, int material, double fromAngle, double toAngle, int slices, int stacks,
                  bool inward = false);
  // Cube from -1 to 1 on each axis, flat faces; without its bottom (-y) face
  // when asked, for boxes standing on something.
  void Box(const Mat4& place, int material, bool bottom = true);
  // Along +y from 0 to 1: radius bottom at y = 0, radius top at y = 1 (0 makes a cone).
  void Cylinder(const Mat4& place, int material, int slices = 12, double bottom = 1, double top = 1,
                bool capBottom = true, bool capTop = true);
  // Unit square in the xz plane (x, z from -1 to 1), facing +y; both sides when asked.
  void Quad(const Mat4& place, int material, bool twoSided = false);
  // Unit disc in the xz plane facing +y.
  void Disc(const Mat4& place, int material, int slices = 16, bool twoSided = false);
  // The part of the unit disc between two radii and two angles (from +x
  // towards +z), facing +y, textured as the whole disc is.
  void DiscPiece(const Mat4& place, int material, double innerRadius, double outerRadius, double fromAngle,
                 double toAngle, int slices);
  // Torus in the xz plane: ring radius 1, tube radius `tube`.
  void Torus(const Mat4& place, int material, double tube, int ringSlices = 16, int tubeSlices = 6);

  // A unit sphere turned so that, once placed, its poles lie along `light`:
  // the border between the faces turned to the light and those turned away
  // then runs along its middle ring of edges, so the shadow it throws on
  // itself has a clean edge. Its seam lies in the plane through `eye`, where
  // the shadow's surfaces along it are seen edge-on. Stacks are made even.
  void LitEllipsoid(const Mat4& place, int material, const Vec3& light, const Vec3& eye, int slices = 16,
                    int stacks = 8);
  // A flat convex polygon through corners already in place, facing the side
  // `outward` points to. Texture axes follow its first edge, one unit per
  // unit of length before the uv scale.
  void Facet(const std::vector<Vec3>& corners, const Vec3& outward, int material);

  // Unit sphere from a subdivided icosahedron: its vertex set is symmetric
  // about the centre, so the vertex average is exactly the centre.
  void IcoSphere(const Mat4& place, int material, int subdivisions = 2);

  size_t FaceCount() const { return mesh_.indices.size() / 3; }
  XMesh Build(const std::string& name) const;

 private:
  uint32_t Vertex(const Mat4& place, const Vec3& p, const Vec3& n, double u, double v);
  void Triangle(uint32_t a, uint32_t b, uint32_t c, int material);
  // The two triangles of each cell of a grid of (rows + 1) x (columns + 1)
  // vertices laid out row by row from `first`.
  void GridTriangles(uint32_t first, int rows, int columns, int material);

  XMesh mesh_;
  double uScale_ = 1, vScale_ = 1, uOffset_ = 0, vOffset_ = 0;
};

}  // namespace makedata
