/*
 * Builds low-poly animal meshes out of ellipsoids, cylinders, cones, boxes and tori, with one
 * maker function per animal. Figure wraps a MeshBuilder. Its helpers place a primitive from a
 * centre and radii or from two end points, mirror paired parts across z = 0, and reuse a white and
 * a black material made in its constructor. BuildAnimal makes a fresh Figure, looks the frame name
 * up in Makers, lets the matching maker add its own materials and parts, and builds the mesh named
 * frame + "_body". AnimalList pairs .x file names with those same frame names.
 */
#include "tools/makedata/Animals.h"

#include <algorithm>
#include <functional>
#include <map>

#include "tools/makedata/MeshTextures.h"
#include "tools/makedata/Shapes.h"

namespace makedata {
namespace {

// A figure under construction: +x forward, +y up, z to the sides. Paired
// parts are mirrored across z = 0.
class Figure {
 public:
  // The shared white and black are created before any maker runs, with an empty texture string
  // instead of Mat's fur default. Eyes, White() and Black() reuse these two indices rather than
  // adding a material on every call.
  Figure() {
    white_ = Mat(0xFFFFFF, "");
    black_ = Mat(0x101010, "");
  }

  // Returns the index AddMaterial gives back, which makers keep as an int and pass to every shape.
  // Leaving out the texture gives tex::kFur, and nullptr becomes an empty string, which makers use
  // for plain-coloured parts. Every call goes to AddMaterial again, even for a colour used before.
  int Mat(int hex, const char* texture = tex::kFur) {
    XMaterial m = Plain(hex, texture ? texture : "");
    m.power = 12;
    m.specular = {0.15, 0.15, 0.15};
    return builder.AddMaterial(m);
  }
  int White() const { return white_; }
  int Black() const { return black_; }

  // Tessellation is given as for a close-up and thinned here: the figures are
  // seen from 20 to 50 units away.
  void Ball(const Vec3& c, const Vec3& r, int m, int slices = 12, int stacks = 8, const Mat4& rot = Mat4()) {
    // Counts are cut to three quarters with integer division, then floored at 6 slices and 4
    // stacks. For example 14 x 10 becomes 10 x 7, 12 x 8 becomes 9 x 6, and both 8 x 6 and 6 x 4
    // end at 6 x 4.
    builder.Ellipsoid(Place(c, r, rot), m, std::max(6, slices * 3 / 4), std::max(4, stacks * 3 / 4));
  }
  // Mirrored pair of balls (c.z and -c.z).
  void Balls(const Vec3& c, const Vec3& r, int m, int slices = 10, int stacks = 6, const Mat4& rot = Mat4()) {
    Ball(c, r, m, slices, stacks, rot);
    // The second ball gets Mirror(rot), so a tilt given as rot leans the same way relative to each
    // side.
    Ball(Vec3(c.x, c.y, -c.z), r, m, slices, stacks, Mirror(rot));
  }
  void Limb(const Vec3& a, const Vec3& b, double r, int m, int slices = 8, double taper = 1) {
    // Unlike Ball, the slice count reaches the cylinder unthinned, with one stack. Chain passes
    // the ratio of a segment's end radius to its start radius here as taper.
    builder.Cylinder(Segment(a, b, r), m, slices, 1, taper);
  }
  void Limbs(const Vec3& a, const Vec3& b, double r, int m, int slices = 8, double taper = 1) {
    Limb(a, b, r, m, slices, taper);
    // Flip only negates z, so a pair whose points have z = 0 would draw the same limb twice.
    Limb(Flip(a), Flip(b), r, m, slices, taper);
  }
  void Cone(const Vec3& base, const Vec3& tip, double r, int m, int slices = 8) {
    // The same cylinder call as Limb, with taper fixed at 0.
    builder.Cylinder(Segment(base, tip, r), m, slices, 1, 0);
  }
  void Cones(const Vec3& base, const Vec3& tip, double r, int m, int slices = 8) {
    Cone(base, tip, r, m, slices);
    Cone(Flip(base), Flip(tip), r, m, slices);
  }
  // Upright drum standing on `base`.
  void Drum(const Vec3& base, double r, double h, int m, int slices = 12, double taper = 1) {
    // Place scales by r in x and z and by h in y around base. Frog's crown relies on this: its
    // cones start at y 1.54, which is the drum's base of 1.4 plus its h of 0.14.
    builder.Cylinder(Place(base, Vec3(r, h, r)), m, slices, 1, taper);
  }
  // half holds half extents along each axis.
  void Block(const Vec3& c, const Vec3& half, int m, const Mat4& rot = Mat4()) { builder.Box(Place(c, half, rot), m); }

  // Eyes on both sides of the face: white balls at (x, y, +-z) with dark
  // pupils towards +x.
  void Eyes(double x, double y, double z, double r, int iris = -1) {
    // For each side, the white ball sits at z or -z. The pupil is moved 0.7 r forward and 0.05 r
    // up and pushed 4% further out in z so it shows in front of the white. With r = 0.08, the
    // pupil radii are 0.036, 0.044 and 0.044. The default iris of -1 uses the shared black.
    for (double side : {1.0, -1.0}) {
      Ball(Vec3(x, y, z * side), Vec3(r, r, r), white_, 8, 6);
      Ball(Vec3(x + r * 0.7, y + r * 0.05, z * side * 1.04), Vec3(r * 0.45, r * 0.55, r * 0.55),
           iris < 0 ? black_ : iris, 6, 4);
    }
  }
  // Four legs from the body down to the ground with feet.
  void Legs(double xFront, double xBack, double z, double top, double r, int m, int foot = -1, double footH = 0.12) {
    // Each of the two x positions gets a mirrored pair of limbs, four legs in all, running from
    // top down to footH. Feet are added only when foot is a material index (>= 0). Each foot is
    // set 0.2 r forward, centred at 0.7 footH, with radii 1.25 r, footH and 1.1 r.
    for (double x : {xFront, xBack}) {
      Limbs(Vec3(x, top, z), Vec3(x, footH, z), r, m);
      if (foot >= 0) Balls(Vec3(x + r * 0.2, footH * 0.7, z), Vec3(r * 1.25, footH, r * 1.1), foot, 8, 4);
    }
  }
  // A bent chain of tapering segments through the given points.
  void Chain(const std::vector<Vec3>& points, double r0, double r1, int m, int slices = 8) {
    // n is the number of segments, so the points must number at least two.
    const size_t n = points.size() - 1;
    for (size_t i = 0; i < n; ++i) {
      // Radii fall linearly from r0 to r1. For the Dog's tail (three points, 0.09 to 0.05), the
      // segments run 0.09 to 0.07 (taper about 0.78) and 0.07 to 0.05 (about 0.71).
      const double ra = r0 + (r1 - r0) * double(i) / n, rb = r0 + (r1 - r0) * double(i + 1) / n;
      Limb(points[i], points[i + 1], ra, m, slices, rb / ra);
      // A ball of the joint's radius covers each inner joint; the last point gets none, so the
      // chain's end is left open for a maker to cap.
      if (i + 1 < n) Ball(points[i + 1], Vec3(rb, rb, rb), m, slices, 4);
    }
  }

  // Public, so makers can add tori and specially turned cylinders directly; BuildAnimal takes the
  // finished mesh from it.
  MeshBuilder builder;

