#include "tools/makedata/Level.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>

#include "tools/makedata/HiddenSky.h"
#include "tools/makedata/LevelPieces.h"

namespace makedata {
namespace {

using namespace fairground;

const int kColourBlended[] = {38, 41, 85, 122, 123, 124, 125, 126, 127, 128, 130, 131, 132, 133, 134, 135, 136};
const int kNoShadow[] = {15,  16,  17,  18,  22,  23,  28,  29,  30,  31,  32,  33,  38,  41,  42,  43,  44,  46,
                         48,  52,  58,  59,  61,  65,  69,  72,  73,  76,  80,  81,  82,  83,  88,  91,  94,  96,
                         98,  100, 104, 105, 106, 109, 112, 113, 115, 117, 119, 121, 146};

using Item = std::function<XMesh()>;

// ---------------------------------------------------------------- filling the frames

// Three queues fill the frame indices in order: the shadow-casting slots take
// the props whose shadows are clean and cheap and the things that throw none
// (flat on the ground or turned to the light); the others take walls, cloth,
// thin poles, round and distant things; the colour-blended slots take lamps
// and glass.
struct LevelQueues {
  std::deque<Item> casters, quiet, glows;
};

const Vec3 kGround(0, kGroundY, 0);

// Crates and barrels where the player sees them: over the booth's side walls,
// and a crate and a barrel behind the track, in front of the painted wall, so
// that the shadows show in the view of the gallery too. Those close behind
// the booth's back wall are hidden but for their tops, and their shadows would
// cost for nothing: they go with the shadowless.
const Vec3 kCrateSpots[6] = {{-30, 0, 6}, {-28, 0, 8}, {29, 0, 5}, {-8, 0, -8}, {8, 0, -9}, {-14, 0, 44}};
const Vec3 kBarrelSpots[4] = {{-32, 0, 9}, {31, 0, 7}, {-10, 0, -7}, {15, 0, 44}};

std::function<void(MeshBuilder&)> CrateAt(int i) {
  return [=](MeshBuilder& b) { AddCrate(b, kCrateSpots[i] + kGround, 0.6 + 0.1 * (i % 3), 0.4 * i); };
}

std::function<void(MeshBuilder&)> BarrelAt(int i) {
  return [=](MeshBuilder& b) { AddBarrel(b, kBarrelSpots[i] + kGround, kBright[i]); };
}

// Things that throw no shadow wherever they stand: flat on the ground, or
// every face turned to the light.
void AddGroundAndWalls(std::deque<Item>& casters, const TrackPath& path) {
  casters.push_back(BoothFloor);
  // The lawn: a middle disc and three rings of nine pieces.
  casters.push_back([] { return GroundPiece(0, 0.12, 0, 2 * kPi); });
  for (const auto& ring : {std::make_pair(0.12, 0.35), std::make_pair(0.35, 0.7), std::make_pair(0.7, 1.0)})
    for (int i = 0; i < 9; ++i)
      casters.push_back([=] { return GroundPiece(ring.first, ring.second, 2 * kPi * i / 9, 2 * kPi * (i + 1) / 9); });
  casters.push_back([&path] { return TrackBed(path); });
  casters.push_back([&path] { return Rails(path); });
  casters.push_back([&path] { return Sleepers(path); });
  for (int i = 0; i < 4; ++i)
    casters.push_back([=] { return Path(Vec3(-6 + 4 * i, kGroundY, -6), Vec3(-40 + 26 * i, kGroundY, -60), 3); });
  // Before the lamps and coloured glass in front of it, which blend with it.
  for (int i = 0; i < 4; ++i) casters.push_back([=] { return BackdropPiece(-36 + 18 * i, -18 + 18 * i); });
  casters.push_back([] { return BoothBackWall(-5, 0); });
  casters.push_back([] { return BoothBackWall(0, 5); });
  casters.push_back(Panorama);
}

// Props with clean shadows, all standing on the ground near the player.
void AddShadowProps(std::deque<Item>& casters) {
  for (double x : {-4.8, 4.8})
    for (double z : {-4.8, 3.4}) casters.push_back([=] { return Pillar(Vec3(x, kGroundY, z), 4.7); });
  for (int i : {0, 1, 2, 5}) casters.push_back([=] { return Group("crate", {CrateAt(i)}); });
  for (int i : {0, 1, 3}) casters.push_back([=] { return Group("barrel", {BarrelAt(i)}); });
}

// The booth's walls and cloth, the stalls round the fairground and the flags.
void AddBoothAndStalls(std::deque<Item>& quiet) {
  quiet.push_back([] { return SideWall(1); });
  quiet.push_back([] { return SideWall(-1); });
  quiet.push_back(Awning);
  for (int half = 0; half < 2; ++half) {
    quiet.push_back([=] { return BoothSide(1, half); });
    quiet.push_back([=] { return BoothSide(-1, half); });
  }
  for (int i = 0; i < 6; ++i) {
    const double a = -kPi / 2 + (i - 2.5) * 0.45;
    const Vec3 centre(34 * std::cos(a), kGroundY, 34 * std::sin(a));
    quiet.push_back([=] { return Stall(centre, -a - kPi / 2, kBright[(i + 3) % 8]); });
  }
  quiet.push_back([] { return Kiosk(Vec3(-18, kGroundY, -22)); });
  // The four behind the painted wall two by two, the others alone.
  const Vec3 flagSpots[8] = {{-30, 0, 49}, {-15, 0, 49}, {15, 0, 49}, {30, 0, 49},
                             {-38, 0, 12}, {38, 0, 12},  {-12, 0, -14}, {12, 0, -14}};
  std::vector<FlagSpot> flags;
  for (int i = 0; i < 8; ++i) flags.push_back({flagSpots[i] + kGround, kBright[i], 0.3 * i});
  for (const auto& group : std::vector<std::vector<FlagSpot>>{
           {flags[0], flags[1]}, {flags[2], flags[3]}, {flags[4]}, {flags[5]}, {flags[6]}, {flags[7]}})
    quiet.push_back([=] { return FlagPoles(group); });
}

// Crates, benches, lamp posts, bunting, balloons and the prize shelves.
void AddQuietProps(std::deque<Item>& quiet, const TrackPath& path) {
  quiet.push_back([] { return Group("crate", {CrateAt(3), BarrelAt(2)}); });
  quiet.push_back([] { return Group("crate", {CrateAt(4)}); });
  for (double side : {-1.0, 1.0})
    quiet.push_back([=] {
      return Group("bench", {[=](MeshBuilder& b) { AddBench(b, Vec3(14 * side, kGroundY, -12), -0.6 * side); },
                             [=](MeshBuilder& b) { AddBench(b, Vec3(14 * side, kGroundY, -26), -0.6 * side); }});
    });
  for (int i = 0; i < 8; i += 2) {
    // Neighbours along the track two by two.
    std::vector<Vec3> bases;
    for (int k = i; k < i + 2; ++k) {
      const double s = path.Length() * (k + 0.5) / 8;
      bases.push_back(path.Point(s, kGroundY) + path.Side(s) * kLampOffset);
    }
    quiet.push_back([=] { return LampPosts(bases); });
  }
  quiet.push_back([] { return Bunting(Vec3(-36, 6.5, 10), Vec3(-12, 9.5, 46)); });
  quiet.push_back([] { return Bunting(Vec3(36, 6.5, 10), Vec3(12, 9.5, 46)); });
  quiet.push_back([] { return Bunting(Vec3(-5.2, 3.3, 3.5), Vec3(-36, 5.4, 10)); });
  quiet.push_back([] { return Bunting(Vec3(5.2, 3.3, 3.5), Vec3(36, 5.4, 10)); });
  for (int i = 0; i < 3; ++i)
    quiet.push_back([=] { return Balloons(Vec3(-24 + 24 * i, kGroundY, -30 - 6 * i), 7 + uint32_t(i)); });
  for (int i = 0; i < 3; ++i)
    quiet.push_back([=] { return PrizeShelf(Vec3(-3.0 + 3.0 * i, -0.15, -4.8), uint32_t(i * 3)); });
}

// The rides, the fence and the trees far off.
void AddDistantThings(std::deque<Item>& quiet) {
  quiet.push_back([] { return FerrisWheel(Vec3(48, 20, 105)); });
  quiet.push_back([] { return Carousel(Vec3(-60, kGroundY, 95)); });
  // The long fence behind the wall in two, for the view's culling test.
  const Vec3 fencePoints[7] = {{-40, kGroundY, 6}, {-40, kGroundY, 52}, {0, kGroundY, 52},   {40, kGroundY, 52},
                               {40, kGroundY, 6},  {-14, kGroundY, -48}, {14, kGroundY, -48}};
  for (int i = 0; i < 4; ++i) quiet.push_back([=] { return FenceSection(fencePoints[i], fencePoints[i + 1]); });
  quiet.push_back([=] { return FenceSection(fencePoints[5], fencePoints[6]); });
  // The trees in fours, neighbours in one mesh.
  std::vector<TreeSpot> trees;
  Random random(11);
  for (int i = 0; i < 22; ++i) {
    const double a = 2 * kPi * i / 22 + random.Range(-0.1, 0.1);
    const double r = random.Range(58, 120);
    const Vec3 base(r * std::cos(a), kGroundY, r * std::sin(a) + 10);
    const double height = random.Range(10, 18);
    trees.push_back({base, height, i % 3 == 0, 100 + uint32_t(i)});
  }
  Random far(23);
  for (uint32_t seed : {75u, 76u}) {
    const double a = far.Range(0, 2 * kPi), r = far.Range(130, 160);
    const double height = far.Range(14, 22);
    trees.push_back({Vec3(r * std::cos(a), kGroundY, r * std::sin(a)), height, seed % 2 == 0, seed});
  }
  for (size_t i = 0; i < trees.size(); i += 4) {
    const std::vector<TreeSpot> group(trees.begin() + long(i), trees.begin() + long(std::min(i + 4, trees.size())));
    quiet.push_back([=] { return Trees(group); });
  }
}

// Flower beds make up both lists to their numbers of slots.
void AddFlowerBeds(LevelQueues& queues) {
  int casterSlots = 0, quietSlots = 0;
  for (int index = 0; index < kLevelMeshCount; ++index) {
    if (index == kCounterIndex || index == kSkyIndex || LevelIsColourBlended(index)) continue;
    ++(LevelCastsShadow(index) ? casterSlots : quietSlots);
  }
  Random random(5);
  for (int i = 0; int(queues.casters.size()) < casterSlots || int(queues.quiet.size()) < quietSlots; ++i) {
    const double a = random.Range(0, 2 * kPi), r = random.Range(14, 70);
    Vec3 at(r * std::cos(a), kGroundY, r * std::sin(a));
    if (at.z > 0 && at.z < 52 && std::fabs(at.x) < 40) at.z -= 60;  // keep the gallery clear
    const double radius = random.Range(1.5, 3);
    std::deque<Item>& queue = int(queues.casters.size()) < casterSlots ? queues.casters : queues.quiet;
    queue.push_back([=] { return FlowerBed(at, radius, kBright[i % 8]); });
  }
}

// Lamps and coloured glass.
void AddGlows(std::deque<Item>& glows, const TrackPath& path) {
  glows.push_back([] { return StarSign(Vec3(0, 14.5, 46.5), 2.6, 0xFFE040); });
  glows.push_back([] { return StarSign(Vec3(-20, 12.5, 46.5), 1.6, 0xFF50C8); });
  glows.push_back([] { return Spire(Vec3(-18, 2.15, -22), 0.4, 1.0, 0xFF9020); });  // on the kiosk; in a caster slot
  for (int i = 0; i < 8; ++i) {
    const double s = path.Length() * (i + 0.5) / 8;
    const Vec3 top = path.Point(s, kGroundY + 5.75) + path.Side(s) * kLampOffset;
    glows.push_back([=] { return Globe(top, 0.45, kBright[i]); });
  }
  for (int i = 0; i < 6; ++i) {
    const double x0 = -5.2 + 10.4 * i / 6, x1 = -5.2 + 10.4 * (i + 1) / 6;
    glows.push_back([=] { return BulbRow(Vec3(x0, 3.2, 3.72), Vec3(x1, 3.2, 3.72), kBright[(i + 1) % 8]); });
  }
}

// One top-level frame per index, "f000" on, each taking its mesh from the
// queue of its role.
XScene AssembleFrames(LevelQueues& queues) {
  XScene scene;
  for (int index = 0; index < kLevelMeshCount; ++index) {
    XMesh mesh;
    if (index == kSkyIndex) {
      mesh = Sky();
    } else if (index == kCounterIndex) {
      mesh = Counter();
    } else {
      std::deque<Item>& queue = LevelIsColourBlended(index) ? queues.glows
                                : LevelCastsShadow(index)   ? queues.casters
                                                            : queues.quiet;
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
  LevelQueues queues;
  AddGroundAndWalls(queues.casters, path);
  AddShadowProps(queues.casters);
  AddBoothAndStalls(queues.quiet);
  AddQuietProps(queues.quiet, path);
  AddDistantThings(queues.quiet);
  AddFlowerBeds(queues);
  AddGlows(queues.glows, path);
  XScene scene = AssembleFrames(queues);
  // The lamps and glass let the sky through; everything else is drawn solid.
  std::vector<const XMesh*> solid;
  for (int index = 0; index < kLevelMeshCount; ++index)
    if (index != kSkyIndex && !LevelIsColourBlended(index)) solid.push_back(&scene.frames[size_t(index)].meshes[0]);
  XMesh& sky = scene.frames[kSkyIndex].meshes[0];
  double nearestSky = 1e9;
  for (const Vec3& p : sky.positions) nearestSky = std::min(nearestSky, Length(p));
  // The dome's faces sag inwards from their corners by well under 5%.
  TurnCoveredSkyAway(sky, SkyCover(Vec3(0, 0, 0), solid, 0.95 * nearestSky));
  return scene;
}

}  // namespace makedata
