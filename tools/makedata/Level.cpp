#include "tools/makedata/Level.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>

#include "tools/makedata/MeshTextures.h"
#include "tools/makedata/Shapes.h"
#include "tools/makedata/Track.h"

namespace makedata {
namespace {

constexpr double kGroundY = -1.8;
constexpr double kLampOffset = 3.5;  // lamp posts stand inside the oval

const int kColourBlended[] = {38, 41, 85, 122, 123, 124, 125, 126, 127, 128, 130, 131, 132, 133, 134, 135, 136};
const int kNoShadow[] = {15,  16,  17,  18,  22,  23,  28,  29,  30,  31,  32,  33,  38,  41,  42,  43,  44,  46,
                         48,  52,  58,  59,  61,  65,  69,  72,  73,  76,  80,  81,  82,  83,  88,  91,  94,  96,
                         98,  100, 104, 105, 106, 109, 112, 113, 115, 117, 119, 121, 146};

// Deterministic placement noise.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) / double(1u << 24);
  }
  double Range(double a, double b) { return a + (b - a) * Next(); }

 private:
  uint32_t state_;
};

using Item = std::function<XMesh()>;

const int kBright[] = {0xFF3030, 0xFFD020, 0x30A0FF, 0x40E040, 0xFF60C0, 0xFF8020, 0x40F0F0, 0xC060FF};

// ---------------------------------------------------------------- flat things (no shadow)

XMesh Ground() {
  MeshBuilder b;
  const int grass = b.AddMaterial(Plain(0xFFFFFF, tex::kGrass));
  b.SetUvScale(48, 48);
  b.Disc(Place(Vec3(0, kGroundY, 0), Vec3(190, 1, 190)), grass, 48);
  return b.Build("ground");
}

XMesh BoothFloor() {
  MeshBuilder b;
  const int wood = b.AddMaterial(Plain(0xC89664, tex::kWood));
  b.SetUvScale(4, 3);
  b.Box(Place(Vec3(0, -1.75, -1.0), Vec3(5.0, 0.05, 4.0)), wood);
  return b.Build("booth_floor");
}

XMesh TrackBed(const TrackPath& path) {
  MeshBuilder b;
  const int gravel = b.AddMaterial(Plain(0xFFFFFF, tex::kGravel));
  const int edge = b.AddMaterial(Plain(0x8C6E50, tex::kWood));
  // A ribbon along the oval: top surface and the two skirts down to the ground.
  const int steps = 160;
  const double half = 1.3;
  for (int i = 0; i < steps; ++i) {
    const double s0 = path.Length() * i / steps, s1 = path.Length() * (i + 1) / steps;
    for (double side : {1.0, -1.0}) {
      const Vec3 a0 = path.Point(s0, TrackPath::kBedY) + path.Side(s0) * half * side;
      const Vec3 a1 = path.Point(s1, TrackPath::kBedY) + path.Side(s1) * half * side;
      const Vec3 mid = (a0 + a1) * 0.5;
      const Vec3 out = path.Side((s0 + s1) / 2) * side;
      const double len = Length(a1 - a0) / 2;
      const Vec3 along = Normalized(a1 - a0);
      // Skirt: a thin box standing on the ground.
      b.Box(Mat4::FromAxes(along * len, Vec3(0, (TrackPath::kBedY - kGroundY) / 2, 0), out * 0.06,
                           Vec3(mid.x, (TrackPath::kBedY + kGroundY) / 2, mid.z)),
            edge);
    }
    const Vec3 l0 = path.Point(s0, TrackPath::kBedY) + path.Side(s0) * half;
    const Vec3 r0 = path.Point(s0, TrackPath::kBedY) - path.Side(s0) * half;
    const Vec3 r1 = path.Point(s1, TrackPath::kBedY) - path.Side(s1) * half;
    // Top as a quad placed by its corners: axes from r0 -> l0 and r0 -> r1.
    b.Quad(Mat4::FromAxes((l0 - r0) * 0.5, Vec3(0, 1, 0), (r1 - r0) * 0.5, (l0 + r1) * 0.5), gravel);
  }
  return b.Build("track_bed");
}

XMesh Rails(const TrackPath& path) {
  MeshBuilder b;
  const int steel = b.AddMaterial(Plain(0xB4B9C3, tex::kMetal));
  const int steps = 200;
  for (double offset : {0.45, -0.45})
    for (int i = 0; i < steps; ++i) {
      const double s0 = path.Length() * i / steps, s1 = path.Length() * (i + 1) / steps;
      const Vec3 a = path.Point(s0, TrackPath::kRailY - 0.035) + path.Side(s0) * offset;
      const Vec3 c = path.Point(s1, TrackPath::kRailY - 0.035) + path.Side(s1) * offset;
      const Vec3 along = Normalized(c - a);
      b.Box(Mat4::FromAxes(along * (Length(c - a) / 2 + 0.01), Vec3(0, 0.035, 0), path.Side(s0) * 0.05,
                           (a + c) * 0.5),
            steel);
    }
  return b.Build("rails");
}

