// D3DX math against hand-computed values and the game's own check values.
#include <gtest/gtest.h>

#include <d3dx8math.h>

namespace {

void ExpectVec(const D3DXVECTOR3& want, const D3DXVECTOR3& got, float tol, const char* what = "") {
  EXPECT_NEAR(want.x, got.x, tol) << what;
  EXPECT_NEAR(want.y, got.y, tol) << what;
  EXPECT_NEAR(want.z, got.z, tol) << what;
}

void ExpectMatrix(const D3DXMATRIX& want, const D3DXMATRIX& got, float tol) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(want(r, c), got(r, c), tol) << "at " << r << "," << c;
}

// The three scene lights: (0, 0, -1) turned as a point and normalised.
TEST(D3DXMath, LightDirectionsOfTheGame) {
  struct Case {
    bool yawPitchRoll;
    float a, b, c;
    D3DXVECTOR3 expected;
  } cases[] = {
      {false, -121, 0, 0, {0.0f, -0.9988f, 0.0487f}},
      {true, -360, -42, 1.9f, {-0.3836f, 0.9165f, -0.1135f}},
      {true, -316, 58, 3.5f, {0.1149f, 0.9929f, 0.0318f}},
  };
  for (const Case& c : cases) {
    D3DXMATRIX m;
    if (c.yawPitchRoll) D3DXMatrixRotationYawPitchRoll(&m, c.a, c.b, c.c);
    else D3DXMatrixRotationX(&m, c.a);
    D3DXVECTOR3 dir(0, 0, -1);
    D3DXVec3TransformCoord(&dir, &dir, &m);
    D3DXVec3Normalize(&dir, &dir);
    ExpectVec(c.expected, dir, 2e-4f);
  }
}

TEST(D3DXMath, PerspectiveOfTheGameAtTwoWindowSizes) {
  struct Case {
    float width, height, m11, m22;
  } cases[] = {{640, 499, 2.36521f, 3.03354f}, {800, 600, 2.37148f, 3.16197f}};
  for (const Case& c : cases) {
    float aspect = c.width / c.height;
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, 0.81681406f / aspect, aspect, 0.1f, 9000.0f);
    EXPECT_NEAR(c.m11, p._11, 1e-4f);
    EXPECT_NEAR(c.m22, p._22, 1e-4f);
    EXPECT_NEAR(1.0000111f, p._33, 1e-6f);
    EXPECT_NEAR(-0.1000011f, p._43, 1e-6f);
    EXPECT_EQ(1.0f, p._34);
    EXPECT_EQ(0.0f, p._44);
  }
}

TEST(D3DXMath, RowVectorsAndMultiplicationOrder) {
  D3DXMATRIX s, t, st, ts;
  D3DXMatrixScaling(&s, 2, 3, 4);
  D3DXMatrixTranslation(&t, 10, 20, 30);
  D3DXMatrixMultiply(&st, &s, &t);  // scale first
  D3DXMatrixMultiply(&ts, &t, &s);
  D3DXVECTOR3 p(1, 1, 1), out;
  ExpectVec({12, 23, 34}, *D3DXVec3TransformCoord(&out, &p, &st), 1e-6f);
  ExpectVec({22, 63, 124}, *D3DXVec3TransformCoord(&out, &p, &ts), 1e-6f);
  ExpectVec({2, 3, 4}, *D3DXVec3TransformNormal(&out, &p, &st), 1e-6f);  // no translation
  ExpectMatrix(s * t, st, 0);
  // RotationY by 90 degrees turns +z into +x (left-handed).
  D3DXMATRIX ry;
  D3DXMatrixRotationY(&ry, D3DX_PI / 2);
  D3DXVECTOR3 z(0, 0, 1);
  ExpectVec({1, 0, 0}, *D3DXVec3TransformCoord(&out, &z, &ry), 1e-6f);
  // TransformCoord divides by w.
  D3DXMATRIX w2(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2);
  ExpectVec({0.5f, 0.5f, 0.5f}, *D3DXVec3TransformCoord(&out, &p, &w2), 1e-6f);
  D3DXMATRIX tt;
  D3DXMatrixMultiplyTranspose(&tt, &s, &t);
  EXPECT_EQ(st._41, tt._14);
}

