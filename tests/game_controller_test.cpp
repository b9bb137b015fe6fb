// The game controller on the generated meshes with a recording device and
// recorded sound calls: game speed and track clocks, the music request, the
// sounds while play is halted, which display is drawn, the order of a
// frame's passes and the states it leaves, the airplane's culling, the
// menu's and the display's links to the controller, and a failed creation.
#include "game/GameController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/PlayerWeapons.h"
#include "scene/Bounds.h"
#include "tests/support/GeneratedData.h"
#include "tests/support/SoundCallRecorder.h"
#include "tests/support/StubDevice.h"

namespace {

using stub::DeviceCall;

// Pick points handed to every Update and Draw below; the 640 by 499 screen is the same size as the
// second crosshair row, so the aspect ratio is 640/499, about 1.283.
const D3DXVECTOR3 kFarPick(0, 0, 100);
const D3DXVECTOR3 kNearPick(0, 0, 10);
constexpr float kWidth = 640, kHeight = 499;

// Records the images the display draws.
class RecordingHud : public Hud {
 public:
  // Every image handed to DrawImage, in drawing order; tests compare these pointers with the
  // display's own image members.
  std::vector<ScreenImage*> drawn;

 protected:
  void DrawImage(ScreenImage* image) override { drawn.push_back(image); }
};

// One controller, device and generated data serve the whole suite, so state carries from test to
// test; SetUp resets what the tests change, and the second-creation test must end back on device_.
class ControllerTest : public ::testing::Test {
 protected:
  // The generated data must be entered before the controller loads anything, and creation must
  // come before restoring. An ASSERT failing here only returns from this static function, so
  // TearDownTestSuite must cope with a half-built suite.
  static void SetUpTestSuite() {
    data_ = new InGeneratedData;
    ASSERT_TRUE(data_->Entered());
    device_ = new stub::Device;
    controller_ = new GameController;
    ASSERT_EQ(S_OK, controller_->CreateDeviceResources(device_));
    ASSERT_EQ(S_OK, controller_->RestoreDeviceResources(kWidth / kHeight, kWidth, kHeight));
  }
  // Releases in the reverse order of creation: volatile resources, then device resources, and only
  // then the device and the data they were made from; controller_ is null if setup stopped before
  // making it.
  static void TearDownTestSuite() {
    if (controller_) {
      controller_->ReleaseVolatileResources();
      controller_->DestroyDeviceResources();
    }
    delete controller_;
    delete device_;
    controller_ = nullptr;
    device_ = nullptr;
    delete data_;
    data_ = nullptr;
  }

  // The recorder is installed on the controller, the actors and the weapons so that every sound
  // call lands in one list. NewGame runs before the pause is cleared, and the device calls are
  // cleared last so that the reset's own calls never reach a test.
  void SetUp() override {
    recorded_sound::Clear();
    game().Sound = recorded_sound::Recorder();
    game().Actors->Sound = recorded_sound::Recorder();
    weapons()->Sound = recorded_sound::Recorder();
    OptionsScreen& o = options();
    o.Difficulty = o.Shadow = o.Sound = o.Music = o.MusicChanged = 0;
    game().Menu->MainMenuShown = game().Menu->OptionsShown = game().Menu->TopScoresShown = 0;
    game().NewGame();
    game().Paused = 0;
    device_->calls.clear();
  }

  static GameController& game() { return *controller_; }
  static OptionsScreen& options() { return *controller_->Menu->Options; }
  static PlayerWeapons* weapons() { return PlayerWeapons::Instance(); }

  // Identity camera and the far pick; a nonzero return from Update fails the calling test.
  static void Update(float elapsed) {
    D3DXMATRIX camera;
    D3DXMatrixIdentity(&camera);
    ASSERT_EQ(0, game().Update(kFarPick, nullptr, camera, kWidth / kHeight, elapsed, 1.0f));
  }
  // Draws on the suite's device unless another is given, as the second-creation test does.
  static void Draw(IDirect3DDevice8* device = device_) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ASSERT_EQ(0, game().Draw(kNearPick, kFarPick, nullptr, device, identity, kWidth, identity, kHeight));
  }

  static InGeneratedData* data_;
  static stub::Device* device_;
  static GameController* controller_;
};
InGeneratedData* ControllerTest::data_ = nullptr;
stub::Device* ControllerTest::device_ = nullptr;
GameController* ControllerTest::controller_ = nullptr;

