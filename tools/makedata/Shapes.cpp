/*
 * Accumulates one mesh from unit primitives, each positioned by a placement matrix. Every
 * primitive emits its vertices through Vertex, which transforms the position and normal and
 * applies the current uv window. It then emits faces through Triangle, which drops zero-area faces
 * and reorders the rest so their winding agrees with the vertex normals. Grid-shaped primitives
 * lay their vertices out row by row and leave the index arithmetic to GridTriangles. Build copies
 * the result, names it, and adds a white material if none was added.
 */
#include "tools/makedata/Shapes.h"

#include <algorithm>
#include <array>
#include <map>

namespace makedata {

// Splits 0xRRGGBB into three channels in 0..1; for example, 0xFF8000 gives r = 1, g = 128/255 ≈
// 0.502 and b = 0.
Color Rgb(int hex) { return {((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0, (hex & 255) / 255.0}; }

XMaterial Plain(int hex, const std::string& texture) {
  XMaterial m;
  m.diffuse = Rgb(hex);
  m.texture = texture;
  return m;
}

XMaterial Glowing(int hex, double glow, const std::string& texture) {
  XMaterial m = Plain(hex, texture);
  // The emissive colour is the diffuse colour scaled by glow, so glow 0.5 on 0xFF8000 emits (0.5,
  // 0.251, 0).
  m.emissive = {m.diffuse.r * glow, m.diffuse.g * glow, m.diffuse.b * glow};
  return m;
}

Mat4 Place(const Vec3& centre, const Vec3& size, const Mat4& rotation) {
  // The product lists the steps in the order they apply, so size is measured along the primitive's
  // own axes before it is rotated.
  return Mat4::Scaling(size) * rotation * Mat4::Translation(centre);
}

Mat4 Segment(const Vec3& a, const Vec3& b, double r) {
  // The unit cylinder's y axis becomes the whole vector b - a, so the segment's length sets the
  // height without a separate scale. x and z become two unit perpendiculars scaled by r.
  const Vec3 axis = b - a;
  const Vec3 dir = Normalized(axis);
  // +x is used once dir is within about 26 degrees of ±y (|y| ≥ 0.9), so the cross product with
  // the helper never comes close to zero.
  const Vec3 helper = std::fabs(dir.y) < 0.9 ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  const Vec3 side = Normalized(Cross(helper, dir));
  const Vec3 other = Cross(dir, side);
  return Mat4::FromAxes(side * r, axis, other * r, a);
}

int MeshBuilder::AddMaterial(const XMaterial& material) {
  mesh_.materials.push_back(material);
  // The returned index is the value the primitive calls take as their material argument.
  return int(mesh_.materials.size()) - 1;
}

// Returns the new vertex's index. uv is scaled and then offset by the window from SetUvWindow;
// with offset (0.5, 0) and scale (0.5, 1), u = 0.5 becomes 0.75.
uint32_t MeshBuilder::Vertex(const Mat4& place, const Vec3& p, const Vec3& n, double u, double v) {
  mesh_.positions.push_back(place.TransformPoint(p));
  mesh_.normals.push_back(place.TransformNormal(n));
  mesh_.uvs.push_back(u * uScale_ + uOffset_);
  mesh_.uvs.push_back(v * vScale_ + vOffset_);
  return uint32_t(mesh_.positions.size() - 1);
}

void MeshBuilder::GridTriangles(uint32_t first, int rows, int columns, int material) {
  // A row of `columns` cells has columns + 1 vertices. With columns 3 the row is 4, so cell (1, 2)
  // starts at first + 6 and uses a, a+1, a+4 and a+5.
  const uint32_t row = uint32_t(columns + 1);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      const uint32_t a = first + uint32_t(i) * row + uint32_t(j);
      Triangle(a, a + 1, a + row, material);
      Triangle(a + 1, a + row + 1, a + row, material);
    }
}

void MeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c, int material) {
  const Vec3& pa = mesh_.positions[a];
  const Vec3 face = Cross(mesh_.positions[b] - pa, mesh_.positions[c] - pa);
  // A dropped face leaves its vertices in the buffers; only the indices and the face material are
  // skipped.
  if (Length(face) < 1e-12) return;  // degenerate (pole or zero radius)
  const Vec3 normal = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
  // Direct3D's front faces are clockwise: the cross product of the edges then
  // points to the viewer, the same way as the normals.
  if (Dot(face, normal) < 0) std::swap(b, c);
  // Swapping b and c is the only reordering needed to reverse the winding, because a is kept as
  // the first corner.
  mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  // One material entry per face, kept in step with the index triples.
  mesh_.faceMaterials.push_back(uint32_t(material));
}

void MeshBuilder::SphereBand(const Mat4& place, int material, double fromAngle, double toAngle, int slices,
                             int stacks, bool inward) {
  const uint32_t first = uint32_t(mesh_.positions.size());
  for (int i = 0; i <= stacks; ++i) {
    // Over stacks + 1 rows the polar angle runs from fromAngle to toAngle. For 0 to pi with 8
    // stacks the rows are pi/8 apart, and the first and last rows collapse to the poles.
    const double polar = fromAngle + (toAngle - fromAngle) * i / stacks;
    // The extra column j = slices repeats the position of j = 0 with u = 1, so the texture seam
    // has its own vertices instead of wrapping u back to 0.
    for (int j = 0; j <= slices; ++j) {
      const double az = 2 * kPi * j / slices;
      const Vec3 p(std::sin(polar) * std::cos(az), std::cos(polar), std::sin(polar) * std::sin(az));
      // inward flips only the normals; Triangle then reverses the winding so the band is
      // front-facing from inside.
      Vertex(place, p, inward ? -p : p, double(j) / slices, double(i) / stacks);
    }
  }
  GridTriangles(first, stacks, slices, material);
}

void MeshBuilder::Ellipsoid(const Mat4& place, int material, int slices, int stacks) {
  SphereBand(place, material, 0, kPi, slices, stacks);
}

void MeshBuilder::Box(const Mat4& place, int material, bool bottom) {
  // Each face lies in the plane one unit out along its normal and is spanned by two in-plane axes.
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    if (!bottom && n.y < -0.5) continue;
    // Texture axes: on the sides u runs to the right as seen from outside and
    // v downwards (image rows); on top and bottom u follows x and v follows z.
    const bool flat = std::fabs(n.y) > 0.5;
    // For a side face the u axis is Cross(n, +y); for example, n = +z gives uAxis (-1, 0, 0).
    const Vec3 uAxis = flat ? Vec3(1, 0, 0) : Cross(n, Vec3(0, 1, 0));
    const Vec3 vAxis = flat ? Vec3(0, 0, -1) : Vec3(0, -1, 0);
    uint32_t v[4];
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
      // Corner (cu, cv) lands at n + cu*uAxis + cv*vAxis and gets uv ((cu + 1)/2, (cv + 1)/2), so
      // corner (-1, -1) has uv (0, 0).
      const Vec3 p = n + uAxis * corners[k][0] + vAxis * corners[k][1];
      v[k] = Vertex(place, p, n, (corners[k][0] + 1) / 2, (corners[k][1] + 1) / 2);
    }
    // Triangle fixes the winding from the normal, so the corners only need to go round the square
    // in order.
    Triangle(v[0], v[1], v[2], material);
    Triangle(v[0], v[2], v[3], material);
  }
}

