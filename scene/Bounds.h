#pragma once
// World-axis-aligned boxes and the five-sided view volume that culls the
// level's frames and the actors every frame. Pure float arithmetic: nothing
// here allocates or draws.
#include <d3dx8.h>

// A box aligned with the world axes. Corners are Centre +- HalfExtents with
// the signs (x, y, z): ---, --+, -+-, -++, +--, +-+, ++-, +++.
struct WorldBox {
  D3DXVECTOR3 Min;
  D3DXVECTOR3 Max;
  D3DXVECTOR3 HalfExtents;
  D3DXVECTOR3 Centre;
  float Radius;
  D3DXVECTOR3 Corners[8];
};

// The world box around a local box moved by a matrix (corners transformed
// as points, with the division by w).
WorldBox ComputeWorldBox(const D3DXVECTOR3& localMin, const D3DXVECTOR3& localMax, const D3DXMATRIX& matrix);

// Both bounds inclusive.
bool PointInBox(D3DXVECTOR3 point, D3DXVECTOR3 centre, D3DXVECTOR3 halfExtents);
// The ray runs from origin without end along direction (any length).
bool RayIntersectsBox(D3DXVECTOR3 origin, D3DXVECTOR3 direction, D3DXVECTOR3 centre, D3DXVECTOR3 halfExtents);
// Touching counts as intersecting.
bool SegmentIntersectsBox(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 centre, D3DXVECTOR3 halfExtents);

// A pyramid with its tip at the eye and no near plane. Plane normals point
// out of the volume: a positive signed distance is outside.
class ViewFrustum {
 public:
  // The one frustum, created unbuilt on the first call, never destroyed.
  static ViewFrustum* Instance();

  // back points away from the view direction (any non-zero length); the
  // angles are full opening angles in radians; farDistance runs from the
  // eye to the centre of the far rectangle. Always true.
  bool Build(const D3DXVECTOR3& eye, const D3DXVECTOR3& back, const D3DXVECTOR3& up, float sideAngle,
             float upAngle, float farDistance);
  // A point on a plane counts as inside.
  bool ContainsPoint(const D3DXVECTOR3& point) const;
  // A corner inside the volume, a frustum point inside the box, or an edge
  // from the eye through the box. The far rectangle's edges are not tested,
  // so a box that crosses the view far from the eye without any of these is
  // reported as outside.
  bool IntersectsBox(const D3DXVECTOR3 corners[8], D3DXVECTOR3 centre, D3DXVECTOR3 halfExtents) const;
  // Moves the volume by a matrix; a singular matrix leaves it unchanged.
  void Transform(const D3DXMATRIX& matrix);

  D3DXVECTOR3 Points[5];  // [0] the eye, [1]..[4] the far rectangle
  D3DXPLANE Planes[5];    // four sides through the eye, then the far plane

 private:
  ViewFrustum() = default;
};
