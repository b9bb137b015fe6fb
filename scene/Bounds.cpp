/*
 * Builds world-axis-aligned boxes from transformed local boxes, tests points, rays and segments
 * against a box given by its centre and half extents, and builds, moves and tests the view
 * pyramid. ComputeWorldBox fills the Corners, Centre and HalfExtents that
 * ViewFrustum::IntersectsBox and the ray tests read. There is one shared frustum: Build fills
 * Points and Planes, Transform may then move both, and the tests read them.
 */
#include "scene/Bounds.h"

#include <cmath>

namespace {

// Offsets of the corners in their fixed order, -1 or +1 per axis.
const float kCornerSigns[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
                                  {1, -1, -1},  {1, -1, 1},  {1, 1, -1},  {1, 1, 1}};

// Row i of kCornerSigns gives the sign for each axis, so i = 0 is the minimum corner, i = 7 the
// maximum, and i = 5 is (+x, -y, +z).
D3DXVECTOR3 Corner(const D3DXVECTOR3& centre, const D3DXVECTOR3& half, int i) {
  return D3DXVECTOR3(centre.x + kCornerSigns[i][0] * half.x, centre.y + kCornerSigns[i][1] * half.y,
                     centre.z + kCornerSigns[i][2] * half.z);
}

}  // namespace

// Transforms the eight local corners and keeps their per-axis minimum and maximum. Example: the
// box (-1,-1,-1) to (1,1,1) turned 45 degrees about y gives half extents (1.414, 1, 1.414) and a
// radius (the half diagonal) of sqrt(5), about 2.236.
WorldBox ComputeWorldBox(const D3DXVECTOR3& localMin, const D3DXVECTOR3& localMax, const D3DXMATRIX& matrix) {
  D3DXVECTOR3 localHalf = (localMax - localMin) / 2.0f;
  D3DXVECTOR3 localCentre = localMin + localHalf;
  WorldBox box;
  for (int i = 0; i < 8; ++i) {
    D3DXVECTOR3 local = Corner(localCentre, localHalf, i);
    D3DXVECTOR3 world;
    D3DXVec3TransformCoord(&world, &local, &matrix);
    if (i == 0) {
      box.Min = box.Max = world;
    } else {
      D3DXVec3Minimize(&box.Min, &box.Min, &world);
      D3DXVec3Maximize(&box.Max, &box.Max, &world);
    }
  }
  box.HalfExtents = (box.Max - box.Min) / 2.0f;
  box.Centre = box.Min + box.HalfExtents;
  box.Radius = D3DXVec3Length(&box.HalfExtents);
  // The corners are rebuilt from the world box rather than kept from the transformed local
  // corners, so they lie on the world axes.
  for (int i = 0; i < 8; ++i) box.Corners[i] = Corner(box.Centre, box.HalfExtents, i);
  return box;
}

bool PointInBox(D3DXVECTOR3 p, D3DXVECTOR3 c, D3DXVECTOR3 e) {
  return c.x - e.x <= p.x && p.x <= c.x + e.x && c.y - e.y <= p.y && p.y <= c.y + e.y && c.z - e.z <= p.z &&
         p.z <= c.z + e.z;
}

// Separating axes. The first three tests reject an origin that lies beyond a slab and is not
// heading back into it. The last three test the axes across the direction and each box axis.
// Example: with the box at the origin and e = (1,1,1), origin (5,0,0) hits along (-1,0,0) but
// fails the x test along (1,0,0).
bool RayIntersectsBox(D3DXVECTOR3 origin, D3DXVECTOR3 v, D3DXVECTOR3 centre, D3DXVECTOR3 e) {
  D3DXVECTOR3 d = origin - centre;
  if (std::fabs(d.x) > e.x && d.x * v.x >= 0.0f) return false;
  if (std::fabs(d.y) > e.y && d.y * v.y >= 0.0f) return false;
  if (std::fabs(d.z) > e.z && d.z * v.z >= 0.0f) return false;
  if (std::fabs(d.y * v.z - d.z * v.y) > e.y * std::fabs(v.z) + e.z * std::fabs(v.y)) return false;
  if (std::fabs(d.z * v.x - d.x * v.z) > e.x * std::fabs(v.z) + e.z * std::fabs(v.x)) return false;
  if (std::fabs(d.x * v.y - d.y * v.x) > e.x * std::fabs(v.y) + e.y * std::fabs(v.x)) return false;
  return true;
}

