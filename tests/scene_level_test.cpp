// The generated level loaded by the level scene: its frames, roles, world
// boxes and shadows, culling, and shots stopped by a wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/PlayerWeapons.h"
#include "scene/Bounds.h"
#include "scene/LevelScene.h"
#include "tests/support/GeneratedData.h"
#include "tests/support/HostileXFiles.h"
#include "tests/support/StubDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TgaFile.h"
#include "tools/makedata/Level.h"

namespace {

class Level : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new InGeneratedData;
    ASSERT_TRUE(data_->Entered());
    device_ = new stub::Device;
    scene_ = new LevelScene(PlayerWeapons::Instance());
    scene_->Create(device_, D3DXVECTOR3(10, 50, 5));
  }
  static void TearDownTestSuite() {
    delete scene_;
    delete device_;
    delete data_;
    scene_ = nullptr;
    device_ = nullptr;
    data_ = nullptr;
  }
  void SetUp() override { PlayerWeapons::Instance()->Shots.clear(); }
  void TearDown() override { PlayerWeapons::Instance()->Shots.clear(); }

  // The whole level in view from the origin, looking down +z.
  static void LookForward() {
    ViewFrustum::Instance()->Build(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(0, 1, 0), 2.8f, 2.8f,
                                   400);
  }

  // A frame that stands at the right-hand side: thin in x, long in z.
  static const MeshFrame* RightWall() {
    for (const MeshFrame& f : scene_->Frames->List)
      if (f.Centre.x > 30 && f.HalfExtents.x < 0.5f && f.HalfExtents.z > 10 && f.HalfExtents.y > 2) return &f;
    return nullptr;
  }

  // A shot launched with an identity transform: its centre is at centre and
  // it flies along direction.
  static Shot MakeShot(const D3DXVECTOR3& centre, const D3DXVECTOR3& direction, float radius) {
    Shot shot;
    D3DXMatrixIdentity(&shot.LaunchTransform);
    D3DXMatrixTranslation(&shot.Offset, centre.x - direction.x, centre.y - direction.y, centre.z - direction.z);
    shot.SphereCentre = direction;
    shot.Radius = radius;
    return shot;
  }

  static InGeneratedData* data_;
  static stub::Device* device_;
  static LevelScene* scene_;
};

InGeneratedData* Level::data_ = nullptr;
stub::Device* Level::device_ = nullptr;
LevelScene* Level::scene_ = nullptr;

TEST_F(Level, EveryFrameLoadsWithItsRolesWorldBoxAndShadow) {
  ASSERT_TRUE(scene_->Frames);
  const auto& frames = scene_->Frames->List;
  ASSERT_EQ(size_t(makedata::kLevelMeshCount), frames.size());
  DWORD shadowPositions = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const MeshFrame& f = frames[i];
    SCOPED_TRACE(i);
    ASSERT_NE(nullptr, f.DrawMesh);
    ASSERT_NE(nullptr, f.SourceMesh);
    EXPECT_EQ(DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1), f.SourceMesh->GetFVF());
    EXPECT_NE(0u, f.DrawMesh->GetOptions() & D3DXMESH_MANAGED);
    EXPECT_GT(f.MaterialCount, 0u);
    EXPECT_EQ(f.MaterialCount, f.Materials.size());
    EXPECT_EQ(f.MaterialCount, f.Textures.size());
    for (const D3DMATERIAL8& m : f.Materials) {
      EXPECT_FLOAT_EQ(0.9f, m.Ambient.a);
      EXPECT_FLOAT_EQ(0.9f, m.Diffuse.a);
      EXPECT_EQ(m.Diffuse.r, m.Ambient.r);
    }
    EXPECT_EQ(makedata::LevelIsColourBlended(int(i)), f.ColorBlend);
    EXPECT_EQ(makedata::LevelCastsShadow(int(i)), f.CastsShadow);
    // Identity matrices: the world box is the local box.
    EXPECT_TRUE(D3DXMatrixIsIdentity(&f.Matrix));
    EXPECT_LE(f.Min.x, f.Max.x);
    EXPECT_LE(f.Min.y, f.Max.y);
    EXPECT_LE(f.Min.z, f.Max.z);
    EXPECT_NEAR((f.Min.x + f.Max.x) / 2, f.Centre.x, 1e-3);
    EXPECT_NEAR((f.Max.z - f.Min.z) / 2, f.HalfExtents.z, 1e-3);
    EXPECT_GT(f.Radius, 0);
    EXPECT_FLOAT_EQ(f.Min.x, f.Corners[0].x);
    EXPECT_FLOAT_EQ(f.Max.z, f.Corners[7].z);
    ASSERT_NE(nullptr, f.Shadow);
    shadowPositions += f.Shadow->VertexCount;
  }
  EXPECT_GT(shadowPositions, 0u);
  EXPECT_EQ(makedata::kSkyIndex, LevelScene::SkyFrame);
  EXPECT_EQ(makedata::kCounterIndex, LevelScene::CounterFrame);
}