XMesh Sleepers(const TrackPath& path) {
  MeshBuilder b;
  const int wood = b.AddMaterial(Plain(0x6E4B32, tex::kWood));
  const int count = 110;
  for (int i = 0; i < count; ++i) {
    const double s = path.Length() * i / count;
    const Vec3 p = path.Point(s, TrackPath::kBedY + 0.02);
    b.Box(Mat4::FromAxes(path.Direction(s) * 0.14, Vec3(0, 0.02, 0), path.Side(s) * 0.75, p), wood);
  }
  return b.Build("sleepers");
}

XMesh Backdrop() {
  MeshBuilder b;
  const int paint = b.AddMaterial(Plain(0xFFFFFF, tex::kBackdrop));
  const int frame = b.AddMaterial(Plain(0xD2A03C, tex::kWood));
  b.SetUvScale(3, 1);  // the painting's 2:1 tiles over a 6:1 wall
  b.Box(Place(Vec3(0, 4.1, 47), Vec3(36, 5.9, 0.3)), paint);
  b.SetUvScale(12, 1);
  b.Box(Place(Vec3(0, 10.1, 46.9), Vec3(36.5, 0.25, 0.45)), frame);
  return b.Build("backdrop");
}

XMesh SideWall(double side) {
  MeshBuilder b;
  const int canvas = b.AddMaterial(Plain(0xFFFFFF, tex::kCanvas));
  b.SetUvScale(6, 1);
  b.Box(Place(Vec3(36 * side, 1.7, 28), Vec3(0.2, 3.5, 19)), canvas);
  return b.Build("side_wall");
}

XMesh Awning() {
  MeshBuilder b;
  const int canvas = b.AddMaterial(Plain(0xFFFFFF, tex::kCanvas));
  b.SetUvScale(3, 1);
  b.Box(Place(Vec3(0, 3.0, -0.8), Vec3(5.4, 0.05, 4.4), Mat4::RotationX(-0.12)), canvas);
  // Scalloped valance along the front edge.
  for (int i = 0; i < 12; ++i)
    b.Ellipsoid(Place(Vec3(-4.95 + 0.9 * i, 3.4, 3.6), Vec3(0.45, 0.3, 0.04)), canvas, 10, 4);
  return b.Build("awning");
}

XMesh BoothBackWall() {
  MeshBuilder b;
  const int wood = b.AddMaterial(Plain(0xB4783C, tex::kWood));
  b.SetUvScale(5, 1);
  // Chest high, so that the fairground behind the player shows over it.
  b.Box(Place(Vec3(0, -1.0, -5.0), Vec3(5.0, 0.8, 0.1)), wood);
  return b.Build("booth_back");
}

XMesh BoothSide(double side) {
  MeshBuilder b;
  const int wood = b.AddMaterial(Plain(0xA0643C, tex::kWood));
  b.SetUvScale(3, 2);
  b.Box(Place(Vec3(5.0 * side, -1.0, -1.0), Vec3(0.08, 0.8, 4.0)), wood);
  return b.Build("booth_side");
}

XMesh Flag(const Vec3& top, int colour, double heading) {
  MeshBuilder b;
  const int cloth = b.AddMaterial(Plain(colour));
  const int trim = b.AddMaterial(Plain(0xFFFFFF));
  // A waving pennant hanging from the pole top: strips on a sine, tapering.
  const Mat4 turn = Mat4::RotationY(heading) * Mat4::Translation(top);
  const int strips = 6;
  for (int i = 0; i < strips; ++i) {
    const double x0 = 2.4 * i / strips, x1 = 2.4 * (i + 1) / strips;
    const Vec3 p0 = turn.TransformPoint(Vec3(x0, -0.4, 0.25 * std::sin(x0 * 2.2)));
    const Vec3 p1 = turn.TransformPoint(Vec3(x1, -0.4, 0.25 * std::sin(x1 * 2.2)));
    const double half = 0.4 * (1 - (x0 + x1) / 2 / 2.8);
    const Vec3 across = (p1 - p0) * 0.5;
    b.Quad(Mat4::FromAxes(across, Normalized(Cross(across, Vec3(0, 1, 0))), Vec3(0, half, 0), (p0 + p1) * 0.5),
           i % 2 ? trim : cloth, true);
  }
  return b.Build("flag");
}