// The same test for a segment, using its midpoint and half vector h. Example: (0,3,0) to (0,5,0)
// against e = (1,1,1) at the origin gives |t.y| = 4 > 1 + 1, a miss.
bool SegmentIntersectsBox(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 centre, D3DXVECTOR3 e) {
  D3DXVECTOR3 m = (p0 + p1) / 2.0f;
  D3DXVECTOR3 h = p0 - m;
  D3DXVECTOR3 t = centre - m;
  if (std::fabs(t.x) > std::fabs(h.x) + e.x) return false;
  if (std::fabs(t.y) > std::fabs(h.y) + e.y) return false;
  if (std::fabs(t.z) > std::fabs(h.z) + e.z) return false;
  if (std::fabs(t.y * h.z - t.z * h.y) > e.y * std::fabs(h.z) + e.z * std::fabs(h.y)) return false;
  if (std::fabs(t.z * h.x - t.x * h.z) > e.x * std::fabs(h.z) + e.z * std::fabs(h.x)) return false;
  if (std::fabs(t.x * h.y - t.y * h.x) > e.x * std::fabs(h.y) + e.y * std::fabs(h.x)) return false;
  return true;
}

ViewFrustum* ViewFrustum::Instance() {
  // A function-local static, so the frustum is created once on the first call.
  static ViewFrustum* frustum = new ViewFrustum();
  return frustum;
}

// right and upward are scaled to the far rectangle's half width and half height. For example, a
// sideAngle of pi/2 at farDistance 100 gives tan(pi/4) * 100 = 100, a rectangle 200 wide. Points 1
// to 4 go round the rectangle in turn.
bool ViewFrustum::Build(const D3DXVECTOR3& eye, const D3DXVECTOR3& back, const D3DXVECTOR3& up, float sideAngle,
                        float upAngle, float farDistance) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &back);
  D3DXVECTOR3 toFar = -farDistance * n;
  D3DXVECTOR3 farCentre = eye + toFar;
  float tanSide = std::tan(sideAngle / 2.0f);
  float tanUp = std::tan(upAngle / 2.0f);

  D3DXVECTOR3 right, upward;
  D3DXVec3Cross(&right, &up, &toFar);
  D3DXVec3Normalize(&right, &right);
  right *= tanSide * farDistance;
  D3DXVec3Cross(&upward, &right, &toFar);
  D3DXVec3Normalize(&upward, &upward);
  upward *= tanUp * farDistance;

  Points[0] = eye;
  Points[1] = farCentre + right + upward;
  Points[2] = farCentre - right + upward;
  Points[3] = farCentre - right - upward;
  Points[4] = farCentre + right - upward;

  D3DXPlaneFromPoints(&Planes[0], &Points[1], &Points[2], &Points[0]);
  D3DXPlaneFromPoints(&Planes[1], &Points[2], &Points[3], &Points[0]);
  D3DXPlaneFromPoints(&Planes[2], &Points[3], &Points[4], &Points[0]);
  D3DXPlaneFromPoints(&Planes[3], &Points[4], &Points[1], &Points[0]);
  D3DXPlaneFromPoints(&Planes[4], &Points[1], &Points[4], &Points[3]);
  return true;
}

bool ViewFrustum::ContainsPoint(const D3DXVECTOR3& point) const {
  for (const D3DXPLANE& plane : Planes)
    if (D3DXPlaneDotCoord(&plane, &point) > 0.0f) return false;
  return true;
}

bool ViewFrustum::IntersectsBox(const D3DXVECTOR3 corners[8], D3DXVECTOR3 centre, D3DXVECTOR3 halfExtents) const {
  // Ordered from cheapest to dearest test. The first test that succeeds returns.
  for (int i = 0; i < 8; ++i)
    if (ContainsPoint(corners[i])) return true;
  for (const D3DXVECTOR3& point : Points)
    if (PointInBox(point, centre, halfExtents)) return true;
  for (int i = 1; i < 5; ++i)
    if (SegmentIntersectsBox(Points[0], Points[i], centre, halfExtents)) return true;
  return false;
}

// Points move by the matrix and planes by its inverse transpose, as D3DXPlaneTransform requires.
void ViewFrustum::Transform(const D3DXMATRIX& matrix) {
  D3DXMATRIX inverse, inverseTranspose;
  if (!D3DXMatrixInverse(&inverse, nullptr, &matrix)) return;
  D3DXMatrixTranspose(&inverseTranspose, &inverse);
  for (D3DXVECTOR3& point : Points) D3DXVec3TransformCoord(&point, &point, &matrix);
  for (D3DXPLANE& plane : Planes) D3DXPlaneTransform(&plane, &plane, &inverseTranspose);
}
