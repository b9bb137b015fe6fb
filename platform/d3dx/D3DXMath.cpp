// D3DX math functions. Every function accepts out aliasing an input.
#include <algorithm>
#include <cfloat>

#include "d3dx8math.h"

FLOAT D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }
FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* v) { return v->x * v->x + v->y * v->y; }
FLOAT D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }
// A zero-length vector yields the zero vector instead of a division by zero.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
  FLOAT len = D3DXVec2Length(v);
  *out = len > 0.0f ? *v / len : D3DXVECTOR2(0, 0);
  return out;
}

FLOAT D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }
FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
FLOAT D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
// Built in a temporary first, so out may be a or b without corrupting the later components.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
  *out = r;
  return out;
}
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) { *out = *a + *b; return out; }
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) { *out = *a - *b; return out; }
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, FLOAT s) { *out = *v * s; return out; }
// s = 0 gives a and s = 1 gives b; values outside that range extrapolate along the line.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, FLOAT s) {
  *out = *a + (*b - *a) * s;
  return out;
}
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = D3DXVECTOR3(std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z));
  return out;
}
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = D3DXVECTOR3(std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z));
  return out;
}
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  FLOAT len = D3DXVec3Length(v);
  *out = len > 0.0f ? *v / len : D3DXVECTOR3(0, 0, 0);
  return out;
}
// Treats v as a point with w = 1, so the matrix's fourth row, the translation, is added.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 p(v->x, v->y, v->z, 1.0f);
  return D3DXVec4Transform(out, &p, m);
}
// Projects back by dividing by w; e.g. a result of (2,4,6,2) becomes (1,2,3). A w of zero leaves
// x, y and z undivided.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, v, m);
  FLOAT inv = r.w != 0.0f ? 1.0f / r.w : 1.0f;
  *out = D3DXVECTOR3(r.x * inv, r.y * inv, r.z * inv);
  return out;
}
// Uses only the upper 3x3 block, so translation does not move directions or normals.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31, v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
  *out = r;
  return out;
}

FLOAT D3DXVec4Length(const D3DXVECTOR4* v) { return std::sqrt(D3DXVec4LengthSq(v)); }
FLOAT D3DXVec4LengthSq(const D3DXVECTOR4* v) { return D3DXVec4Dot(v, v); }
FLOAT D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) { *out = *a + *b; return out; }
D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) { *out = *a - *b; return out; }
D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, FLOAT s) { *out = *v * s; return out; }
D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, FLOAT s) {
  *out = *a + (*b - *a) * s;
  return out;
}
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
  FLOAT len = D3DXVec4Length(v);
  *out = len > 0.0f ? *v / len : D3DXVECTOR4(0, 0, 0, 0);
  return out;
}
// Row vector times matrix: component c sums v's components against column c.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  for (int c = 0; c < 4; ++c) r[c] = v->x * m->m[0][c] + v->y * m->m[1][c] + v->z * m->m[2][c] + v->w * m->m[3][c];
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  return *m == id;
}

namespace {

// Cofactor expansion in double precision.
double Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Copies the 3x3 minor left after deleting row and col in row-major order, then applies the
// checkerboard sign; e.g. row 0, col 1 is negated.
double Cofactor(const D3DXMATRIX& m, int row, int col) {
  double sub[9];
  int k = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (r != row && c != col) sub[k++] = m.m[r][c];
  double minor = Determinant3(sub[0], sub[1], sub[2], sub[3], sub[4], sub[5], sub[6], sub[7], sub[8]);
  return ((row + col) & 1) ? -minor : minor;
}

}  // namespace

// Expands along row 0 in double precision and only narrows to float at the end.
FLOAT D3DXMatrixDeterminant(const D3DXMATRIX* m) {
  double det = 0;
  for (int c = 0; c < 4; ++c) det += m->m[0][c] * Cofactor(*m, 0, c);
  return FLOAT(det);
}

// Row-vector convention: the product applies a first, then b. The temporary lets out alias either
// input.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}
// Transpose builds into its own temporary, which is what lets out be both its input and output
// here.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  D3DXMatrixMultiply(out, a, b);
  return D3DXMatrixTranspose(out, out);
}
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}
// Inverse as the adjugate divided by the determinant. All sixteen cofactors are computed once and
// reused for both.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m) {
  double cof[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) cof[r][c] = Cofactor(*m, r, c);
  double det = 0;
  for (int c = 0; c < 4; ++c) det += m->m[0][c] * cof[0][c];
  if (determinant) *determinant = FLOAT(det);
  // A non-finite or near-zero determinant sets out to identity and returns null, while the
  // determinant is still reported.
  if (!std::isfinite(det) || std::fabs(det) < 1e-30) {
    D3DXMatrixIdentity(out);
    return nullptr;
  }
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = FLOAT(cof[j][i] / det);
  *out = r;
  return out;
}
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz) {
  *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
  return out;
}
// Translation sits in the fourth row to match the row-vector convention.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
  return out;
}
// With row vectors, the y axis maps to (0,c,s); at angle pi/2 it turns into z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle) {
  FLOAT c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}