XMesh Bunting(const Vec3& from, const Vec3& to) {
  MeshBuilder b;
  const int rope = b.AddMaterial(Plain(0xF0F0E6));
  const int count = 14;
  for (int i = 0; i < count; ++i) {
    const double t0 = double(i) / count, t1 = double(i + 1) / count;
    const double sag0 = -1.2 * 4 * t0 * (1 - t0), sag1 = -1.2 * 4 * t1 * (1 - t1);
    const Vec3 a = Lerp(from, to, t0) + Vec3(0, sag0, 0), c = Lerp(from, to, t1) + Vec3(0, sag1, 0);
    b.Cylinder(Segment(a, c, 0.02), rope, 4);
    const int colour = b.AddMaterial(Plain(kBright[i % 8]));
    const Vec3 mid = (a + c) * 0.5;
    const Vec3 along = (c - a) * 0.35;
    // A small triangle hanging from the rope: a squashed cone seen from both sides.
    b.Cylinder(Mat4::FromAxes(along, Vec3(0, -0.55, 0), Vec3(0, 0, 0.02), mid), colour, 3, 1, 0, false, false);
  }
  return b.Build("bunting");
}

XMesh TargetDecal(const Vec3& centre, double radius) {
  MeshBuilder b;
  const int rings = b.AddMaterial(Plain(0xFFFFFF, tex::kTarget));
  b.Disc(Place(centre, Vec3(radius, 1, radius), Mat4::RotationX(-kPi / 2)), rings, 24);
  return b.Build("target");
}

XMesh Panorama() {
  // Distant wooded hills all around, facing inwards.
  MeshBuilder b;
  const int leaves = b.AddMaterial(Plain(0x5A8C4B, tex::kLeaves));
  b.SetUvScale(24, 2);
  const int slices = 64;
  Random random(77);
  std::vector<double> heights(slices);
  for (double& h : heights) h = random.Range(10, 24);
  for (int j = 0; j < slices; ++j) {
    const double a0 = 2 * kPi * j / slices, a1 = 2 * kPi * (j + 1) / slices;
    const double r = 170, h0 = heights[j], h1 = heights[(j + 1) % slices];
    const Vec3 p0(r * std::cos(a0), kGroundY - 0.5, r * std::sin(a0)), p1(r * std::cos(a1), kGroundY - 0.5, r * std::sin(a1));
    const Vec3 mid = (p0 + p1) * 0.5;
    const Vec3 inward = Normalized(Vec3(-mid.x, 0, -mid.z));
    const double h = (h0 + h1) / 2;
    b.Quad(Mat4::FromAxes((p1 - p0) * 0.5, inward, Vec3(0, h / 2, 0), mid + Vec3(0, h / 2, 0)), leaves);
  }
  return b.Build("hills");
}

XMesh FlowerBed(const Vec3& centre, double radius, int colour) {
  MeshBuilder b;
  const int soil = b.AddMaterial(Plain(0x5A3C23, tex::kGravel));
  const int bloom = b.AddMaterial(Glowing(colour, 0.15));
  b.Disc(Place(centre + Vec3(0, 0.03, 0), Vec3(radius, 1, radius)), soil, 16);
  Random random(uint32_t(centre.x * 13 + centre.z * 7 + 1000));
  for (int i = 0; i < 10; ++i) {
    const double a = random.Range(0, 2 * kPi), r = radius * std::sqrt(random.Next()) * 0.85;
    b.Ellipsoid(Place(centre + Vec3(r * std::cos(a), 0.15, r * std::sin(a)), Vec3(0.18, 0.1, 0.18)), bloom, 6, 4);
  }
  return b.Build("flowers");
}

XMesh Path(const Vec3& from, const Vec3& to, double width) {
  MeshBuilder b;
  const int gravel = b.AddMaterial(Plain(0xD2C3A5, tex::kGravel));
  const Vec3 along = to - from;
  b.SetUvScale(1, Length(along) / 4);
  const Vec3 side = Normalized(Cross(Vec3(0, 1, 0), along)) * (width / 2);
  b.Quad(Mat4::FromAxes(side, Vec3(0, 1, 0), along * 0.5, (from + to) * 0.5 + Vec3(0, 0.02, 0)), gravel);
  return b.Build("path");
}

XMesh Poster(const Vec3& centre, double heading, int colour) {
  MeshBuilder b;
  const int paper = b.AddMaterial(Plain(colour, tex::kTarget));
  b.Quad(Place(centre, Vec3(0.7, 1, 0.45), Mat4::RotationX(-kPi / 2) * Mat4::RotationY(heading)), paper);
  return b.Build("poster");
}

// ---------------------------------------------------------------- solid props

XMesh Counter() {
  MeshBuilder b;
  const int top = b.AddMaterial(Plain(0xB47846, tex::kWood));
  const int front = b.AddMaterial(Plain(0xFFFFFF, tex::kCanvas));
  const int brass = b.AddMaterial(Plain(0xE6B43C, tex::kMetal));
  b.Box(Place(Vec3(0, -1.3, 2.6), Vec3(3.0, 0.4, 0.3)), front);
  b.Box(Place(Vec3(0, -0.85, 2.55), Vec3(3.2, 0.06, 0.45)), top);
  b.Cylinder(Segment(Vec3(-3.1, -0.72, 2.25), Vec3(3.1, -0.72, 2.25), 0.04), brass, 8);
  return b.Build("counter");
}

