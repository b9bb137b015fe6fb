// World boxes, the box tests and the view frustum built with the game's
// camera arguments.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/Bounds.h"

namespace {

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(WorldBox, LocalBoxMovedByMatrix) {
  D3DXMATRIX identity, moved, turned, scaled;
  D3DXMatrixIdentity(&identity);
  D3DXMatrixTranslation(&moved, 10, 0, -5);
  D3DXMatrixRotationY(&turned, D3DX_PI / 2);
  D3DXMatrixScaling(&scaled, 2, 1, 0.5f);
  struct Case {
    const char* name;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 min, max;
  } cases[] = {
      {"identity", &identity, {0, 0, 0}, {2, 4, 6}},
      {"translation", &moved, {10, 0, -5}, {12, 4, 1}},
      {"quarter turn about y", &turned, {0, 0, -2}, {6, 4, 0}},
      {"non-uniform scale", &scaled, {0, 0, 0}, {4, 4, 3}},
  };
  for (const Case& c : cases) {
    WorldBox box = ComputeWorldBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 4, 6), *c.matrix);
    ExpectNear(box.Min, c.min, c.name);
    ExpectNear(box.Max, c.max, c.name);
    D3DXVECTOR3 half = (c.max - c.min) / 2;
    ExpectNear(box.HalfExtents, half, c.name);
    ExpectNear(box.Centre, c.min + half, c.name);
    EXPECT_NEAR(box.Radius, D3DXVec3Length(&half), 1e-4f) << c.name;
    // Corners in their fixed order: x slowest, z fastest, minus before plus.
    for (int i = 0; i < 8; ++i) {
      D3DXVECTOR3 expected((i & 4) ? c.max.x : c.min.x, (i & 2) ? c.max.y : c.min.y, (i & 1) ? c.max.z : c.min.z);
      ExpectNear(box.Corners[i], expected, c.name);
    }
  }
}

TEST(BoxTests, PointRayAndSegmentAgainstUnitBox) {
  const D3DXVECTOR3 centre(0, 0, 0), half(1, 1, 1);
  EXPECT_TRUE(PointInBox({1, 1, 1}, centre, half));  // on a corner: inclusive
  EXPECT_TRUE(PointInBox({-1, 0, 0.5f}, centre, half));
  EXPECT_FALSE(PointInBox({1.001f, 0, 0}, centre, half));

  struct Ray {
    D3DXVECTOR3 origin, direction;
    bool hits;
  } rays[] = {
      {{0, 0, 0}, {0, 0, 0}, true},    // origin inside, any direction
      {{0.5f, 0.5f, 0}, {7, -3, 2}, true},
      {{5, 0, 0}, {-1, 0, 0}, true},   // towards the box
      {{5, 0, 0}, {-0.001f, 0, 0}, true},  // length does not matter
      {{5, 0, 0}, {1, 0, 0}, false},   // away from it
      {{5, 0, 0}, {0, 1, 0}, false},   // outside the x slab, parallel to it
      {{5, 1, 0}, {-1, 0, 0}, true},   // grazes a face
      {{3, 0, 0}, {-1, 1, 0}, false},  // passes beside the box
      {{3, 0, 0}, {-1, 0.5f, 0}, true},  // reaches the corner edge exactly
  };
  for (const Ray& r : rays)
    EXPECT_EQ(RayIntersectsBox(r.origin, r.direction, centre, half), r.hits)
        << r.origin.x << "," << r.origin.y << " dir " << r.direction.x << "," << r.direction.y;

  struct Segment {
    D3DXVECTOR3 p0, p1;
    bool hits;
  } segments[] = {
      {{1, 1, 1}, {1, 1, 1}, true},  // a point on the corner
      {{1.01f, 0, 0}, {1.01f, 0, 0}, false},
      {{-5, 0, 0}, {5, 0, 0}, true},  // right through
      {{2, 0, 0}, {5, 0, 0}, false},  // short of the box
      {{1, -5, 0}, {1, 5, 0}, true},  // along a face
      {{3, 0, 0}, {0, 3, 0}, false},  // across the corner, outside
      {{2, 0, 0}, {0, 2, 0}, true},   // touching the corner edge
  };
  for (const Segment& s : segments)
    EXPECT_EQ(SegmentIntersectsBox(s.p0, s.p1, centre, half), s.hits)
        << s.p0.x << "," << s.p0.y << " to " << s.p1.x << "," << s.p1.y;
}

