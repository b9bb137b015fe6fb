// Which sky the generator may turn away from the eye: only a triangle that
// front faces cover completely from there, rim included, with no gap.
#include <gtest/gtest.h>

#include <vector>

#include "tools/makedata/HiddenSky.h"

namespace {

using makedata::Vec3;
using makedata::XMesh;

// A flat rectangle across the view at depth z, its front turned to the eye
// at the origin (clockwise as seen from there), or away from it.
XMesh Panel(double x0, double x1, double y0, double y1, double z, bool facingEye = true) {
  XMesh mesh;
  mesh.positions = {{x0, y1, z}, {x1, y1, z}, {x1, y0, z}, {x0, y0, z}};
  mesh.indices = facingEye ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{0, 2, 1, 0, 3, 2};
  mesh.faceMaterials = {0, 0};
  return mesh;
}

// A sky triangle at depth 100 spanning about 2.9 degrees each way (y from -5 to 5).
const Vec3 kSky[3] = {{-5, -5, 100}, {5, -5, 100}, {0, 5, 100}};

bool Covered(const std::vector<XMesh>& panels) {
  std::vector<const XMesh*> solids;
  for (const XMesh& panel : panels) solids.push_back(&panel);
  return makedata::SkyCover(Vec3(0, 0, 0), solids, 95).Covers(kSky[0], kSky[1], kSky[2]);
}

TEST(HiddenSky, CoveredOnlyWhereFrontFacesCloseOverTheWholeTriangle) {
  const struct {
    const char* what;
    std::vector<XMesh> panels;
    bool covered;
  } cases[] = {
      {"one wall", {Panel(-1, 1, -1, 1, 10)}, true},
      {"the wall's back", {Panel(-1, 1, -1, 1, 10, false)}, false},
      {"two walls meeting", {Panel(-1, 0, -1, 1, 10), Panel(0, 1, -1, 1, 10)}, true},
      {"a crack between them", {Panel(-1, 0, -1, 1, 10), Panel(0.001, 1, -1, 1, 10)}, false},
      {"two walls overlapping at different depths", {Panel(-1, 0.1, -1, 1, 10), Panel(-0.2, 2, -2, 2, 20)}, true},
      {"a wall ending across the triangle", {Panel(-1, 1, -1, 0.2, 10)}, false},
      {"a sign on a wall", {Panel(-1, 1, -1, 1, 10), Panel(-0.1, 0.1, -0.1, 0.1, 9)}, true},
      {"a sign alone", {Panel(-0.1, 0.1, -0.1, 0.1, 9)}, false},
      {"a wall beyond the reach", {Panel(-10, 10, -10, 10, 96)}, false},
      // The triangle's lower edge looks 0.05 down; the rim is 0.01 degrees.
      {"a wall ending within the rim", {Panel(-1, 1, -0.499, 1, 10)}, false},
      {"a wall ending past the rim", {Panel(-1, 1, -0.503, 1, 10)}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.covered, Covered(c.panels)) << c.what;
}

TEST(HiddenSky, TurnsOnlyTheCoveredFacesAwayOnCopiesOfTheirCorners) {
  XMesh sky;
  sky.positions = {kSky[0], kSky[1], kSky[2], {-5, 20, 100}, {5, 20, 100}, {0, 30, 100}};
  sky.normals.assign(6, Vec3(0, 0, -1));
  sky.uvs = {0, 0, 1, 0, 0.5, 1, 0, 0, 1, 0, 0.5, 1};
  sky.indices = {0, 1, 2, 3, 4, 5};
  sky.faceMaterials = {0, 1};
  const XMesh wall = Panel(-1, 1, -1, 1, 10);
  makedata::TurnCoveredSkyAway(sky, makedata::SkyCover(Vec3(0, 0, 0), {&wall}, 95));
  // The covered face now runs 0, 2, 1 on copies 6, 7, 8 of its corners.
  EXPECT_EQ((std::vector<uint32_t>{6, 7, 8, 3, 4, 5}), sky.indices);
  ASSERT_EQ(9u, sky.positions.size());
  const uint32_t original[3] = {0, 2, 1};
  for (uint32_t k = 0; k < 3; ++k) {
    const Vec3 &p = sky.positions[6 + k], &q = sky.positions[original[k]];
    EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << k;
    EXPECT_EQ(1.0, sky.normals[6 + k].z) << k;
    EXPECT_EQ(sky.uvs[2 * original[k] + 1], sky.uvs[2 * (6 + k) + 1]) << k;
  }
  EXPECT_EQ((std::vector<uint32_t>{0, 1}), sky.faceMaterials);
}

}  // namespace
