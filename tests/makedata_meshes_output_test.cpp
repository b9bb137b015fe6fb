// The generated meshes, read back through our .x reader and checked against
// what the game's loaders look up: file names, frames, the track's short
// walk, key ranges and tick-0 poses, projectile centres, the level's layout.
#include <gtest/gtest.h>

#include <d3dx8.h>
#include <dxfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/GeneratedData.h"
#include "tests/support/StubDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XFileTree.h"
#include "tools/makedata/MakeData.h"

namespace {

namespace fs = std::filesystem;
using namespace xfile_tree;

// Every mesh file the game requests, lower-cased as it resolves them.
const char* const kMeshFiles[] = {
    "scene1.x",      "run1.x",        "pes_spawn.x",     "pilot.x",         "run2.x",        "boom.x",
    "pes_boom2.x",   "pes_boom3.x",   "utka.x",          "ovca.x",          "pes.x",         "piatachek.x",
    "winni.x",       "krolik.x",      "straus.x",        "begemot.x",       "gazeli.x",      "mouse.x",
    "kot.x",         "korova.x",      "ko.x",            "lisa.x",          "kva.x",         "chebur.x",
    "gena.x",        "oslik.x",       "kozlenok.x",      "volk.x",          "baran.x",       "popka.x",
    "slon.x",        "obez.x",        "pingvin.x",       "nosorog.x",       "morz.x",        "horse.x",
    "lev.x",         "ezik.x",        "shar_b#.x",       "pushka_shar#.x",  "pulemet_shar#.x", "bazuka_vist.x",
    "pulemet_vist.x", "pushka-vist.x", "bazuka_down.x",  "pulemet_down.x",  "pushka_down.x", "bazuka_shar.x",
    "pushka_shar.x", "pulemet_shar.x",
};

// Each animal file with the frame that holds its body; piatachek.x is looked up as "piat", and a
// later check confirms the full name is absent from that file.
const std::pair<const char*, const char*> kAnimals[] = {
    {"utka.x", "utka"},     {"ovca.x", "ovca"},         {"pes.x", "pes"},         {"piatachek.x", "piat"},
    {"winni.x", "winni"},   {"krolik.x", "krolik"},     {"straus.x", "straus"},   {"begemot.x", "begemot"},
    {"gazeli.x", "gazeli"}, {"mouse.x", "mouse"},       {"kot.x", "kot"},         {"korova.x", "korova"},
    {"ko.x", "ko"},         {"lisa.x", "lisa"},         {"kva.x", "kva"},         {"chebur.x", "chebur"},
    {"gena.x", "gena"},     {"oslik.x", "oslik"},       {"kozlenok.x", "kozlenok"}, {"volk.x", "volk"},
    {"baran.x", "baran"},   {"popka.x", "popka"},       {"slon.x", "slon"},       {"obez.x", "obez"},
    {"pingvin.x", "pingvin"}, {"nosorog.x", "nosorog"}, {"morz.x", "morz"},       {"horse.x", "horse"},
    {"lev.x", "lev"},       {"ezik.x", "ezik"},
};

// ---------------------------------------------------------------- reading


double MaxDifference(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  // Largest absolute difference over all sixteen elements, the tolerance measure used between two
  // poses.
  double d = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d = std::max(d, double(std::fabs(a.m[i][j] - b.m[i][j])));
  return d;
}

bool IsIdentity(const D3DXMATRIX& m) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Identity within 1e-5 in every element.
  return MaxDifference(m, identity) < 1e-5;
}

// The pose the game builds from the keys at index i of each array: scale,
// then the rotation read as (x, y, z, w) with w negated, then translation.
D3DXMATRIX PoseAtKey(const std::map<uint32_t, const Node*>& keys, size_t i, const D3DXMATRIX& fileMatrix) {
  // keys maps a key type to its key node: 0 rotation, 1 scale, 2 translation. A missing type falls
  // back to identity scale or rotation, or to the file matrix's translation row; an index past the
  // end is clamped to that array's last key.
  D3DXMATRIX s, r, t, out;
  D3DXMatrixIdentity(&s);
  D3DXMatrixIdentity(&r);
  D3DXMatrixTranslation(&t, fileMatrix._41, fileMatrix._42, fileMatrix._43);
  if (keys.count(1)) {
    const auto& v = keys.at(1)->keys[std::min(i, keys.at(1)->keys.size() - 1)].value;
    D3DXMatrixScaling(&s, v[0], v[1], v[2]);
  }
  if (keys.count(0)) {
    const auto& v = keys.at(0)->keys[std::min(i, keys.at(0)->keys.size() - 1)].value;
    // The stored order puts w first: v[0] becomes the negated w and v[1] to v[3] become x, y and
    // z.
    D3DXQUATERNION q(v[1], v[2], v[3], -v[0]);
    D3DXMatrixRotationQuaternion(&r, &q);
  }
  if (keys.count(2)) {
    const auto& v = keys.at(2)->keys[std::min(i, keys.at(2)->keys.size() - 1)].value;
    D3DXMatrixTranslation(&t, v[0], v[1], v[2]);
  }
  D3DXMatrixMultiply(&out, &s, &r);
  D3DXMatrixMultiply(&out, &out, &t);
  return out;
}