// The game's camera at the origin looking along +z, 4:3.
class GameFrustum : public ::testing::Test {
 protected:
  void SetUp() override {
    frustum = ViewFrustum::Instance();
    ASSERT_TRUE(frustum->Build(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(0, 1, 0),
                               1.2252211570739746f, 2.1991148f / (4.0f / 3.0f), 500.0f));
  }
  bool Box(D3DXVECTOR3 centre, D3DXVECTOR3 half) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    box = ComputeWorldBox(centre - half, centre + half, identity);
    return frustum->IntersectsBox(box.Corners, box.Centre, box.HalfExtents);
  }
  bool AnyCornerInside() const {
    for (const D3DXVECTOR3& corner : box.Corners)
      if (frustum->ContainsPoint(corner)) return true;
    return false;
  }
  WorldBox box;
  ViewFrustum* frustum;
};

TEST_F(GameFrustum, PlanesFaceOutwardAndPointsOnThemAreInside) {
  EXPECT_EQ(frustum, ViewFrustum::Instance());
  ExpectNear(frustum->Points[0], {0, 0, 0}, "apex");
  for (int i = 1; i < 5; ++i) EXPECT_NEAR(frustum->Points[i].z, 500.0f, 1e-3f);
  const D3DXVECTOR3 ahead(0, 0, 100);
  for (int i = 0; i < 5; ++i) EXPECT_LT(D3DXPlaneDotCoord(&frustum->Planes[i], &ahead), 0) << i;

  struct Case {
    D3DXVECTOR3 point;
    bool inside;
  } cases[] = {
      {{0, 0, 0}, true},          // the apex lies on the four side planes
      {{0, 0, 100}, true},
      {{0, 0, 500}, true},        // on the far plane
      {{0, 0, 500.1f}, false},
      {{0, 0, -1}, false},        // behind the eye
      {{170, 0, 250}, true},      // just inside the side (half-angle 35.1 degrees)
      {{180, 0, 250}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(frustum->ContainsPoint(c.point), c.inside) << c.point.x << "," << c.point.z;
}

TEST_F(GameFrustum, BoxStages) {
  const D3DXVECTOR3 edge1 = frustum->Points[1] * 0.5f, edge2 = frustum->Points[2] * 0.5f;
  struct Case {
    const char* name;
    D3DXVECTOR3 centre, half;
    bool intersects;
  } cases[] = {
      {"inside", {0, 0, 100}, {1, 1, 1}, true},
      {"straddling a side", {176, 0, 250}, {5, 5, 5}, true},
      {"outside beside", {400, 0, 250}, {5, 5, 5}, false},
      {"behind the eye", {0, 0, -50}, {10, 10, 10}, false},
      {"beyond the far plane", {0, 0, 600}, {10, 10, 10}, false},
      {"enclosing the whole volume", {0, 0, 0}, {1000, 1000, 1000}, true},
      // Wider than the volume with its corners outside, found only by the
      // two apex edges it crosses.
      {"bar along the top edge", (edge1 + edge2) / 2, {std::fabs(edge1.x) + 10, 0.5f, 0.5f}, true},
      // Crosses the middle of the view but touches no apex edge: reported as
      // outside, as the far rectangle's edges are not tested.
      {"thin slab across the view", {0, 0, 250}, {1000, 1, 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Box(c.centre, c.half), c.intersects) << c.name;
    if (c.half.x > 100 && c.half.y < 1.5f) {
      EXPECT_FALSE(AnyCornerInside()) << c.name;
    }
  }
}

TEST_F(GameFrustum, BackLengthDoesNotMatter) {
  D3DXVECTOR3 eye(3, 2, 1), back(1, 0.5f, -2), up(0, 1, 0);
  frustum->Build(eye, back, up, 1.2f, 1.0f, 300);
  D3DXPLANE planes[5];
  for (int i = 0; i < 5; ++i) planes[i] = frustum->Planes[i];
  frustum->Build(eye, back * 7, up, 1.2f, 1.0f, 300);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(frustum->Planes[i].a, planes[i].a, 1e-5f);
    EXPECT_NEAR(frustum->Planes[i].b, planes[i].b, 1e-5f);
    EXPECT_NEAR(frustum->Planes[i].c, planes[i].c, 1e-5f);
    EXPECT_NEAR(frustum->Planes[i].d, planes[i].d, 1e-3f);
  }
}

TEST_F(GameFrustum, TransformMovesPointsAndPlanesTogether) {
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 0, 0, 100);
  frustum->Transform(move);
  EXPECT_TRUE(frustum->ContainsPoint({0, 0, 550}));
  EXPECT_FALSE(frustum->ContainsPoint({0, 0, 50}));
  ExpectNear(frustum->Points[0], {0, 0, 100}, "apex");

  D3DXMATRIX singular;
  D3DXMatrixScaling(&singular, 0, 1, 1);
  frustum->Transform(singular);  // no inverse: left as it was
  ExpectNear(frustum->Points[0], {0, 0, 100}, "apex");
  EXPECT_TRUE(frustum->ContainsPoint({0, 0, 550}));
}

}  // namespace