// Time of the model's first root, or -1 when there is no model or root, so that the ASSERT_GE
// checks catch a missing clock.
float ClockOf(AnimatedModel* model) { return model && model->Roots ? model->Roots->Time : -1.0f; }

// The rows fit a speed raised by elapsed/200 on each unpaused frame: 100 one-second frames give 1
// + 100 × 0.005 = 1.5, paused frames leave it at 1, and NewGame puts it back to 1.
TEST_F(ControllerTest, SpeedGrowsOnlyWhileUnpausedAndDrivesTheTrackAndThePath) {
  const struct Row {
    const char* name;
    int frames;
    float elapsed;
    BYTE paused;
    bool newGameAfter;
    float speed;
  } rows[] = {
      {"100 s unpaused", 100, 1.0f, 0, false, 1.5f},
      {"paused", 40, 0.25f, 1, false, 1.0f},
      {"a new game starts at 1", 50, 1.0f, 0, true, 1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game().NewGame();
    game().Paused = row.paused;
    for (int i = 0; i < row.frames; ++i) Update(row.elapsed);
    if (row.newGameAfter) game().NewGame();
    EXPECT_NEAR(row.speed, game().Speed, 1e-4f);
  }

  // One quarter second at speed 1: the speed is raised first, then the
  // track moves 480 and the path 960 ticks a second times the speed.
  game().NewGame();
  game().Paused = 0;
  const float track = ClockOf(game().Actors->TrackModel), path = ClockOf(game().Actors->FlightPathModel);
  ASSERT_GE(track, 0);
  ASSERT_GE(path, 0);
  Update(0.25f);
  // Worked: 1 + 0.25/200 = 1.00125, so the track gains 0.25 × 1.00125 × 480 ≈ 120.15 ticks and the
  // path ≈ 240.3.
  const float speed = 1.0f + 0.25f / 200.0f;
  EXPECT_NEAR(track + 0.25f * speed * 480.0f, ClockOf(game().Actors->TrackModel), 1e-2f);
  EXPECT_NEAR(path + 0.25f * speed * 960.0f, ClockOf(game().Actors->FlightPathModel), 1e-2f);
  // The weapons get the last Update argument as their time and the elapsed time unscaled by the
  // speed.
  EXPECT_EQ(1.0f, weapons()->Time);
  EXPECT_EQ(0.25f, weapons()->Elapsed);
}

// Only Draw applies the request: three draws must leave exactly one call, "stop all" when music is
// off and "music" when it is on, and the flag must end cleared.
TEST_F(ControllerTest, MusicRequestIsAppliedOnceInTheNextFrame) {
  const struct Row {
    BYTE music;
    const char* call;
  } rows[] = {{0, "stop all"}, {1, "music"}};
  for (const Row& row : rows) {
    recorded_sound::calls.clear();
    options().Music = row.music;
    options().MusicChanged = 1;
    Draw();
    Draw();
    Draw();
    // Both kinds are gathered into one list, so an extra call of either kind makes the comparison
    // fail.
    std::vector<std::string> requests = recorded_sound::StartingWith("stop all");
    for (const std::string& call : recorded_sound::StartingWith("music")) requests.push_back(call);
    EXPECT_EQ(std::vector<std::string>{row.call}, requests) << "music " << int(row.music);
    EXPECT_EQ(0, options().MusicChanged);
  }
}

// With everythingPlays the recorder reports each sound as playing, so the halt must stop and then
// rewind each looping sound in this fixed order.
TEST_F(ControllerTest, WhileHaltedTheLoopingSoundsStopAndNoTrackSoundStarts) {
  options().Sound = 1;
  weapons()->Halted = 1;
  recorded_sound::everythingPlays = true;
  Draw();
  std::vector<std::string> stops;
  // rfind with position 0 is a prefix test.
  for (const std::string& call : recorded_sound::calls)
    if (call.rfind("stop ", 0) == 0 || call.rfind("rewind ", 0) == 0) stops.push_back(call);
  std::vector<std::string> expected;
  for (const char* name : {"vag1", "vag2", "vag3", "vag4", "loose1", "loose2", "loose3", "loose4", "airplane"}) {
    expected.push_back(std::string("stop ") + name);
    expected.push_back(std::string("rewind ") + name);
  }
  EXPECT_EQ(expected, stops);
  EXPECT_TRUE(recorded_sound::StartingWith("play vag").empty());

  // Running with sound on, the four track sounds loop every frame from
  // points that the culling measured.
  recorded_sound::calls.clear();
  // Update runs before Draw so that the culling has measured the track sounds' points before they
  // are played.
  recorded_sound::everythingPlays = false;
  weapons()->Halted = 0;
  options().Music = 1;
  Update(0.02f);
  Draw();
  EXPECT_EQ((std::vector<std::string>{"play vag1 0 1", "play vag2 0 1", "play vag3 0 1", "play vag4 0 1"}),
            recorded_sound::StartingWith("play vag"));
  // From a measured, finite distance; out to 20.
  std::vector<std::string> distances;
  for (const std::string& call : recorded_sound::StartingWith("distances vag")) {
    char name[16] = "";
    float minimum = 0, maximum = 0;
    // %15s keeps the name within its 16-byte buffer. Each call becomes a label with a marker for a
    // non-finite minimum or a maximum other than 20, so a failure shows which value was bad.
    ASSERT_EQ(3, std::sscanf(call.c_str(), "distances %15s %f %f", name, &minimum, &maximum)) << call;
    distances.push_back(std::string("distances ") + name + (std::isfinite(minimum) ? "" : " infinite") +
                        (maximum == 20.0f ? "" : " wrong maximum"));
  }
  EXPECT_EQ((std::vector<std::string>{"distances vag1", "distances vag2", "distances vag3", "distances vag4"}),
            distances);
  EXPECT_TRUE(recorded_sound::StartingWith("stop ").empty());
}

// Swaps in a recording display built on the same device and watching the same pause flag. Any menu
// page hides the display, and difficulty 1 switches it to the easy layout.
TEST_F(ControllerTest, TheDisplayShownDependsOnTheMenuPageAndTheDifficulty) {
  Hud* real = game().Display;
  auto* recording = new RecordingHud;
  recording->CreateDeviceResources(device_);
  recording->RestoreDeviceResources();
  recording->WatchPause(&game().Paused);
  game().Display = recording;

  enum Shown { None, Normal, Easy };
  const struct Row {
    BYTE mainMenu, options, scores, difficulty;
    Shown shown;
  } rows[] = {
      {0, 0, 0, 0, Normal}, {0, 0, 0, 1, Easy}, {1, 0, 0, 0, None},
      {0, 1, 0, 1, None},   {0, 0, 1, 0, None}, {1, 1, 1, 1, None},
  };
  for (const Row& row : rows) {
    MenuOverlay& menu = *game().Menu;
    menu.MainMenuShown = row.mainMenu;
    menu.OptionsShown = row.options;
    menu.TopScoresShown = row.scores;
    options().Difficulty = row.difficulty;
    recording->drawn.clear();
    Draw();
    auto drew = [&](ScreenImage* image) {
      return std::find(recording->drawn.begin(), recording->drawn.end(), image) != recording->drawn.end();
    };
    Shown shown = None;
    // No score panel means nothing was shown; a panel drawn with either plus marker means the easy
    // display.
    if (drew(recording->ScorePanel)) shown = drew(recording->PlusImage) || drew(recording->DoublePlusImage) ? Easy : Normal;
    EXPECT_EQ(row.shown, shown) << int(row.mainMenu) << int(row.options) << int(row.scores) << int(row.difficulty);
  }

  // The real display goes back before the recording one is destroyed, so later tests draw with the
  // real one.
  game().Display = real;
  recording->DestroyDeviceResources();
  delete recording;
}

// The rows fit a crosshair at the whole-pixel centre minus 16 scaled by width/1280. Worked: 641
// wide gives a centre of 320 and 320 − 16 × 641/1280 ≈ 311.99; 499 high gives 249 − 8.0125.
TEST_F(ControllerTest, TheCrosshairIsCentredOnTheAimingPixel) {
  const struct Row {
    float width, height, x, y;
  } rows[] = {
      {1280, 1024, 624, 496},
      {640, 499, 312, 241},
      {641, 499, 320 - 16 * 641 / 1280.0f, 249 - 16 * 641 / 1280.0f},
  };
  for (const Row& row : rows) {
    D3DXVECTOR2 aim = GameController::AimPosition(row.width, row.height);
    EXPECT_FLOAT_EQ(row.x, aim.x) << row.width;
    EXPECT_FLOAT_EQ(row.y, aim.y) << row.height;
  }
}

// The index of the first call matching, or -1.
template <typename Match>
int FirstCall(const std::vector<DeviceCall>& calls, Match match, int from = 0) {
  // A negative start is read as 0; the search moves forward only.
  for (int i = std::max(from, 0); i < int(calls.size()); ++i)
    if (match(calls[size_t(i)])) return i;
  return -1;
}

// Each pass is found by its first device call: the level's first indexed draw, the stencil clear,
// the draws from the shadow and dim quads, and the first 28-byte-stride draw (the screen images).
// Shadows bring the stencil clear and shadow quad, and a halt brings the dim quad.
TEST_F(ControllerTest, AFrameRunsItsPassesInOrderAndLeavesTheStatesAsTheNextFrameExpects) {
  for (BYTE shadow : {0, 1})
    for (BYTE halted : {0, 1}) {
      SCOPED_TRACE("shadow " + std::to_string(shadow) + " halted " + std::to_string(halted));
      options().Shadow = shadow;
      weapons()->Halted = halted;
      game().Menu->MainMenuShown = 0;
      D3DXMATRIX camera;
      D3DXMatrixIdentity(&camera);
      Update(0.02f);
      device_->calls.clear();
      Draw();
      const std::vector<DeviceCall>& calls = device_->calls;
      const IDirect3DVertexBuffer8* shadowQuad = game().ShadowQuad;
      const IDirect3DVertexBuffer8* dimQuad = game().DimQuad;

      const int level = FirstCall(calls, [](const DeviceCall& c) { return c.kind == DeviceCall::DrawIndexed; });
      const int stencil = FirstCall(calls, [](const DeviceCall& c) {
        return c.kind == DeviceCall::Clear && c.state == D3DCLEAR_STENCIL;
      });
      const int quad = FirstCall(calls, [&](const DeviceCall& c) { return c.kind == DeviceCall::Draw && c.stream == shadowQuad; });
      const int dim = FirstCall(calls, [&](const DeviceCall& c) { return c.kind == DeviceCall::Draw && c.stream == dimQuad; });
      const int screen = FirstCall(calls, [](const DeviceCall& c) { return c.kind == DeviceCall::Draw && c.stride == 28; });
      ASSERT_GE(level, 0);
      ASSERT_GE(screen, 0);
      EXPECT_EQ(shadow == 1, stencil >= 0);
      EXPECT_EQ(shadow == 1, quad >= 0);
      EXPECT_EQ(halted == 1, dim >= 0);
      if (shadow) {
        EXPECT_LT(level, stencil);
        EXPECT_LT(stencil, quad);
        // The volumes are drawn twice, front faces then back faces.
        int volumes = 0;
        // The DrawUP calls between the stencil clear and the shadow quad are the volumes; an even
        // count fits two passes over the same volumes.
        for (int i = stencil; i < quad; ++i) volumes += calls[size_t(i)].kind == DeviceCall::DrawUP;
        EXPECT_GT(volumes, 0);
        EXPECT_EQ(0, volumes % 2);
        // Level frame 24 follows the shadows.
        EXPECT_GE(FirstCall(calls, [](const DeviceCall& c) { return c.kind == DeviceCall::DrawIndexed; }, quad), 0);
      }
      // With shadows the quad is the last 3D pass, otherwise the level.
      const int last3d = shadow ? quad : level;
      if (halted) {
        EXPECT_LT(last3d, dim);
        EXPECT_LT(dim, screen);
      }
      EXPECT_LT(last3d, screen);

      // The shadow and dimming passes give back the states the rest of the
      // frame and the next one draw with (level frames, frame 24 among them,
      // switch blending on and leave it so).
      std::map<DWORD, DWORD> last;
      for (const DeviceCall& c : calls)
        if (c.kind == DeviceCall::RenderState) last[c.state] = c.value;
      std::map<D3DRENDERSTATETYPE, DWORD> expected;
      if (shadow)
        expected = {{D3DRS_STENCILENABLE, FALSE}, {D3DRS_ZWRITEENABLE, TRUE}, {D3DRS_ZENABLE, TRUE},
                    {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_FOGENABLE, TRUE}};
      if (halted) {
        expected[D3DRS_ALPHABLENDENABLE] = FALSE;
        expected[D3DRS_FOGENABLE] = FALSE;
      }
      for (const auto& [state, value] : expected) {
        auto set = last.find(state);
        ASSERT_NE(last.end(), set) << "render state " << state << " never set";
        EXPECT_EQ(value, set->second) << "render state " << state;
      }
    }
}

// The copy is posed with the same clock as the controller's path; each frame the copy's box,
// tested against the frustum, must match the Visible flag the controller's Update set, and both
// outcomes must occur.
TEST_F(ControllerTest, TheAirplaneIsCulledWhereItsPathHasTakenIt) {
  // A second copy of the path, posed by drawing it, tells where the
  // airplane really is at each frame.
  stub::Device device;
  AnimatedModel path("run2.x", &device);
  ASSERT_EQ(S_OK, path.Load());
  path.SetTime(ClockOf(game().Actors->FlightPathModel));
  // Depth-first search over every root's frame tree for the frame named "samolet"; returns null
  // when there is none.
  auto findPlane = [](AnimatedModel* model) -> ModelFrame* {
    std::vector<ModelFrame*> stack;
    for (ModelRoot* root = model->Roots; root; root = root->Next)
      if (root->Frame) stack.push_back(root->Frame);
    while (!stack.empty()) {
      ModelFrame* f = stack.back();
      stack.pop_back();
      if (f->Name && std::string(f->Name) == "samolet") return f;
      for (ModelFrame* c = f->FirstChild; c; c = c->Sibling) stack.push_back(c);
    }
    return nullptr;
  };
  ModelFrame* plane = findPlane(&path);
  ModelFrame* controllerPlane = findPlane(game().Actors->FlightPathModel);
  ASSERT_NE(nullptr, plane);
  ASSERT_NE(nullptr, controllerPlane);

  // Looking ahead and up a little, where the airplane passes now and then.
  D3DXMATRIX camera;
  D3DXMatrixRotationX(&camera, -0.35f);
  int inView = 0, outOfView = 0;
  for (int frame = 0; frame < 400; ++frame) {
    path.Draw();
    ASSERT_EQ(0, game().Update(kFarPick, nullptr, camera, kWidth / kHeight, 0.1f, 1.0f));
    WorldBox box = ComputeWorldBox(plane->BoxMin, plane->BoxMax, plane->Combined);
    const bool expected = ViewFrustum::Instance()->IntersectsBox(box.Corners, box.Centre, box.HalfExtents);
    ASSERT_EQ(expected, controllerPlane->Visible != 0) << "frame " << frame;
    (expected ? inView : outOfView)++;
    // Speed is read after this frame's Update has raised it, keeping the copy in step with the
    // controller's path for the next frame.
    path.AdvanceTime(0.1f * game().Speed / 5.0f);
  }
  EXPECT_GT(inView, 0);
  EXPECT_GT(outOfView, 0);
}

// Clicks land in menu coordinates scaled by s = 640/1280 = 0.5, so the start button is hit at
// (320, 84). The start resets the speed to 1 and clears the halt and the main page, as NewGame
// does.
TEST_F(ControllerTest, TheMenuAndTheDisplayAreLinkedToTheController) {
  MenuOverlay& menu = *game().Menu;
  // The start button of the main page starts a game through the controller.
  menu.ScoreCheckPending = 0;
  weapons()->Halted = 1;
  game().Speed = 3.0f;
  menu.MainMenuShown = 1;
  menu.ClickPending = 1;
  const float s = kWidth / 1280.0f;
  menu.Draw(kWidth, kHeight, kWidth / 2, 138 * s + 30 * s, 0.01f, 640, 480, false);
  EXPECT_EQ(1.0f, game().Speed);
  EXPECT_EQ(0, weapons()->Halted);
  EXPECT_EQ(0, menu.MainMenuShown);

  // The pause flag reaches the menu (the pause page's resume button clears
  // it) and the display (only the score panel and the score while paused).
  auto screenDraws = [&] {
    device_->calls.clear();
    Draw();
    int count = 0;
    // Draws with a 28-byte stride are the screen images.
    for (const DeviceCall& c : device_->calls) count += c.kind == DeviceCall::Draw && c.stride == 28;
    return count;
  };
  const int playing = screenDraws();
  game().Paused = 1;
  weapons()->Halted = 1;
  const int paused = screenDraws();
  EXPECT_EQ(2 + 2, paused) << "banner, logo, panel and the score's one digit";
  EXPECT_GT(playing, paused);

  menu.ClickPending = 1;
  // The resume button is hit at (20, 474) on the 640 by 499 screen.
  menu.Draw(kWidth, kHeight, 40 * s, kHeight - 50 * s, 0.01f, 640, 480, false);
  EXPECT_EQ(0, game().Paused);
  EXPECT_EQ(0, weapons()->Halted);
}

// Builds state before the device goes: a score, a shot in flight, altered ammo and two menu pages.
// After a full destroy and a fresh creation on a new device, all of it must survive, and the same
// image and track objects must move onto the new device.
TEST_F(ControllerTest, ASecondCreationOnANewDeviceKeepsTheGameGoing) {
  MenuOverlay& menu = *game().Menu;
  game().Actors->Score = 7;
  // A shot in flight: fired, launched at the end of the gun's action.
  weapons()->FireRequested = 1;
  // Up to ten frames of 0.1 s, stopping as soon as a shot is in flight.
  for (int frame = 0; frame < 10 && weapons()->Shots.empty(); ++frame) {
    Update(0.1f);
    Draw();
  }
  ASSERT_FALSE(weapons()->Shots.empty()) << "nothing was fired";
  weapons()->Ammo[0] = 13;
  menu.MainMenuShown = 1;
  menu.OptionsShown = 1;
  options().VideoModeChanged = 0;
  options().MusicChanged = 0;
  // The track clock is read after this frame so the rebuild can be checked to keep it exactly.
  Update(0.5f);
  const size_t shots = weapons()->Shots.size();
  const float track = ClockOf(game().Actors->TrackModel);
  ScreenImage* logo = game().LogoImage;

  // The device goes (as when the fall-back to a window makes a new one).
  game().ReleaseVolatileResources();
  game().DestroyDeviceResources();
  stub::Device second;
  ASSERT_EQ(S_OK, game().CreateDeviceResources(&second));
  ASSERT_EQ(S_OK, game().RestoreDeviceResources(kWidth / kHeight, kWidth, kHeight));
  EXPECT_EQ(7, game().Actors->GetScore());
  EXPECT_EQ(13, weapons()->Ammo[0]);
  EXPECT_EQ(shots, weapons()->Shots.size());
  EXPECT_EQ(1, menu.MainMenuShown);
  EXPECT_EQ(1, menu.OptionsShown);
  EXPECT_EQ(0, options().VideoModeChanged) << "a rebuild asks for no new display mode";
  EXPECT_EQ(0, options().MusicChanged);
  EXPECT_EQ(logo, game().LogoImage);
  EXPECT_EQ(&second, game().LogoImage->Device);
  EXPECT_FLOAT_EQ(track, ClockOf(game().Actors->TrackModel)) << "the track goes on where it was";
  EXPECT_EQ(&second, game().Actors->TrackModel->Device);
  device_->calls.clear();
  Draw(&second);
  EXPECT_TRUE(device_->calls.empty()) << "nothing draws on the device that went";
  int drawn = 0;
  for (const DeviceCall& c : second.calls) drawn += c.kind == DeviceCall::DrawIndexed;
  EXPECT_GT(drawn, 0);

  // Back on the suite's device for the other tests.
  game().ReleaseVolatileResources();
  game().DestroyDeviceResources();
  ASSERT_EQ(S_OK, game().CreateDeviceResources(device_));
  ASSERT_EQ(S_OK, game().RestoreDeviceResources(kWidth / kHeight, kWidth, kHeight));
}

// With vertex buffers failing, creation stops with E_FAIL before making the actors, menu or
// display. Restore, Update, Draw, NewGame and release must then still run and report success with
// those parts null.
TEST(ControllerCreation, AQuadThatCannotBeMadeStopsTheBuildAndLaterPassesSkipWhatIsMissing) {
  stub::Device device;
  device.failVertexBuffers = true;
  GameController game;
  EXPECT_EQ(E_FAIL, game.CreateDeviceResources(&device));
  EXPECT_EQ(nullptr, game.Actors);
  EXPECT_EQ(nullptr, game.Menu);
  EXPECT_EQ(nullptr, game.Display);
  EXPECT_EQ(S_OK, game.RestoreDeviceResources(1.25f, 640, 512));
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(0, game.Update(kFarPick, nullptr, identity, 1.25f, 0.1f, 1.0f));
  EXPECT_EQ(0, game.Draw(kNearPick, kFarPick, nullptr, &device, identity, 640, identity, 512));
  game.NewGame();
  game.ReleaseVolatileResources();
  game.DestroyDeviceResources();
}

// Two calls to Instance give one object, and before any creation it has no menu or scene, is not
// paused and has speed 1.
TEST(ControllerCreation, TheSingletonStartsWithDefinedFields) {
  GameController* game = GameController::Instance();
  EXPECT_EQ(game, GameController::Instance());
  EXPECT_EQ(nullptr, game->Menu);
  EXPECT_EQ(nullptr, game->Scene);
  EXPECT_EQ(0, game->Paused);
  EXPECT_EQ(1.0f, game->Speed);
}

}  // namespace