void MeshBuilder::Cylinder(const Mat4& place, int material, int slices, double bottom, double top, bool capBottom,
                           bool capTop) {
  const uint32_t first = uint32_t(mesh_.positions.size());
  // Side normals are tilted by this slope before they are normalised. A cone with bottom 1 and top
  // 0 has slope 1, so its normals lean 45 degrees upward.
  const double slope = bottom - top;  // radius shrink per unit height
  for (int i = 0; i <= 1; ++i) {
    const double r = i == 0 ? bottom : top;
    for (int j = 0; j <= slices; ++j) {
      const double az = 2 * kPi * j / slices;
      const Vec3 n = Normalized(Vec3(std::cos(az), slope, std::sin(az)));
      // v is 1 on the bottom ring and 0 on the top ring, matching image rows that count downward.
      Vertex(place, Vec3(r * std::cos(az), i, r * std::sin(az)), n, double(j) / slices, 1.0 - i);
    }
  }
  // One row of cells joins the two rings. With top 0 the top ring collapses to a point, and
  // Triangle drops the second triangle of each cell because it has become degenerate.
  GridTriangles(first, 1, slices, material);
  for (int end = 0; end <= 1; ++end) {
    const double r = end == 0 ? bottom : top;
    // A cap is skipped when its radius is zero (a cone tip) or when it was not asked for.
    if (r <= 0 || (end == 0 ? !capBottom : !capTop)) continue;
    const Vec3 n(0, end == 0 ? -1 : 1, 0);
    // Caps get their own vertices with flat normals and planar uv, since the side vertices carry
    // slanted normals and wrapped uv.
    const uint32_t centre = Vertex(place, Vec3(0, end, 0), n, 0.5, 0.5);
    const uint32_t ring = uint32_t(mesh_.positions.size());
    for (int j = 0; j <= slices; ++j) {
      const double az = 2 * kPi * j / slices;
      Vertex(place, Vec3(r * std::cos(az), end, r * std::sin(az)), n, 0.5 + 0.5 * std::cos(az),
             0.5 + 0.5 * std::sin(az));
    }
    // The fan radiates from the centre; `ring` is the index of the first rim vertex, one past the
    // centre.
    for (int j = 0; j < slices; ++j) Triangle(centre, ring + uint32_t(j), ring + uint32_t(j) + 1, material);
  }
}