XMesh Pillar(const Vec3& base, double height) {
  MeshBuilder b;
  const int paint = b.AddMaterial(Plain(0xF0F0F0, tex::kCanvas));
  const int cap = b.AddMaterial(Plain(0xE6B43C, tex::kMetal));
  b.SetUvScale(1, 4);
  b.Cylinder(Segment(base, base + Vec3(0, height, 0), 0.16), paint, 10);
  b.Ellipsoid(Place(base + Vec3(0, height + 0.1, 0), Vec3(0.22, 0.22, 0.22)), cap, 8, 6);
  return b.Build("pillar");
}

XMesh LampPost(const Vec3& base) {
  MeshBuilder b;
  const int iron = b.AddMaterial(Plain(0x283246, tex::kMetal));
  b.Cylinder(Place(base, Vec3(0.35, 0.4, 0.35)), iron, 10, 1, 0.6);
  b.Cylinder(Segment(base, base + Vec3(0, 5.2, 0), 0.1), iron, 8);
  b.Cylinder(Place(base + Vec3(0, 5.2, 0), Vec3(0.3, 0.15, 0.3)), iron, 10, 0.5, 1);
  return b.Build("lamp_post");
}

XMesh Tree(const Vec3& base, double height, bool pine, uint32_t seed) {
  MeshBuilder b;
  const int bark = b.AddMaterial(Plain(0x6E4B2D, tex::kWood));
  const int leaves = b.AddMaterial(Plain(pine ? 0x2D783C : 0x4BA03C, tex::kLeaves));
  Random random(seed);
  b.Cylinder(Segment(base - Vec3(0, 0.3, 0), base + Vec3(0, height * 0.45, 0), height * 0.05), bark, 8, 1, 0.7);
  if (pine) {
    for (int i = 0; i < 3; ++i) {
      const double y0 = height * (0.25 + 0.22 * i), r = height * (0.3 - 0.07 * i);
      b.Cylinder(Place(base + Vec3(0, y0, 0), Vec3(r, height * 0.35, r)), leaves, 10, 1, 0, true, false);
    }
  } else {
    for (int i = 0; i < 3; ++i) {
      const Vec3 offset(random.Range(-0.2, 0.2) * height, height * random.Range(0.6, 0.8), random.Range(-0.2, 0.2) * height);
      const double r = height * random.Range(0.22, 0.3);
      b.Ellipsoid(Place(base + offset, Vec3(r, r * 0.85, r)), leaves, 10, 7);
    }
  }
  return b.Build("tree");
}

XMesh FlagPole(const Vec3& base, double height) {
  MeshBuilder b;
  const int white = b.AddMaterial(Plain(0xF5F5F5, tex::kMetal));
  const int gold = b.AddMaterial(Glowing(0xFFC83C, 0.2));
  b.Cylinder(Segment(base, base + Vec3(0, height, 0), 0.08), white, 8);
  b.Ellipsoid(Place(base + Vec3(0, height + 0.12, 0), Vec3(0.15, 0.15, 0.15)), gold, 8, 6);
  return b.Build("flag_pole");
}

XMesh Crate(const Vec3& base, double size, double turn) {
  MeshBuilder b;
  const int wood = b.AddMaterial(Plain(0xC8A064, tex::kWood));
  b.Box(Place(base + Vec3(0, size, 0), Vec3(size, size, size), Mat4::RotationY(turn)), wood);
  return b.Build("crate");
}

XMesh Barrel(const Vec3& base, int colour) {
  MeshBuilder b;
  const int staves = b.AddMaterial(Plain(colour, tex::kWood));
  const int hoop = b.AddMaterial(Plain(0x3C3C41, tex::kMetal));
  b.Cylinder(Place(base, Vec3(0.5, 0.6, 0.5)), staves, 12, 0.9, 1.0);
  b.Cylinder(Place(base + Vec3(0, 0.6, 0), Vec3(0.5, 0.6, 0.5)), staves, 12, 1.0, 0.9);
  b.Torus(Place(base + Vec3(0, 0.25, 0), Vec3(0.47, 0.47, 0.47)), hoop, 0.05, 14, 4);
  b.Torus(Place(base + Vec3(0, 0.95, 0), Vec3(0.47, 0.47, 0.47)), hoop, 0.05, 14, 4);
  return b.Build("barrel");
}