TEST(D3DXMath, InverseAndDeterminant) {
  D3DXMATRIX r, t, m, inv, product;
  D3DXMatrixRotationYawPitchRoll(&r, 0.3f, -1.1f, 2.0f);
  D3DXMatrixTranslation(&t, 5, -6, 7);
  m = r * t;
  m._11 *= 2;  // not orthogonal
  float det = 0;
  ASSERT_NE(nullptr, D3DXMatrixInverse(&inv, &det, &m));
  EXPECT_NEAR(D3DXMatrixDeterminant(&m), det, 1e-5f);
  D3DXMatrixMultiply(&product, &m, &inv);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  ExpectMatrix(id, product, 1e-5f);
  D3DXMATRIX s;
  D3DXMatrixScaling(&s, 2, 3, 4);
  EXPECT_FLOAT_EQ(24.0f, D3DXMatrixDeterminant(&s));
  // A singular matrix is reported, and the output is a harmless identity.
  D3DXMATRIX flat;
  D3DXMatrixScaling(&flat, 1, 0, 1);
  D3DXMATRIX out = flat;
  EXPECT_EQ(nullptr, D3DXMatrixInverse(&out, &det, &flat));
  EXPECT_EQ(0.0f, det);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&out));
}

TEST(D3DXMath, LookAtAndOrthographic) {
  D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0), out;
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  ExpectVec({0, 0, 10}, *D3DXVec3TransformCoord(&out, &at, &view), 1e-6f);
  D3DXVECTOR3 eye2(10, 0, 0), right(10, 0, 1);  // looking down -x: +z is on the right
  D3DXMatrixLookAtLH(&view, &eye2, &at, &up);
  ExpectVec({1, 0, 0}, *D3DXVec3TransformCoord(&out, &right, &view), 1e-6f);
  D3DXMATRIX ortho;
  D3DXMatrixOrthoOffCenterLH(&ortho, 0, 640, 480, 0, 0, 1);
  D3DXVECTOR3 corner(640, 480, 1);
  ExpectVec({1, -1, 1}, *D3DXVec3TransformCoord(&out, &corner, &ortho), 1e-6f);
}

TEST(D3DXMath, QuaternionsAgreeWithMatrices) {
  D3DXVECTOR3 axis(1, 2, 3);
  D3DXQUATERNION q;
  D3DXQuaternionRotationAxis(&q, &axis, 0.7f);
  EXPECT_NEAR(1.0f, D3DXQuaternionLength(&q), 1e-6f);
  D3DXMATRIX fromQ, fromAxis;
  D3DXMatrixRotationQuaternion(&fromQ, &q);
  D3DXMatrixRotationAxis(&fromAxis, &axis, 0.7f);
  ExpectMatrix(fromAxis, fromQ, 1e-6f);
  D3DXVECTOR3 xAxis(1, 0, 0);
  D3DXQuaternionRotationAxis(&q, &xAxis, 0.5f);
  D3DXMATRIX rx;
  D3DXMatrixRotationX(&rx, 0.5f);
  D3DXMatrixRotationQuaternion(&fromQ, &q);
  ExpectMatrix(rx, fromQ, 1e-6f);
  // Multiply(a, b) turns by a, then by b, like the matrix product.
  D3DXQUATERNION a, b, ab;
  D3DXVECTOR3 yAxis(0, 1, 0);
  D3DXQuaternionRotationAxis(&a, &xAxis, 0.4f);
  D3DXQuaternionRotationAxis(&b, &yAxis, 1.2f);
  D3DXQuaternionMultiply(&ab, &a, &b);
  D3DXMATRIX ma, mb, mab;
  D3DXMatrixRotationQuaternion(&ma, &a);
  D3DXMatrixRotationQuaternion(&mb, &b);
  D3DXMatrixRotationQuaternion(&mab, &ab);
  ExpectMatrix(ma * mb, mab, 1e-6f);
  D3DXQUATERNION back;
  D3DXQuaternionRotationMatrix(&back, &mab);
  EXPECT_NEAR(1.0f, std::fabs(D3DXQuaternionDot(&back, &ab)), 1e-5f);
}

// The documented check: keys 90 degrees apart about z give 45 degrees
// half-way between the middle two.
TEST(D3DXMath, SquadGivesTheDocumentedValue) {
  D3DXQUATERNION q0(0, 0, 0.707f, -0.707f), q1(0, 0, 0, 1), q2(0, 0, 0.707f, 0.707f), q3(0, 0, 1, 0);
  D3DXQUATERNION a, b, c, q;
  D3DXQuaternionSquadSetup(&a, &b, &c, &q0, &q1, &q2, &q3);
  D3DXQuaternionSquad(&q, &q1, &a, &b, &c, 0.5f);
  float half = 3.14159265f / 8;
  EXPECT_NEAR(0.0f, q.x, 1e-4f);
  EXPECT_NEAR(0.0f, q.y, 1e-4f);
  EXPECT_NEAR(std::sin(half), q.z, 1e-3f);
  EXPECT_NEAR(std::cos(half), q.w, 1e-3f);
}