void MeshBuilder::Quad(const Mat4& place, int material, bool twoSided) {
  // When twoSided, the second pass repeats the square with -y normals, and Triangle winds that
  // copy the other way.
  for (int side = 0; side < (twoSided ? 2 : 1); ++side) {
    const Vec3 n(0, side == 0 ? 1 : -1, 0);
    const uint32_t a = Vertex(place, Vec3(-1, 0, -1), n, 0, 1);
    const uint32_t b = Vertex(place, Vec3(1, 0, -1), n, 1, 1);
    const uint32_t c = Vertex(place, Vec3(1, 0, 1), n, 1, 0);
    const uint32_t d = Vertex(place, Vec3(-1, 0, 1), n, 0, 0);
    Triangle(a, b, c, material);
    Triangle(a, c, d, material);
  }
}

void MeshBuilder::Disc(const Mat4& place, int material, int slices, bool twoSided) {
  for (int side = 0; side < (twoSided ? 2 : 1); ++side) {
    const Vec3 n(0, side == 0 ? 1 : -1, 0);
    // The centre is emitted first, so rim vertex j is centre + 1 + j, which the fan below relies
    // on.
    const uint32_t centre = Vertex(place, Vec3(0, 0, 0), n, 0.5, 0.5);
    for (int j = 0; j <= slices; ++j) {
      const double az = 2 * kPi * j / slices;
      Vertex(place, Vec3(std::cos(az), 0, std::sin(az)), n, 0.5 + 0.5 * std::cos(az), 0.5 - 0.5 * std::sin(az));
    }
    for (int j = 0; j < slices; ++j) Triangle(centre, centre + 1 + uint32_t(j), centre + 2 + uint32_t(j), material);
  }
}