// The x axis maps to (c,0,-s); at angle pi/2 it turns into -z.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle) {
  FLOAT c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}
// The x axis maps to (c,s,0); at angle pi/2 it turns into y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle) {
  FLOAT c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, FLOAT angle) {
  D3DXQUATERNION q;
  D3DXQuaternionRotationAxis(&q, axis, angle);
  return D3DXMatrixRotationQuaternion(out, &q);
}
// Exact for a unit quaternion; the formula assumes x^2+y^2+z^2+w^2 = 1. The identity quaternion
// (0,0,0,1) gives the identity matrix.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  FLOAT x = q->x, y = q->y, z = q->z, w = q->w;
  *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                    2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                    2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                    0, 0, 0, 1);
  return out;
}
// Roll about Z applies first, then pitch about X, then yaw about Y, as the row-vector product rz *
// rx * ry.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll) {
  D3DXMATRIX rz, rx, ry;
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  D3DXMatrixMultiply(out, &rz, &rx);
  return D3DXMatrixMultiply(out, out, &ry);
}

namespace {

// The columns hold the camera axes, and the fourth row is minus each axis dotted with eye, so eye
// maps to the origin. If up is parallel to zaxis, the cross product is zero and so is the
// normalized x axis.
D3DXMATRIX* LookAt(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& zaxis, const D3DXVECTOR3& up) {
  D3DXVECTOR3 xaxis, yaxis;
  D3DXVec3Cross(&xaxis, &up, &zaxis);
  D3DXVec3Normalize(&xaxis, &xaxis);
  // z and x are unit length and perpendicular, so y needs no normalizing.
  D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
  *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
                    -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1);
  return out;
}

}  // namespace

// Left-handed: the camera looks down +z, toward at.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
  D3DXVECTOR3 z = *at - *eye;
  D3DXVec3Normalize(&z, &z);
  return LookAt(out, *eye, z, *up);
}
// Right-handed: z points from at back to eye, so the camera looks down -z.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
  D3DXVECTOR3 z = *eye - *at;
  D3DXVec3Normalize(&z, &z);
  return LookAt(out, *eye, z, *up);
}
// ys is cot(fovy/2), e.g. 1 for fovy = pi/2. After the divide by w = z, depth zn maps to 0 and zf
// to 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  FLOAT ys = 1.0f / std::tan(fovy / 2), xs = ys / aspect, q = zf / (zf - zn);
  *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
  return out;
}
// Here w = -z, and depth -zn maps to 0 and -zf to 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  FLOAT ys = 1.0f / std::tan(fovy / 2), xs = ys / aspect, q = zf / (zn - zf);
  *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, -1, 0, 0, zn * q, 0);
  return out;
}
// w and h are the view volume's width and height at the near plane.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  FLOAT q = zf / (zf - zn);
  *out = D3DXMATRIX(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
  return out;
}
// Depth maps zn to 0 and zf to 1 with no perspective divide, since w stays 1.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
  return out;
}
// x maps l to -1 and r to 1, e.g. 2l/(r-l) + (l+r)/(l-r) = -1. y maps b and t likewise, and depth
// runs from zn at 0 to zf at 1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf) {
  *out = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0,
                    (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
  return out;
}