XMesh Stall(const Vec3& centre, double heading, int colour) {
  MeshBuilder b;
  const int walls = b.AddMaterial(Plain(colour, tex::kWood));
  const int roof = b.AddMaterial(Plain(0xFFFFFF, tex::kCanvas));
  const int sign = b.AddMaterial(Plain(0xFFE650));
  const Mat4 turn = Mat4::RotationY(heading);
  b.Box(Place(centre + Vec3(0, 1.5, 0), Vec3(3, 1.5, 2.5), turn), walls);
  b.SetUvScale(4, 1);
  b.Cylinder(Place(centre + Vec3(0, 3.0, 0), Vec3(4.4, 2.2, 4.4), Mat4::RotationY(kPi / 4) * turn), roof, 4, 1, 0);
  b.SetUvScale(1, 1);
  b.Box(Place(centre + turn.TransformVector(Vec3(0, 2.3, -2.55)), Vec3(2.0, 0.4, 0.08), turn), sign);
  return b.Build("stall");
}

XMesh FenceSection(const Vec3& a, const Vec3& c) {
  MeshBuilder b;
  const int paint = b.AddMaterial(Plain(0xFAFAF0, tex::kWood));
  const Vec3 along = c - a;
  const int posts = std::max(2, int(Length(along) / 2.5) + 1);
  for (int i = 0; i < posts; ++i) {
    const Vec3 p = Lerp(a, c, double(i) / (posts - 1));
    b.Box(Place(p + Vec3(0, 0.6, 0), Vec3(0.1, 0.7, 0.1)), paint);
  }
  const Vec3 side = Normalized(Cross(Vec3(0, 1, 0), along)) * 0.04;
  for (double y : {0.4, 1.0}) b.Box(Mat4::FromAxes(along * 0.5, Vec3(0, 0.08, 0), side, (a + c) * 0.5 + Vec3(0, y, 0)), paint);
  return b.Build("fence");
}

XMesh FerrisWheel(const Vec3& hub) {
  MeshBuilder b;
  const int frame = b.AddMaterial(Plain(0xF0F0FA, tex::kMetal));
  const int legs = b.AddMaterial(Plain(0x5064A0, tex::kMetal));
  const double radius = 20;
  for (double z : {-1.2, 1.2}) {
    b.Torus(Place(hub + Vec3(0, 0, z), Vec3(radius, radius, radius), Mat4::RotationX(kPi / 2)), frame, 0.015, 40, 4);
    for (int i = 0; i < 12; ++i) {
      const double a = 2 * kPi * i / 12;
      b.Cylinder(Segment(hub + Vec3(0, 0, z), hub + Vec3(radius * std::cos(a), radius * std::sin(a), z), 0.12), frame, 4);
    }
    b.Cylinder(Segment(hub + Vec3(0, 0, z), Vec3(hub.x - 9, kGroundY, hub.z + z * 3), 0.35), legs, 6);
    b.Cylinder(Segment(hub + Vec3(0, 0, z), Vec3(hub.x + 9, kGroundY, hub.z + z * 3), 0.35), legs, 6);
  }
  b.Cylinder(Segment(hub - Vec3(0, 0, 1.6), hub + Vec3(0, 0, 1.6), 0.6), legs, 10);
  for (int i = 0; i < 12; ++i) {
    const double a = 2 * kPi * i / 12;
    const Vec3 at = hub + Vec3(radius * std::cos(a), radius * std::sin(a) - 1.4, 0);
    const int cab = b.AddMaterial(Plain(kBright[i % 8]));
    b.Box(Place(at, Vec3(0.9, 0.7, 0.8)), cab);
  }
  return b.Build("ferris_wheel");
}

XMesh Carousel(const Vec3& base) {
  MeshBuilder b;
  const int deck = b.AddMaterial(Plain(0xDCB450, tex::kWood));
  const int roof = b.AddMaterial(Plain(0xFFFFFF, tex::kCanvas));
  const int gold = b.AddMaterial(Plain(0xF0C83C, tex::kMetal));
  b.SetUvScale(8, 1);
  b.Cylinder(Place(base, Vec3(9, 0.8, 9)), deck, 24);
  b.Cylinder(Place(base + Vec3(0, 0.8, 0), Vec3(0.8, 6.2, 0.8)), gold, 12);
  b.Cylinder(Place(base + Vec3(0, 7, 0), Vec3(10, 0.8, 10)), roof, 24);
  b.Cylinder(Place(base + Vec3(0, 7.8, 0), Vec3(10, 4.5, 10)), roof, 24, 1, 0);
  for (int i = 0; i < 8; ++i) {
    const double a = 2 * kPi * i / 8;
    const Vec3 at = base + Vec3(7 * std::cos(a), 0.8, 7 * std::sin(a));
    b.Cylinder(Segment(at, at + Vec3(0, 6.2, 0), 0.1), gold, 6);
    const int horse = b.AddMaterial(Plain(kBright[i]));
    b.Ellipsoid(Place(at + Vec3(0, 2.4 + 0.5 * (i % 2), 0), Vec3(0.6, 0.55, 1.3), Mat4::RotationY(-a)), horse, 10, 6);
  }
  return b.Build("carousel");
}