D3DXMATRIX PoseAtFirstKey(const std::map<uint32_t, const Node*>& keys, const D3DXMATRIX& m) { return PoseAtKey(keys, 0, m); }
D3DXMATRIX PoseAtLastKey(const std::map<uint32_t, const Node*>& keys, const D3DXMATRIX& m) {
  // size_t(-1) is past any array, so the clamp in PoseAtKey picks each array's last key even when
  // arrays differ in length.
  return PoseAtKey(keys, size_t(-1), m);
}

// ---------------------------------------------------------------- the frame tree as the game builds it

// Children are inserted right after the first child; the short walk goes to
// the first child if there is one, else to the sibling, and never back up.
struct GameFrame {
  std::string name;
  // Set when a mesh node is loaded directly under this frame.
  bool hasMesh = false;
  GameFrame* firstChild = nullptr;
  GameFrame* sibling = nullptr;
};

// Rebuilds the hierarchy as the loader links it; frames_ owns every frame, so the raw links stay
// valid as long as the tree lives.
class GameTree {
 public:
  explicit GameTree(const XFile& file) {
    // The root is unnamed and every top-level node becomes its child.
    root_ = Make("");
    for (const auto& n : file.top) Load(*n, root_);
  }
  // Once the walk descends into a child, remaining siblings of that child's ancestors are never
  // visited: with root children A (holding X) and B, it visits root, A, X and X's siblings, but
  // never B.
  std::vector<const GameFrame*> ShortWalk() const {
    std::vector<const GameFrame*> visited;
    for (const GameFrame* f = root_; f; f = f->firstChild ? f->firstChild : f->sibling) visited.push_back(f);
    return visited;
  }

 private:
  GameFrame* Make(const std::string& name) {
    frames_.push_back(std::make_unique<GameFrame>());
    frames_.back()->name = name;
    return frames_.back().get();
  }
  // Each new child is linked right after the first, so children added A, B, C end up ordered A, C,
  // B.
  static void AddChild(GameFrame* parent, GameFrame* child) {
    if (!parent->firstChild) {
      parent->firstChild = child;
    } else {
      child->sibling = parent->firstChild->sibling;
      parent->firstChild->sibling = child;
    }
  }
  // Mesh nodes only mark their parent; frames, animation sets and animations become nodes
  // (animations unnamed), and any other node type is skipped with its whole subtree.
  void Load(const Node& n, GameFrame* parent) {
    if (n.Is(TID_D3DRMMesh)) {
      parent->hasMesh = true;
    } else if (n.Is(TID_D3DRMFrame) || n.Is(TID_D3DRMAnimationSet) || n.Is(TID_D3DRMAnimation)) {
      GameFrame* f = Make(n.Is(TID_D3DRMAnimation) ? "" : n.name);
      AddChild(parent, f);
      for (const auto& c : n.children) Load(*c, f);
    }
  }
  std::vector<std::unique_ptr<GameFrame>> frames_;
  GameFrame* root_ = nullptr;
};

// ---------------------------------------------------------------- the generated data set

class GeneratedMeshes : public ::testing::Test {
 protected:
  // root_ is always allocated; files_ stays null when the folder is unknown, and SetUp then fails
  // each test before any lookup.
  static void SetUpTestSuite() {
    root_ = new std::string(GeneratedDataFolder());
    if (root_->empty()) return;
    files_ = new std::map<std::string, XFile>;
    // Every listed file is parsed once and shared by all tests in the suite.
    for (const char* name : kMeshFiles) (*files_)[name] = ReadXFile(*root_ + "/Meshes/" + name);
  }
  static void TearDownTestSuite() {
    delete root_;
    delete files_;
    root_ = nullptr;
    files_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(files_); }
  // at throws for a name outside kMeshFiles.
  static const XFile& File(const std::string& name) { return files_->at(name); }
  static std::string* root_;
  static std::map<std::string, XFile>* files_;
};
std::string* GeneratedMeshes::root_ = nullptr;
std::map<std::string, XFile>* GeneratedMeshes::files_ = nullptr;