 private:
  static Vec3 Flip(const Vec3& v) { return {v.x, v.y, -v.z}; }
  // Conjugating rot with the z flip mirrors it across z = 0. A RotationZ comes out unchanged,
  // while RotationX and RotationY turn the opposite way.
  static Mat4 Mirror(const Mat4& rot) { return Mat4::Scaling(Vec3(1, 1, -1)) * rot * Mat4::Scaling(Vec3(1, 1, -1)); }
  // Indices of the two shared materials; the constructor sets them.
  int white_ = 0, black_ = 0;
};

using V = Vec3;

void Duck(Figure& f) {
  // Each Mat call adds a material after the shared white and black; the nullptr ones get an empty
  // texture string.
  const int body = f.Mat(0xFFD21F), beak = f.Mat(0xFF7A00, nullptr), cap = f.Mat(0x1E50C8, nullptr);
  f.Ball(V(0, 0.95, 0), V(0.95, 0.6, 0.62), body, 14, 10);
  f.Cone(V(-0.75, 1.05, 0), V(-1.25, 1.45, 0), 0.3, body);
  // Wings sit at z = ±0.52 with RotationZ(0.25), which Mirror keeps unchanged, so both wings tilt
  // the same way.
  f.Balls(V(-0.05, 1.05, 0.52), V(0.6, 0.28, 0.12), body, 10, 6, Mat4::RotationZ(0.25));
  f.Limb(V(0.5, 1.2, 0), V(0.62, 1.75, 0), 0.26, body, 10);
  f.Ball(V(0.65, 2.0, 0), V(0.46, 0.44, 0.42), body, 14, 10);
  f.Ball(V(1.12, 1.93, 0), V(0.36, 0.07, 0.22), beak, 10, 6);
  f.Ball(V(1.08, 1.85, 0), V(0.3, 0.05, 0.18), beak, 10, 6);
  f.Eyes(0.98, 2.1, 0.2, 0.09);
  // The cap's drum starts at y 2.36, just under the top of the head ball at 2.0 + 0.44 = 2.44, so
  // no gap shows.
  f.Drum(V(0.6, 2.36, 0), 0.3, 0.12, cap);
  // Legs and flat feet are placed per side by hand, since Legs would give four.
  for (double z : {0.22, -0.22}) {
    f.Limb(V(0.05, 0.45, z), V(0.05, 0.06, z), 0.06, beak, 6);
    f.Ball(V(0.22, 0.04, z), V(0.24, 0.04, 0.16), beak, 8, 4);
  }
}

void Sheep(Figure& f) {
  const int wool = f.Mat(0xF4F1E6, tex::kWool), face = f.Mat(0x2B2B2E), ear = f.Mat(0xE8A0A0, nullptr);
  f.Ball(V(0, 1.2, 0), V(0.95, 0.55, 0.55), wool, 12, 8);
  // Wool tufts around the body.
  for (int i = 0; i < 5; ++i) {
    const double x = -0.8 + 0.4 * i;
    f.Ball(V(x, 1.55, 0), V(0.36, 0.32, 0.36), wool, 10, 6);
    f.Balls(V(x, 1.22, 0.48), V(0.34, 0.34, 0.26), wool, 10, 6);
  }
  // The face material also serves as leg and foot material. The legs stand at x 0.55 and -0.6, z
  // ±0.28, from y 0.9 down to 0.1.
  f.Legs(0.55, -0.6, 0.28, 0.9, 0.09, face, face, 0.1);
  f.Ball(V(1.05, 1.55, 0), V(0.38, 0.3, 0.27), face, 12, 8, Mat4::RotationZ(-0.35));
  f.Ball(V(0.85, 1.78, 0), V(0.3, 0.22, 0.3), wool, 10, 6);
  // The ears' RotationX(0.5) is negated on the -z side by Mirror, so they tip symmetrically.
  f.Balls(V(0.9, 1.62, 0.33), V(0.2, 0.06, 0.1), ear, 8, 4, Mat4::RotationX(0.5));
  f.Eyes(1.22, 1.68, 0.15, 0.07);
  f.Ball(V(-0.98, 1.35, 0), V(0.18, 0.18, 0.18), wool, 8, 6);
}

void Dog(Figure& f) {
  const int fur = f.Mat(0xC8863C), dark = f.Mat(0x5A3318), collar = f.Mat(0xD01818, nullptr);
  const int nose = f.Black(), light = f.Mat(0xF0D8B0);
  f.Ball(V(-0.05, 1.05, 0), V(0.85, 0.42, 0.4), fur, 12, 8);
  f.Ball(V(0.2, 0.95, 0), V(0.5, 0.3, 0.34), light, 10, 6);
  f.Legs(0.5, -0.55, 0.22, 0.9, 0.1, fur, light, 0.1);
  f.Limb(V(0.6, 1.2, 0), V(0.85, 1.65, 0), 0.24, fur, 10);
  // The collar is a torus called on the builder directly, so its 14 and 5 are not thinned the way
  // Ball's counts are. RotationZ(-1.0) tilts it to lie across the neck limb.
  f.builder.Torus(Place(V(0.72, 1.42, 0), V(0.27, 0.27, 0.27), Mat4::RotationZ(-1.0)), collar, 0.18, 14, 5);
  f.Ball(V(0.95, 1.85, 0), V(0.38, 0.34, 0.34), fur, 12, 8);
  f.Ball(V(1.32, 1.76, 0), V(0.3, 0.17, 0.19), light, 10, 6);
  f.Ball(V(1.6, 1.8, 0), V(0.08, 0.07, 0.09), nose, 8, 4);
  f.Eyes(1.2, 1.98, 0.16, 0.08);
  // The ears hang at z = ±0.36 with RotationX(-0.25), mirrored on the other side.
  f.Balls(V(0.82, 1.7, 0.36), V(0.14, 0.36, 0.08), dark, 10, 6, Mat4::RotationX(-0.25));
  f.Ball(V(-0.2, 1.3, 0.22), V(0.3, 0.2, 0.2), dark, 10, 6);
  // A three-point tail rising behind the body, tapering from 0.09 to 0.05.
  f.Chain({V(-0.8, 1.2, 0), V(-1.05, 1.55, 0), V(-1.1, 1.85, 0)}, 0.09, 0.05, fur);
}

void Piglet(Figure& f) {
  const int pink = f.Mat(0xFFAFC8), jumper = f.Mat(0x3CB44B, tex::kStripes), snout = f.Mat(0xFF7FA5, nullptr);
  f.Ball(V(0, 1.05, 0), V(0.48, 0.58, 0.46), jumper, 12, 8);
  // The legs' limbs and feet share z = 0.2 so each foot sits under its leg's lower end.
  f.Limbs(V(0.05, 0.6, 0.2), V(0.08, 0.12, 0.2), 0.13, pink);
  f.Balls(V(0.14, 0.08, 0.2), V(0.2, 0.08, 0.13), pink, 8, 4);
  f.Limbs(V(0.05, 1.35, 0.42), V(0.4, 0.95, 0.55), 0.1, pink);
  f.Ball(V(0.05, 1.95, 0), V(0.48, 0.45, 0.45), pink, 14, 10);
  // The snout is a cylinder along +x from 0.4 to 0.62, built on the builder directly with 12
  // slices and no taper argument.
  f.builder.Cylinder(Segment(V(0.4, 1.84, 0), V(0.62, 1.84, 0), 0.16), snout, 12);
  f.Balls(V(0.63, 1.86, 0.06), V(0.02, 0.04, 0.03), f.Black(), 6, 4);
  f.Eyes(0.42, 2.05, 0.17, 0.08);
  // Ears are cones rising back and outwards to z = ±0.42.
  f.Cones(V(0.0, 2.3, 0.24), V(-0.15, 2.85, 0.42), 0.14, pink, 8);
  // The curly tail is a small torus behind the body, turned a quarter turn about x.
  f.builder.Torus(Place(V(-0.55, 0.9, 0), V(0.1, 0.1, 0.1), Mat4::RotationX(kPi / 2)), pink, 0.3, 10, 4);
}

void Pooh(Figure& f) {
  const int fur = f.Mat(0xE8A531), shirt = f.Mat(0xD7191C), muzzle = f.Mat(0xF5D79A);
  f.Ball(V(0, 1.0, 0), V(0.62, 0.7, 0.62), fur, 14, 10);
  f.Ball(V(0, 1.45, 0), V(0.6, 0.35, 0.6), shirt, 14, 6);
  f.Limbs(V(0.0, 0.5, 0.3), V(0.1, 0.12, 0.32), 0.2, fur);
  f.Balls(V(0.2, 0.1, 0.32), V(0.28, 0.1, 0.18), fur, 8, 4);
  // The arms use the shirt material; the paws at their ends are balls of fur.
  f.Limbs(V(0.0, 1.5, 0.55), V(0.45, 1.1, 0.7), 0.15, shirt);
  f.Balls(V(0.5, 1.05, 0.72), V(0.16, 0.16, 0.16), fur, 8, 6);
  f.Ball(V(0.05, 2.2, 0), V(0.5, 0.46, 0.5), fur, 14, 10);
  f.Ball(V(0.46, 2.1, 0), V(0.22, 0.17, 0.22), muzzle, 10, 6);
  f.Ball(V(0.67, 2.17, 0), V(0.08, 0.07, 0.1), f.Black(), 8, 4);
  f.Eyes(0.45, 2.33, 0.17, 0.07);
  f.Balls(V(-0.05, 2.62, 0.35), V(0.16, 0.16, 0.07), fur, 10, 6, Mat4::RotationX(0.6));
  // A honey pot in the arms.
  const int pot = f.Mat(0x8C5A2B, nullptr), honey = f.Mat(0xFFC400, nullptr);
  // The pot narrows with taper 0.85, and the honey drum starts at y 1.2, just below the pot's top
  // at 0.8 + 0.42 = 1.22.
  f.Drum(V(0.62, 0.8, 0), 0.26, 0.42, pot, 12, 0.85);
  f.Drum(V(0.62, 1.2, 0), 0.2, 0.06, honey, 12);
}

void Rabbit(Figure& f) {
  const int fur = f.Mat(0xB4B4BE), light = f.Mat(0xFFFFFF), pink = f.Mat(0xFF9BB4, nullptr);
  // The body leans with RotationZ(0.35), with the white belly ball in front of it.
  f.Ball(V(-0.1, 0.85, 0), V(0.6, 0.6, 0.5), fur, 14, 10, Mat4::RotationZ(0.35));
  f.Ball(V(0.15, 0.85, 0), V(0.32, 0.45, 0.36), light, 10, 6);
  f.Balls(V(0.15, 0.1, 0.3), V(0.42, 0.1, 0.16), fur, 10, 4);
  f.Balls(V(-0.25, 0.45, 0.38), V(0.32, 0.32, 0.16), fur, 10, 6);
  f.Limbs(V(0.25, 1.05, 0.3), V(0.5, 0.55, 0.25), 0.09, fur);
  f.Ball(V(0.35, 1.6, 0), V(0.4, 0.36, 0.36), fur, 14, 10);
  f.Balls(V(0.7, 1.5, 0.1), V(0.12, 0.12, 0.12), light, 8, 6);
  f.Ball(V(0.77, 1.57, 0), V(0.06, 0.05, 0.06), pink, 6, 4);
  // A small white block under the nose.
  f.Block(V(0.74, 1.39, 0), V(0.03, 0.06, 0.06), light);
  f.Eyes(0.62, 1.7, 0.17, 0.08);
  // The ears are placed per side by hand with the same RotationZ(0.2), so both lean back alike.
  // The pink inner ear sits 0.04 further forward and slightly further out in z.
  for (double side : {1.0, -1.0}) {
    f.Ball(V(0.15, 2.3, 0.17 * side), V(0.14, 0.55, 0.1), fur, 10, 6, Mat4::RotationZ(0.2));
    f.Ball(V(0.19, 2.3, 0.2 * side), V(0.08, 0.42, 0.05), pink, 8, 4, Mat4::RotationZ(0.2));
  }
  f.Ball(V(-0.7, 0.65, 0), V(0.2, 0.2, 0.2), light, 8, 6);
}

void Ostrich(Figure& f) {
  const int feathers = f.Mat(0x262626), plume = f.Mat(0xFAFAFA), skin = f.Mat(0xF0A0A0), beak = f.Mat(0xF0C070, nullptr);
  f.Ball(V(-0.1, 1.55, 0), V(0.75, 0.48, 0.48), feathers, 14, 8);
  // Three plume feathers at z = -0.15, 0 and 0.15, stepping up from y 1.7 to 1.94.
  for (int i = 0; i < 3; ++i) f.Ball(V(-0.78, 1.7 + 0.12 * i, 0.15 * (i - 1)), V(0.3, 0.14, 0.12), plume, 8, 4, Mat4::RotationZ(0.5));
  f.Balls(V(-0.1, 1.6, 0.42), V(0.5, 0.25, 0.08), plume, 10, 4, Mat4::RotationZ(0.2));
  // Each leg is two limbs meeting at a knee at (-0.05, 0.65), with a flat foot ball at the bottom.
  for (double z : {0.2, -0.2}) {
    f.Limb(V(0.0, 1.2, z), V(-0.05, 0.65, z), 0.08, skin, 6);
    f.Limb(V(-0.05, 0.65, z), V(0.05, 0.08, z), 0.06, skin, 6);
    f.Ball(V(0.2, 0.05, z), V(0.24, 0.05, 0.1), skin, 8, 4);
  }
  // Neck of four points, three segments, with radii stepping 0.12, about 0.107, about 0.093 and
  // 0.08, ending under the head ball.
  f.Chain({V(0.5, 1.75, 0), V(0.7, 2.2, 0), V(0.72, 2.65, 0), V(0.78, 2.9, 0)}, 0.12, 0.08, skin);
  f.Ball(V(0.85, 3.0, 0), V(0.2, 0.16, 0.15), skin, 10, 6);
  f.Ball(V(1.08, 2.96, 0), V(0.16, 0.05, 0.08), beak, 8, 4);
  f.Eyes(0.95, 3.05, 0.11, 0.06);
}

void Hippo(Figure& f) {
  // A barrel of a body on short thick legs and a big head yawning wide: pink
  // mouth, white tusks, nostrils on the snout and eyes and ears on top, the
  // way a hippo reads from across the gallery.
  const int skin = f.Mat(0x5A4CA0), belly = f.Mat(0x9C90D8), pink = f.Mat(0xFF7AA0, nullptr);
  const int mouth = f.Mat(0xA8203A, nullptr), tooth = f.White(), dark = f.Mat(0x281E46, nullptr);
  f.Ball(V(-0.25, 1.05, 0), V(1.1, 0.72, 0.72), skin, 16, 10);
  f.Ball(V(-0.1, 0.78, 0), V(0.85, 0.42, 0.6), belly, 12, 6);
  f.Legs(0.4, -0.85, 0.42, 0.75, 0.22, skin, pink, 0.1);
  f.Cone(V(-1.3, 1.2, 0), V(-1.55, 0.95, 0), 0.08, skin, 6);
  // The head: the skull high at the back, the jaws opening from a hinge below it.
  f.Ball(V(0.75, 1.5, 0), V(0.55, 0.5, 0.56), skin, 14, 10);
  // Both jaws hinge just in front of the skull, the lower hinge 0.2 below the upper.
  const Vec3 upperHinge(0.9, 1.36, 0), lowerHinge(0.9, 1.16, 0);
  const double open = 0.55, drop = -0.45;
  // up and down are unit vectors at the jaws' angles, about (0.853, 0.523) and (0.900, -0.435).
  // Each jaw ball sits 0.48 along its vector from its hinge and is rotated by the same angle. This
  // puts the upper jaw's centre near (1.31, 1.61) and the lower's near (1.33, 0.95), and the mouth
  // ball fills the gap between them.
  const Vec3 up(std::cos(open), std::sin(open), 0), down(std::cos(drop), std::sin(drop), 0);
  f.Ball(upperHinge + up * 0.48, V(0.55, 0.3, 0.6), skin, 14, 8, Mat4::RotationZ(open));
  f.Ball(lowerHinge + down * 0.48, V(0.52, 0.2, 0.54), skin, 14, 8, Mat4::RotationZ(drop));
  f.Ball(V(1.22, 1.27, 0), V(0.42, 0.24, 0.44), mouth, 12, 8);
  // The tongue rides 0.13 above the lower jaw's centre line with the jaw's own rotation.
  f.Ball(lowerHinge + down * 0.5 + V(0, 0.13, 0), V(0.34, 0.07, 0.32), pink, 10, 6, Mat4::RotationZ(drop));
  for (double side : {1.0, -1.0}) {
    // 0.85 along each vector reaches the jaw fronts, about (1.67, 0.79) below and (1.63, 1.80)
    // above. The lower tusks rise 0.5 from there and the upper teeth hang down, pointing at each
    // other across the gap.
    const Vec3 lowerFront = lowerHinge + down * 0.85, upperFront = upperHinge + up * 0.85;
    f.Cone(lowerFront + V(0, 0.08, 0.38 * side), lowerFront + V(0.06, 0.5, 0.36 * side), 0.085, tooth, 6);
    f.Cone(upperFront + V(-0.04, -0.14, 0.32 * side), upperFront + V(-0.02, -0.36, 0.3 * side), 0.055, tooth, 6);
    // Nostrils on bumps at the end of the snout.
    const Vec3 nose = upperHinge + up * 0.86 + V(-0.1, 0.22, 0.18 * side);
    f.Ball(nose, V(0.12, 0.1, 0.12), skin, 8, 6);
    f.Ball(nose + V(0.02, 0.08, 0), V(0.055, 0.035, 0.05), dark, 6, 4);
    // Ears behind the eyes, pink inside.
    f.Ball(V(0.5, 2.0, 0.32 * side), V(0.09, 0.13, 0.07), skin, 8, 6, Mat4::RotationX(0.3 * side));
    f.Ball(V(0.53, 2.0, 0.33 * side), V(0.06, 0.09, 0.045), pink, 6, 4, Mat4::RotationX(0.3 * side));
    // Eyes on bumps high on the head.
    f.Ball(V(0.86, 1.9, 0.25 * side), V(0.16, 0.14, 0.15), skin, 10, 6);
  }
  // The eyes at z = ±0.26 sit on the skin bumps placed at ±0.25 in the loop above.
  f.Eyes(0.95, 1.96, 0.26, 0.1);
}

void Gazelle(Figure& f) {
  const int coat = f.Mat(0xD8A05A), belly = f.Mat(0xFFF5E6), dark = f.Mat(0x3C2814), horn = f.Mat(0x46372D, nullptr);
  f.Ball(V(0, 1.6, 0), V(0.75, 0.32, 0.3), coat, 14, 8);
  f.Ball(V(0, 1.45, 0), V(0.6, 0.16, 0.24), belly, 10, 4);
  f.Balls(V(0, 1.58, 0.27), V(0.55, 0.05, 0.04), dark, 10, 4);
  // Four thin legs from a nested loop instead of Legs. Each stands on a small dark drum at y 0
  // that serves as a hoof.
  for (double x : {0.5, -0.5})
    for (double z : {0.15, -0.15}) {
      f.Limb(V(x, 1.45, z), V(x + 0.04, 0.1, z), 0.055, coat, 6);
      f.Drum(V(x + 0.04, 0.0, z), 0.06, 0.1, dark, 6);
    }
  f.Limb(V(0.6, 1.75, 0), V(0.85, 2.35, 0), 0.12, coat, 8, 0.8);
  f.Ball(V(0.98, 2.45, 0), V(0.28, 0.15, 0.15), coat, 10, 6, Mat4::RotationZ(-0.5));
  f.Ball(V(1.16, 2.33, 0), V(0.05, 0.05, 0.07), dark, 6, 4);
  f.Eyes(1.0, 2.53, 0.12, 0.055);
  f.Balls(V(0.8, 2.6, 0.17), V(0.12, 0.06, 0.04), coat, 8, 4, Mat4::RotationY(0.6));
  // The horns are two chains written out for z = +0.07 and -0.07, since Chain has no mirrored
  // form. Each has two segments tapering from 0.045 to 0.015.
  f.Chain({V(0.88, 2.6, 0.07), V(0.8, 2.95, 0.08), V(0.62, 3.15, 0.08)}, 0.045, 0.015, horn, 6);
  f.Chain({V(0.88, 2.6, -0.07), V(0.8, 2.95, -0.08), V(0.62, 3.15, -0.08)}, 0.045, 0.015, horn, 6);
  f.Cone(V(-0.72, 1.7, 0), V(-0.9, 1.5, 0), 0.06, dark, 6);
}

void Mouse(Figure& f) {
  const int fur = f.Mat(0x9696A0), pink = f.Mat(0xFFA0B4, nullptr), light = f.Mat(0xE6E6EE);
  f.Ball(V(-0.1, 0.75, 0), V(0.62, 0.55, 0.45), fur, 14, 10);
  f.Ball(V(0.15, 0.68, 0), V(0.38, 0.38, 0.33), light, 10, 6);
  f.Balls(V(0.25, 0.07, 0.24), V(0.26, 0.07, 0.12), pink, 8, 4);
  f.Limbs(V(0.2, 0.9, 0.35), V(0.45, 0.65, 0.3), 0.06, fur);
  f.Ball(V(0.55, 1.35, 0), V(0.36, 0.32, 0.32), fur, 14, 10);
  f.Cone(V(0.75, 1.3, 0), V(1.05, 1.27, 0), 0.16, fur, 8);
  f.Ball(V(1.06, 1.27, 0), V(0.06, 0.06, 0.06), pink, 6, 4);
  f.Eyes(0.8, 1.44, 0.13, 0.065);
  for (double side : {1.0, -1.0}) {
    // Each ear is a flat cylinder (0.04 tall, 0.3 across) given a quarter turn about z and angled
    // by 0.5 per side. The pink inner disc is thinner, smaller and 0.05 further forward.
    f.builder.Cylinder(Place(V(0.42, 1.72, 0.3 * side), V(0.3, 0.04, 0.3), Mat4::RotationZ(kPi / 2) * Mat4::RotationY(-0.5 * side)), fur, 16);
    f.builder.Cylinder(Place(V(0.47, 1.72, 0.3 * side), V(0.22, 0.02, 0.22), Mat4::RotationZ(kPi / 2) * Mat4::RotationY(-0.5 * side)), pink, 16);
    // Two whiskers per side start near the nose at z = ±0.05 and end at z = ±0.45, one raised and
    // one lowered by tilt.
    for (double tilt : {-0.15, 0.15}) f.Limb(V(1.0, 1.28, 0.05 * side), V(1.0, 1.28 + tilt, 0.45 * side), 0.008, f.Black(), 4);
  }
  // A five-point tail curling up behind the body, in four segments from 0.05 down to 0.025.
  f.Chain({V(-0.65, 0.55, 0), V(-1.05, 0.3, 0), V(-1.35, 0.45, 0), V(-1.45, 0.8, 0), V(-1.3, 1.05, 0)}, 0.05, 0.025, pink, 6);
}

void Cat(Figure& f) {
  const int fur = f.Mat(0xF59632, tex::kStripes), light = f.Mat(0xFFF0DC), nose = f.Mat(0xFF6E82, nullptr);
  const int iris = f.Mat(0x32C83C, nullptr);
  f.Ball(V(-0.1, 1.0, 0), V(0.75, 0.38, 0.34), fur, 14, 8);
  f.Ball(V(0.25, 0.9, 0), V(0.4, 0.26, 0.26), light, 10, 6);
  f.Legs(0.45, -0.55, 0.18, 0.9, 0.085, fur, light, 0.09);
  f.Ball(V(0.8, 1.6, 0), V(0.38, 0.34, 0.36), fur, 14, 10);
  f.Ball(V(1.08, 1.5, 0), V(0.16, 0.12, 0.2), light, 10, 6);
  f.Ball(V(1.2, 1.57, 0), V(0.05, 0.04, 0.06), nose, 6, 4);
  // The green iris material replaces the shared black pupils.
  f.Eyes(1.06, 1.7, 0.15, 0.08, iris);
  f.Cones(V(0.72, 1.85, 0.2), V(0.7, 2.2, 0.28), 0.13, fur, 6);
  for (double side : {1.0, -1.0})
    for (double tilt : {-0.1, 0.08}) f.Limb(V(1.15, 1.5, 0.1 * side), V(1.2, 1.5 + tilt, 0.55 * side), 0.008, f.Black(), 4);
  // A four-point tail raised behind the body, tapering from 0.09 to 0.06.
  f.Chain({V(-0.8, 1.1, 0), V(-1.15, 1.4, 0), V(-1.2, 1.85, 0), V(-1.0, 2.1, 0)}, 0.09, 0.06, fur);
}

void Cow(Figure& f) {
  const int hide = f.Mat(0xFFFFFF, tex::kSpots), muzzle = f.Mat(0xFFB4BE, nullptr), horn = f.Mat(0xF0E6C8, nullptr);
  const int bell = f.Mat(0xFFD700, tex::kMetal), hoof = f.Mat(0x3C3228, nullptr);
  f.Ball(V(-0.1, 1.35, 0), V(1.05, 0.52, 0.5), hide, 14, 10);
  f.Legs(0.6, -0.75, 0.3, 1.1, 0.13, hide, hoof, 0.1);
  f.Ball(V(-0.45, 0.8, 0), V(0.2, 0.14, 0.2), muzzle, 8, 6);
  f.Limb(V(0.8, 1.5, 0), V(1.05, 1.75, 0), 0.28, hide, 10);
  f.Ball(V(1.2, 1.8, 0), V(0.38, 0.33, 0.32), hide, 12, 8, Mat4::RotationZ(-0.4));
  f.Ball(V(1.52, 1.6, 0), V(0.24, 0.2, 0.27), muzzle, 10, 6);
  f.Balls(V(1.72, 1.62, 0.1), V(0.04, 0.05, 0.04), f.Black(), 6, 4);
  f.Eyes(1.42, 1.92, 0.2, 0.08);
  f.Cones(V(1.12, 2.08, 0.18), V(1.15, 2.35, 0.45), 0.07, horn, 6);
  f.Balls(V(1.0, 1.95, 0.38), V(0.18, 0.07, 0.12), hide, 8, 4);
  // The collar torus gets its own material, made inline, and the bell ball hangs below it.
  f.builder.Torus(Place(V(1.0, 1.45, 0), V(0.3, 0.3, 0.3), Mat4::RotationZ(-0.9)), f.Mat(0x8B4513, nullptr), 0.12, 12, 4);
  f.Ball(V(1.05, 1.05, 0), V(0.13, 0.15, 0.13), bell, 8, 6);
  // A three-point tail down the back, capped with a hoof-coloured tuft just below its last point.
  f.Chain({V(-1.1, 1.6, 0), V(-1.2, 1.1, 0), V(-1.2, 0.75, 0)}, 0.04, 0.03, hide, 6);
  f.Ball(V(-1.2, 0.68, 0), V(0.08, 0.12, 0.08), hoof, 6, 4);
}

void Koala(Figure& f) {
  const int fur = f.Mat(0x9BA0A8), light = f.Mat(0xF0F0F0), nose = f.Mat(0x282828, nullptr);
  const int branch = f.Mat(0x6E4B2D, tex::kWood), leaf = f.Mat(0x50B446, tex::kLeaves);
  f.Ball(V(0, 0.9, 0), V(0.55, 0.7, 0.55), fur, 14, 10);
  f.Ball(V(0.2, 0.85, 0), V(0.35, 0.5, 0.4), light, 10, 6);
  f.Balls(V(0.25, 0.15, 0.3), V(0.3, 0.15, 0.2), fur, 8, 4);
  f.Limbs(V(0.05, 1.3, 0.45), V(0.5, 1.15, 0.3), 0.13, fur);
  f.Ball(V(0.1, 1.95, 0), V(0.5, 0.44, 0.48), fur, 14, 10);
  f.Ball(V(0.58, 1.9, 0), V(0.12, 0.18, 0.12), nose, 10, 6);
  f.Eyes(0.48, 2.08, 0.2, 0.065);
  for (double side : {1.0, -1.0}) {
    f.Ball(V(0.0, 2.3, 0.5 * side), V(0.2, 0.3, 0.3), fur, 12, 8);
    f.Ball(V(0.07, 2.3, 0.5 * side), V(0.16, 0.22, 0.22), light, 10, 6);
  }
  // An upright branch beside the figure at x 0.55, z -0.55.
  f.Limb(V(0.55, 0.1, -0.55), V(0.55, 1.6, -0.55), 0.07, branch, 6);
  // Four leaves climb the branch from y 1.2 in steps of 0.15, alternating sides by ±0.15 in x and
  // tilting ±0.5 to match.
  for (int i = 0; i < 4; ++i)
    f.Ball(V(0.55 + 0.15 * (i % 2 ? 1 : -1), 1.2 + 0.15 * i, -0.55), V(0.15, 0.06, 0.1), leaf, 8, 4, Mat4::RotationZ(0.5 * (i % 2 ? 1 : -1)));
}

void Fox(Figure& f) {
  const int fur = f.Mat(0xF06E14), white = f.Mat(0xFFFFFF), black = f.Mat(0x1E1E1E);
  f.Ball(V(-0.05, 1.0, 0), V(0.8, 0.35, 0.32), fur, 14, 8);
  f.Ball(V(0.35, 0.92, 0), V(0.4, 0.22, 0.24), white, 10, 6);
  // Black is used for both legs and feet, so the paws look like dark socks.
  f.Legs(0.5, -0.55, 0.17, 0.9, 0.075, black, black, 0.08);
  f.Limb(V(0.55, 1.1, 0), V(0.78, 1.5, 0), 0.2, fur, 10);
  f.Ball(V(0.88, 1.62, 0), V(0.33, 0.28, 0.3), fur, 14, 8);
  // The muzzle is a white cone along +x ending at x 1.5, where the nose ball sits.
  f.Cone(V(1.05, 1.56, 0), V(1.5, 1.5, 0), 0.17, white, 10);
  f.Ball(V(1.5, 1.5, 0), V(0.05, 0.05, 0.05), black, 6, 4);
  f.Eyes(1.1, 1.72, 0.14, 0.065);
  f.Cones(V(0.8, 1.8, 0.17), V(0.76, 2.2, 0.26), 0.12, fur, 6);
  // A large tilted tail ball with a white tip ball behind it.
  f.Ball(V(-1.15, 1.05, 0), V(0.55, 0.24, 0.24), fur, 12, 8, Mat4::RotationZ(0.35));
  f.Ball(V(-1.6, 0.9, 0), V(0.2, 0.15, 0.15), white, 10, 6);
}

void Frog(Figure& f) {
  const int skin = f.Mat(0x46C83C), belly = f.Mat(0xDCF08C), mouth = f.Mat(0xC81E28, nullptr);
  const int crown = f.Mat(0xFFD200, tex::kMetal);
  // The body ball is turned by RotationZ(0.3) so the frog sits leaning back.
  f.Ball(V(0, 0.7, 0), V(0.65, 0.55, 0.6), skin, 14, 10, Mat4::RotationZ(0.3));
  f.Ball(V(0.25, 0.6, 0), V(0.45, 0.42, 0.48), belly, 12, 8);
  f.Ball(V(0.4, 1.15, 0), V(0.45, 0.32, 0.52), skin, 14, 8);
  f.Ball(V(0.7, 1.04, 0), V(0.18, 0.03, 0.4), mouth, 10, 4);
  // Per side: the eye bump, its white and its pupil stacked outward in x; a folded back leg; a
  // flat foot; a front leg; and a front foot.
  for (double side : {1.0, -1.0}) {
    f.Ball(V(0.45, 1.45, 0.26 * side), V(0.17, 0.17, 0.17), skin, 10, 6);
    f.Ball(V(0.57, 1.49, 0.27 * side), V(0.1, 0.11, 0.11), f.White(), 8, 6);
    f.Ball(V(0.65, 1.5, 0.28 * side), V(0.05, 0.07, 0.07), f.Black(), 6, 4);
    f.Ball(V(-0.3, 0.35, 0.5 * side), V(0.45, 0.28, 0.18), skin, 10, 6);
    f.Ball(V(0.05, 0.05, 0.6 * side), V(0.42, 0.05, 0.2), skin, 8, 4);
    f.Limb(V(0.35, 0.6, 0.35 * side), V(0.6, 0.08, 0.4 * side), 0.08, skin, 6);
    f.Ball(V(0.68, 0.05, 0.42 * side), V(0.18, 0.04, 0.14), skin, 8, 4);
  }
  f.Drum(V(0.35, 1.4, 0), 0.2, 0.14, crown);
  // Five crown points at angles 2 pi i / 5 around the drum's axis at x 0.35. Each cone starts on a
  // circle of radius 0.17 at the drum's top, y 1.54, and ends on one of radius 0.19, so the points
  // splay slightly outward.
  for (int i = 0; i < 5; ++i) {
    const double a = 2 * kPi * i / 5;
    f.Cone(V(0.35 + 0.17 * std::cos(a), 1.54, 0.17 * std::sin(a)), V(0.35 + 0.19 * std::cos(a), 1.72, 0.19 * std::sin(a)), 0.05, crown, 5);
  }
}

void Cheburashka(Figure& f) {
  const int fur = f.Mat(0x8C5A32), face = f.Mat(0xF0C896), inner = f.Mat(0xE6A58C, nullptr);
  f.Ball(V(0, 0.8, 0), V(0.45, 0.55, 0.42), fur, 14, 10);
  f.Ball(V(0.22, 0.8, 0), V(0.28, 0.38, 0.32), face, 10, 6);
  f.Limbs(V(0, 0.4, 0.2), V(0.08, 0.1, 0.22), 0.12, fur);
  f.Balls(V(0.16, 0.07, 0.22), V(0.2, 0.07, 0.13), fur, 8, 4);
  f.Limbs(V(0.0, 1.1, 0.38), V(0.2, 0.7, 0.55), 0.09, fur);
  f.Ball(V(0.05, 1.65, 0), V(0.45, 0.42, 0.42), fur, 14, 10);
  f.Ball(V(0.3, 1.58, 0), V(0.26, 0.28, 0.33), face, 12, 8);
  f.Ball(V(0.55, 1.55, 0), V(0.06, 0.05, 0.07), f.Black(), 6, 4);
  f.Eyes(0.45, 1.72, 0.15, 0.1);
  for (double side : {1.0, -1.0}) {
    // Each ear is a wide flat cylinder given a quarter turn about z and angled by 0.35 per side.
    // The inner disc is smaller, thinner and 0.06 further forward.
    const Mat4 turn = Mat4::RotationZ(kPi / 2) * Mat4::RotationY(0.35 * side);
    f.builder.Cylinder(Place(V(-0.02, 1.95, 0.62 * side), V(0.42, 0.06, 0.42), turn), fur, 18);
    f.builder.Cylinder(Place(V(0.04, 1.95, 0.6 * side), V(0.32, 0.02, 0.32), turn), inner, 18);
  }
}

void Crocodile(Figure& f) {
  const int skin = f.Mat(0x2E9E3C), coat = f.Mat(0xC8281E), hat = f.Mat(0x1E1E2D, nullptr), teeth = f.White();
  const int belly = f.Mat(0xB4DC78);
  f.Ball(V(0, 1.25, 0), V(0.42, 0.6, 0.4), coat, 14, 8);
  f.Ball(V(0.25, 1.3, 0), V(0.2, 0.45, 0.25), belly, 8, 6);
  // Three gold buttons down the front of the coat, 0.2 apart.
  for (int i = 0; i < 3; ++i) f.Ball(V(0.4, 1.5 - 0.2 * i, 0), V(0.04, 0.04, 0.04), f.Mat(0xFFD700, nullptr), 6, 4);
  f.Limbs(V(0, 0.7, 0.2), V(0.05, 0.1, 0.22), 0.13, skin);
  f.Balls(V(0.22, 0.06, 0.22), V(0.3, 0.06, 0.14), skin, 8, 4);
  f.Limbs(V(0.0, 1.65, 0.42), V(0.25, 1.1, 0.5), 0.1, coat);
  f.Balls(V(0.3, 1.02, 0.5), V(0.1, 0.1, 0.1), skin, 8, 4);
  f.Ball(V(0.05, 2.15, 0), V(0.35, 0.3, 0.32), skin, 14, 8);
  f.Ball(V(0.55, 2.07, 0), V(0.5, 0.13, 0.22), skin, 12, 6);
  // Ten small cones, five per side, pointing down from the snout's edge every 0.14 in x.
  for (int i = 0; i < 5; ++i)
    for (double side : {1.0, -1.0}) f.Cone(V(0.3 + 0.14 * i, 2.0, 0.19 * side), V(0.3 + 0.14 * i, 1.92, 0.2 * side), 0.03, teeth, 4);
  f.Eyes(0.2, 2.42, 0.15, 0.09);
  // A wide thin drum as the brim, with a taller slightly tapered crown drum starting 0.03 above
  // it.
  f.Drum(V(0.02, 2.4, 0), 0.45, 0.03, hat, 16);
  f.Drum(V(0.02, 2.43, 0), 0.27, 0.3, hat, 14, 0.95);
  // The tail runs from the back down to the ground, tapering from 0.2 to 0.05.
  f.Chain({V(-0.3, 0.9, 0), V(-0.8, 0.45, 0), V(-1.25, 0.2, 0)}, 0.2, 0.05, skin);
}

void Donkey(Figure& f) {
  const int coat = f.Mat(0x8C8C96), light = f.Mat(0xE6E6E6), dark = f.Mat(0x32323C);
  f.Ball(V(-0.05, 1.35, 0), V(0.85, 0.42, 0.38), coat, 14, 8);
  f.Ball(V(0.1, 1.2, 0), V(0.55, 0.22, 0.3), light, 10, 6);
  f.Legs(0.5, -0.55, 0.2, 1.2, 0.1, coat, dark, 0.1);
  f.Limb(V(0.6, 1.5, 0), V(0.95, 2.1, 0), 0.2, coat, 10, 0.8);
  // Four dark mane balls climb the neck, 0.1 forward and 0.14 up each step.
  for (int i = 0; i < 4; ++i) f.Ball(V(0.62 + 0.1 * i, 1.72 + 0.14 * i, 0), V(0.1, 0.12, 0.05), dark, 8, 4);
  f.Ball(V(1.15, 2.1, 0), V(0.42, 0.22, 0.22), coat, 12, 8, Mat4::RotationZ(-0.5));
  f.Ball(V(1.45, 1.88, 0), V(0.18, 0.17, 0.2), light, 10, 6);
  f.Eyes(1.12, 2.25, 0.17, 0.07);
  // Long ears at z = ±0.16. Both lean back by RotationZ(0.35) and tilt away from each other by
  // RotationX(-0.3 side).
  for (double side : {1.0, -1.0}) f.Ball(V(0.9, 2.6, 0.16 * side), V(0.1, 0.42, 0.07), coat, 10, 6, Mat4::RotationZ(0.35) * Mat4::RotationX(-0.3 * side));
  f.Chain({V(-0.85, 1.5, 0), V(-1.0, 1.1, 0), V(-1.02, 0.85, 0)}, 0.05, 0.04, coat, 6);
  f.Ball(V(-1.02, 0.78, 0), V(0.1, 0.14, 0.1), dark, 8, 4);
}

void GoatKid(Figure& f) {
  const int coat = f.Mat(0xFAF5E6), ear = f.Mat(0xFFB4B4, nullptr), horn = f.Mat(0xA08C6E, nullptr), hoof = f.Mat(0x505050);
  const int beard = f.Mat(0xDCD2BE);
  f.Ball(V(0, 1.05, 0), V(0.65, 0.35, 0.3), coat, 14, 8);
  f.Legs(0.42, -0.45, 0.17, 0.9, 0.075, coat, hoof, 0.09);
  f.Limb(V(0.45, 1.2, 0), V(0.65, 1.6, 0), 0.15, coat, 8);
  f.Ball(V(0.78, 1.7, 0), V(0.3, 0.22, 0.22), coat, 12, 8, Mat4::RotationZ(-0.4));
  f.Ball(V(1.0, 1.56, 0), V(0.05, 0.04, 0.06), ear, 6, 4);
  // The beard is a cone hanging down under the chin.
  f.Cone(V(0.9, 1.5, 0), V(0.88, 1.22, 0), 0.08, beard, 6);
  f.Eyes(0.93, 1.78, 0.14, 0.065);
  f.Balls(V(0.65, 1.8, 0.26), V(0.18, 0.06, 0.09), ear, 8, 4, Mat4::RotationX(0.3));
  // The horns are mirrored cones rising backwards from the top of the head.
  f.Cones(V(0.7, 1.86, 0.08), V(0.55, 2.15, 0.1), 0.05, horn, 6);
  f.Cone(V(-0.6, 1.15, 0), V(-0.78, 1.45, 0), 0.08, coat, 6);
}

void Wolf(Figure& f) {
  const int fur = f.Mat(0x6E7891), light = f.Mat(0xD2D7E1), dark = f.Mat(0x3C4150);
  f.Ball(V(-0.05, 1.2, 0), V(0.88, 0.4, 0.36), fur, 14, 8);
  f.Ball(V(0.4, 1.1, 0), V(0.45, 0.26, 0.27), light, 10, 6);
  f.Legs(0.5, -0.6, 0.2, 1.1, 0.1, fur, dark, 0.09);
  f.Limb(V(0.6, 1.35, 0), V(0.85, 1.75, 0), 0.25, fur, 10);
  f.Ball(V(0.95, 1.85, 0), V(0.36, 0.3, 0.32), fur, 14, 8);
  f.Cone(V(1.1, 1.76, 0), V(1.65, 1.7, 0), 0.19, light, 10);
  f.Ball(V(1.65, 1.72, 0), V(0.07, 0.06, 0.07), f.Black(), 6, 4);
  // The yellow eye material is created inline and passed as the iris.
  f.Eyes(1.18, 1.96, 0.15, 0.065, f.Mat(0xF0C81E, nullptr));
  f.Cones(V(0.85, 2.05, 0.18), V(0.82, 2.45, 0.22), 0.12, dark, 6);
  f.Ball(V(-1.2, 1.0, 0), V(0.5, 0.2, 0.2), fur, 12, 8, Mat4::RotationZ(0.7));
  f.Ball(V(-1.5, 0.72, 0), V(0.15, 0.13, 0.13), dark, 8, 6);
}

void Ram(Figure& f) {
  const int wool = f.Mat(0xD2B48C, tex::kWool), face = f.Mat(0x6E5037), horn = f.Mat(0xC8A064, tex::kStripes);
  f.Ball(V(-0.05, 1.2, 0), V(0.9, 0.55, 0.52), wool, 14, 8);
  // Four mirrored pairs of wool balls along the flanks, 0.4 apart in x.
  for (int i = 0; i < 4; ++i) f.Balls(V(-0.6 + 0.4 * i, 1.35, 0.35), V(0.35, 0.4, 0.25), wool, 10, 6);
  f.Legs(0.5, -0.55, 0.26, 0.9, 0.1, face, f.Black(), 0.1);
  f.Ball(V(0.95, 1.55, 0), V(0.36, 0.3, 0.26), face, 12, 8, Mat4::RotationZ(-0.4));
  f.Ball(V(0.75, 1.78, 0), V(0.28, 0.2, 0.28), wool, 10, 6);
  f.Eyes(1.1, 1.66, 0.16, 0.07);
  // Each curled horn is a torus at the side of the head, at z = ±0.34, given a quarter turn about
  // x.
  for (double side : {1.0, -1.0})
    f.builder.Torus(Place(V(0.78, 1.68, 0.34 * side), V(0.24, 0.24, 0.24), Mat4::RotationX(kPi / 2)), horn, 0.35, 14, 6);
}

void Parrot(Figure& f) {
  const int red = f.Mat(0xE6141E), blue = f.Mat(0x1E64DC), yellow = f.Mat(0xFFD21E), beak = f.Mat(0xF5E6B4, nullptr);
  const int perch = f.Mat(0x8B5A2B, tex::kWood);
  // The perch is a base drum, a post up to y 0.9 and a crossbar at that height from x -0.4 to 0.4,
  // on which the feet rest.
  f.Drum(V(0, 0, 0), 0.35, 0.08, perch, 12);
  f.Limb(V(0, 0.05, 0), V(0, 0.9, 0), 0.06, perch, 6);
  f.Limb(V(-0.4, 0.9, 0), V(0.4, 0.9, 0), 0.06, perch, 6);
  f.Ball(V(0, 1.55, 0), V(0.38, 0.6, 0.36), red, 14, 10, Mat4::RotationZ(0.25));
  f.Balls(V(-0.08, 1.5, 0.33), V(0.22, 0.48, 0.08), blue, 10, 6, Mat4::RotationZ(0.35));
  f.Balls(V(-0.05, 1.75, 0.35), V(0.18, 0.2, 0.06), yellow, 8, 4, Mat4::RotationZ(0.35));
  // Three tail feathers at z = -0.08, 0 and 0.08, leaning by RotationZ(0.45); the middle one (i ==
  // 1) is blue.
  for (int i = 0; i < 3; ++i) f.Ball(V(-0.45, 0.8, 0.08 * (i - 1)), V(0.08, 0.5, 0.05), i == 1 ? blue : red, 8, 4, Mat4::RotationZ(0.45));
  f.Ball(V(0.15, 2.25, 0), V(0.3, 0.28, 0.26), red, 14, 8);
  f.Ball(V(0.38, 2.2, 0), V(0.12, 0.12, 0.18), f.White(), 8, 4);
  // A hooked beak in two segments, tapering sharply from 0.1 to 0.02.
  f.Chain({V(0.4, 2.28, 0), V(0.56, 2.2, 0), V(0.55, 2.04, 0)}, 0.1, 0.02, beak, 8);
  f.Eyes(0.32, 2.33, 0.17, 0.06);
  f.Balls(V(0.08, 0.95, 0.1), V(0.1, 0.05, 0.06), beak, 6, 4);
}

void Elephant(Figure& f) {
  const int skin = f.Mat(0x8C9BB4), ear = f.Mat(0xC8A0B4, nullptr), tusk = f.Mat(0xFFFCF0, nullptr), toe = f.Mat(0xE6E6DC, nullptr);
  f.Ball(V(-0.15, 1.55, 0), V(1.05, 0.75, 0.72), skin, 14, 10);
  // Thick legs of radius 0.25 with light toe pads only 0.08 high.
  f.Legs(0.5, -0.65, 0.38, 1.3, 0.25, skin, toe, 0.08);
  f.Ball(V(0.9, 2.0, 0), V(0.52, 0.5, 0.48), skin, 14, 10);
  for (double side : {1.0, -1.0}) {
    const Mat4 turn = Mat4::RotationZ(kPi / 2) * Mat4::RotationY(0.45 * side);
    // Ears are big flat cylinders given a quarter turn about z and swung 0.45 per side, with a
    // pink inner disc just in front.
    f.builder.Cylinder(Place(V(0.7, 2.05, 0.55 * side), V(0.55, 0.07, 0.5), turn), skin, 16);
    f.builder.Cylinder(Place(V(0.77, 2.05, 0.53 * side), V(0.42, 0.02, 0.38), turn), ear, 16);
    f.Cone(V(1.2, 1.75, 0.2 * side), V(1.55, 1.55, 0.28 * side), 0.06, tusk, 6);
  }
  // The trunk has five points and four segments with radii 0.2, 0.1725, 0.145, 0.1175 and 0.09,
  // curving down and forward to the ground.
  f.Chain({V(1.3, 1.9, 0), V(1.55, 1.6, 0), V(1.62, 1.2, 0), V(1.6, 0.85, 0), V(1.75, 0.65, 0)}, 0.2, 0.09, skin, 10);
  f.Eyes(1.25, 2.18, 0.25, 0.08);
  f.Chain({V(-1.15, 1.7, 0), V(-1.3, 1.3, 0), V(-1.3, 1.0, 0)}, 0.05, 0.03, skin, 6);
}

void Monkey(Figure& f) {
  const int fur = f.Mat(0x7A4A23), face = f.Mat(0xF0C8A0), banana = f.Mat(0xFFE132, nullptr);
  f.Ball(V(0, 1.0, 0), V(0.42, 0.58, 0.4), fur, 14, 10);
  f.Ball(V(0.2, 0.95, 0), V(0.26, 0.4, 0.3), face, 10, 6);
  f.Limbs(V(0.0, 0.6, 0.2), V(0.25, 0.1, 0.25), 0.1, fur);
  f.Balls(V(0.35, 0.06, 0.25), V(0.2, 0.06, 0.1), face, 8, 4);
  f.Limbs(V(0.0, 1.35, 0.36), V(0.55, 1.1, 0.28), 0.08, fur);
  // The banana is a thin ball held in the arms' reach, turned about y and then z.
  f.Ball(V(0.55, 1.2, 0.1), V(0.28, 0.07, 0.07), banana, 8, 4, Mat4::RotationY(0.4) * Mat4::RotationZ(0.5));
  f.Ball(V(0.1, 1.85, 0), V(0.38, 0.36, 0.36), fur, 14, 10);
  f.Ball(V(0.35, 1.8, 0), V(0.2, 0.26, 0.28), face, 12, 8);
  f.Ball(V(0.45, 1.65, 0), V(0.14, 0.1, 0.2), face, 10, 6);
  f.Eyes(0.47, 1.9, 0.12, 0.07);
  for (double side : {1.0, -1.0}) {
    f.Ball(V(0.05, 1.92, 0.38 * side), V(0.08, 0.16, 0.1), fur, 8, 6);
    f.Ball(V(0.08, 1.92, 0.4 * side), V(0.05, 0.11, 0.07), face, 8, 4);
  }
  // A five-point tail curling behind and up over the back.
  f.Chain({V(-0.35, 0.7, 0), V(-0.8, 0.55, 0), V(-1.05, 0.9, 0), V(-1.0, 1.35, 0), V(-0.75, 1.45, 0)}, 0.06, 0.04, fur, 6);
}

void Penguin(Figure& f) {
  const int back = f.Mat(0x1E2332), front = f.Mat(0xFFFFFF), orange = f.Mat(0xFF9614, nullptr);
  const int scarf = f.Mat(0x1E8CF0, tex::kStripes);
  f.Ball(V(0, 1.05, 0), V(0.55, 0.95, 0.55), back, 16, 10);
  f.Ball(V(0.17, 1.0, 0), V(0.42, 0.82, 0.45), front, 14, 8);
  f.Balls(V(0.1, 0.05, 0.2), V(0.28, 0.05, 0.14), orange, 8, 4);
  f.Balls(V(-0.05, 1.2, 0.52), V(0.15, 0.5, 0.06), back, 10, 6, Mat4::RotationX(0.25));
  f.Ball(V(0.05, 2.15, 0), V(0.38, 0.36, 0.38), back, 14, 10);
  f.Ball(V(0.18, 2.1, 0), V(0.26, 0.22, 0.3), front, 10, 6);
  f.Cone(V(0.38, 2.1, 0), V(0.7, 2.05, 0), 0.09, orange, 8);
  f.Eyes(0.32, 2.25, 0.13, 0.07);
  // The scarf torus is placed with no rotation, around the neck at y 1.85; a loose end hangs
  // behind it.
  f.builder.Torus(Place(V(0.05, 1.85, 0), V(0.4, 0.4, 0.4)), scarf, 0.25, 16, 6);
  f.Ball(V(-0.35, 1.7, 0.3), V(0.2, 0.35, 0.1), scarf, 8, 4, Mat4::RotationZ(0.3));
}

void Rhino(Figure& f) {
  const int skin = f.Mat(0x8C8278), horn = f.Mat(0xF0E6C8, nullptr), dark = f.Mat(0x5A5046);
  f.Ball(V(-0.1, 1.3, 0), V(1.1, 0.65, 0.6), skin, 14, 10);
  f.Ball(V(0.55, 1.45, 0), V(0.45, 0.55, 0.55), skin, 12, 8);
  f.Legs(0.6, -0.65, 0.33, 1.0, 0.2, skin, dark, 0.1);
  f.Ball(V(1.25, 1.3, 0), V(0.52, 0.35, 0.38), skin, 14, 8, Mat4::RotationZ(-0.25));
  f.Cone(V(1.55, 1.4, 0), V(1.85, 2.2, 0), 0.16, horn, 10);
  f.Cone(V(1.25, 1.62, 0), V(1.3, 1.95, 0), 0.1, horn, 8);
  f.Eyes(1.3, 1.5, 0.3, 0.06);
  f.Cones(V(0.95, 1.65, 0.25), V(0.85, 1.95, 0.32), 0.09, skin, 6);
  f.Chain({V(-1.15, 1.4, 0), V(-1.3, 1.1, 0)}, 0.05, 0.03, dark, 6);
  // Three dark stripes on each flank at x -0.6, -0.1 and 0.4.
  for (double x : {-0.6, -0.1, 0.4}) f.Balls(V(x, 1.3, 0.56), V(0.1, 0.45, 0.06), dark, 8, 4);
}

void Walrus(Figure& f) {
  const int skin = f.Mat(0xA0643C), muzzle = f.Mat(0xD7A07D), tusk = f.Mat(0xFFFFF0, nullptr);
  f.Ball(V(-0.25, 0.75, 0), V(1.0, 0.72, 0.72), skin, 16, 10);
  f.Ball(V(0.5, 1.35, 0), V(0.45, 0.5, 0.48), skin, 14, 10);
  f.Balls(V(0.35, 0.08, 0.55), V(0.32, 0.07, 0.2), skin, 8, 4, Mat4::RotationY(-0.5));
  f.Balls(V(-1.15, 0.08, 0.25), V(0.3, 0.06, 0.16), skin, 8, 4, Mat4::RotationY(0.6));
  f.Balls(V(0.88, 1.3, 0.13), V(0.16, 0.16, 0.16), muzzle, 10, 6);
  for (double side : {1.0, -1.0}) {
    f.Cone(V(0.95, 1.2, 0.1 * side), V(1.0, 0.6, 0.12 * side), 0.045, tusk, 6);
    // Two whiskers per side from the muzzle, ending at z = ±0.45.
    for (double tilt : {-0.08, 0.05}) f.Limb(V(0.98, 1.3, 0.12 * side), V(1.05, 1.3 + tilt, 0.45 * side), 0.01, f.Black(), 4);
  }
  f.Eyes(0.8, 1.6, 0.2, 0.065);
}

void Horse(Figure& f) {
  const int coat = f.Mat(0xA0522D), mane = f.Mat(0x2A1A10), blaze = f.Mat(0xFFFFFF), saddle = f.Mat(0xC81E1E, nullptr);
  const int hoof = f.Mat(0x202020, nullptr);
  f.Ball(V(-0.05, 1.55, 0), V(0.95, 0.42, 0.38), coat, 14, 8);
  // Four legs from a nested loop with taper 0.7, each on a hoof drum standing at y 0.
  for (double x : {0.55, -0.6})
    for (double z : {0.2, -0.2}) {
      f.Limb(V(x, 1.4, z), V(x, 0.12, z), 0.1, coat, 8, 0.7);
      f.Drum(V(x, 0, z), 0.09, 0.14, hoof, 8);
    }
  f.Block(V(-0.05, 1.96, 0), V(0.35, 0.04, 0.4), saddle);
  f.Limb(V(0.65, 1.75, 0), V(1.0, 2.35, 0), 0.22, coat, 10, 0.75);
  // Five mane balls along the neck, each 0.09 forward and 0.12 up from the last.
  for (int i = 0; i < 5; ++i) f.Ball(V(0.62 + 0.09 * i, 1.95 + 0.12 * i, 0), V(0.11, 0.14, 0.06), mane, 8, 4);
  f.Ball(V(1.25, 2.35, 0), V(0.48, 0.2, 0.2), coat, 12, 8, Mat4::RotationZ(-0.6));
  f.Ball(V(1.38, 2.33, 0), V(0.22, 0.06, 0.07), blaze, 8, 4, Mat4::RotationZ(-0.6));
  f.Eyes(1.13, 2.52, 0.16, 0.065);
  f.Cones(V(1.02, 2.62, 0.1), V(0.98, 2.85, 0.12), 0.06, coat, 6);
  f.Ball(V(-1.05, 1.2, 0), V(0.15, 0.5, 0.12), mane, 10, 6, Mat4::RotationZ(-0.25));
}

void Lion(Figure& f) {
  const int coat = f.Mat(0xE6B450), mane = f.Mat(0xB4501E), muzzle = f.Mat(0xFAE6BE), nose = f.Mat(0x5A2D1E, nullptr);
  f.Ball(V(-0.1, 1.1, 0), V(0.9, 0.42, 0.38), coat, 14, 8);
  f.Legs(0.5, -0.6, 0.2, 1.0, 0.12, coat, muzzle, 0.1);
  // Ten mane balls on a circle of radius 0.42 in the y-z plane at x 0.72. The first, at a = 0, is
  // at (0.72, 1.75, 0.42), and each next one is 36 degrees further round. The ball behind fills
  // the ring, and the face ball at x 0.92 sits in front of it.
  for (int i = 0; i < 10; ++i) {
    const double a = 2 * kPi * i / 10;
    f.Ball(V(0.72, 1.75 + 0.42 * std::sin(a), 0.42 * std::cos(a)), V(0.22, 0.24, 0.24), mane, 8, 6);
  }
  f.Ball(V(0.62, 1.75, 0), V(0.4, 0.5, 0.5), mane, 12, 8);
  f.Ball(V(0.92, 1.75, 0), V(0.32, 0.32, 0.3), coat, 14, 8);
  f.Ball(V(1.18, 1.64, 0), V(0.17, 0.14, 0.2), muzzle, 10, 6);
  f.Ball(V(1.3, 1.72, 0), V(0.06, 0.05, 0.07), nose, 6, 4);
  f.Eyes(1.13, 1.86, 0.13, 0.07);
  f.Balls(V(0.85, 2.05, 0.22), V(0.08, 0.1, 0.06), coat, 8, 4);
  f.Chain({V(-0.95, 1.2, 0), V(-1.3, 1.0, 0), V(-1.5, 1.2, 0)}, 0.05, 0.04, coat, 6);
  f.Ball(V(-1.55, 1.28, 0), V(0.12, 0.14, 0.12), mane, 8, 6);
}

void Hedgehog(Figure& f) {
  const int spines = f.Mat(0x5A3C23, nullptr), face = f.Mat(0xE6C8A0), apple = f.Mat(0xDC1E1E, nullptr);
  const int leaf = f.Mat(0x3CB43C, nullptr);
  f.Ball(V(-0.1, 0.75, 0), V(0.85, 0.65, 0.65), spines, 14, 10);
  f.Ball(V(0.35, 0.55, 0), V(0.5, 0.42, 0.48), face, 12, 8);
  f.Cone(V(0.65, 0.62, 0), V(1.12, 0.58, 0), 0.22, face, 10);
  f.Ball(V(1.12, 0.58, 0), V(0.07, 0.07, 0.07), f.Black(), 6, 4);
  f.Eyes(0.78, 0.8, 0.17, 0.06);
  f.Balls(V(0.45, 0.07, 0.3), V(0.15, 0.07, 0.1), face, 6, 4);
  f.Balls(V(-0.5, 0.07, 0.3), V(0.15, 0.07, 0.1), face, 6, 4);
  // Spines over the back, pointing away from the body centre.
  const Vec3 centre(-0.1, 0.75, 0);
  // Five rings of spines. polar tips each ring further from straight up, from 0.3 to 1.42, and the
  // rings hold 6, 9, 12, 15 and 18 cones, 60 in all. az spreads each ring over 0.1 pi to 0.9 pi,
  // and odd rings shift by pi / (2 count), five eighths of their own step, so neighbouring rings
  // do not line up.
  for (int ring = 0; ring < 5; ++ring) {
    const double polar = 0.3 + 0.28 * ring;
    const int count = 6 + 3 * ring;
    for (int i = 0; i < count; ++i) {
      const double az = kPi * (0.1 + 0.8 * (i + 0.5) / count) + kPi / 2 * (ring % 2) / count;
      // Leaning backwards (-x) like a hedgehog's coat.
      const Vec3 dir(-std::sin(polar) * std::cos(az - kPi / 2) * 0.6 - 0.3,
                     std::cos(polar) * 0.8 + 0.2, std::sin(polar) * std::sin(az - kPi / 2));
      // z is stretched by 1.2 before normalising. Each base then lies on a squashed shell, 0.8 out
      // in x and 0.6 in y and z, and every spine is 0.42 long along d.
      const Vec3 d = Normalized(Vec3(dir.x, dir.y, dir.z * 1.2));
      const Vec3 base = centre + Vec3(d.x * 0.8, d.y * 0.6, d.z * 0.6);
      f.Cone(base, base + d * 0.42, 0.07, spines, 5);
    }
  }
  // An apple carried on the spines above the back, with a stalk and a leaf.
  f.Ball(V(-0.2, 1.55, 0), V(0.22, 0.2, 0.22), apple, 10, 6);
  f.Limb(V(-0.2, 1.72, 0), V(-0.18, 1.85, 0), 0.02, spines, 4);
  f.Ball(V(-0.12, 1.82, 0), V(0.08, 0.02, 0.04), leaf, 6, 4);
}

using Maker = void (*)(Figure&);

// Built once, on first use, as a function-local static and returned by reference. Its keys are
// exactly the frame names used in AnimalList's entries.
const std::map<std::string, Maker>& Makers() {
  static const std::map<std::string, Maker> makers = {
      {"utka", Duck},       {"ovca", Sheep},        {"pes", Dog},       {"piat", Piglet},     {"winni", Pooh},
      {"krolik", Rabbit},   {"straus", Ostrich},    {"begemot", Hippo}, {"gazeli", Gazelle},  {"mouse", Mouse},
      {"kot", Cat},         {"korova", Cow},        {"ko", Koala},      {"lisa", Fox},        {"kva", Frog},
      {"chebur", Cheburashka}, {"gena", Crocodile}, {"oslik", Donkey},  {"kozlenok", GoatKid}, {"volk", Wolf},
      {"baran", Ram},       {"popka", Parrot},      {"slon", Elephant}, {"obez", Monkey},     {"pingvin", Penguin},
      {"nosorog", Rhino},   {"morz", Walrus},       {"horse", Horse},   {"lev", Lion},        {"ezik", Hedgehog},
  };
  return makers;
}

}  // namespace

// Each entry pairs a .x file name with a Makers key. Every file name is its key plus ".x" except
// piatachek.x, whose key is piat.
const std::vector<AnimalInfo>& AnimalList() {
  static const std::vector<AnimalInfo> list = {
      {"utka.x", "utka"},       {"ovca.x", "ovca"},     {"pes.x", "pes"},         {"piatachek.x", "piat"},
      {"winni.x", "winni"},     {"krolik.x", "krolik"}, {"straus.x", "straus"},   {"begemot.x", "begemot"},
      {"gazeli.x", "gazeli"},   {"mouse.x", "mouse"},   {"kot.x", "kot"},         {"korova.x", "korova"},
      {"ko.x", "ko"},           {"lisa.x", "lisa"},     {"kva.x", "kva"},         {"chebur.x", "chebur"},
      {"gena.x", "gena"},       {"oslik.x", "oslik"},   {"kozlenok.x", "kozlenok"}, {"volk.x", "volk"},
      {"baran.x", "baran"},     {"popka.x", "popka"},   {"slon.x", "slon"},       {"obez.x", "obez"},
      {"pingvin.x", "pingvin"}, {"nosorog.x", "nosorog"}, {"morz.x", "morz"},     {"horse.x", "horse"},
      {"lev.x", "lev"},         {"ezik.x", "ezik"},
  };
  return list;
}

XMesh BuildAnimal(const std::string& frame) {
  Figure figure;
  // Makers() returns the same static map both times, so comparing the iterator with end() is
  // valid. An unknown frame runs no maker and builds from a builder holding only the two shared
  // materials.
  const auto it = Makers().find(frame);
  if (it != Makers().end()) it->second(figure);
  return figure.builder.Build(frame + "_body");
}

}  // namespace makedata