void MeshBuilder::DiscPiece(const Mat4& place, int material, double innerRadius, double outerRadius,
                            double fromAngle, double toAngle, int slices) {
  const Vec3 up(0, 1, 0);
  // Each call makes a fresh vertex, so wedges share no vertices. The uv puts every point where it
  // would lie on the texture of the whole unit disc.
  auto at = [&](double r, double a) {
    return Vertex(place, Vec3(r * std::cos(a), 0, r * std::sin(a)), up, 0.5 + 0.5 * r * std::cos(a),
                  0.5 - 0.5 * r * std::sin(a));
  };
  for (int j = 0; j < slices; ++j) {
    const double a0 = fromAngle + (toAngle - fromAngle) * j / slices;
    const double a1 = fromAngle + (toAngle - fromAngle) * (j + 1) / slices;
    const uint32_t o0 = at(outerRadius, a0), o1 = at(outerRadius, a1);
    // Without an inner radius, each wedge is one triangle from a new centre vertex.
    if (innerRadius <= 0) {
      Triangle(at(0, 0), o0, o1, material);
      continue;
    }
    const uint32_t i0 = at(innerRadius, a0), i1 = at(innerRadius, a1);
    Triangle(i0, o0, o1, material);
    Triangle(i0, o1, i1, material);
  }
}

void MeshBuilder::Torus(const Mat4& place, int material, double tube, int ringSlices, int tubeSlices) {
  const uint32_t first = uint32_t(mesh_.positions.size());
  for (int i = 0; i <= ringSlices; ++i) {
    const double a = 2 * kPi * i / ringSlices;
    const Vec3 centre(std::cos(a), 0, std::sin(a));
    for (int j = 0; j <= tubeSlices; ++j) {
      const double b = 2 * kPi * j / tubeSlices;
      // At b = 0 the tube normal points straight out from the torus centre; at b = pi/2 it points
      // straight up.
      const Vec3 n = centre * std::cos(b) + Vec3(0, std::sin(b), 0);
      Vertex(place, centre + n * tube, n, double(i) / ringSlices, double(j) / tubeSlices);
    }
  }
  // Both directions use slices + 1 vertices, so each seam is repeated with u or v equal to 1.
  GridTriangles(first, ringSlices, tubeSlices, material);
}

void MeshBuilder::LitEllipsoid(const Mat4& place, int material, const Vec3& light, const Vec3& eye, int slices,
                               int stacks) {
  // Rounding stacks up to an even number puts a ring exactly at polar angle pi/2, where the lit
  // and unlit halves meet; 7 becomes 8.
  stacks += stacks % 2;
  // In the unit sphere's space a face looks to the light when its normal
  // points along the light taken back through the placement.
  const Vec3 axis = Normalized(place.UntransformVector(light));
  // This is the eye's direction from the placed centre, taken back into sphere space; its
  // component along the axis is removed next.
  Vec3 across = place.UntransformVector(eye - place.TransformPoint(Vec3()));
  across = across - axis * Dot(across, axis);
  // When the eye lies on the light axis, any perpendicular will do; the helper keeps the cross
  // product away from zero.
  if (Length(across) < 1e-9) across = Cross(axis, std::fabs(axis.y) < 0.9 ? Vec3(0, 1, 0) : Vec3(1, 0, 0));
  const Vec3 away = -Normalized(across);  // the seam, on the far side from the eye
  const Vec3 side = Cross(axis, away);
  // The poles are single vertices rather than full rows, so no zero-area pole faces are built.
  // Interior rings run from i = 1 to stacks - 1.
  const uint32_t top = Vertex(place, axis, axis, 0.5, 0);
  const uint32_t first = uint32_t(mesh_.positions.size());
  for (int i = 1; i < stacks; ++i) {
    const double polar = kPi * i / stacks;
    for (int j = 0; j <= slices; ++j) {
      const double az = 2 * kPi * j / slices;
      // At az = 0 a ring vertex lies along `away`, so the repeated column (j = 0 and j = slices)
      // sits on the side facing away from the eye.
      const Vec3 p = axis * std::cos(polar) + (away * std::cos(az) + side * std::sin(az)) * std::sin(polar);
      Vertex(place, p, p, double(j) / slices, double(i) / stacks);
    }
  }
  const uint32_t bottom = Vertex(place, -axis, -axis, 0.5, 1);
  const uint32_t row = uint32_t(slices + 1);
  for (int j = 0; j < slices; ++j) {
    const uint32_t a = first + uint32_t(j);
    // Each column gets a cap triangle to the top pole, stacks - 2 cells between interior rings,
    // and a cap triangle to the bottom pole. With 8 stacks that is 1 + 12 + 1 triangles.
    Triangle(top, a, a + 1, material);
    for (int i = 0; i + 2 < stacks; ++i) {
      const uint32_t b = a + uint32_t(i) * row;
      Triangle(b, b + 1, b + row, material);
      Triangle(b + 1, b + row + 1, b + row, material);
    }
    const uint32_t last = a + uint32_t(stacks - 2) * row;
    Triangle(last, bottom, last + 1, material);
  }
}

