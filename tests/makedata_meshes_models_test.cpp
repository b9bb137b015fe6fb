// The generated models loaded and posed by the game's own model code: every
// animated file loads, the short walk finds the track and airplane frames,
// and the interpolated poses (rotations inverted by the posing code, squad
// between keys, the wrap of a looping path) face the way things travel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene/AnimatedModel.h"
#include "scene/StaticMesh.h"
#include "tests/support/GeneratedData.h"
#include "tests/support/StubDevice.h"

namespace {

class GeneratedModels : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(Root().empty()); }

  static const std::string& Root() {
    static const std::string root = GeneratedDataFolder();
    return root;
  }

  // Loads a generated file; the model is kept until the test ends.
  AnimatedModel* Load(const std::string& file) {
    models_.push_back(std::make_unique<AnimatedModel>(file, &device_));
    AnimatedModel* model = models_.back().get();
    model->FilePath = Root() + "/Meshes/" + file;
    EXPECT_EQ(S_OK, model->Load()) << file;
    return model;
  }

  static ModelFrame* Frame(AnimatedModel* model, const char* name) {
    return model->SelectedRoot ? model->SelectedRoot->FindFrame(name) : nullptr;
  }
  static D3DXVECTOR3 Row(const D3DXMATRIX& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }
  static D3DXVECTOR3 Unit(D3DXVECTOR3 v) {
    D3DXVec3Normalize(&v, &v);
    return v;
  }

  // Where the frame's +x axis points against where its origin moves, over
  // a short step after `ticks`.
  static float Alignment(AnimatedModel* model, const char* frame, float ticks) {
    model->SetTime(ticks);
    const D3DXMATRIX a = Frame(model, frame)->Transform;
    model->SetTime(ticks + 20);
    const D3DXMATRIX b = Frame(model, frame)->Transform;
    const D3DXVECTOR3 travel = Unit(Row(b, 3) - Row(a, 3));
    const D3DXVECTOR3 forward = Unit(Row(a, 0));
    return D3DXVec3Dot(&travel, &forward);
  }

  stub::Device device_;
  std::vector<std::unique_ptr<AnimatedModel>> models_;
};

TEST_F(GeneratedModels, EveryAnimatedModelFileLoads) {
  const char* files[] = {"run1.x",     "pes_spawn.x",    "pilot.x",        "run2.x",        "boom.x",
                         "pes_boom2.x", "pes_boom3.x",   "utka.x",         "ovca.x",        "pes.x",
                         "piatachek.x", "winni.x",       "krolik.x",       "straus.x",      "begemot.x",
                         "gazeli.x",    "mouse.x",       "kot.x",          "korova.x",      "ko.x",
                         "lisa.x",      "kva.x",         "chebur.x",       "gena.x",        "oslik.x",
                         "kozlenok.x",  "volk.x",        "baran.x",        "popka.x",       "slon.x",
                         "obez.x",      "pingvin.x",     "nosorog.x",      "morz.x",        "horse.x",
                         "lev.x",       "ezik.x",        "shar_b#.x",      "pushka_shar#.x", "pulemet_shar#.x",
                         "bazuka_vist.x", "pulemet_vist.x", "pushka-vist.x", "bazuka_down.x", "pulemet_down.x",
                         "pushka_down.x"};
  for (const char* file : files) {
    AnimatedModel* model = Load(file);
    EXPECT_NE(nullptr, model->RootFrame) << file;
  }
}

TEST_F(GeneratedModels, TrackFiguresFaceTheirWayAllRoundTheLoop) {
  AnimatedModel* track = Load("run1.x");
  for (int k = 1; k <= 30; ++k) {
    const std::string name = "v" + std::to_string(k);
    EXPECT_NE(nullptr, track->FindFrameMatrix(name.c_str())) << name;
    ASSERT_NE(nullptr, Frame(track, name.c_str()));
  }
  // Between keys, across key boundaries and over the wrap at the lap's end.
  for (float ticks : {0.0f, 130.0f, 1000.0f, 12345.0f, 24000.0f, 36111.0f, 47700.0f, 47970.0f}) {
    for (const char* frame : {"v1", "v14", "v29"}) {
      EXPECT_GT(Alignment(track, frame, ticks), 0.97f) << frame << " at " << ticks;
      const D3DXMATRIX& m = Frame(track, frame)->Transform;
      EXPECT_GT(m._22, 0.999f) << frame << " at " << ticks;  // stays upright
    }
  }
}