TEST_F(GeneratedMeshes, WritesExactlyTheRequestedFilesTheSameOnEveryRun) {
  // The build's run of the writer and a second one into a fresh folder.
  TempFolder again;
  // A second run into a fresh folder, compared below file by file with the build's run.
  ASSERT_TRUE(makedata::WriteMeshes(again.Path()));
  const std::set<std::string> expected(std::begin(kMeshFiles), std::end(kMeshFiles));
  for (const std::string& root : {*root_, again.Path()}) {
    std::set<std::string> written;
    // Each run's Meshes folder must hold exactly the listed names, no more and no fewer.
    for (const auto& entry : fs::directory_iterator(root + "/Meshes")) written.insert(entry.path().filename().string());
    EXPECT_EQ(expected, written) << root;
  }
  // Every mesh and texture the second run wrote must match the build's copy byte for byte.
  for (const char* folder : {"Meshes", "Textures"})
    for (const auto& entry : fs::directory_iterator(fs::path(again.Path()) / folder)) {
      const fs::path first = fs::path(*root_) / folder / entry.path().filename();
      EXPECT_EQ(ReadFileText(first), ReadFileText(entry.path())) << first;
    }

  // The first 16 characters must be the DirectX .x header for text format with 32-bit floats.
  for (const char* name : kMeshFiles) EXPECT_EQ("xof 0303txt 0032", ReadFileText(*root_ + "/Meshes/" + name).substr(0, 16));
}

