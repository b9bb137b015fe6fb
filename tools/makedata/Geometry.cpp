/*
 * Implements the mesh generator's matrix and quaternion math with row vectors: a point p maps to p
 * * M, and the fourth row carries the translation. Each builder starts from the identity that
 * Mat4's member initialiser supplies and sets only the entries it needs. Products compose left to
 * right, so A * B applies A first. Normals are carried by the cofactors of the 3x3 part, and
 * UntransformVector solves for the preimage by Cramer's rule instead of building an inverse.
 */
#include "Geometry.h"

namespace makedata {
namespace {

// The rotation by a in the plane of axes i and j, turning i towards j (row
// vectors, as the .x files store them).
Mat4 PlaneRotation(int i, int j, double a) {
  // With i = 0, j = 1 and a = pi/2, the row vector (1, 0, 0) times r gives (0, 1, 0), so x turns
  // onto y.
  Mat4 r;
  const double c = std::cos(a), s = std::sin(a);
  r.m[i][i] = c;
  r.m[i][j] = s;
  r.m[j][i] = -s;
  r.m[j][j] = c;
  return r;
}

}  // namespace

Mat4 Mat4::Translation(const Vec3& t) {
  Mat4 r;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

Mat4 Mat4::Scaling(const Vec3& s) {
  Mat4 r;
  r.m[0][0] = s.x;
  r.m[1][1] = s.y;
  r.m[2][2] = s.z;
  return r;
}

Mat4 Mat4::RotationX(double a) { return PlaneRotation(1, 2, a); }
// The pair (2, 0) keeps the cyclic order x to y, y to z, z to x, so all three rotations turn the
// same way.
Mat4 Mat4::RotationY(double a) { return PlaneRotation(2, 0, a); }
Mat4 Mat4::RotationZ(double a) { return PlaneRotation(0, 1, a); }

Mat4 Mat4::FromAxes(const Vec3& ax, const Vec3& ay, const Vec3& az, const Vec3& origin) {
  Mat4 r;
  // Each axis image becomes a row because (1, 0, 0) * M picks out row 0, and the implied fourth
  // coordinate 1 picks out row 3 as the origin.
  const Vec3 rows[4] = {ax, ay, az, origin};
  for (int i = 0; i < 4; ++i) {
    r.m[i][0] = rows[i].x;
    r.m[i][1] = rows[i].y;
    r.m[i][2] = rows[i].z;
  }
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

Vec3 Mat4::TransformPoint(const Vec3& p) const {
  // The point's fourth coordinate is taken as 1 and the fourth column is ignored, so no projective
  // divide happens.
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
          p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

Vec3 Mat4::TransformVector(const Vec3& v) const {
  return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
          v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

double Mat4::Determinant3() const {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Vec3 Mat4::TransformNormal(const Vec3& n) const {
  // Row vectors: n' = n * (M^-1)^T. The cofactor matrix is det * (M^-1)^T, and
  // only the direction matters, so the cofactors suffice (sign kept by det).
  const Vec3 r0(m[0][0], m[0][1], m[0][2]), r1(m[1][0], m[1][1], m[1][2]), r2(m[2][0], m[2][1], m[2][2]);
  const Vec3 c0 = Cross(r1, r2), c1 = Cross(r2, r0), c2 = Cross(r0, r1);
  Vec3 out = c0 * n.x + c1 * n.y + c2 * n.z;
  // Example: for Scaling(-1, 1, 1), det is -1 and c0 = (1, 0, 0), so n = (1, 0, 0) yields (1, 0,
  // 0). The flip gives the correct (-1, 0, 0).
  if (Determinant3() < 0) out = -out;
  return Normalized(out);
}

Vec3 Mat4::UntransformVector(const Vec3& v) const {
  // Cramer's rule on x * r0 + y * r1 + z * r2 = v with the rows r of the 3x3 part.
  const Vec3 r0(m[0][0], m[0][1], m[0][2]), r1(m[1][0], m[1][1], m[1][2]), r2(m[2][0], m[2][1], m[2][2]);
  const double det = Dot(r0, Cross(r1, r2));
  // The threshold only catches matrices that are singular or nearly exactly so. Small but valid
  // scales still get inverted.
  if (std::fabs(det) < 1e-300) return {};
  return Vec3(Dot(v, Cross(r1, r2)), Dot(r0, Cross(v, r2)), Dot(r0, Cross(r1, v))) * (1.0 / det);
}

Quat Quat::FromMatrix(const Mat4& r) {
  const auto& m = r.m;
  Quat q;
  const double trace = m[0][0] + m[1][1] + m[2][2];
  // The branch with the largest divisor s is chosen to avoid dividing by a value near zero. For a
  // half turn about x, diag(1, -1, -1), the trace is -1, so the m00 branch runs: s = 4 and x = 1.
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2;
    q.w = 0.25 * s;
    q.x = (m[1][2] - m[2][1]) / s;
    q.y = (m[2][0] - m[0][2]) / s;
    q.z = (m[0][1] - m[1][0]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
    q.x = 0.25 * s;
    q.w = (m[1][2] - m[2][1]) / s;
    q.y = (m[0][1] + m[1][0]) / s;
    q.z = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
    q.y = 0.25 * s;
    q.w = (m[2][0] - m[0][2]) / s;
    q.x = (m[0][1] + m[1][0]) / s;
    q.z = (m[1][2] + m[2][1]) / s;
  } else {
    const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
    q.z = 0.25 * s;
    q.w = (m[0][1] - m[1][0]) / s;
    q.x = (m[0][2] + m[2][0]) / s;
    q.y = (m[1][2] + m[2][1]) / s;
  }
  return q;
}

Mat4 Quat::ToMatrix() const {
  Mat4 r;
  // This assumes a unit quaternion. Otherwise the 3x3 part is not a rotation.
  r.m[0][0] = 1 - 2 * (y * y + z * z);
  r.m[0][1] = 2 * (x * y + z * w);
  r.m[0][2] = 2 * (x * z - y * w);
  r.m[1][0] = 2 * (x * y - z * w);
  r.m[1][1] = 1 - 2 * (x * x + z * z);
  r.m[1][2] = 2 * (y * z + x * w);
  r.m[2][0] = 2 * (x * z + y * w);
  r.m[2][1] = 2 * (y * z - x * w);
  r.m[2][2] = 1 - 2 * (x * x + y * y);
  return r;
}

}  // namespace makedata