// Keys given with their signs flipped describe the same rotations: the
// set-up picks the near sides, so the curve is the same and passes its keys.
TEST(D3DXMath, SquadSetupTakesTheNearSideOfEachKey) {
  D3DXVECTOR3 axis(0.3f, 1, 0.2f);
  D3DXQUATERNION k[4];
  for (int i = 0; i < 4; ++i) D3DXQuaternionRotationAxis(&k[i], &axis, 0.5f * i);
  D3DXQUATERNION flipped[4] = {-k[0], k[1], -k[2], -k[3]};
  D3DXQUATERNION a1, b1, c1, a2, b2, c2;
  D3DXQuaternionSquadSetup(&a1, &b1, &c1, &k[0], &k[1], &k[2], &k[3]);
  D3DXQuaternionSquadSetup(&a2, &b2, &c2, &flipped[0], &flipped[1], &flipped[2], &flipped[3]);
  for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
    D3DXQUATERNION q1, q2;
    D3DXQuaternionSquad(&q1, &k[1], &a1, &b1, &c1, t);
    D3DXQuaternionSquad(&q2, &flipped[1], &a2, &b2, &c2, t);
    EXPECT_NEAR(1.0f, D3DXQuaternionDot(&q1, &q2), 1e-5f) << t;
    D3DXQUATERNION expected;
    D3DXQuaternionRotationAxis(&expected, &axis, 0.5f + 0.5f * t);  // uniform turn
    EXPECT_NEAR(1.0f, std::fabs(D3DXQuaternionDot(&q1, &expected)), 1e-4f) << t;
  }
  EXPECT_NEAR(1.0f, D3DXQuaternionDot(&c2, &k[2]), 1e-6f);  // C is the second key, on the near side
}

TEST(D3DXMath, Planes) {
  D3DXVECTOR3 p(0, 2, 0), q(1, 2, 0), r(0, 2, 1);
  D3DXPLANE plane;
  D3DXPlaneFromPoints(&plane, &p, &q, &r);
  // (q - p) x (r - p) = x cross z = -y.
  EXPECT_NEAR(0.0f, plane.a, 1e-6f);
  EXPECT_NEAR(-1.0f, plane.b, 1e-6f);
  EXPECT_NEAR(2.0f, plane.d, 1e-6f);
  D3DXVECTOR3 above(5, 3, 5);
  EXPECT_NEAR(-1.0f, D3DXPlaneDotCoord(&plane, &above), 1e-6f);
  D3DXPLANE scaled(0, 4, 0, -8), unit;
  D3DXPlaneNormalize(&unit, &scaled);
  EXPECT_NEAR(1.0f, unit.b, 1e-6f);
  EXPECT_NEAR(-2.0f, unit.d, 1e-6f);
  // Moving the plane with a translation: the inverse transpose carries it.
  D3DXMATRIX t, inv, it;
  D3DXMatrixTranslation(&t, 0, 5, 0);
  D3DXMatrixInverse(&inv, nullptr, &t);
  D3DXMatrixTranspose(&it, &inv);
  D3DXPLANE moved;
  D3DXPlaneTransform(&moved, &unit, &it);
  D3DXVECTOR3 onMoved(3, 7, -1);
  EXPECT_NEAR(0.0f, D3DXPlaneDotCoord(&moved, &onMoved), 1e-5f);
  D3DXVECTOR3 zero(0, 0, 0), n;
  ExpectVec({0, 0, 0}, *D3DXVec3Normalize(&n, &zero), 0);
}

TEST(D3DXMath, ColourConversions) {
  D3DXCOLOR c(0x80FF4000u);
  EXPECT_FLOAT_EQ(1.0f, c.r);
  EXPECT_NEAR(0.25f, c.g, 0.01f);
  EXPECT_NEAR(0.5f, c.a, 0.01f);
  EXPECT_EQ(0x80FF4000u, DWORD(c));
  EXPECT_EQ(0xFF000000u, DWORD(D3DXCOLOR(-1, 0, 0, 2)));  // clamped
}

}  // namespace