TEST_F(GeneratedMeshes, EveryMeshReadsWithNormalsUvsMaterialsAndClockwiseFaces) {
  for (const char* name : kMeshFiles) {
    SCOPED_TRACE(name);
    const XFile& file = File(name);
    ASSERT_EQ(S_OK, file.result);
    VisitAll(file, [&](const Node& n) {
      if (!n.Is(TID_D3DRMMesh)) return;
      const Mesh& m = n.mesh;
      const size_t faces = m.indices.size() / 3;
      ASSERT_TRUE(m.polygonsOnlyTriangles);
      ASSERT_GT(faces, 0u);
      // Vertex counts stay below 65536 so every index fits in 16 bits.
      EXPECT_LT(m.positions.size(), 65536u);
      // One normal per vertex and one normal face per face, so the winding check below can index
      // normals like positions.
      ASSERT_EQ(m.positions.size(), m.normalCount);
      EXPECT_EQ(faces, m.normalFaceCount);
      EXPECT_EQ(m.positions.size(), m.uvCount);
      ASSERT_GE(m.materialCount, 1u);
      // Every declared material is present and each face names one of them.
      EXPECT_EQ(m.materialCount, m.materialsPresent);
      ASSERT_EQ(faces, m.faceMaterials.size());
      for (uint32_t i : m.faceMaterials) ASSERT_LT(i, m.materialCount);
      for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
      // Texture names must be lower-case .tga files found under Textures.
      for (const std::string& texture : m.textures) {
        EXPECT_EQ(".tga", texture.substr(texture.size() - 4));
        EXPECT_TRUE(std::none_of(texture.begin(), texture.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
        EXPECT_TRUE(fs::exists(*root_ + "/Textures/" + texture)) << texture;
      }
      // Clockwise seen from the front: the edge cross product points the way
      // the vertex normals do.
      size_t wrong = 0;
      for (size_t f = 0; f < faces; ++f) {
        const D3DXVECTOR3& a = m.positions[m.indices[3 * f]];
        const D3DXVECTOR3 e1 = m.positions[m.indices[3 * f + 1]] - a, e2 = m.positions[m.indices[3 * f + 2]] - a;
        D3DXVECTOR3 cross;
        D3DXVec3Cross(&cross, &e1, &e2);
        const D3DXVECTOR3 normal =
            m.normals[m.indices[3 * f]] + m.normals[m.indices[3 * f + 1]] + m.normals[m.indices[3 * f + 2]];
        // A zero dot product, as from a degenerate face, also counts as wrong.
        if (D3DXVec3Dot(&cross, &normal) <= 0) ++wrong;
      }
      EXPECT_EQ(0u, wrong) << n.name;
    });
  }
}

TEST_F(GeneratedMeshes, FramesTheGameLooksUpExistWithTheirMeshAndMatrix) {
  // needsMesh requires the frame to carry its own mesh; identity requires its file matrix to be
  // the identity.
  struct Case {
    const char* file;
    const char* frame;
    bool needsMesh;
    bool identity;
  };
  std::vector<Case> cases = {
      {"pilot.x", "aibolit", true, true},          {"pes_spawn.x", "krolik", false, true},
      {"boom.x", "locator1", false, true},         {"pes_boom2.x", "locator1", false, true},
      {"pes_boom3.x", "locator1", false, true},    {"run2.x", "samolet", true, false},
      {"run2.x", "vint", true, false},             {"bazuka_vist.x", "polySurface3", true, false},
      {"pulemet_vist.x", "polySurface23", true, false}, {"pushka-vist.x", "pushka", true, false},
      {"bazuka_down.x", "polySurface3", false, false},  {"pulemet_down.x", "polySurface21", false, false},
      {"pushka_down.x", "pushka", false, false},
  };
  // Every animal body must both carry its mesh and sit unposed at identity.
  for (const auto& [file, frame] : kAnimals) cases.push_back({file, frame, true, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.frame);
    const Node* frame = FindFrame(File(c.file), c.frame);
    ASSERT_NE(nullptr, frame);
    if (c.needsMesh) {
      EXPECT_TRUE(HasOwnMesh(*frame));
    }
    if (c.identity) {
      EXPECT_TRUE(IsIdentity(FrameMatrix(*frame)));
    }
  }
  // Names are compared case-sensitively: no near misses.
  EXPECT_EQ(nullptr, FindFrame(File("piatachek.x"), "piatachek"));
}

TEST_F(GeneratedMeshes, AnimalsAreOneBodyStandingOnTheOriginWithinBudget) {
  for (const auto& [file, frame] : kAnimals) {
    SCOPED_TRACE(file);
    const Node* body = FindFrame(File(file), frame);
    ASSERT_NE(nullptr, body);
    // Exactly one mesh and no child frames: the body is one piece.
    ASSERT_EQ(1u, body->Children(TID_D3DRMMesh).size());
    EXPECT_TRUE(body->Children(TID_D3DRMFrame).empty());
    const Mesh& m = body->Children(TID_D3DRMMesh)[0]->mesh;
    const size_t faces = m.indices.size() / 3;
    // Face budget of 300 to 1500 per animal.
    EXPECT_GE(faces, 300u);
    EXPECT_LE(faces, 1500u);
    // Bounding box of the body's vertices, started from plus and minus 1e9 so any vertex replaces
    // it.
    D3DXVECTOR3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const D3DXVECTOR3& p : m.positions) {
      D3DXVec3Minimize(&low, &low, &p);
      D3DXVec3Maximize(&high, &high, &p);
    }
    EXPECT_NEAR(0.0, low.y, 0.05);  // feet on the cart
    EXPECT_GE(high.y, 1.4f);
    EXPECT_LE(high.y, 3.3f);
    EXPECT_LT(std::max(std::fabs(low.x), std::fabs(high.x)), 2.0f);  // fits its cart
    EXPECT_LT(std::max(std::fabs(low.z), std::fabs(high.z)), 1.2f);
  }
}

TEST_F(GeneratedMeshes, TrackFramesAreAllReachedByTheShortWalk) {
  // Only frames carrying a mesh count as reached; each of v1 to v30 must be among them.
  const GameTree track(File("run1.x"));
  std::set<std::string> reached;
  for (const GameFrame* f : track.ShortWalk())
    if (f->hasMesh) reached.insert(f->name);
  for (int k = 1; k <= 30; ++k) EXPECT_TRUE(reached.count("v" + std::to_string(k))) << "v" << k;

  const GameTree flightTree(File("run2.x"));
  const std::vector<const GameFrame*> flight = flightTree.ShortWalk();
  ASSERT_GE(flight.size(), 2u);
  // Entry 0 is the unnamed root, so entry 1 is the first frame or animation set at the top of
  // run2.x, which must be samolet with its mesh.
  EXPECT_EQ("samolet", flight[1]->name);
  EXPECT_TRUE(flight[1]->hasMesh);
}

TEST_F(GeneratedMeshes, KeyRangesEndWhereTheGameStopsAndStartAtTheFilePose) {
  // lastTick of 0 marks a looping path: the end checks are skipped and the first and last poses
  // are compared instead.
  struct Case {
    const char* file;
    const char* frame;
    uint32_t lastTick;  // 0 for a looping path
    bool holdsEnd;      // sampled up to and including lastTick: held one tick past it
  };
  // The comeback pose source keeps an identity file matrix (the game resets
  // the animal to identity afterwards); its keys are checked apart.
  std::vector<Case> cases = {
      {"boom.x", "locator1", 10080, true},           {"pes_boom2.x", "locator1", 10080, true},
      {"pes_boom3.x", "locator1", 10080, true},      {"bazuka_vist.x", "polySurface3", 2160, false},
      {"pulemet_vist.x", "polySurface23", 8640, false}, {"pushka-vist.x", "pushka", 2160, false},
      {"bazuka_down.x", "polySurface3", 2160, true}, {"pulemet_down.x", "polySurface21", 2160, true},
      {"pushka_down.x", "pushka", 2160, true},       {"shar_b#.x", "shar", 7200, true},
      {"pulemet_shar#.x", "shar", 7200, true},       {"pushka_shar#.x", "shar", 8640, true},
      {"run2.x", "samolet", 0, false},
  };
  // Thirty track cases with no frame name; they are named v1 to v30 in order as the loop reaches
  // them.
  for (int k = 1; k <= 30; ++k) cases.push_back({"run1.x", nullptr, 0, false});
  int trackFrame = 0;
  for (const Case& c : cases) {
    const std::string frameName = c.frame ? c.frame : "v" + std::to_string(++trackFrame);
    SCOPED_TRACE(std::string(c.file) + " " + frameName);
    const XFile& file = File(c.file);
    const Node* frame = FindFrame(file, frameName);
    ASSERT_NE(nullptr, frame);
    // All key arrays of the animation that targets this frame, keyed by type.
    const auto keys = KeysFor(file, frameName);
    ASSERT_FALSE(keys.empty());
    for (const auto& [type, node] : keys) {
      ASSERT_FALSE(node->keys.empty());
      // Every array starts at tick 0.
      EXPECT_EQ(0u, node->keys.front().time);
      if (c.lastTick) {
        // A key array loops on its last key's time: a one-shot pose sampled
        // at its very end needs one more key holding that end.
        const size_t end = node->keys.size() - (c.holdsEnd ? 2 : 1);
        // At least one key before the checked end, so the range really spans from tick 0.
        ASSERT_GE(end, 1u);
        EXPECT_EQ(c.lastTick, node->keys[end].time);
        if (c.holdsEnd) {
          EXPECT_EQ(c.lastTick + 1, node->keys.back().time);
          EXPECT_EQ(node->keys[end].value, node->keys.back().value);
        }
      }
      // Key times strictly increase.
      for (size_t i = 1; i < node->keys.size(); ++i) EXPECT_LT(node->keys[i - 1].time, node->keys[i].time);
      if (type != 0) continue;
      // Rotation arrays only: a non-negative four-component dot product keeps neighbouring
      // quaternions in one hemisphere, so interpolation between them takes the shorter arc.
      for (size_t i = 1; i < node->keys.size(); ++i) {  // neighbouring rotations in one hemisphere
        const auto& a = node->keys[i - 1].value;
        const auto& b = node->keys[i].value;
        EXPECT_GE(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3], 0.0f);
      }
    }
    // Frames are drawn unposed before the first game: the file matrix is the tick-0 pose.
    EXPECT_LT(MaxDifference(FrameMatrix(*frame), PoseAtFirstKey(keys, FrameMatrix(*frame))), 1e-4);
    // Looping paths end where they began.
    if (!c.lastTick) {
      // For loops, the pose at each array's last key must match its first.
      EXPECT_LT(MaxDifference(PoseAtFirstKey(keys, FrameMatrix(*frame)), PoseAtLastKey(keys, FrameMatrix(*frame))),
                1e-4);
    }
  }
}