namespace {

// The Hamilton product p * q (apply q, then p, to a column vector).
D3DXQUATERNION Hamilton(const D3DXQUATERNION& p, const D3DXQUATERNION& q) {
  return D3DXQUATERNION(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                        p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}

}  // namespace

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) { *out = D3DXQUATERNION(0, 0, 0, 1); return out; }
FLOAT D3DXQuaternionLength(const D3DXQUATERNION* q) { return std::sqrt(D3DXQuaternionLengthSq(q)); }
FLOAT D3DXQuaternionLengthSq(const D3DXQUATERNION* q) { return D3DXQuaternionDot(q, q); }
FLOAT D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
  return out;
}
// A zero quaternion stays zero rather than becoming identity.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  FLOAT len = D3DXQuaternionLength(q);
  *out = len > 0.0f ? *q / len : D3DXQUATERNION(0, 0, 0, 0);
  return out;
}
// For a unit quaternion this is just the conjugate; a zero quaternion gives zero.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  FLOAT lenSq = D3DXQuaternionLengthSq(q);
  D3DXQUATERNION c;
  D3DXQuaternionConjugate(&c, q);
  *out = lenSq > 0.0f ? c / lenSq : D3DXQUATERNION(0, 0, 0, 0);
  return out;
}
// For a unit quaternion (v sin a, cos a): (v a, 0).
D3DXQUATERNION* D3DXQuaternionLn(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  // Clamping keeps acos defined when rounding pushes w just past plus or minus 1.
  FLOAT w = std::max(-1.0f, std::min(1.0f, q->w));
  FLOAT angle = std::acos(w), s = std::sin(angle);
  // Near angle 0 or pi, sin is tiny, so the vector part is kept as is instead of dividing by
  // nearly zero.
  FLOAT k = std::fabs(s) > 1e-6f ? angle / s : 1.0f;
  *out = D3DXQUATERNION(q->x * k, q->y * k, q->z * k, 0.0f);
  return out;
}
// For a pure quaternion (v a, 0): (v sin a, cos a).
D3DXQUATERNION* D3DXQuaternionExp(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  FLOAT angle = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
  // sin(a)/a tends to 1 as a goes to 0, which is what the small-angle fallback uses.
  FLOAT k = angle > 1e-6f ? std::sin(angle) / angle : 1.0f;
  *out = D3DXQUATERNION(q->x * k, q->y * k, q->z * k, std::cos(angle));
  return out;
}
// Hamilton(b, a) applies a first and then b, the same order as D3DXMatrixMultiply.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
  *out = Hamilton(*b, *a);
  return out;
}
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, FLOAT t) {
  FLOAT cosine = D3DXQuaternionDot(a, b);
  FLOAT sign = 1.0f;
  if (cosine < 0.0f) {  // the shorter way round
    cosine = -cosine;
    sign = -1.0f;
  }
  FLOAT ka = 1.0f - t, kb = t;
  // Nearly parallel inputs fall back to linear weights to avoid dividing by a sine near zero. That
  // result is not renormalized.
  if (cosine < 0.9999f) {
    FLOAT angle = std::acos(cosine), s = std::sin(angle);
    ka = std::sin((1.0f - t) * angle) / s;
    kb = std::sin(t * angle) / s;
  }
  *out = *a * ka + *b * (kb * sign);
  return out;
}
// Blends slerp(q1,c,t) with slerp(a,b,t) by 2t(1-t); t = 0 gives q1 and t = 1 gives c.
D3DXQUATERNION* D3DXQuaternionSquad(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* a,
                                    const D3DXQUATERNION* b, const D3DXQUATERNION* c, FLOAT t) {
  D3DXQUATERNION outer, inner;
  D3DXQuaternionSlerp(&outer, q1, c, t);
  D3DXQuaternionSlerp(&inner, a, b, t);
  return D3DXQuaternionSlerp(out, &outer, &inner, 2.0f * t * (1.0f - t));
}
void D3DXQuaternionSquadSetup(D3DXQUATERNION* outA, D3DXQUATERNION* outB, D3DXQUATERNION* outC,
                              const D3DXQUATERNION* q0, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                              const D3DXQUATERNION* q3) {
  // Each neighbour is taken on the side nearer its predecessor.
  auto nearer = [](const D3DXQUATERNION& from, const D3DXQUATERNION& q) {
    D3DXQUATERNION sum = from + q, diff = from - q;
    // A shorter sum than difference means a negative dot product, so q is negated into from's
    // hemisphere.
    return D3DXQuaternionLengthSq(&sum) < D3DXQuaternionLengthSq(&diff) ? -q : q;
  };
  D3DXQUATERNION p1 = *q1;
  D3DXQUATERNION p0 = nearer(p1, *q0);
  D3DXQUATERNION p2 = nearer(p1, *q2);
  D3DXQUATERNION p3 = nearer(p2, *q3);
  // Returns q * exp(-(ln(q^-1 next) + ln(q^-1 prev)) / 4), the control point between the
  // neighbours.
  auto control = [](const D3DXQUATERNION& q, const D3DXQUATERNION& next, const D3DXQUATERNION& prev) {
    D3DXQUATERNION inv, ln1, ln2, e;
    D3DXQuaternionInverse(&inv, &q);
    D3DXQUATERNION toNext = Hamilton(inv, next), toPrev = Hamilton(inv, prev);
    D3DXQuaternionLn(&ln1, &toNext);
    D3DXQuaternionLn(&ln2, &toPrev);
    D3DXQUATERNION sum = (ln1 + ln2) * -0.25f;
    D3DXQuaternionExp(&e, &sum);
    return Hamilton(q, e);
  };
  // C receives p2, which may be q2 negated; a later call should use it as its q1 to keep the signs
  // consistent.
  D3DXQUATERNION a = control(p1, p2, p0);
  D3DXQUATERNION b = control(p2, p3, p1);
  *outA = a;
  *outB = b;
  *outC = p2;
}
// The axis is normalized and the angle halved. A zero axis leaves only w, the cosine of the
// half-angle.
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, FLOAT angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, axis);
  FLOAT s = std::sin(angle / 2);
  *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2));
  return out;
}
// Each branch divides by the largest of the trace and the diagonal terms, which keeps s away from
// zero. E.g. identity: trace 3, s = 4, w = 1 and x = y = z = 0.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
  FLOAT trace = m->_11 + m->_22 + m->_33;
  D3DXQUATERNION q;
  if (trace > 0.0f) {
    FLOAT s = std::sqrt(trace + 1.0f) * 2;
    q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
  } else if (m->_11 > m->_22 && m->_11 > m->_33) {
    FLOAT s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2;
    q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
  } else if (m->_22 > m->_33) {
    FLOAT s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2;
    q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
  } else {
    FLOAT s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2;
    q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
  }
  *out = q;
  return out;
}
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, FLOAT yaw, FLOAT pitch, FLOAT roll) {
  D3DXMATRIX m;
  D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
  return D3DXQuaternionRotationMatrix(out, &m);
}
// The axis is the raw vector part, of length sin(angle/2) for a unit quaternion, and is not
// normalized.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, FLOAT* angle) {
  if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
  if (angle) *angle = 2.0f * std::acos(std::max(-1.0f, std::min(1.0f, q->w)));
}

