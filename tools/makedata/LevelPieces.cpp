#include "tools/makedata/LevelPieces.h"

#include <algorithm>
#include <cmath>

#include "tools/makedata/MeshTextures.h"

namespace makedata {
namespace fairground {
namespace {

// The game builds every shadow volume of the level for a light at this point,
// from the outline of the faces turned away from it, and draws the volumes
// from the player's eye at the origin. A mesh whose faces all look towards the
// light throws no shadow and costs nothing in the shadow pass.
const Vec3 kShadowLight(10, 50, 5);
const Vec3 kEye(0, 0, 0);
// Domes and slopes steeper than this from the horizontal would turn faces
// away from the light on the side opposite to it.
constexpr double kSteepestLitSlope = 1.3;  // radians, about 74 degrees

}  // namespace

// ---------------------------------------------------------------- lying flat or turned to the light

// One piece of the grass: the whole lawn is a disc of 190 units, cut into
// pieces that are textured as one.
XMesh GroundPiece(double inner, double outer, double fromAngle, double toAngle) {
  MeshBuilder b;
  const int grass = b.AddMaterial(Plain(0xFFFFFF, tex::kGrass));
  b.SetUvScale(48, 48);
  // Every piece steps round in the same 5-degree steps, so that neighbouring
  // pieces share their edge points and leave no cracks between them.
  const int slices = std::max(1, int(std::lround((toAngle - fromAngle) / (2 * kPi) * 72)));
  b.DiscPiece(Place(Vec3(0, kGroundY, 0), Vec3(190, 1, 190)), grass, inner, outer, fromAngle, toAngle, slices);
  return b.Build("ground");
}

XMesh BoothFloor() {
  // Only its top: the player, standing on it, never sees its edges.
  MeshBuilder b;
  const int wood = b.AddMaterial(Plain(0xC89664, tex::kWood));
  b.SetUvScale(4, 3);
  b.Quad(Place(Vec3(0, -1.7, -1.0), Vec3(5.0, 1, 4.0)), wood);
  return b.Build("booth_floor");
}

XMesh TrackBed(const TrackPath& path) {
  MeshBuilder b;
  const int gravel = b.AddMaterial(Plain(0xFFFFFF, tex::kGravel));
  const int bank = b.AddMaterial(Plain(0x9C8A70, tex::kGravel));
  // A ribbon along the oval: top surface and a gentle bank down to the
  // ground on either side, which throws no shadow.
  const int steps = 160;
  const double half = 1.3, foot = 1.75;
  b.SetUvScale(0.5, 0.5);
  for (int i = 0; i < steps; ++i) {
    const double s0 = path.Length() * i / steps, s1 = path.Length() * (i + 1) / steps;
    for (double side : {1.0, -1.0}) {
      const Vec3 a0 = path.Point(s0, TrackPath::kBedY) + path.Side(s0) * half * side;
      const Vec3 a1 = path.Point(s1, TrackPath::kBedY) + path.Side(s1) * half * side;
      const Vec3 g0 = path.Point(s0, kGroundY) + path.Side(s0) * foot * side;
      const Vec3 g1 = path.Point(s1, kGroundY) + path.Side(s1) * foot * side;
      b.Facet({a0, a1, g1, g0}, path.Side((s0 + s1) / 2) * side + Vec3(0, 1, 0), bank);
    }
    b.SetUvScale(1, 1);
    const Vec3 l0 = path.Point(s0, TrackPath::kBedY) + path.Side(s0) * half;
    const Vec3 r0 = path.Point(s0, TrackPath::kBedY) - path.Side(s0) * half;
    const Vec3 r1 = path.Point(s1, TrackPath::kBedY) - path.Side(s1) * half;
    // Top as a quad placed by its corners: axes from r0 -> l0 and r0 -> r1.
    b.Quad(Mat4::FromAxes((l0 - r0) * 0.5, Vec3(0, 1, 0), (r1 - r0) * 0.5, (l0 + r1) * 0.5), gravel);
    b.SetUvScale(0.5, 0.5);
  }
  return b.Build("track_bed");
}

XMesh Rails(const TrackPath& path) {
  // Each rail a continuous band with a flat top and sloping flanks, so that
  // it throws no shadow.
  MeshBuilder b;
  const int steel = b.AddMaterial(Plain(0xB4B9C3, tex::kMetal));
  const int steps = 200;
  const double top = TrackPath::kRailY, foot = TrackPath::kBedY;
  for (double offset : {0.45, -0.45})
    for (int i = 0; i < steps; ++i) {
      const double s0 = path.Length() * i / steps, s1 = path.Length() * (i + 1) / steps;
      auto at = [&](double s, double across, double y) { return path.Point(s, y) + path.Side(s) * (offset + across); };
      const Vec3 up(0, 1, 0), left = path.Side((s0 + s1) / 2);
      b.Facet({at(s0, -0.03, top), at(s0, 0.03, top), at(s1, 0.03, top), at(s1, -0.03, top)}, up, steel);
      for (double side : {1.0, -1.0})
        b.Facet({at(s0, 0.03 * side, top), at(s0, 0.065 * side, foot), at(s1, 0.065 * side, foot),
                 at(s1, 0.03 * side, top)},
                left * side + up, steel);
    }
  return b.Build("rails");
}

XMesh Sleepers(const TrackPath& path) {
  // Low blocks with bevelled sides all round: no face looks away from the light.
  MeshBuilder b;
  const int wood = b.AddMaterial(Plain(0x6E4B32, tex::kWood));
  const int count = 110;
  for (int i = 0; i < count; ++i) {
    const double s = path.Length() * i / count;
    const Vec3 along = path.Direction(s), across = path.Side(s), up(0, 1, 0);
    const Vec3 p = path.Point(s, TrackPath::kBedY);
    auto corner = [&](double a, double c, double y) { return p + along * a + across * c + up * y; };
    const Vec3 t[4] = {corner(-0.1, -0.71, 0.04), corner(0.1, -0.71, 0.04), corner(0.1, 0.71, 0.04),
                       corner(-0.1, 0.71, 0.04)};
    const Vec3 f[4] = {corner(-0.14, -0.75, 0), corner(0.14, -0.75, 0), corner(0.14, 0.75, 0),
                       corner(-0.14, 0.75, 0)};
    b.SetUvScale(2, 0.5);
    b.Facet({t[0], t[1], t[2], t[3]}, up, wood);
    for (int k = 0; k < 4; ++k) {
      const Vec3 out = ((t[k] + t[(k + 1) % 4]) * 0.5 - p);
      b.Facet({t[k], f[k], f[(k + 1) % 4], t[(k + 1) % 4]}, Vec3(out.x, 0, out.z) + up * 0.1, wood);
    }
  }
  return b.Build("sleepers");
}

// One of the four pieces of the painted wall behind the track, x from x0 to
// x1. The wall leans back a little, so that its face looks towards the light;
// its back, ends and top are never seen from the player's place and are left
// out. Pieces, not one wide wall: the view's culling test can miss a box
// that spans the view with every corner outside it.
XMesh BackdropPiece(double x0, double x1) {
  MeshBuilder b;
  const int paint = b.AddMaterial(Plain(0xFFFFFF, tex::kBackdrop));
  const int frame = b.AddMaterial(Plain(0xD2A03C, tex::kWood));
  const int rings = b.AddMaterial(Plain(0xFFFFFF, tex::kTarget));
  const double lean = 0.14, bottom = kGroundY, top = 10.0, front = 46.7;
  const Vec3 face(0, std::sin(lean), -std::cos(lean));
  auto at = [&](double x, double y) { return Vec3(x, y, front + (y - bottom) * std::tan(lean)); };
  // The painting's 2:1 tiles, three across the whole wall.
  b.SetUvWindow((x0 + 36) / 24, 0, 1.0 / 24, 1.0 / (top - bottom));
  b.Facet({at(x0, top), at(x1, top), at(x1, bottom), at(x0, bottom)}, face, paint);
  b.SetUvWindow((x0 + 36) / 6, 0, 1.0 / 6, 2);
  const Vec3 ahead = face * 0.05;
  b.Facet({at(x0, top + 0.45) + ahead, at(x1, top + 0.45) + ahead, at(x1, top - 0.05) + ahead,
           at(x0, top - 0.05) + ahead},
          face, frame);
  // Painted targets along the wall, on the piece that holds their centre.
  b.SetUvWindow(0, 0, 1, 1);
  for (int i = 0; i < 6; ++i) {
    const double x = -25 + 10 * i;
    if (x < x0 || x >= x1) continue;
    b.Disc(Place(at(x, 6.5 + (i % 2) * 1.5) + face * 0.04, Vec3(1.6, 1, 1.6), Mat4::RotationX(-kPi / 2 + lean)), rings,
           32);
  }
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

XMesh BoothBackWall(double x0, double x1) {
  // Chest high, so that the fairground behind the player shows over it. Only
  // its inner face and top, which the player sees and which look towards the
  // light; in two pieces for the view's culling test.
  MeshBuilder b;
  const int wood = b.AddMaterial(Plain(0xB4783C, tex::kWood));
  b.SetUvWindow((x0 + 5) / 2, 0, 0.5, 1.0 / 1.6);
  b.Facet({Vec3(x0, -0.2, -4.9), Vec3(x1, -0.2, -4.9), Vec3(x1, -1.8, -4.9), Vec3(x0, -1.8, -4.9)}, Vec3(0, 0, 1),
          wood);
  b.SetUvWindow((x0 + 5) / 2, 0, 0.5, 5);
  b.Facet({Vec3(x0, -0.2, -5.1), Vec3(x1, -0.2, -5.1), Vec3(x1, -0.2, -4.9), Vec3(x0, -0.2, -4.9)}, Vec3(0, 1, 0),
          wood);
  return b.Build("booth_back");
}

// Half of a side wall of the booth (the half towards -z or +z), with a
// poster on its inner face: a quarter of the poster sheet.
XMesh BoothSide(double side, int half) {
  MeshBuilder b;
  const int wood = b.AddMaterial(Plain(0xA0643C, tex::kWood));
  const int paper = b.AddMaterial(Plain(0xFFFFFF, tex::kPosters));
  b.SetUvScale(1.5, 2);
  b.Box(Place(Vec3(5.0 * side, -1.0, -3.0 + 4.0 * half), Vec3(0.08, 0.8, 2.0)), wood);
  const int sheet = (side > 0 ? 2 : 0) + half;
  b.SetUvWindow(0.5 * (sheet % 2), 0.5 * (sheet / 2), 0.5, 0.5);
  b.Quad(Place(Vec3(4.9 * side, -0.95, -3.0 + 2.2 * half), Vec3(0.45, 1, 0.45),
               Mat4::RotationX(-kPi / 2) * Mat4::RotationY(side * kPi / 2)),
         paper);
  return b.Build("booth_side");
}

static void AddFlagPole(MeshBuilder& b, const Vec3& base, double height, int colour, double heading) {
  const int white = b.AddMaterial(Plain(0xF5F5F5, tex::kMetal));
  const int gold = b.AddMaterial(Glowing(0xFFC83C, 0.2));
  const int cloth = b.AddMaterial(Plain(colour));
  const int trim = b.AddMaterial(Plain(0xFFFFFF));
  b.Cylinder(Segment(base, base + Vec3(0, height, 0), 0.08), white, 8);
  b.Ellipsoid(Place(base + Vec3(0, height + 0.12, 0), Vec3(0.15, 0.15, 0.15)), gold, 8, 6);
  const Vec3 top = base + Vec3(0, height - 0.1, 0);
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
}

// Flag poles 15.5 high, each with its pennant.
XMesh FlagPoles(const std::vector<FlagSpot>& spots) {
  MeshBuilder b;
  for (const FlagSpot& spot : spots) AddFlagPole(b, spot.base, 15.5, spot.colour, spot.heading);
  return b.Build("flag_pole");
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

XMesh Panorama() {
  // Distant wooded hills all around, facing inwards and leaning back.
  MeshBuilder b;
  const int leaves = b.AddMaterial(Plain(0x5A8C4B, tex::kLeaves));
  const int slices = 64;
  Random random(77);
  std::vector<double> heights(slices);
  for (double& h : heights) h = random.Range(10, 24);
  for (int j = 0; j < slices; ++j) {
    const double a0 = 2 * kPi * j / slices, a1 = 2 * kPi * (j + 1) / slices;
    const double r = 170, h0 = heights[j], h1 = heights[(j + 1) % slices];
    const Vec3 p0(r * std::cos(a0), kGroundY - 0.5, r * std::sin(a0)), p1(r * std::cos(a1), kGroundY - 0.5, r * std::sin(a1));
    // Leaning back like slopes, they look towards the light all round.
    const Vec3 out0 = Normalized(Vec3(p0.x, 0, p0.z)) * (h0 * 0.4), out1 = Normalized(Vec3(p1.x, 0, p1.z)) * (h1 * 0.4);
    const Vec3 mid = (p0 + p1) * 0.5;
    b.SetUvWindow(24.0 * j / slices, 0, 24.0 / slices / Length(p1 - p0), 2.0 / std::max(h0, h1));
    b.Facet({p0 + out0 + Vec3(0, h0, 0), p1 + out1 + Vec3(0, h1, 0), p1, p0}, Vec3(-mid.x, 0, -mid.z), leaves);
  }
  return b.Build("hills");
}

XMesh FlowerBed(const Vec3& centre, double radius, int colour) {
  // Soil and low round blooms on it: nothing here turns away from the light.
  MeshBuilder b;
  const int soil = b.AddMaterial(Plain(0x5A3C23, tex::kGravel));
  const int bloom = b.AddMaterial(Glowing(colour, 0.15));
  const int leaf = b.AddMaterial(Plain(0x3C8C32, tex::kLeaves));
  b.Disc(Place(centre + Vec3(0, 0.03, 0), Vec3(radius, 1, radius)), soil, 16);
  Random random(uint32_t(centre.x * 13 + centre.z * 7 + 1000));
  for (int i = 0; i < 12; ++i) {
    const double a = random.Range(0, 2 * kPi), r = radius * std::sqrt(random.Next()) * 0.85;
    const Vec3 at = centre + Vec3(r * std::cos(a), 0, r * std::sin(a));
    b.SphereBand(Place(at, Vec3(0.32, 0.14, 0.32)), leaf, 0, kSteepestLitSlope, 8, 2);
    b.SphereBand(Place(at + Vec3(0, 0.1, 0), Vec3(0.18, 0.1, 0.18)), bloom, 0, kSteepestLitSlope, 8, 2);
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

// ---------------------------------------------------------------- solid props

// A cylinder from a to b turned about its axis so that two of its edges lie
// where its surface turns from the light: the shadow it throws on itself
// then ends on those edges (with an even number of slices).
static Mat4 LitSegment(const Vec3& a, const Vec3& b, double r) {
  const Vec3 axis = Normalized(b - a);
  const Vec3 side = Normalized(Cross(axis, kShadowLight));
  return Mat4::FromAxes(side * r, b - a, Cross(axis, side) * r, a);
}

XMesh Counter() {
  // Closed, so that the shadow the game builds from it falls on the floor in
  // front of it and beside it as it should; the game draws it after the
  // shadows, so it never shades itself.
  MeshBuilder b;
  const int top = b.AddMaterial(Plain(0xB47846, tex::kWood));
  const int front = b.AddMaterial(Plain(0xFFFFFF, tex::kCanvas));
  const int brass = b.AddMaterial(Plain(0xE6B43C, tex::kMetal));
  b.Box(Place(Vec3(0, -1.3, 2.6), Vec3(3.0, 0.4, 0.3)), front, false);
  b.Box(Place(Vec3(0, -0.85, 2.55), Vec3(3.2, 0.06, 0.45)), top);
  b.Cylinder(LitSegment(Vec3(-3.1, -0.72, 2.25), Vec3(3.1, -0.72, 2.25), 0.04), brass, 16);
  return b.Build("counter");
}

XMesh Pillar(const Vec3& base, double height) {
  // Close to the player: finely rounded, so that the half in its own shadow
  // is bounded by a straight line, and the cap's by a ring of edges.
  MeshBuilder b;
  const int paint = b.AddMaterial(Plain(0xF0F0F0, tex::kCanvas));
  const int cap = b.AddMaterial(Plain(0xE6B43C, tex::kMetal));
  b.SetUvScale(1, 4);
  b.Cylinder(LitSegment(base, base + Vec3(0, height, 0), 0.16), paint, 24, 1, 1, false, true);
  b.SetUvScale(1, 1);
  b.LitEllipsoid(Place(base + Vec3(0, height + 0.1, 0), Vec3(0.22, 0.22, 0.22)), cap, kShadowLight, kEye, 20, 10);
  return b.Build("pillar");
}

XMesh LampPosts(const std::vector<Vec3>& bases) {
  MeshBuilder b;
  const int iron = b.AddMaterial(Plain(0x283246, tex::kMetal));
  for (const Vec3& base : bases) {
    b.Cylinder(Place(base, Vec3(0.35, 0.4, 0.35)), iron, 16, 1, 0.6, false, true);
    b.Cylinder(Segment(base + Vec3(0, 0.4, 0), base + Vec3(0, 5.2, 0), 0.1), iron, 12, 1, 1, false, false);
    b.Cylinder(Place(base + Vec3(0, 5.2, 0), Vec3(0.3, 0.15, 0.3)), iron, 16, 0.5, 1);
  }
  return b.Build("lamp_post");
}

XMesh Trees(const std::vector<TreeSpot>& spots) {
  MeshBuilder b;
  for (const TreeSpot& tree : spots) {
    const Vec3& base = tree.base;
    const double height = tree.height;
    const int bark = b.AddMaterial(Plain(0x6E4B2D, tex::kWood));
    const int leaves = b.AddMaterial(Plain(tree.pine ? 0x2D783C : 0x4BA03C, tex::kLeaves));
    Random random(tree.seed);
    b.Cylinder(Segment(base - Vec3(0, 0.3, 0), base + Vec3(0, height * 0.45, 0), height * 0.05), bark, 8, 1, 0.7);
    if (tree.pine) {
      for (int i = 0; i < 3; ++i) {
        const double y0 = height * (0.25 + 0.22 * i), r = height * (0.3 - 0.07 * i);
        b.Cylinder(Place(base + Vec3(0, y0, 0), Vec3(r, height * 0.35, r)), leaves, 10, 1, 0, true, false);
      }
    } else {
      for (int i = 0; i < 3; ++i) {
        const Vec3 offset(random.Range(-0.2, 0.2) * height, height * random.Range(0.6, 0.8),
                          random.Range(-0.2, 0.2) * height);
        const double r = height * random.Range(0.22, 0.3);
        b.Ellipsoid(Place(base + offset, Vec3(r, r * 0.85, r)), leaves, 10, 7);
      }
    }
  }
  return b.Build("trees");
}

void AddCrate(MeshBuilder& b, const Vec3& base, double size, double turn) {
  const int wood = b.AddMaterial(Plain(0xC8A064, tex::kWood));
  b.Box(Place(base + Vec3(0, size, 0), Vec3(size, size, size), Mat4::RotationY(turn)), wood, false);
}

void AddBarrel(MeshBuilder& b, const Vec3& base, int colour) {
  const int staves = b.AddMaterial(Plain(colour, tex::kWood));
  const int hoop = b.AddMaterial(Plain(0x3C3C41, tex::kMetal));
  // Upright and finely rounded, with flat hoops: its own shadow edge is straight.
  b.Cylinder(Place(base, Vec3(0.5, 0.6, 0.5)), staves, 24, 0.9, 1.0, false, false);
  b.Cylinder(Place(base + Vec3(0, 0.6, 0), Vec3(0.5, 0.6, 0.5)), staves, 24, 1.0, 0.9, false, true);
  for (double y : {0.2, 0.9})
    b.Cylinder(Place(base + Vec3(0, y, 0), Vec3(0.5, 0.1, 0.5)), hoop, 24, 0.98, 1.0, false, false);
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
  const int muzzle = b.AddMaterial(Plain(0xF5E6C8, tex::kFur));
  const int black = b.AddMaterial(Plain(0x141414));
  for (int i = 0; i < 4; ++i) {
    const int colour = b.AddMaterial(Plain(kBright[(seed + i) % 8], tex::kFur));
    const Vec3 at = centre + Vec3(-1.05 + 0.7 * i, 0.05, 0);
    // Small prize bears facing the player (+z): body, head, ears, muzzle,
    // eyes. A few paces from the eye, so finely rounded.
    b.Ellipsoid(Place(at + Vec3(0, 0.22, 0), Vec3(0.18, 0.22, 0.16)), colour, 16, 10);
    b.Ellipsoid(Place(at + Vec3(0, 0.55, 0), Vec3(0.15, 0.14, 0.14)), colour, 16, 10);
    for (double x : {-0.1, 0.1}) b.Ellipsoid(Place(at + Vec3(x, 0.68, 0), Vec3(0.05, 0.05, 0.04)), colour, 10, 6);
    b.Ellipsoid(Place(at + Vec3(0, 0.52, 0.12), Vec3(0.06, 0.045, 0.04)), muzzle, 10, 6);
    b.Ellipsoid(Place(at + Vec3(0, 0.54, 0.155), Vec3(0.018, 0.014, 0.012)), black, 6, 4);
    for (double x : {-0.05, 0.05}) b.Ellipsoid(Place(at + Vec3(x, 0.6, 0.125), Vec3(0.016, 0.016, 0.01)), black, 6, 4);
  }
  return b.Build("prizes");
}

void AddBench(MeshBuilder& b, const Vec3& centre, double heading) {
  const int wood = b.AddMaterial(Plain(0x8C5A32, tex::kWood));
  const int iron = b.AddMaterial(Plain(0x23232D, tex::kMetal));
  const Mat4 turn = Mat4::RotationY(heading);
  // No undersides: the player looks down on the bench from the booth.
  b.Box(Place(centre + Vec3(0, 0.45, 0), Vec3(1.2, 0.05, 0.3), turn), wood, false);
  b.Box(Place(centre + turn.TransformVector(Vec3(0, 0.9, 0.3)), Vec3(1.2, 0.25, 0.04), turn), wood, false);
  for (double x : {-1.0, 1.0})
    b.Box(Place(centre + turn.TransformVector(Vec3(x, 0.2, 0)), Vec3(0.05, 0.25, 0.3), turn), iron, false);
}

// Props that stand together, in one mesh.
XMesh Group(const std::string& name, const std::vector<std::function<void(MeshBuilder&)>>& parts) {
  MeshBuilder b;
  for (const auto& add : parts) add(b);
  return b.Build(name);
}

// ---------------------------------------------------------------- glows (colour-blended)

XMesh Spire(const Vec3& base, double radius, double height, int colour) {
  // A glowing cone on a roof, its foot inside the roof: its sides are gentle
  // enough to look towards the light all round, so it throws no shadow.
  MeshBuilder b;
  const int glass = b.AddMaterial(Glowing(colour, 0.9));
  b.Cylinder(Place(base, Vec3(radius, height, radius)), glass, 12, 1, 0, false, false);
  return b.Build("spire");
}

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

}  // namespace fairground
}  // namespace makedata