TEST_F(GeneratedMeshes, PosesMeetAtTheirHandOvers) {
  // The comeback ends exactly at identity, at tick 3600; falls start there.
  const XFile& spawn = File("pes_spawn.x");
  // Every krolik key array ends with a key at 3600 and a hold at 3601.
  for (const auto& [type, node] : KeysFor(spawn, "krolik")) {
    ASSERT_GE(node->keys.size(), 2u);
    EXPECT_EQ(3600u, node->keys[node->keys.size() - 2].time) << type;
    EXPECT_EQ(3601u, node->keys.back().time) << type;
  }
  EXPECT_TRUE(IsIdentity(FrameMatrix(*FindFrame(spawn, "krolik"))));
  // Both the file matrix and the final comeback pose are identity.
  EXPECT_TRUE(IsIdentity(PoseAtLastKey(KeysFor(spawn, "krolik"), FrameMatrix(*FindFrame(spawn, "krolik")))));
  for (const char* name : {"boom.x", "pes_boom2.x", "pes_boom3.x"}) {
    const XFile& fall = File(name);
    // Each fall starts at identity and ends with its y translation below -1.
    const D3DXMATRIX start = PoseAtFirstKey(KeysFor(fall, "locator1"), FrameMatrix(*FindFrame(fall, "locator1")));
    const D3DXMATRIX end = PoseAtLastKey(KeysFor(fall, "locator1"), FrameMatrix(*FindFrame(fall, "locator1")));
    EXPECT_TRUE(IsIdentity(start)) << name;
    EXPECT_LT(end._42, -1.0f) << name;  // sunk below the cart
  }
  // The three falls differ (direct hit, and neighbours to either side).
  const auto lying = [&](const char* name) {
    const XFile& f = File(name);
    // Pose at key 20 of each array, clamped where an array is shorter, used as the lying pose;
    // each neighbouring pair of falls must differ by more than 0.5 in some element.
    return PoseAtKey(KeysFor(f, "locator1"), 20, FrameMatrix(*FindFrame(f, "locator1")));
  };
  EXPECT_GT(MaxDifference(lying("boom.x"), lying("pes_boom2.x")), 0.5);
  EXPECT_GT(MaxDifference(lying("pes_boom2.x"), lying("pes_boom3.x")), 0.5);

  // Each gun rests where its lowering starts, and ends its firing there too;
  // lowered, the muzzle leaves even a wide screen's view.
  const char* guns[3][4] = {{"bazuka_vist.x", "polySurface3", "bazuka_down.x", "polySurface3"},
                            {"pulemet_vist.x", "polySurface23", "pulemet_down.x", "polySurface21"},
                            {"pushka-vist.x", "pushka", "pushka_down.x", "pushka"}};
  for (const auto& g : guns) {
    SCOPED_TRACE(g[0]);
    const XFile& gun = File(g[0]);
    const XFile& down = File(g[2]);
    const Node* gunFrame = FindFrame(gun, g[1]);
    const Node* downFrame = FindFrame(down, g[3]);
    ASSERT_TRUE(gunFrame && downFrame);
    const auto fire = KeysFor(gun, g[1]);
    const auto lower = KeysFor(down, g[3]);
    // Firing starts where lowering starts, and its last pose returns to its first, both within
    // 1e-5.
    EXPECT_LT(MaxDifference(PoseAtFirstKey(fire, FrameMatrix(*gunFrame)), PoseAtFirstKey(lower, FrameMatrix(*downFrame))), 1e-5);
    EXPECT_LT(MaxDifference(PoseAtLastKey(fire, FrameMatrix(*gunFrame)), PoseAtFirstKey(fire, FrameMatrix(*gunFrame))), 1e-5);

    // Uses the gun frame's first mesh, which the earlier frame test requires to exist.
    const Mesh& mesh = gunFrame->Children(TID_D3DRMMesh)[0]->mesh;
    const D3DXMATRIX rest = FrameMatrix(*gunFrame);
    const D3DXMATRIX lowered = PoseAtLastKey(lower, FrameMatrix(*downFrame));
    D3DXVECTOR3 muzzle(0, 0, 0);
    size_t count = 0;
    for (const D3DXVECTOR3& p : mesh.positions) {
      D3DXVECTOR3 v, w;
      D3DXVec3TransformCoord(&v, &p, &rest);
      // Only vertices whose rest position has z of 2.6 or more count as muzzle.
      if (v.z < 2.6f) continue;
      muzzle += v;
      ++count;
      D3DXVec3TransformCoord(&w, &p, &lowered);
      // Lowered, each muzzle vertex must be behind z = 0.1 or below a downward y/z slope of -0.35.
      EXPECT_TRUE(w.z <= 0.1f || w.y / w.z < -0.35f);
    }
    ASSERT_GT(count, 0u);
    // Average muzzle position at rest; its x/z slope must stay within 0.35 either side and its y/z
    // slope between -0.234 and 0.
    muzzle /= float(count);
    EXPECT_LT(std::fabs(muzzle.x / muzzle.z), 0.35f);  // in view at 16:9
    EXPECT_LT(muzzle.y / muzzle.z, 0.0f);
    EXPECT_GT(muzzle.y / muzzle.z, -0.234f);
  }
}