TEST_F(GeneratedModels, AirplaneFliesNoseFirstBankedIntoItsCircle) {
  AnimatedModel* flight = Load("run2.x");
  EXPECT_NE(nullptr, flight->FindFrameMatrix("samolet"));
  ASSERT_NE(nullptr, Frame(flight, "samolet"));
  ASSERT_NE(nullptr, Frame(flight, "vint"));
  D3DXVECTOR3 centre(0, 0, 0);  // of the circle, from four quarters of the lap
  for (float ticks : {0.0f, 4800.0f, 9600.0f, 14400.0f}) {
    flight->SetTime(ticks);
    centre += Row(Frame(flight, "samolet")->Transform, 3) * 0.25f;
  }
  for (float ticks : {0.0f, 100.0f, 4800.0f, 9650.0f, 15000.0f, 19150.0f}) {
    EXPECT_GT(Alignment(flight, "samolet", ticks), 0.97f) << ticks;
    const D3DXMATRIX& m = Frame(flight, "samolet")->Transform;
    const D3DXVECTOR3 up = Unit(Row(m, 1));
    const D3DXVECTOR3 position = Row(m, 3);
    const D3DXVECTOR3 toCentre = Unit(D3DXVECTOR3(centre.x - position.x, 0, centre.z - position.z));
    EXPECT_GT(up.y, 0.85f) << ticks;
    EXPECT_GT(D3DXVec3Dot(&up, &toCentre), 0.1f) << ticks;
  }
  // The propeller turns about the flight axis and stays on the nose.
  ModelFrame* vint = Frame(flight, "vint");
  flight->SetTime(0);
  const D3DXVECTOR3 hub = Row(vint->Transform, 3);
  flight->SetTime(130);
  const D3DXVECTOR3 moved = Row(vint->Transform, 3) - hub;
  EXPECT_LT(D3DXVec3Length(&moved), 1e-4f);
  EXPECT_GT(std::fabs(vint->Transform._11), 0.999f);
  EXPECT_LT(std::fabs(vint->Transform._22), 0.99f);
}

TEST_F(GeneratedModels, FallAndComebackPosesOverTime) {
  AnimatedModel* spawn = Load("pes_spawn.x");
  ModelFrame* krolik = Frame(spawn, "krolik");
  ASSERT_NE(nullptr, krolik);
  spawn->SetTime(0);
  EXPECT_LT(krolik->Transform._42, -2.0f);  // starts below the cart, small
  EXPECT_LT(krolik->Transform._11, 0.5f);
  EXPECT_GT(krolik->Transform._11, 0.05f);
  spawn->SetTime(3600);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&identity._11)[i], (&krolik->Transform._11)[i], 1e-5f) << i;

  // Half a second after the hit every fall has the figure lying down, each
  // to its own side.
  D3DXVECTOR3 heads[3];
  int n = 0;
  for (const char* file : {"boom.x", "pes_boom2.x", "pes_boom3.x"}) {
    AnimatedModel* fall = Load(file);
    ModelFrame* locator = Frame(fall, "locator1");
    ASSERT_NE(nullptr, locator) << file;
    fall->SetTime(2400);
    heads[n] = Unit(Row(locator->Transform, 1));
    EXPECT_LT(std::fabs(heads[n].y), 0.2f) << file;
    ++n;
  }
  EXPECT_LT(D3DXVec3Dot(&heads[1], &heads[2]), -0.9f);  // neighbours topple opposite ways
  EXPECT_LT(std::fabs(D3DXVec3Dot(&heads[0], &heads[1])), 0.2f);
}

TEST_F(GeneratedModels, GunsRestWhereTheirLoweringStarts) {
  const char* guns[3][4] = {{"bazuka_vist.x", "polySurface3", "bazuka_down.x", "polySurface3"},
                            {"pulemet_vist.x", "polySurface23", "pulemet_down.x", "polySurface21"},
                            {"pushka-vist.x", "pushka", "pushka_down.x", "pushka"}};
  for (const auto& g : guns) {
    SCOPED_TRACE(g[0]);
    AnimatedModel* gun = Load(g[0]);
    AnimatedModel* down = Load(g[2]);
    ModelFrame* gunFrame = Frame(gun, g[1]);
    ModelFrame* downFrame = Frame(down, g[3]);
    ASSERT_TRUE(gunFrame && downFrame);
    // Lowered before the first game, then SetTime(0) on the gun must bring it back.
    down->SetTime(2160);
    gunFrame->Transform = downFrame->Transform;
    EXPECT_LT(gunFrame->Transform._42, -0.5f);
    gun->SetTime(0);
    down->SetTime(0);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR((&downFrame->Transform._11)[i], (&gunFrame->Transform._11)[i], 1e-5f);
    // Recoil right after the launch tick moves the gun back towards the eye.
    const float restZ = gunFrame->Transform._43;
    gun->SetTime(1640);
    EXPECT_LT(gunFrame->Transform._43, restZ - 0.02f);
  }
}

// The projectiles in flight are loaded by name from the data folder, as the
// game does, into one merged mesh whose sphere places the shot.
TEST_F(GeneratedModels, ProjectilesLoadAsStaticMeshesFromTheDataFolder) {
  CurrentFolder data(Root());
  for (const char* file : {"bazuka_shar.x", "pushka_shar.x", "pulemet_shar.x"}) {
    SCOPED_TRACE(file);
    StaticMesh projectile;
    EXPECT_EQ(S_OK, projectile.Load(&device_, file));
    EXPECT_NE(nullptr, projectile.Mesh);
    EXPECT_GE(projectile.MaterialCount, 1u);
    EXPECT_NEAR(0.15f, projectile.Centre.x, 1e-3f);
    EXPECT_NEAR(-0.4f, projectile.Centre.y, 1e-3f);
    EXPECT_NEAR(3.2f, projectile.Centre.z, 1e-3f);
    EXPECT_GT(projectile.Radius, 0.04f);
    EXPECT_LT(projectile.Radius, 0.3f);
    projectile.Release();
  }
}

}  // namespace