void MeshBuilder::Facet(const std::vector<Vec3>& corners, const Vec3& outward, int material) {
  if (corners.size() < 3) return;
  Vec3 normal = Normalized(Cross(corners[1] - corners[0], corners[2] - corners[0]));
  // The first three corners decide the plane. The normal is turned toward outward, and Triangle
  // then winds each fan triangle to match.
  if (Dot(normal, outward) < 0) normal = -normal;
  const Vec3 uAxis = Normalized(corners[1] - corners[0]);
  const Vec3 vAxis = Cross(normal, uAxis);
  const uint32_t first = uint32_t(mesh_.positions.size());
  for (const Vec3& p : corners) {
    const Vec3 d = p - corners[0];
    // The placement is the identity because the corners are already in place. uv is each corner's
    // distance along and across the first edge, so the end of a 2-unit first edge gets u = 2
    // before the uv window.
    Vertex(Mat4(), p, normal, Dot(d, uAxis), Dot(d, vAxis));
  }
  for (uint32_t k = 1; k + 1 < corners.size(); ++k) Triangle(first, first + k, first + k + 1, material);
}

void MeshBuilder::IcoSphere(const Mat4& place, int material, int subdivisions) {
  // t is the golden ratio. The twelve points are the icosahedron's vertices, which are normalised
  // onto the unit sphere next.
  const double t = (1 + std::sqrt(5.0)) / 2;
  std::vector<Vec3> points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (Vec3& p : points) p = Normalized(p);
  std::vector<std::array<uint32_t, 3>> faces = {
      {0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
      {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
  for (int level = 0; level < subdivisions; ++level) {
    // The midpoint cache is rebuilt for each level and keyed by the unordered edge, so the two
    // faces sharing an edge reuse one new vertex.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> middle;
    auto mid = [&](uint32_t a, uint32_t b) {
      const auto key = std::make_pair(std::min(a, b), std::max(a, b));
      const auto found = middle.find(key);
      if (found != middle.end()) return found->second;
      points.push_back(Normalized(points[a] + points[b]));
      return middle[key] = uint32_t(points.size() - 1);
    };
    std::vector<std::array<uint32_t, 3>> next;
    for (const auto& f : faces) {
      // Each face splits into three corner triangles and one middle triangle. Two levels turn 20
      // faces into 320, and the vertex count grows from 12 to 42 to 162.
      const uint32_t ab = mid(f[0], f[1]), bc = mid(f[1], f[2]), ca = mid(f[2], f[0]);
      next.push_back({f[0], ab, ca});
      next.push_back({f[1], bc, ab});
      next.push_back({f[2], ca, bc});
      next.push_back({ab, bc, ca});
    }
    faces.swap(next);
  }
  const uint32_t first = uint32_t(mesh_.positions.size());
  for (const Vec3& p : points)
    Vertex(place, p, p, 0.5 + std::atan2(p.z, p.x) / (2 * kPi), 0.5 - std::asin(std::clamp(p.y, -1.0, 1.0)) / kPi);
  for (const auto& f : faces) Triangle(first + f[0], first + f[1], first + f[2], material);
}

XMesh MeshBuilder::Build(const std::string& name) const {
  // The mesh is copied, so Build can be called repeatedly and the builder can keep growing
  // afterwards.
  XMesh mesh = mesh_;
  mesh.name = name;
  // A mesh with no materials still gets one white material, so a face index of 0 refers to an
  // entry.
  if (mesh.materials.empty()) mesh.materials.push_back(Plain(0xFFFFFF));
  return mesh;
}

}  // namespace makedata