TEST_F(GeneratedMeshes, ProjectilesSitWhereTheirFallModelsStart) {
  const char* pairs[3][2] = {{"bazuka_shar.x", "shar_b#.x"}, {"pulemet_shar.x", "pulemet_shar#.x"},
                             {"pushka_shar.x", "pushka_shar#.x"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0]);
    // The static mesh's vertex average is the projectile's offset and shot direction.
    D3DXVECTOR3 sum(0, 0, 0);
    // Averages every vertex of every mesh in the static projectile file.
    size_t count = 0;
    VisitAll(File(pair[0]), [&](const Node& n) {
      if (!n.Is(TID_D3DRMMesh)) return;
      for (const D3DXVECTOR3& p : n.mesh.positions) sum += p, ++count;
    });
    ASSERT_GT(count, 0u);
    const D3DXVECTOR3 centre = sum / float(count);
    // At least 3 units out, with z at least 0.9 of the length, so the centre lies within about 26
    // degrees of +z.
    EXPECT_GE(D3DXVec3Length(&centre), 3.0f);  // look-ahead against tunnelling
    EXPECT_GT(centre.z, 0.9f * D3DXVec3Length(&centre));

    // The fall model draws the same ball at that point in launch space.
    const XFile& fall = File(pair[1]);
    const Node* shar = FindFrame(fall, "shar");
    ASSERT_NE(nullptr, shar);
    // The fall model's shar frame matrix places its ball's vertex average, which must land within
    // 1e-4 of the static centre.
    const D3DXMATRIX m = FrameMatrix(*shar);
    D3DXVECTOR3 local(0, 0, 0);
    const Mesh& ball = shar->Children(TID_D3DRMMesh)[0]->mesh;
    for (const D3DXVECTOR3& p : ball.positions) local += p;
    local /= float(ball.positions.size());
    D3DXVECTOR3 placed;
    D3DXVec3TransformCoord(&placed, &local, &m);
    const D3DXVECTOR3 offset = placed - centre;
    EXPECT_LT(D3DXVec3Length(&offset), 1e-4f);
  }
}

