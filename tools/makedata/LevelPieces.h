#pragma once
// The pieces of the fairground: each a world-space mesh of the level, built
// for its place. Level.cpp decides which piece fills which frame.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/makedata/Shapes.h"
#include "tools/makedata/Track.h"
#include "tools/makedata/XWriter.h"

namespace makedata {
namespace fairground {

constexpr double kGroundY = -1.8;
constexpr double kLampOffset = 3.5;  // lamp posts stand inside the oval
// Bright colours of flags, lamps and stalls, picked by index.
inline const int kBright[8] = {0xFF3030, 0xFFD020, 0x30A0FF, 0x40E040, 0xFF60C0, 0xFF8020, 0x40F0F0, 0xC060FF};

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

struct FlagSpot {
  Vec3 base;
  int colour;
  double heading;
};

struct TreeSpot {
  Vec3 base;
  double height;
  bool pine;
  uint32_t seed;
};

// Lying flat on the ground or turned to the light: no shadow wherever they
// stand.
XMesh GroundPiece(double inner, double outer, double fromAngle, double toAngle);
XMesh BoothFloor();
XMesh TrackBed(const TrackPath& path);
XMesh Rails(const TrackPath& path);
XMesh Sleepers(const TrackPath& path);
XMesh BackdropPiece(double x0, double x1);
XMesh BoothBackWall(double x0, double x1);
XMesh Panorama();
XMesh FlowerBed(const Vec3& centre, double radius, int colour);
XMesh Path(const Vec3& from, const Vec3& to, double width);

// Walls, cloth and thin things.
XMesh SideWall(double side);
XMesh Awning();
XMesh BoothSide(double side, int half);
XMesh FlagPoles(const std::vector<FlagSpot>& spots);
XMesh Bunting(const Vec3& from, const Vec3& to);

// Solid props; the Add functions put a part into a mesh that Group names.
XMesh Counter();
XMesh Pillar(const Vec3& base, double height);
XMesh LampPosts(const std::vector<Vec3>& bases);
XMesh Trees(const std::vector<TreeSpot>& spots);
void AddCrate(MeshBuilder& b, const Vec3& base, double size, double turn);
void AddBarrel(MeshBuilder& b, const Vec3& base, int colour);
void AddBench(MeshBuilder& b, const Vec3& centre, double heading);
XMesh Group(const std::string& name, const std::vector<std::function<void(MeshBuilder&)>>& parts);
XMesh Stall(const Vec3& centre, double heading, int colour);
XMesh FenceSection(const Vec3& a, const Vec3& c);
XMesh FerrisWheel(const Vec3& hub);
XMesh Carousel(const Vec3& base);
XMesh Kiosk(const Vec3& base);
XMesh Balloons(const Vec3& base, uint32_t seed);
XMesh PrizeShelf(const Vec3& centre, uint32_t seed);

// Lamps and coloured glass, drawn colour-blended.
XMesh Spire(const Vec3& base, double radius, double height, int colour);
XMesh Globe(const Vec3& centre, double radius, int colour);
XMesh BulbRow(const Vec3& from, const Vec3& to, int colour);
XMesh StarSign(const Vec3& centre, double radius, int colour);

// The dome of the sky.
XMesh Sky();

}  // namespace fairground
}  // namespace makedata