// Dot uses w as given, DotCoord treats v as a point with w = 1, and DotNormal ignores d.
FLOAT D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w; }
FLOAT D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d; }
FLOAT D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z; }
// Dividing all four terms by the normal's length makes DotCoord a distance in world units. A zero
// normal gives an all-zero plane.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
  FLOAT len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
  FLOAT k = len > 0.0f ? 1.0f / len : 0.0f;
  *out = D3DXPLANE(p->a * k, p->b * k, p->c * k, p->d * k);
  return out;
}
// d = -point . normal, so DotCoord of point is 0.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
  return out;
}
// The normal follows (p2-p1) x (p3-p1). Collinear points give a zero normal, and then d is zero
// too.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3) {
  D3DXVECTOR3 e1 = *p2 - *p1, e2 = *p3 - *p1, n;
  D3DXVec3Cross(&n, &e1, &e2);
  D3DXVec3Normalize(&n, &n);
  return D3DXPlaneFromPointNormal(out, p1, &n);
}
// The plane is a row 4-vector; to move it with the matrix that moves points, pass that matrix's
// inverse transpose.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
  D3DXVECTOR4 v(p->a, p->b, p->c, p->d), r;
  D3DXVec4Transform(&r, &v, m);
  *out = D3DXPLANE(r.x, r.y, r.z, r.w);
  return out;
}
// Solves plane . (v1 + t dir) = 0. t is not limited to [0,1], so the point may lie beyond v1 and
// v2. E.g. plane (0,0,1,0), v1.z = 2 and v2.z = -2 give t = 0.5. A line parallel to the plane
// returns null.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
  D3DXVECTOR3 dir = *v2 - *v1;
  FLOAT denom = D3DXPlaneDotNormal(p, &dir);
  if (denom == 0.0f) return nullptr;
  FLOAT t = -D3DXPlaneDotCoord(p, v1) / denom;
  *out = *v1 + dir * t;
  return out;
}

D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) { *out = *a + *b; return out; }
D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) { *out = *a - *b; return out; }
D3DXCOLOR* D3DXColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, FLOAT s) { *out = *c * s; return out; }
// Multiplies each channel, alpha included.
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
  *out = D3DXCOLOR(a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a);
  return out;
}
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, FLOAT s) {
  *out = *a + (*b - *a) * s;
  return out;
}
// Inverts red, green and blue and keeps alpha.
D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c) {
  *out = D3DXCOLOR(1 - c->r, 1 - c->g, 1 - c->b, c->a);
  return out;
}
