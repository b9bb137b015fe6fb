#pragma once
#include <cmath>

// Small math for the mesh generator, in the game's conventions: left-handed,
// row vectors, translation in the fourth row, A * B applies A first.
namespace makedata {

constexpr double kPi = 3.14159265358979323846;

struct Vec3 {
  double x = 0, y = 0, z = 0;
  Vec3() = default;
  Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
};

inline double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalized(const Vec3& a) {
  const double l = Length(a);
  return l > 0 ? a * (1.0 / l) : Vec3(0, 1, 0);
}
inline Vec3 Lerp(const Vec3& a, const Vec3& b, double t) { return a + (b - a) * t; }

struct Mat4 {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4 Identity() { return Mat4(); }
  static Mat4 Translation(const Vec3& t);
  static Mat4 Scaling(const Vec3& s);
  static Mat4 RotationX(double a);
  static Mat4 RotationY(double a);
  static Mat4 RotationZ(double a);
  // Maps the unit axes x, y, z to the given vectors and the origin to `origin`.
  static Mat4 FromAxes(const Vec3& ax, const Vec3& ay, const Vec3& az, const Vec3& origin);

  Mat4 operator*(const Mat4& o) const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 TransformVector(const Vec3& v) const;  // no translation
  // Normals under this matrix (inverse transpose of the 3x3 part), normalised.
  Vec3 TransformNormal(const Vec3& n) const;
  // The vector that TransformVector maps to v (zero for a singular matrix).
  Vec3 UntransformVector(const Vec3& v) const;
  double Determinant3() const;
};

// Quaternion with D3DX's layout and meaning: RotationMatrix(q) equals the
// matrix of D3DXMatrixRotationQuaternion.
struct Quat {
  double x = 0, y = 0, z = 0, w = 1;
  static Quat FromMatrix(const Mat4& r);
  Mat4 ToMatrix() const;
};

inline double Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

}  // namespace makedata
