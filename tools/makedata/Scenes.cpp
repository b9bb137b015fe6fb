#include "tools/makedata/Scenes.h"

#include <algorithm>
#include <functional>

#include "tools/makedata/Animals.h"
#include "tools/makedata/MeshTextures.h"
#include "tools/makedata/Shapes.h"
#include "tools/makedata/Track.h"

namespace makedata {
namespace {

// A frame pose as the game builds it from keys: scale, then rotation, then
// translation.
struct Pose {
  Vec3 scale{1, 1, 1};
  Mat4 rotation;
  Vec3 position;
  Mat4 Matrix() const { return Mat4::Scaling(scale) * rotation * Mat4::Translation(position); }
};

enum KeyKinds { kRotation = 1, kScale = 2, kPosition = 4 };

// Samples `pose` at the given ticks into key arrays. The game inverts the
// rotation it reads (it negates w after interpolating), so the file holds the
// conjugate of each frame rotation; neighbouring keys stay in one hemisphere.
XAnimation SampleKeys(const std::string& target, const std::vector<uint32_t>& ticks,
                      const std::function<Pose(uint32_t)>& pose, int kinds) {
  XAnimation a;
  a.target = target;
  for (uint32_t t : ticks) {
    const Pose p = pose(t);
    if (kinds & kRotation) {
      Quat q = Quat::FromMatrix(p.rotation);
      q = {-q.x, -q.y, -q.z, q.w};
      if (!a.rotationKeys.empty() && Dot(q, a.rotationKeys.back().second) < 0) q = {-q.x, -q.y, -q.z, -q.w};
      a.rotationKeys.push_back({t, q});
    }
    if (kinds & kScale) a.scaleKeys.push_back({t, p.scale});
    if (kinds & kPosition) a.positionKeys.push_back({t, p.position});
  }
  return a;
}

// Adds the animation set `name` of one animation: target's keys sampled
// from pose, as SampleKeys makes them.
void AddSampledSet(XScene& scene, const std::string& name, const std::string& target,
                   const std::vector<uint32_t>& ticks, const std::function<Pose(uint32_t)>& pose, int kinds) {
  XAnimationSet set;
  set.name = name;
  set.animations.push_back(SampleKeys(target, ticks, pose, kinds));
  scene.animationSets.push_back(std::move(set));
}

std::vector<uint32_t> EvenTicks(uint32_t end, uint32_t step) {
  std::vector<uint32_t> ticks;
  for (uint32_t t = 0; t < end; t += step) ticks.push_back(t);
  ticks.push_back(end);
  return ticks;
}

// For one-shot poses that the game samples up to and including `end`: a
// key array loops on the time of its last key, so a last key at `end` would
// turn tick `end` itself back into the first pose for a frame. One more key
// a tick later holds the end pose through it.
std::vector<uint32_t> OneShotTicks(uint32_t end, uint32_t step) {
  std::vector<uint32_t> ticks = EvenTicks(end, step);
  ticks.push_back(end + 1);
  return ticks;
}

double Smooth(double u) {
  u = std::clamp(u, 0.0, 1.0);
  return u * u * (3 - 2 * u);
}

// Heading that turns +x into the horizontal direction d.
Mat4 Heading(const Vec3& d) { return Mat4::RotationY(std::atan2(-d.z, d.x)); }

XFrame MakeFrame(const std::string& name, const Mat4& matrix) {
  XFrame f;
  f.name = name;
  f.matrix = matrix;
  return f;
}

// ---------------------------------------------------------------- the track

const int kCartColours[10] = {0xE02828, 0x2864E0, 0x28B43C, 0xF0C814, 0xA03CC8,
                              0xF07814, 0x14B4C8, 0xE0509B, 0x7CC828, 0x3C3CB4};

XMesh CartMesh(int group) {
  MeshBuilder b;
  const int body = b.AddMaterial(Plain(kCartColours[group % 10], tex::kWood));
  const int trim = b.AddMaterial(Plain(0xF5E6B4));
  const int metal = b.AddMaterial(Plain(0x505560, tex::kMetal));
  const int gold = b.AddMaterial(Glowing(0xFFD232, 0.3, tex::kMetal));
  const double bottom = TrackPath::kRailY - TrackPath::kFeetY;  // rails, in cart space
  b.Box(Place(Vec3(0, -0.22, 0), Vec3(1.4, 0.17, 0.62)), body);
  b.Box(Place(Vec3(0, -0.03, 0), Vec3(1.45, 0.03, 0.66)), trim);
  for (double x : {-1.0, 1.0})
    for (double z : {-0.45, 0.45}) {
      const Vec3 centre(x, bottom + 0.16, z);
      b.Cylinder(Segment(centre - Vec3(0, 0, 0.06), centre + Vec3(0, 0, 0.06), 0.16), metal, 10);
    }
  // The holder pole behind the figure; it also makes the cart's box cover it.
  b.Cylinder(Segment(Vec3(-1.3, 0, 0), Vec3(-1.3, 3.1, 0), 0.045), gold, 8);
  b.Ellipsoid(Place(Vec3(-1.3, 3.15, 0), Vec3(0.1, 0.1, 0.1)), gold, 8, 6);
  return b.Build("cart");
}

}  // namespace

XScene TrackScene() {
  static const TrackPath path;
  const double groupGap = path.Length() / 10;
  XScene scene;
  XFrame track = MakeFrame("track", Mat4());
  XAnimationSet set;
  set.name = "ride";
  for (int k = 0; k < 30; ++k) {
    const double start = (k / 3) * groupGap - (k % 3) * 3.0;
    auto pose = [&](uint32_t t) {
      const double s = start + path.Length() * t / kTrackLapTicks;
      Pose p;
      p.rotation = Heading(path.Direction(s));
      p.position = path.Point(s, TrackPath::kFeetY);
      return p;
    };
    const std::string name = "v" + std::to_string(k + 1);
    XFrame v = MakeFrame(name, pose(0).Matrix());
    v.meshes.push_back(CartMesh(k / 3));
    track.children.push_back(std::move(v));
    set.animations.push_back(SampleKeys(name, EvenTicks(kTrackLapTicks, 400), pose, kRotation | kPosition));
  }
  scene.frames.push_back(std::move(track));
  scene.animationSets.push_back(std::move(set));
  return scene;
}

// ---------------------------------------------------------------- airplane and pilot

namespace {

Pose FlightPose(uint32_t t) {
  const double angle = 2 * kPi * t / kFlightLapTicks;
  const Vec3 centre(0, 15, 30);
  const double radius = 32;
  Pose p;
  p.position = centre + Vec3(radius * std::cos(angle), 2.0 * std::sin(2 * angle), radius * std::sin(angle));
  const Vec3 travel(-std::sin(angle), 0, std::cos(angle));
  p.rotation = Mat4::RotationX(0.35) * Heading(travel);  // banked into the turn
  return p;
}

const Vec3 kHub(2.75, 0.0, 0.0);

XMesh AirplaneMesh() {
  MeshBuilder b;
  const int paint = b.AddMaterial(Plain(0xE6F0FA, tex::kMetal));
  const int stripe = b.AddMaterial(Plain(0xDC1E28));
  const int wing = b.AddMaterial(Plain(0xF0C81E, tex::kMetal));
  const int dark = b.AddMaterial(Plain(0x23232D));
  const int glass = b.AddMaterial(Glowing(0x78C8F0, 0.2));
  b.Ellipsoid(Place(Vec3(0, 0, 0), Vec3(2.6, 0.55, 0.55)), paint, 16, 10);
  b.Cylinder(Segment(Vec3(2.2, 0, 0), Vec3(2.7, 0, 0), 0.45), stripe, 14, 1, 0.55);
  b.Ellipsoid(Place(Vec3(2.72, 0, 0), Vec3(0.12, 0.14, 0.14)), dark, 8, 6);
  b.Torus(Place(Vec3(0.0, 0, 0), Vec3(0.52, 0.52, 0.52), Mat4::RotationZ(kPi / 2)), stripe, 0.1, 16, 5);
  // Wings: a lower and an upper plane joined by struts.
  b.Box(Place(Vec3(0.6, -0.3, 0), Vec3(0.6, 0.06, 4.2)), wing);
  b.Box(Place(Vec3(0.7, 1.05, 0), Vec3(0.6, 0.06, 4.0)), wing);
  for (double z : {-3.2, -1.0, 1.0, 3.2})
    for (double x : {0.3, 1.0}) b.Cylinder(Segment(Vec3(x, -0.25, z), Vec3(x + 0.05, 1.0, z), 0.04), dark, 6);
  for (double z : {-3.9, 3.9}) b.Box(Place(Vec3(0.65, -0.29, z), Vec3(0.55, 0.065, 0.2)), stripe);
  // Tail.
  b.Box(Place(Vec3(-2.3, 0.05, 0), Vec3(0.35, 0.04, 1.3)), wing);
  b.Box(Place(Vec3(-2.3, 0.5, 0), Vec3(0.35, 0.45, 0.04)), stripe);
  // Wind screen in front of the cockpit.
  b.Box(Place(Vec3(-0.3, 0.65, 0), Vec3(0.03, 0.14, 0.3), Mat4::RotationZ(-0.5)), glass);
  // Undercarriage.
  for (double z : {-0.8, 0.8}) {
    b.Cylinder(Segment(Vec3(1.0, -0.4, z * 0.4), Vec3(1.1, -1.05, z), 0.04), dark, 6);
    b.Cylinder(Segment(Vec3(1.1, -1.1, z - 0.08 * (z > 0 ? -1 : 1)), Vec3(1.1, -1.1, z + 0.08 * (z > 0 ? 1 : -1)), 0.22),
               dark, 12);
  }
  return b.Build("airplane");
}

XMesh PropellerMesh() {
  MeshBuilder b;
  const int blades = b.AddMaterial(Plain(0xFFFFFF, tex::kPropeller));
  // A disc across the nose, seen from both sides.
  b.Disc(Place(Vec3(0, 0, 0), Vec3(1.3, 1, 1.3), Mat4::RotationZ(kPi / 2)), blades, 20, true);
  return b.Build("propeller");
}

XMesh PilotMesh() {
  // Sits in the open cockpit behind the wings, in the airplane's own space.
  const Vec3 seat(-0.75, 0, 0);
  MeshBuilder b;
  const int skin = b.AddMaterial(Plain(0xF5C8A0));
  const int leather = b.AddMaterial(Plain(0x6E4123, tex::kFur));
  const int scarf = b.AddMaterial(Plain(0xFFFFFF, tex::kFur));
  const int lens = b.AddMaterial(Glowing(0x50B4E6, 0.3));
  const int dark = b.AddMaterial(Plain(0x1E1E1E));
  b.Ellipsoid(Place(seat + Vec3(0, 0.45, 0), Vec3(0.3, 0.42, 0.32)), leather, 12, 8);
  b.Torus(Place(seat + Vec3(0.02, 0.82, 0), Vec3(0.2, 0.2, 0.2)), scarf, 0.35, 12, 5);
  b.Ellipsoid(Place(seat + Vec3(-0.35, 0.8, 0.1), Vec3(0.4, 0.07, 0.1), Mat4::RotationZ(0.2)), scarf, 8, 4);
  b.Ellipsoid(Place(seat + Vec3(0.05, 1.05, 0), Vec3(0.22, 0.24, 0.21)), skin, 12, 8);
  b.SphereBand(Place(seat + Vec3(0.03, 1.07, 0), Vec3(0.235, 0.25, 0.225)), leather, 0, 1.7, 12, 5);
  for (double z : {-0.08, 0.08}) {
    b.Cylinder(Segment(seat + Vec3(0.19, 1.12, z), seat + Vec3(0.27, 1.12, z), 0.06), dark, 8);
    b.Disc(Place(seat + Vec3(0.275, 1.12, z), Vec3(0.05, 1, 0.05), Mat4::RotationZ(-kPi / 2)), lens, 8);
  }
  b.Ellipsoid(Place(seat + Vec3(0.26, 1.0, 0), Vec3(0.04, 0.04, 0.05)), skin, 6, 4);
  b.Cylinder(Segment(seat + Vec3(0.1, 0.6, 0.25), seat + Vec3(0.5, 0.55, 0.12), 0.07), leather, 6);
  b.Cylinder(Segment(seat + Vec3(0.1, 0.6, -0.25), seat + Vec3(0.5, 0.55, -0.12), 0.07), leather, 6);
  return b.Build("pilot");
}

}  // namespace

XScene FlightScene() {
  XScene scene;
  XFrame plane = MakeFrame("samolet", FlightPose(0).Matrix());
  plane.meshes.push_back(AirplaneMesh());
  XFrame vint = MakeFrame("vint", Mat4::Translation(kHub));
  vint.meshes.push_back(PropellerMesh());
  plane.children.push_back(std::move(vint));
  scene.frames.push_back(std::move(plane));

  XAnimationSet set;
  set.name = "flight";
  set.animations.push_back(SampleKeys("samolet", EvenTicks(kFlightLapTicks, 200), FlightPose, kRotation | kPosition));
  // The propeller turns about the flight axis; without position keys its hub
  // offset stays that of the file matrix.
  auto spin = [](uint32_t t) {
    Pose p;
    p.rotation = Mat4::RotationX(2 * kPi * t / 480.0);
    return p;
  };
  set.animations.push_back(SampleKeys("vint", EvenTicks(480, 60), spin, kRotation));
  scene.animationSets.push_back(std::move(set));
  return scene;
}

XScene PilotScene() {
  XScene scene;
  XFrame pilot = MakeFrame("aibolit", Mat4());
  pilot.meshes.push_back(PilotMesh());
  scene.frames.push_back(std::move(pilot));
  return scene;
}

// ---------------------------------------------------------------- pose sources

XScene SpawnScene() {
  auto pose = [](uint32_t t) {
    const double u = double(t) / kSpawnTicks;
    Pose p;
    // Rises from below the cart and grows, overshooting a little.
    const double rise = u < 0.75 ? Smooth(u / 0.75) * 1.06 : 1.06 - 0.06 * Smooth((u - 0.75) / 0.25);
    const double size = 0.2 + 0.8 * rise;
    p.position = Vec3(0, -2.5 * (1 - rise), 0);
    p.scale = Vec3(size, size, size);
    if (t >= kSpawnTicks) p = Pose();
    return p;
  };
  XScene scene;
  scene.frames.push_back(MakeFrame("krolik", Mat4()));
  AddSampledSet(scene, "comeback", "krolik", OneShotTicks(kSpawnTicks, 300), pose, kScale | kPosition);
  return scene;
}

XScene FallScene(int kind) {
  // Direct hits tip away from the shooter (about x, towards +z); neighbours
  // topple along the track, forwards (kind 2) or backwards (kind 3).
  auto pose = [kind](uint32_t t) {
    const double seconds = t / 4800.0;
    double angle;  // radians of tilt
    if (seconds < 0.5) {
      angle = kPi / 2 * (seconds / 0.5) * (seconds / 0.5);
    } else if (seconds < 0.8) {
      angle = kPi / 2 - 0.25 * std::sin(kPi * (seconds - 0.5) / 0.3);
    } else {
      angle = kPi / 2;
    }
    Pose p;
    if (kind == 0) p.rotation = Mat4::RotationX(angle);
    else p.rotation = Mat4::RotationZ(kind == 2 ? -angle : angle);
    const double sink = std::clamp((t - 6000.0) / (kFallTicks - 6000.0), 0.0, 1.0);
    p.position = Vec3(0, -2.5 * sink * sink, 0);
    return p;
  };
  XScene scene;
  scene.frames.push_back(MakeFrame("locator1", Mat4()));
  AddSampledSet(scene, "fall", "locator1", OneShotTicks(kFallTicks, 240), pose, kRotation | kPosition);
  return scene;
}

XScene AnimalScene(const std::string& frame) {
  XScene scene;
  XFrame f = MakeFrame(frame, Mat4());
  f.meshes.push_back(BuildAnimal(frame));
  scene.frames.push_back(std::move(f));
  return scene;
}

// ---------------------------------------------------------------- weapons

namespace {

// Guns are modelled in their own space (barrel along +z, muzzle at z = 3 on
// the axis) and turned into view space so that the muzzle sits just behind
// the projectile's starting point while the body reaches down to the
// bottom-right corner of the screen; they are stored relative to the frame's
// rest translation, so that the rest matrix is a pure translation.
const Vec3 kMuzzle(kSphereCentre.x, kSphereCentre.y, 3.0);
const Vec3 kStock(0.42, -0.62, 0.5);

Mat4 GunToView() {
  const Vec3 az = Normalized(kMuzzle - kStock);
  const Vec3 ax = Normalized(Cross(Vec3(0, 1, 0), az));
  const Vec3 ay = Cross(az, ax);
  return Mat4::Translation(Vec3(0, 0, -3.0)) * Mat4::FromAxes(ax, ay, az, kMuzzle);
}

// A point on the barrel axis, in view space, at gun-space depth z.
Vec3 GunPoint(double z) { return GunToView().TransformPoint(Vec3(0, 0, z)); }

class GunBuilder {
 public:
  explicit GunBuilder(const Vec3& rest) : toLocal_(GunToView() * Mat4::Translation(-rest)) {}
  int Material(const XMaterial& m) { return b_.AddMaterial(m); }
  // A tube along the barrel from z0 to z1 with radii r0, r1, offset sideways by (dx, dy).
  void Tube(double z0, double z1, double r0, double r1, int m, double dx = 0, double dy = 0, int slices = 16) {
    b_.Cylinder(Segment(Axis(z0, dx, dy), Axis(z1, dx, dy), r0) * toLocal_, m, slices, 1, r1 / r0);
  }
  void Ring(double z, double radius, double tube, int m) {
    b_.Torus(Place(Axis(z, 0, 0), Vec3(radius, radius, radius), Mat4::RotationX(kPi / 2)) * toLocal_, m, tube / radius,
             16, 6);
  }
  void Block(const Vec3& centre, const Vec3& half, int m, const Mat4& rot = Mat4()) {
    b_.Box(Place(centre, half, rot) * toLocal_, m);
  }
  void Ball(const Vec3& centre, const Vec3& r, int m) { b_.Ellipsoid(Place(centre, r) * toLocal_, m, 12, 8); }
  void Wheel(const Vec3& centre, double radius, int m) {
    b_.Cylinder(Segment(centre - Vec3(0.05, 0, 0), centre + Vec3(0.05, 0, 0), radius) * toLocal_, m, 18);
  }
  // An upright drum (a pan magazine) standing on `base`.
  void Pan(const Vec3& base, double radius, double height, int m) {
    b_.Cylinder(Place(base, Vec3(radius, height, radius)) * toLocal_, m, 18);
  }
  // The dark bore at the muzzle.
  void Bore(double z, double r, int m) {
    b_.Disc(Place(Axis(z, 0, 0), Vec3(r, 1, r), Mat4::RotationX(kPi / 2)) * toLocal_, m, 12);
  }
  XMesh Build(const std::string& name) const { return b_.Build(name); }