TEST_F(GeneratedMeshes, FilesLoadThroughD3DXWithMaterialsAndTheProjectileSphere) {
  stub::Device device;
  for (const char* name : kMeshFiles) {
    bool hasMesh = false;
    VisitAll(File(name), [&](const Node& n) { hasMesh = hasMesh || n.Is(TID_D3DRMMesh); });
    // Files with no mesh node are skipped.
    if (!hasMesh) continue;  // pose sources only
    SCOPED_TRACE(name);
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD materialCount = 0;
    const std::string path = *root_ + "/Meshes/" + name;
    // Loaded with the stub device into system memory; both the material buffer and the mesh are
    // released after the checks.
    ASSERT_EQ(D3D_OK, D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &device, nullptr, &materials,
                                        &materialCount, &mesh));
    EXPECT_GE(materialCount, 1u);
    EXPECT_TRUE(mesh->GetFVF() & D3DFVF_NORMAL);
    EXPECT_TRUE(mesh->GetFVF() & D3DFVF_TEX1);
    // The projectile's bounding sphere is game data: its centre is the offset
    // from the eye and the shot direction, its radius the side-ray spread.
    if (std::string(name).find("_shar.x") != std::string::npos) {
      // Reached only for the three static projectile files: shar_b#.x, pushka_shar#.x and
      // pulemet_shar#.x contain no "_shar.x". The read-only lock is released before the sphere is
      // checked.
      BYTE* vertices = nullptr;
      ASSERT_EQ(D3D_OK, mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices));
      D3DXVECTOR3 centre;
      float radius = 0;
      ASSERT_EQ(D3D_OK, D3DXComputeBoundingSphere(vertices, mesh->GetNumVertices(), mesh->GetFVF(), &centre, &radius));
      mesh->UnlockVertexBuffer();
      EXPECT_NEAR(0.15f, centre.x, 1e-3f);
      EXPECT_NEAR(-0.4f, centre.y, 1e-3f);
      EXPECT_NEAR(3.2f, centre.z, 1e-3f);
      EXPECT_GT(radius, 0.04f);
      EXPECT_LT(radius, 0.3f);
    }
    materials->Release();
    mesh->Release();
  }
}

