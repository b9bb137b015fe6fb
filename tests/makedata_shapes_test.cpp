// Primitives of the mesh generator whose geometry the game's shadow pass
// and drawing depend on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tools/makedata/Shapes.h"

namespace {

using makedata::Mat4;
using makedata::MeshBuilder;
using makedata::Vec3;
using makedata::XMesh;

Vec3 Outward(const XMesh& mesh, size_t face) {
  const Vec3& a = mesh.positions[mesh.indices[3 * face]];
  return makedata::Cross(mesh.positions[mesh.indices[3 * face + 1]] - a, mesh.positions[mesh.indices[3 * face + 2]] - a);
}

// The edges of the faces turned away from the light that are not shared,
// by vertex, with another such face: what the game extrudes.
std::vector<std::pair<uint32_t, uint32_t>> ShadowOutline(const XMesh& mesh, const Vec3& light) {
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (size_t f = 0; f < mesh.FaceCount(); ++f) {
    if (makedata::Dot(Outward(mesh, f), light) > 0) continue;
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = mesh.indices[3 * f + k], b = mesh.indices[3 * f + (k + 1) % 3];
      if (!edges.erase({b, a})) edges[{a, b}] = 1;
    }
  }
  std::vector<std::pair<uint32_t, uint32_t>> outline;
  for (const auto& edge : edges) outline.push_back(edge.first);
  return outline;
}

TEST(LitEllipsoid, ItsOwnShadowEndsAlongOneRingOfEdges) {
  // However it is stretched and turned, the faces turned away from the
  // light end along one closed ring of `slices` edges through points square
  // to the light; the only other outline edges are the seam's, in pairs
  // that lie on each other in the plane through the eye, seen edge-on.
  const struct {
    Mat4 place;
    Vec3 light, eye;
  } cases[] = {
      {makedata::Place(Vec3(4.8, 2.9, 3.4), Vec3(0.22, 0.22, 0.22)), Vec3(10, 50, 5), Vec3(0, 0, 0)},
      {makedata::Place(Vec3(-3, 1, 8), Vec3(1.5, 0.4, 0.8), Mat4::RotationY(0.7)), Vec3(10, 50, 5), Vec3(0, 0, 0)},
      {makedata::Place(Vec3(0, -2, 5), Vec3(0.5, 2, 1), Mat4::RotationZ(0.4) * Mat4::RotationX(-1.1)),
       Vec3(-3, 1, 2), Vec3(1, 2, -3)},
  };
  for (const auto& c : cases) {
    MeshBuilder builder;
    builder.LitEllipsoid(c.place, builder.AddMaterial(makedata::Plain(0xFFFFFF)), c.light, c.eye, 20, 9);
    const XMesh mesh = builder.Build("ball");
    const Vec3 light = makedata::Normalized(c.light);
    const auto outline = ShadowOutline(mesh, c.light);
    std::set<std::pair<std::vector<double>, std::vector<double>>> byPosition;
    auto at = [&](uint32_t v) {
      const Vec3& p = mesh.positions[v];
      return std::vector<double>{std::round(p.x * 1e9), std::round(p.y * 1e9), std::round(p.z * 1e9)};
    };
    for (const auto& [a, b] : outline) byPosition.insert({at(a), at(b)});
    size_t ring = 0, seam = 0;
    for (const auto& [a, b] : outline) {
      const Vec3 &p = mesh.positions[a], &q = mesh.positions[b];
      if (byPosition.count({at(b), at(a)})) {
        ++seam;
        const Vec3 across = makedata::Cross(p - c.eye, q - c.eye);
        EXPECT_NEAR(makedata::Dot(across, light), 0, 1e-9 * (1 + makedata::Length(across)));
        continue;
      }
      ++ring;
      EXPECT_NEAR(makedata::Dot(mesh.normals[a], light), 0, 1e-9);
      EXPECT_NEAR(makedata::Dot(mesh.normals[b], light), 0, 1e-9);
    }
    EXPECT_EQ(ring, 20u);
    EXPECT_EQ(seam, 2u * 5u);  // the stacks made even, 10: five rows below the ring, two copies
  }
}

TEST(LitEllipsoid, AnOrdinaryEllipsoidDoesNot) {
  // The same ball built with upright poles: its shadow outline zigzags
  // across its rows, through points that are not square to the light.
  MeshBuilder builder;
  builder.Ellipsoid(makedata::Place(Vec3(4.8, 2.9, 3.4), Vec3(0.22, 0.22, 0.22)),
                    builder.AddMaterial(makedata::Plain(0xFFFFFF)), 20, 10);
  const XMesh mesh = builder.Build("ball");
  const Vec3 light = makedata::Normalized(Vec3(10, 50, 5));
  double worst = 0;
  for (const auto& [a, b] : ShadowOutline(mesh, Vec3(10, 50, 5)))
    worst = std::max({worst, std::fabs(makedata::Dot(mesh.normals[a], light)),
                      std::fabs(makedata::Dot(mesh.normals[b], light))});
  EXPECT_GT(worst, 0.1);
}

TEST(Facet, FacesTheSideAskedForWhicheverWayItsCornersRun) {
  const struct {
    std::vector<Vec3> corners;
    Vec3 outward;
  } cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 0}},
      {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {0, 1, 0}},
      {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, -1, 0}},
      {{{0, 2, 5}, {3, 2, 5}, {3, 0, 5.3}, {0, 0, 5.3}}, {0, 0.3, -1}},  // a front leaning back
      {{{1, 1, 1}, {2, 1, 1}, {1, 2, 2}}, {0, -1, 1}},
  };
  for (const auto& c : cases) {
    MeshBuilder builder;
    builder.Facet(c.corners, c.outward, builder.AddMaterial(makedata::Plain(0xFFFFFF)));
    const XMesh mesh = builder.Build("facet");
    ASSERT_EQ(mesh.FaceCount(), c.corners.size() - 2);
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
      // Clockwise seen from the front: the edges' cross product points out.
      EXPECT_GT(makedata::Dot(Outward(mesh, f), c.outward), 0);
    }
    for (const Vec3& n : mesh.normals) EXPECT_GT(makedata::Dot(n, c.outward), 0);
  }
}

}  // namespace