  static Vec3 Axis(double z, double dx, double dy) { return {dx, dy, z}; }

 private:
  MeshBuilder b_;
  Mat4 toLocal_;
};

XMesh BazookaMesh(const WeaponInfo& w) {
  GunBuilder g(w.rest);
  const int olive = g.Material(Plain(0x5A6E32, tex::kMetal));
  const int dark = g.Material(Plain(0x1E2319, tex::kMetal));
  const int band = g.Material(Plain(0xD2B432, tex::kMetal));
  const int grip = g.Material(Plain(0x6E4628, tex::kWood));
  g.Tube(0.35, 2.95, 0.15, 0.15, olive);
  g.Tube(0.2, 0.45, 0.2, 0.15, dark);
  g.Tube(2.8, 3.0, 0.18, 0.18, dark);
  g.Bore(3.001, 0.15, g.Material(Plain(0x050505)));
  g.Ring(1.2, 0.155, 0.03, band);
  g.Ring(2.4, 0.155, 0.03, band);
  g.Block(GunBuilder::Axis(1.7, 0.0, 0.2), Vec3(0.03, 0.06, 0.15), dark);
  g.Block(GunBuilder::Axis(2.75, 0.0, 0.19), Vec3(0.015, 0.05, 0.02), dark);
  g.Block(GunBuilder::Axis(1.45, 0.0, -0.28), Vec3(0.05, 0.15, 0.06), grip, Mat4::RotationX(0.25));
  g.Block(GunBuilder::Axis(1.9, 0.0, -0.25), Vec3(0.045, 0.12, 0.05), grip, Mat4::RotationX(0.2));
  return g.Build("bazooka");
}

XMesh MachineGunMesh(const WeaponInfo& w) {
  GunBuilder g(w.rest);
  const int steel = g.Material(Plain(0x5A5F69, tex::kMetal));
  const int dark = g.Material(Plain(0x23262D, tex::kMetal));
  const int wood = g.Material(Plain(0x8C5A2D, tex::kWood));
  g.Tube(2.3, 3.05, 0.035, 0.035, dark, 0, 0, 10);
  g.Tube(1.2, 2.5, 0.085, 0.085, steel, 0, 0, 14);
  for (int i = 0; i < 5; ++i) g.Ring(1.35 + 0.25 * i, 0.085, 0.012, dark);
  g.Tube(2.9, 3.05, 0.05, 0.05, dark, 0, 0, 10);
  g.Bore(3.051, 0.03, g.Material(Plain(0x050505)));
  g.Block(GunBuilder::Axis(0.85, 0, -0.02), Vec3(0.1, 0.12, 0.45), dark);
  g.Pan(GunBuilder::Axis(1.0, 0, 0.08), 0.17, 0.07, steel);  // pan magazine on top
  g.Pan(GunBuilder::Axis(1.0, 0, 0.15), 0.04, 0.03, dark);
  g.Block(GunBuilder::Axis(2.95, 0, 0.09), Vec3(0.01, 0.05, 0.015), dark);
  g.Block(GunBuilder::Axis(0.55, 0, -0.25), Vec3(0.05, 0.16, 0.07), wood, Mat4::RotationX(0.3));
  for (double dx : {-0.12, 0.12}) g.Block(GunBuilder::Axis(0.3, dx, 0.0), Vec3(0.02, 0.02, 0.15), dark);
  return g.Build("machine_gun");
}

XMesh CannonMesh(const WeaponInfo& w) {
  GunBuilder g(w.rest);
  const int bronze = g.Material(Plain(0xB4823C, tex::kMetal));
  const int dark = g.Material(Plain(0x32281E, tex::kMetal));
  const int wood = g.Material(Plain(0x8C5028, tex::kWood));
  const int iron = g.Material(Plain(0x3C3C46, tex::kMetal));
  g.Tube(0.5, 2.8, 0.24, 0.2, bronze, 0, 0, 18);
  g.Tube(2.8, 3.0, 0.24, 0.24, bronze, 0, 0, 18);
  g.Ring(0.9, 0.235, 0.035, bronze);
  g.Ring(1.8, 0.22, 0.03, bronze);
  g.Ring(2.95, 0.24, 0.035, bronze);
  g.Bore(3.001, 0.19, dark);
  g.Ball(GunBuilder::Axis(0.45, 0, 0), Vec3(0.24, 0.24, 0.2), bronze);
  g.Ball(GunBuilder::Axis(0.2, 0, 0), Vec3(0.08, 0.08, 0.08), bronze);
  for (double dx : {-0.33, 0.33}) {
    g.Block(GunBuilder::Axis(1.0, dx, -0.3), Vec3(0.05, 0.22, 0.6), wood, Mat4::RotationX(-0.15));
    g.Wheel(GunBuilder::Axis(1.1, dx * 1.6, -0.65), 0.55, wood);
    g.Wheel(GunBuilder::Axis(1.1, dx * 1.6, -0.65), 0.12, iron);
  }
  return g.Build("cannon");
}

XMesh GunMesh(const WeaponInfo& w) {
  if (std::string(w.gunFrame) == "polySurface3") return BazookaMesh(w);
  if (std::string(w.gunFrame) == "polySurface23") return MachineGunMesh(w);
  return CannonMesh(w);
}

// Recoil: back along -z and a little up right after each launch tick, then
// a slower return.
Vec3 RecoilOffset(double kick, double since) {
  if (since < 0) return Vec3();
  const double amount = since < 144 ? since / 144 : std::max(0.0, 1 - (since - 144) / 432);
  return Vec3(0, 0.15 * kick, -kick) * amount;
}

}  // namespace

const std::vector<WeaponInfo>& WeaponList() {
  const Vec3 grip = GunPoint(1.3);  // the pivot for lowering, on the barrel axis
  static const std::vector<WeaponInfo> list = {
      {"bazuka_vist.x", "polySurface3", "bazuka_down.x", "polySurface3", "bazuka_shar.x", "shar_b#.x", 2160, 7200, 0.14,
       grip},
      {"pulemet_vist.x", "polySurface23", "pulemet_down.x", "polySurface21", "pulemet_shar.x", "pulemet_shar#.x", 8640,
       7200, 0.06, grip},
      {"pushka-vist.x", "pushka", "pushka_down.x", "pushka", "pushka_shar.x", "pushka_shar#.x", 2160, 8640, 0.18,
       grip},
  };
  return list;
}

XScene GunScene(const WeaponInfo& weapon) {
  XScene scene;
  XFrame gun = MakeFrame(weapon.gunFrame, Mat4::Translation(weapon.rest));
  gun.meshes.push_back(GunMesh(weapon));
  scene.frames.push_back(std::move(gun));

  const bool burst = weapon.fireTicks > 2160;
  const std::vector<double> launches = burst ? std::vector<double>{1500, 4500, 7500} : std::vector<double>{1500};
  const double kick = burst ? 0.05 : 0.2;
  auto pose = [&](uint32_t t) {
    Pose p;
    p.position = weapon.rest;
    if (t == 0 || t >= weapon.fireTicks) return p;
    for (double launch : launches) p.position = p.position + RecoilOffset(kick, t - launch);
    return p;
  };
  std::vector<uint32_t> ticks = {0};
  for (double launch : launches)
    for (uint32_t d : {0u, 72u, 144u, 288u, 432u, 576u}) ticks.push_back(uint32_t(launch) + d);
  ticks.push_back(weapon.fireTicks);
  std::sort(ticks.begin(), ticks.end());
  ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
  ticks.erase(std::remove_if(ticks.begin(), ticks.end(), [&](uint32_t t) { return t > weapon.fireTicks; }),
              ticks.end());

  AddSampledSet(scene, "fire", weapon.gunFrame, ticks, pose, kPosition);
  return scene;
}

XScene GunDownScene(const WeaponInfo& weapon) {
  auto pose = [&](uint32_t t) {
    const double u = Smooth(double(t) / kGunDownTicks);
    Pose p;
    p.rotation = Mat4::RotationX(0.7 * u);  // muzzle tips down
    p.position = weapon.rest + Vec3(0.1, -1.0, -0.3) * u;
    return p;
  };
  XScene scene;
  scene.frames.push_back(MakeFrame(weapon.downFrame, Mat4::Translation(weapon.rest)));
  AddSampledSet(scene, "lower", weapon.downFrame, OneShotTicks(kGunDownTicks, 144), pose, kRotation | kPosition);
  return scene;
}

namespace {

XMesh BallMesh(const WeaponInfo& weapon, const Vec3& centre) {
  MeshBuilder b;
  const bool cannon = weapon.radius > 0.16;
  const int m = b.AddMaterial(cannon ? Plain(0x2D2D32, tex::kMetal) : weapon.radius < 0.1
                                                                        ? Glowing(0xFFC828, 0.6, tex::kMetal)
                                                                        : Glowing(0xF03C1E, 0.3, tex::kMetal));
  b.IcoSphere(Place(centre, Vec3(weapon.radius, weapon.radius, weapon.radius)), m, 2);
  return b.Build("ball");
}

}  // namespace

XScene ProjectileScene(const WeaponInfo& weapon) {
  XScene scene;
  XFrame f = MakeFrame("shar", Mat4());
  f.meshes.push_back(BallMesh(weapon, kSphereCentre));
  scene.frames.push_back(std::move(f));
  return scene;
}

XScene ProjectileFallScene(const WeaponInfo& weapon) {
  const uint32_t end = weapon.fallTicks;
  auto pose = [end](uint32_t t) {
    const double u = std::min(1.0, double(t) / end);
    double drop;
    if (u < 0.45) drop = 4.0 * (u / 0.45) * (u / 0.45);
    else if (u < 0.75) drop = 4.0 - 1.0 * std::sin(kPi * (u - 0.45) / 0.3);
    else drop = 4.0 + 2.0 * ((u - 0.75) / 0.25) * ((u - 0.75) / 0.25);
    const double size = u < 0.6 ? 1.0 : 1.0 - 0.95 * (u - 0.6) / 0.4;
    Pose p;
    p.position = kSphereCentre + Vec3(0, -drop, 0);
    p.scale = Vec3(size, size, size);
    return p;
  };
  XScene scene;
  XFrame f = MakeFrame("shar", Mat4::Translation(kSphereCentre));
  f.meshes.push_back(BallMesh(weapon, Vec3()));
  scene.frames.push_back(std::move(f));
  AddSampledSet(scene, "drop", "shar", OneShotTicks(end, 240), pose, kScale | kPosition);
  return scene;
}

}  // namespace makedata