TEST_F(Level, FramesOutOfViewAreNeitherDrawnNorListedButTheSkyIsDrawn) {
  // Looking up from high above: nothing of the level in view.
  ViewFrustum::Instance()->Build(D3DXVECTOR3(0, 1000, 0), D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(0, 0, 1), 1.0f, 1.0f,
                                 100);
  // The meshes draw on the device they were made on.
  stub::Device states;
  device_->draws.clear();
  scene_->Frames->DrawFrame(&states, LevelScene::SkyFrame);
  const size_t skyDraws = device_->draws.size();
  ASSERT_GT(skyDraws, 0u);

  device_->draws.clear();
  scene_->DrawAndCollideShots(&states, 1.0f, false, D3DXVECTOR3(0, 0, 0));
  EXPECT_TRUE(scene_->VisibleFrames.empty());
  EXPECT_EQ(skyDraws, device_->draws.size());

  // Looking down +z from the origin: frames wholly behind the eye stay out,
  // the list runs in index order and copies the shadow flag.
  LookForward();
  scene_->DrawAndCollideShots(&states, 1.0f, false, D3DXVECTOR3(0, 0, 0));
  const auto& frames = scene_->Frames->List;
  ASSERT_FALSE(scene_->VisibleFrames.empty());
  int last = -1;
  bool counterListed = false;
  for (const VisibleFrame& v : scene_->VisibleFrames) {
    EXPECT_GT(v.Index, last);
    last = v.Index;
    EXPECT_EQ(frames[size_t(v.Index)].CastsShadow, v.CastsShadow);
    EXPECT_GT(frames[size_t(v.Index)].Max.z, 0.0f) << v.Index;
    counterListed |= v.Index == LevelScene::CounterFrame;
  }
  EXPECT_TRUE(counterListed);

  // The pass draws every listed frame but the counter, and the sky once.
  auto drawsOf = [&](int index) {
    stub::Device unused;
    device_->draws.clear();
    scene_->Frames->DrawFrame(&unused, index);
    return device_->draws.size();
  };
  size_t expectedDraws = drawsOf(LevelScene::SkyFrame);
  for (const VisibleFrame& v : scene_->VisibleFrames)
    if (v.Index != LevelScene::CounterFrame && v.Index != LevelScene::SkyFrame) expectedDraws += drawsOf(v.Index);
  ASSERT_GT(drawsOf(LevelScene::CounterFrame), 0u);
  device_->draws.clear();
  scene_->DrawAndCollideShots(&states, 1.0f, false, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(expectedDraws, device_->draws.size());
  size_t behind = 0;
  for (const MeshFrame& f : frames) behind += f.Max.z < 0;
  EXPECT_GT(behind, 0u);
  EXPECT_LE(scene_->VisibleFrames.size(), frames.size() - behind);
}

TEST_F(Level, AShotIsStoppedByAWallOnlyWithinHalfItsStep) {
  LookForward();
  const MeshFrame* wall = RightWall();
  ASSERT_NE(nullptr, wall);
  const float face = wall->Min.x;    // the side facing the player
  const float endZ = wall->Min.z;    // the end nearest the player
  const float midY = wall->Centre.y;
  const float midZ = wall->Centre.z;
  struct Case {
    const char* what;
    D3DXVECTOR3 centre, direction;
    float radius;
    int hit;
  } cases[] = {
      {"centre 0.3 steps before the wall", {face - 0.3f, midY, midZ}, {1, 0, 0}, 0.1f, 1},
      {"centre exactly half a step before", {face - 1.0f, midY, midZ}, {2, 0, 0}, 0.1f, 1},
      {"centre 0.8 steps before the wall", {face - 0.8f, midY, midZ}, {1, 0, 0}, 0.1f, 0},
      {"flying away from the wall", {face - 0.3f, midY, midZ}, {-1, 0, 0}, 0.1f, 0},
      {"centre passes the end, the right side strikes it", {face - 0.1f, midY, endZ - 0.2f}, {0, 0, 1}, 0.3f, 1},
      {"centre and sides pass the end", {face - 0.3f, midY, endZ - 0.2f}, {0, 0, 1}, 0.1f, 0},
      {"into the open sky", {0, 20, 20}, {0, 1, 0}, 0.1f, 0},
  };
  const D3DXVECTOR3 farPick(1, 2, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& shots = PlayerWeapons::Instance()->Shots;
    shots.assign(1, MakeShot(c.centre, c.direction, c.radius));
    stub::Device device;
    scene_->DrawAndCollideShots(&device, 1.0f, false, farPick);
    EXPECT_EQ(c.hit, shots[0].Hit);
    if (c.hit) {
      EXPECT_EQ(farPick, shots[0].AimPointAtHit);
    } else {
      EXPECT_EQ(D3DXVECTOR3(0, 0, 0), shots[0].AimPointAtHit);
    }
  }
}

TEST_F(Level, AShotIsPlacedAndAimedByItsLaunchTransform) {
  LookForward();
  const MeshFrame* wall = RightWall();
  ASSERT_NE(nullptr, wall);
  // Launched along its own +z, turned to fly along world +x.
  Shot shot;
  D3DXMATRIX turn, move;
  D3DXMatrixRotationY(&turn, D3DX_PI / 2);
  D3DXMatrixTranslation(&move, wall->Min.x - 0.3f, wall->Centre.y, wall->Centre.z);
  shot.LaunchTransform = turn * move;
  D3DXMatrixTranslation(&shot.Offset, 0, 0, -1);
  shot.SphereCentre = D3DXVECTOR3(0, 0, 1);
  shot.Radius = 0.05f;
  auto& shots = PlayerWeapons::Instance()->Shots;
  shots.assign(1, shot);
  stub::Device device;
  scene_->DrawAndCollideShots(&device, 1.0f, false, D3DXVECTOR3(1, 1, 1));
  EXPECT_EQ(1, shots[0].Hit);

  // The same shot turned the other way flies off the wall.
  D3DXMatrixRotationY(&turn, -D3DX_PI / 2);
  shots[0] = shot;
  shots[0].LaunchTransform = turn * move;
  scene_->DrawAndCollideShots(&device, 1.0f, false, D3DXVECTOR3(1, 1, 1));
  EXPECT_EQ(0, shots[0].Hit);
}

TEST_F(Level, AShotAlreadyHitIsNotTestedAgain) {
  LookForward();
  const MeshFrame* wall = RightWall();
  ASSERT_NE(nullptr, wall);
  Shot shot = MakeShot(D3DXVECTOR3(wall->Min.x - 0.3f, wall->Centre.y, wall->Centre.z), D3DXVECTOR3(1, 0, 0), 0.1f);
  shot.Hit = 2;
  auto& shots = PlayerWeapons::Instance()->Shots;
  shots.assign(1, shot);
  shots.push_back(shot);
  shots[1].Hit = 0;
  stub::Device device;
  scene_->DrawAndCollideShots(&device, 1.0f, false, D3DXVECTOR3(7, 7, 7));
  EXPECT_EQ(2, shots[0].Hit);
  EXPECT_EQ(D3DXVECTOR3(0, 0, 0), shots[0].AimPointAtHit);
  EXPECT_EQ(1, shots[1].Hit);
}

// A missing level file leaves an empty list; the sky and counter indices
// must not reach past it.
TEST(LevelWithoutFile, CreatesEmptyAndDrawsNothing) {
  stub::Device device;
  LevelScene scene(PlayerWeapons::Instance());
  {
    TempFolder empty;
    CurrentFolder inEmpty(empty.Path());
    scene.Create(&device, D3DXVECTOR3(10, 50, 5));
  }
  ASSERT_TRUE(scene.Frames);
  EXPECT_TRUE(scene.Frames->List.empty());
  PlayerWeapons::Instance()->Shots.assign(1, Shot());
  scene.DrawAndCollideShots(&device, 1.0f, true, D3DXVECTOR3(0, 0, 0));
  scene.Frames->DrawFrame(&device, LevelScene::CounterFrame);
  EXPECT_TRUE(device.draws.empty());
  EXPECT_TRUE(scene.VisibleFrames.empty());
  PlayerWeapons::Instance()->Shots.clear();
  scene.Destroy();
  EXPECT_FALSE(scene.Frames);
}

// A level whose records would take more than its file may (each mesh keeps
// a copy of its frame's name) is refused whole, as a missing level is;
// fewer meshes of the same frame load. (The line naming it comes once a
// run for each path, and another test may have named this one.)
TEST(LevelPastWhatItsFileMayTake, IsRefusedWholeAsIfMissing) {
  struct Case {
    size_t meshes;
    bool refused;
  } cases[] = {{20, false}, {2000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meshes);
    stub::Device device;
    LevelScene scene(PlayerWeapons::Instance());
    TempFolder folder;
    CurrentFolder inFolder(folder.Path());
    std::filesystem::create_directory("Meshes");
    WriteFileText("Meshes/scene1.x", hostile::LongNameMeshesXFile(c.meshes, 64 * 1024, true));
    testing::internal::CaptureStderr();
    scene.Create(&device, D3DXVECTOR3(10, 50, 5));
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(scene.Frames);
    EXPECT_EQ(c.refused ? 0u : c.meshes, scene.Frames->List.size());
    EXPECT_GE(1, std::count(said.begin(), said.end(), '\n')) << said;
    scene.Destroy();
  }
}

// Materials naming one texture file share the texture it makes: a level of
// many such materials makes it once.
TEST(LevelTextures, MaterialsNamingOneFileShareItsTexture) {
  auto load = [](size_t materials, std::vector<IDirect3DTexture8*>* textures) {
    stub::Device device;
    device.textureResult = D3D_OK;
    LevelScene scene(PlayerWeapons::Instance());
    TempFolder folder;
    CurrentFolder inFolder(folder.Path());
    std::filesystem::create_directory("Meshes");
    std::filesystem::create_directory("Textures");
    WriteSolidTga("Textures/t.tga", 0xFF804020, 64, 64);
    WriteFileText("Meshes/scene1.x", hostile::MaterialPerFaceXFile(materials, false, "T.TGA"));
    scene.Create(&device, D3DXVECTOR3(10, 50, 5));
    EXPECT_EQ(1u, scene.Frames->List.size());
    if (textures && !scene.Frames->List.empty()) *textures = scene.Frames->List[0].Textures;
    const size_t made = device.textureRequests.size();
    scene.Destroy();
    return made;
  };
  std::vector<IDirect3DTexture8*> textures;
  const size_t one = load(1, nullptr);
  EXPECT_EQ(one, load(50, &textures));
  ASSERT_EQ(50u, textures.size());
  EXPECT_NE(nullptr, textures[0]);
  for (IDirect3DTexture8* t : textures) EXPECT_EQ(textures[0], t);
}

// A triangle at z = 0 with one material.
#define LEVEL_TRIANGLE(name)                                              \
  "Mesh " name " {\n"                                                   \
  "  3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n"                    \
  "  1; 3;0,1,2;;\n"                                                    \
  "  MeshMaterialList { 1; 1; 0;; Material { 1.0;0.5;0.25;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n" \
  "}\n"

// Frame names and matrices are the last read, neither stacked nor
// combined; a mesh whose faces point past its vertices ends the load but
// keeps its record, without meshes, which the scene must step around.
const char kShortLevel[] =
    "xof 0302txt 0032\n"
    "Frame Outer {\n"
    "  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 1.0,0.0,0.0,1.0;; }\n"
    LEVEL_TRIANGLE("m0")
    "  Frame Inner {\n"
    "    FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,2.0,0.0,1.0;; }\n"
    LEVEL_TRIANGLE("m1")
    "  }\n"
    LEVEL_TRIANGLE("m2")
    "}\n"
    LEVEL_TRIANGLE("m3")
    "Mesh broken { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,7;; }\n"
    LEVEL_TRIANGLE("never");

TEST(LevelFromShortFile, KeepsTheLastNameAndMatrixAndStepsAroundABrokenMesh) {
  stub::Device device;
  MeshFrameList list;
  LevelScene scene(PlayerWeapons::Instance());
  {
    TempFolder folder;
    CurrentFolder inFolder(folder.Path());
    std::filesystem::create_directory("Meshes");
    WriteFileText("Meshes/scene1.x", kShortLevel);
    EXPECT_TRUE(FAILED(list.LoadFile(&device, "SCENE1.X")));
    scene.Create(&device, D3DXVECTOR3(10, 50, 5));
  }

  struct Expected {
    const char* name;
    float dx, dy;
  } expected[] = {{"Outer", 1, 0}, {"Inner", 0, 2}, {"Inner", 0, 2}, {"Inner", 0, 2}};
  ASSERT_EQ(5u, list.List.size());
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const MeshFrame& f = list.List[i];
    EXPECT_EQ(expected[i].name, f.FrameName);
    EXPECT_EQ(expected[i].dx, f.Matrix._41);
    EXPECT_EQ(expected[i].dy, f.Matrix._42);
    EXPECT_NE(nullptr, f.DrawMesh);
    ASSERT_EQ(1u, f.MaterialCount);
    EXPECT_FLOAT_EQ(0.5f, f.Materials[0].Ambient.g);
    EXPECT_EQ(nullptr, f.Textures[0]);
  }
  EXPECT_EQ(nullptr, list.List[4].DrawMesh);
  EXPECT_EQ(nullptr, list.List[4].SourceMesh);
  EXPECT_EQ(S_OK, list.ReleaseDrawMeshes());
  for (const MeshFrame& f : list.List) EXPECT_EQ(nullptr, f.DrawMesh);
  EXPECT_EQ(E_FAIL, list.RecloneDrawMeshes(&device));  // the broken frame has no source
  EXPECT_NE(nullptr, list.List[0].DrawMesh);
  delete list.List.back().Shadow;  // the record owns it; ReleaseAll is not called for it
  list.List.pop_back();
  EXPECT_EQ(S_OK, list.RecloneDrawMeshes(&device));
  for (const MeshFrame& f : list.List) EXPECT_NE(nullptr, f.DrawMesh);

  // The scene: boxes moved into the world, the broken frame kept but inert.
  ASSERT_EQ(5u, scene.Frames->List.size());
  const MeshFrame& first = scene.Frames->List[0];
  EXPECT_FLOAT_EQ(1.0f, first.Min.x);
  EXPECT_FLOAT_EQ(2.0f, first.Max.x);
  const MeshFrame& inner = scene.Frames->List[1];
  EXPECT_FLOAT_EQ(2.0f, inner.Min.y);
  EXPECT_EQ(0u, scene.Frames->List[4].Shadow->VertexCount);

  // Everything in view, a wide shot at the broken frame's place passes the
  // distance and box gates and must not reach its missing mesh.
  ViewFrustum::Instance()->Build(D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0), 2.8f, 2.8f, 100);
  Shot shot;
  D3DXMatrixIdentity(&shot.LaunchTransform);
  D3DXMatrixTranslation(&shot.Offset, 0.0f, 2.0f, 1.3f);
  shot.SphereCentre = D3DXVECTOR3(0, 0, -1);
  shot.Radius = 1.0f;
  PlayerWeapons::Instance()->Shots.assign(1, shot);
  device.draws.clear();
  scene.DrawAndCollideShots(&device, 1.0f, false, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(5u, scene.VisibleFrames.size());
  EXPECT_EQ(4u, device.draws.size());
  PlayerWeapons::Instance()->Shots.clear();
}

}  // namespace