TEST(GeneratedMeshesOutput, ReportsAFolderItCannotWrite) {
  TempFolder folder;
  const std::string blocked = folder / "not_a_folder";
  // A plain file at the target path makes any folder creation beneath it fail, so WriteMeshes must
  // report false.
  WriteFileText(blocked, "a file where the data folder should be");
  EXPECT_FALSE(makedata::WriteMeshes(blocked));
}

TEST_F(GeneratedMeshes, LevelHas148WorldSpaceMeshesInTheirRoles) {
  const XFile& level = File("scene1.x");
  std::vector<const Node*> frames;
  // Each top-level node must be a frame with identity matrix and exactly one mesh, so the level's
  // vertices are already in world space.
  for (const auto& n : level.top) {
    ASSERT_TRUE(n->Is(TID_D3DRMFrame));
    EXPECT_TRUE(IsIdentity(FrameMatrix(*n))) << n->name;
    ASSERT_EQ(1u, n->Children(TID_D3DRMMesh).size()) << n->name;
    frames.push_back(n.get());
  }
  ASSERT_EQ(148u, frames.size());

  // Nearest and farthest vertex distance from the origin for one level frame.
  auto extent = [&](int index, float* nearest, float* farthest) {
    *nearest = 1e9f;
    *farthest = 0;
    for (const D3DXVECTOR3& p : frames[index]->Children(TID_D3DRMMesh)[0]->mesh.positions) {
      *nearest = std::min(*nearest, D3DXVec3Length(&p));
      *farthest = std::max(*farthest, D3DXVec3Length(&p));
    }
  };
  float nearest, farthest;
  for (int i = 0; i < 148; ++i) {
    extent(i, &nearest, &farthest);
    EXPECT_LT(farthest, 500.0f) << i;  // inside the culling distance
  }
  extent(24, &nearest, &farthest);  // the counter, drawn after the shadows
  EXPECT_LT(farthest, 10.0f);
  extent(141, &nearest, &farthest);  // the sky all round
  EXPECT_GT(nearest, 150.0f);

  // Shadow casters stay within the silhouette capacity of 32,000 positions
  // (six per edge) for the light at (10, 50, 5).
  const int noShadow[] = {15, 16, 17, 18, 22, 23, 28, 29, 30, 31, 32, 33, 38, 41, 42, 43, 44, 46, 48, 52, 58, 59, 61,
                          65, 69, 72, 73, 76, 80, 81, 82, 83, 88, 91, 94, 96, 98, 100, 104, 105, 106, 109, 112, 113,
                          115, 117, 119, 121, 146};
  const D3DXVECTOR3 light(10, 50, 5);
  for (int i = 0; i < 148; ++i) {
    // Frames 122 to 141 and those listed in noShadow are skipped; every other frame is held to the
    // budget.
    if ((i >= 122 && i <= 141) || std::count(std::begin(noShadow), std::end(noShadow), i)) continue;
    const Mesh& m = frames[i]->Children(TID_D3DRMMesh)[0]->mesh;
    // The builder takes the faces turned away from the light; at worst each
    // gives three outline edges.
    size_t selected = 0;
    for (size_t f = 0; f < m.indices.size() / 3; ++f) {
      const D3DXVECTOR3& a = m.positions[m.indices[3 * f]];
      const D3DXVECTOR3 e1 = m.positions[m.indices[3 * f + 1]] - a, e2 = m.positions[m.indices[3 * f + 2]] - a;
      D3DXVECTOR3 outward;
      D3DXVec3Cross(&outward, &e1, &e2);
      // Counts faces whose outward normal has a non-positive dot with the light vector, the light
      // position being used as a direction from the origin.
      if (D3DXVec3Dot(&outward, &light) <= 0) ++selected;
    }
    // Three edges times six positions per selected face must fit 32000: 1777 faces give 31986 and
    // pass, 1778 give 32004 and fail.
    EXPECT_LE(selected * 3 * 6, 32000u) << i;
  }
}

}  // namespace