XMesh Kiosk(const Vec3& base) {
  MeshBuilder b;
  const int walls = b.AddMaterial(Plain(0xE65A5A, tex::kWood));
  const int roof = b.AddMaterial(Plain(0xFFFFFF, tex::kCanvas));
  b.Cylinder(Place(base, Vec3(1.6, 2.6, 1.6)), walls, 8);
  b.Cylinder(Place(base + Vec3(0, 2.6, 0), Vec3(2.2, 1.8, 2.2)), roof, 8, 1, 0);
  return b.Build("kiosk");
}

XMesh Balloons(const Vec3& base, uint32_t seed) {
  MeshBuilder b;
  const int string = b.AddMaterial(Plain(0xF0F0F0));
  Random random(seed);
  for (int i = 0; i < 5; ++i) {
    const Vec3 top = base + Vec3(random.Range(-1, 1), random.Range(3.5, 5), random.Range(-1, 1));
    b.Cylinder(Segment(base, top, 0.015), string, 3);
    const int skin = b.AddMaterial(Glowing(kBright[(seed + i) % 8], 0.25));
    b.Ellipsoid(Place(top + Vec3(0, 0.45, 0), Vec3(0.4, 0.5, 0.4)), skin, 10, 7);
  }
  return b.Build("balloons");
}

XMesh PrizeShelf(const Vec3& centre, uint32_t seed) {
  MeshBuilder b;
  const int shelf = b.AddMaterial(Plain(0x96643C, tex::kWood));
  b.Box(Place(centre, Vec3(1.4, 0.05, 0.3)), shelf);
  for (int i = 0; i < 4; ++i) {
    const int colour = b.AddMaterial(Plain(kBright[(seed + i) % 8], tex::kFur));
    const Vec3 at = centre + Vec3(-1.05 + 0.7 * i, 0.05, 0);
    // Small round prize bears: body, head, ears.
    b.Ellipsoid(Place(at + Vec3(0, 0.22, 0), Vec3(0.18, 0.22, 0.16)), colour, 8, 6);
    b.Ellipsoid(Place(at + Vec3(0, 0.55, 0), Vec3(0.15, 0.14, 0.14)), colour, 8, 6);
    for (double x : {-0.1, 0.1}) b.Ellipsoid(Place(at + Vec3(x, 0.68, 0), Vec3(0.05, 0.05, 0.04)), colour, 6, 4);
  }
  return b.Build("prizes");
}

XMesh Bench(const Vec3& centre, double heading) {
  MeshBuilder b;
  const int wood = b.AddMaterial(Plain(0x8C5A32, tex::kWood));
  const int iron = b.AddMaterial(Plain(0x23232D, tex::kMetal));
  const Mat4 turn = Mat4::RotationY(heading);
  b.Box(Place(centre + Vec3(0, 0.45, 0), Vec3(1.2, 0.05, 0.3), turn), wood);
  b.Box(Place(centre + turn.TransformVector(Vec3(0, 0.9, 0.3)), Vec3(1.2, 0.25, 0.04), turn), wood);
  for (double x : {-1.0, 1.0}) b.Box(Place(centre + turn.TransformVector(Vec3(x, 0.2, 0)), Vec3(0.05, 0.25, 0.3), turn), iron);
  return b.Build("bench");
}

// ---------------------------------------------------------------- glows (colour-blended)

XMesh Globe(const Vec3& centre, double radius, int colour) {
  MeshBuilder b;
  const int glass = b.AddMaterial(Glowing(colour, 0.9));
  b.Ellipsoid(Place(centre, Vec3(radius, radius, radius)), glass, 12, 8);
  return b.Build("lamp");
}

XMesh BulbRow(const Vec3& from, const Vec3& to, int colour) {
  MeshBuilder b;
  const int glass = b.AddMaterial(Glowing(colour, 0.9));
  const int count = 6;
  for (int i = 0; i < count; ++i)
    b.Ellipsoid(Place(Lerp(from, to, (i + 0.5) / count), Vec3(0.12, 0.15, 0.12)), glass, 8, 6);
  return b.Build("bulbs");
}

XMesh StarSign(const Vec3& centre, double radius, int colour) {
  MeshBuilder b;
  const int glass = b.AddMaterial(Glowing(colour, 0.9));
  // A five-pointed star: a thick centre and five cones.
  b.Cylinder(Place(centre - Vec3(0, 0, 0.2), Vec3(radius * 0.45, 0.4, radius * 0.45), Mat4::RotationX(kPi / 2)), glass, 10);
  for (int i = 0; i < 5; ++i) {
    const double a = kPi / 2 + 2 * kPi * i / 5;
    b.Cylinder(Segment(centre, centre + Vec3(radius * std::cos(a), radius * std::sin(a), 0), radius * 0.3), glass, 6, 1, 0);
  }
  return b.Build("star");
}

XMesh Sky() {
  MeshBuilder b;
  const int sky = b.AddMaterial(Glowing(0xFFFFFF, 0.75, tex::kSky));
  b.SphereBand(Place(Vec3(0, kGroundY - 2, 0), Vec3(185, 185, 185)), sky, 0, kPi / 2 + 0.05, 32, 12, true);
  return b.Build("sky");
}

}  // namespace

bool LevelIsColourBlended(int index) {
  return std::find(std::begin(kColourBlended), std::end(kColourBlended), index) != std::end(kColourBlended);
}

bool LevelCastsShadow(int index) {
  if (index >= 122 && index <= 141) return false;
  return std::find(std::begin(kNoShadow), std::end(kNoShadow), index) == std::end(kNoShadow);
}

XScene LevelScene() {
  static const TrackPath path;
  std::deque<Item> flats, solids, glows;

  // Flat and thin things.
  flats.push_back(Ground);
  flats.push_back(BoothFloor);
  flats.push_back([] { return TrackBed(path); });
  flats.push_back([] { return Rails(path); });
  flats.push_back([] { return Sleepers(path); });
  flats.push_back(Backdrop);
  flats.push_back([] { return SideWall(1); });
  flats.push_back([] { return SideWall(-1); });
  flats.push_back(Awning);
  flats.push_back(BoothBackWall);
  flats.push_back([] { return BoothSide(1); });
  flats.push_back([] { return BoothSide(-1); });
  flats.push_back(Panorama);
  const Vec3 flagSpots[8] = {{-30, 0, 49}, {-15, 0, 49}, {15, 0, 49}, {30, 0, 49},
                             {-38, 0, 12}, {38, 0, 12}, {-12, 0, -14}, {12, 0, -14}};
  for (int i = 0; i < 8; ++i)
    flats.push_back([=] { return Flag(flagSpots[i] + Vec3(0, 13.6, 0), kBright[i], 0.3 * i); });
  flats.push_back([] { return Bunting(Vec3(-36, 6.5, 10), Vec3(-12, 9.5, 46)); });
  flats.push_back([] { return Bunting(Vec3(36, 6.5, 10), Vec3(12, 9.5, 46)); });
  flats.push_back([] { return Bunting(Vec3(-5.2, 3.3, 3.5), Vec3(-36, 5.4, 10)); });
  flats.push_back([] { return Bunting(Vec3(5.2, 3.3, 3.5), Vec3(36, 5.4, 10)); });
  for (int i = 0; i < 6; ++i)
    flats.push_back([=] { return TargetDecal(Vec3(-25 + 10 * i, 6.5 + (i % 2) * 1.5, 46.65), 1.6); });
  for (int i = 0; i < 4; ++i)
    flats.push_back([=] { return Path(Vec3(-6 + 4 * i, kGroundY, -6), Vec3(-40 + 26 * i, kGroundY, -60), 3); });
  for (int i = 0; i < 4; ++i)
    flats.push_back([=] { return Poster(Vec3(-4.9 + 9.8 * (i % 2), -0.95, -3.0 + 2.2 * (i / 2)), (i % 2 ? 1 : -1) * kPi / 2, kBright[i + 2]); });
  {
    Random random(5);
    for (int i = 0; flats.size() < 60; ++i) {
      const double a = random.Range(0, 2 * kPi), r = random.Range(14, 70);
      Vec3 at(r * std::cos(a), kGroundY, r * std::sin(a));
      if (at.z > 0 && at.z < 52 && std::fabs(at.x) < 40) at.z -= 60;  // keep the gallery clear
      const double radius = random.Range(1.5, 3);
      flats.push_back([=] { return FlowerBed(at, radius, kBright[i % 8]); });
    }
  }

  // Solid props that cast shadows.
  for (double x : {-4.8, 4.8})
    for (double z : {-4.8, 3.4}) solids.push_back([=] { return Pillar(Vec3(x, -1.7, z), 4.6); });
  for (int i = 0; i < 8; ++i) {
    const double s = path.Length() * (i + 0.5) / 8;
    const Vec3 base = path.Point(s, kGroundY) + path.Side(s) * kLampOffset;
    solids.push_back([=] { return LampPost(base); });
  }
  for (int i = 0; i < 8; ++i) solids.push_back([=] { return FlagPole(flagSpots[i] + Vec3(0, kGroundY, 0), 15.5); });
  {
    Random random(11);
    for (int i = 0; i < 22; ++i) {
      const double a = 2 * kPi * i / 22 + random.Range(-0.1, 0.1);
      const double r = random.Range(58, 120);
      const Vec3 base(r * std::cos(a), kGroundY, r * std::sin(a) + 10);
      const double height = random.Range(10, 18);
      const bool pine = i % 3 == 0;
      solids.push_back([=] { return Tree(base, height, pine, 100 + uint32_t(i)); });
    }
  }
  const Vec3 crateSpots[6] = {{-30, 0, 6}, {-28, 0, 8}, {29, 0, 5}, {-8, 0, -8}, {8, 0, -9}, {26, 0, -20}};
  for (int i = 0; i < 6; ++i) solids.push_back([=] { return Crate(crateSpots[i] + Vec3(0, kGroundY, 0), 0.6 + 0.1 * (i % 3), 0.4 * i); });
  const Vec3 barrelSpots[4] = {{-32, 0, 9}, {31, 0, 7}, {-10, 0, -7}, {33, 0, 40}};
  for (int i = 0; i < 4; ++i) solids.push_back([=] { return Barrel(barrelSpots[i] + Vec3(0, kGroundY, 0), kBright[i]); });
  for (int i = 0; i < 6; ++i) {
    const double a = -kPi / 2 + (i - 2.5) * 0.45;
    const Vec3 centre(34 * std::cos(a), kGroundY, 34 * std::sin(a));
    solids.push_back([=] { return Stall(centre, -a - kPi / 2, kBright[(i + 3) % 8]); });
  }
  const Vec3 fencePoints[6] = {{-40, kGroundY, 6}, {-40, kGroundY, 52}, {40, kGroundY, 52},
                               {40, kGroundY, 6},  {-14, kGroundY, -48}, {14, kGroundY, -48}};
  for (int i = 0; i < 3; ++i) solids.push_back([=] { return FenceSection(fencePoints[i], fencePoints[i + 1]); });
  solids.push_back([=] { return FenceSection(fencePoints[4], fencePoints[5]); });
  solids.push_back([] { return FerrisWheel(Vec3(48, 20, 105)); });
  solids.push_back([] { return Carousel(Vec3(-60, kGroundY, 95)); });
  solids.push_back([] { return Kiosk(Vec3(-18, kGroundY, -22)); });
  for (int i = 0; i < 3; ++i) solids.push_back([=] { return Balloons(Vec3(-24 + 24 * i, kGroundY, -30 - 6 * i), 7 + uint32_t(i)); });
  for (int i = 0; i < 3; ++i) solids.push_back([=] { return PrizeShelf(Vec3(-3.0 + 3.0 * i, -0.15, -4.8), uint32_t(i * 3)); });
  for (int i = 0; i < 4; ++i) solids.push_back([=] { return Bench(Vec3(-14 + 28 * (i % 2), kGroundY, -12 - 14 * (i / 2)), i % 2 ? -0.6 : 0.6); });
  {
    Random random(23);
    while (solids.size() < 77) {
      const double a = random.Range(0, 2 * kPi), r = random.Range(130, 160);
      const Vec3 base(r * std::cos(a), kGroundY, r * std::sin(a));
      const double height = random.Range(14, 22);
      const uint32_t seed = uint32_t(solids.size());
      solids.push_back([=] { return Tree(base, height, seed % 2 == 0, seed); });
    }
  }

  // Lamps and coloured glass.
  glows.push_back([] { return StarSign(Vec3(0, 14.5, 46.5), 2.6, 0xFFE040); });
  glows.push_back([] { return StarSign(Vec3(-20, 12.5, 46.5), 1.6, 0xFF50C8); });
  glows.push_back([] { return Globe(Vec3(-18, 3.2, -22), 1.3, 0xFF9020); });  // on the kiosk; casts a shadow
  for (int i = 0; i < 8; ++i) {
    const double s = path.Length() * (i + 0.5) / 8;
    const Vec3 top = path.Point(s, kGroundY + 5.75) + path.Side(s) * kLampOffset;
    glows.push_back([=] { return Globe(top, 0.45, kBright[i]); });
  }
  for (int i = 0; i < 6; ++i) {
    const double x0 = -5.2 + 10.4 * i / 6, x1 = -5.2 + 10.4 * (i + 1) / 6;
    glows.push_back([=] { return BulbRow(Vec3(x0, 3.2, 3.72), Vec3(x1, 3.2, 3.72), kBright[(i + 1) % 8]); });
  }

  XScene scene;
  for (int index = 0; index < kLevelMeshCount; ++index) {
    XMesh mesh;
    if (index == kSkyIndex) {
      mesh = Sky();
    } else if (index == kCounterIndex) {
      mesh = Counter();
    } else {
      std::deque<Item>& queue = LevelIsColourBlended(index) ? glows : LevelCastsShadow(index) ? solids : flats;
      mesh = queue.empty() ? Globe(Vec3(0, 40, 300), 0.1, 0xFFFFFF) : queue.front()();
      if (!queue.empty()) queue.pop_front();
    }
    char name[16];
    std::snprintf(name, sizeof name, "f%03d", index);
    XFrame frame;
    frame.name = name;
    frame.meshes.push_back(std::move(mesh));
    scene.frames.push_back(std::move(frame));
  }
  return scene;
}

}  // namespace makedata
