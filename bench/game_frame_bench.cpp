// The game's frame on the real device (Mesa's software rasteriser, under
// Xvfb in CI) with the generated data, at 640x499 and 1280x1024: ms per
// frame, mean and 95th percentile, for
// - a frame that only clears and presents;
// - the frame of play: the view turns through a recorded sweep (ahead,
//   up at the awning, round to the prize stall behind and back), the three
//   guns take turns, one a sweep, and fire on a fixed schedule, so that
//   shots fly, hit and sound, with sound and music playing (on SDL's dummy
//   output in CI);
// - the still view: the view the data set was tuned for, nothing fired;
// - the frame of play with shadows off;
// - a replay of the frames of one sweep of play, recorded, through plain GL
//   buffer objects: the floor the rasteriser allows for those frames. The
//   replay draws what GL was asked to draw: the same triangles, cut as the
//   frame cut them to the stencil's written extent, with the same depth,
//   stencil, colour-write and scissor state, and the frame's clears of the
//   stencil. It leaves out texturing, lighting, fog, blending and alpha
//   testing, every other state change between draws, and the processor's
//   work of the frame (the game, the vertex conversion, the uploads of
//   changed buffers and textures): vertex colours only. Each recorded
//   frame's geometry is uploaded once, before anything is timed.
// Every measured run of every pass is one whole sweep's frames, so that the
// frame of play and its replay time the same places of the sweep, each
// look weighing alike; --frame_rounds=N measures N sweeps of each pass,
// taking turns. At each size a sweep of play is first recorded and
// replayed once, unmeasured, so that no measured frame pays for first
// uploads or the rasteriser's new shaders.
// Every measured run is checked, and a run whose checks fail fails the
// benchmark: no call to the device may fail (the game's draw looks at no
// result, the device counts them); each frame of play must draw within a
// band of the draws and triangles of the recorded frame at the same place
// of the sweep, and shots fired in that run must fly; the replay must draw
// every frame from what was uploaded before and upload nothing while it is
// timed; and one more frame of the pass must draw (the device was asked
// for draws and the picture read back is not all the clear colour). A run
// that measures no pass at all fails too. PELMORA_FRAME_BENCH_FAULT puts a
// fault in, to see a check fail (below).
// A table side by side, with the ratios, follows the benchmark's own
// report, and one of the processor time each frame took.
// bench/run_frame_bench.sh runs it as a two-core player's machine would.
#include <benchmark/benchmark.h>
#include <d3d8.h>
#include <d3dx8.h>
#include <time.h>
#include <unistd.h>
#include <valgrind/callgrind.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/GameController.h"
#include "game/OptionsScreen.h"
#include "game/PlayerWeapons.h"
#include "gameapp/GameApp.h"
#include "gameapp/MouseLook.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/FrameRecorder.h"
#include "platform/entry/HeapPolicy.h"
#include "sound/GameSound.h"
#include "support/Settings.h"
#include "tests/support/WindowedPresent.h"

namespace {

constexpr float kElapsed = 1.0f / 60;  // each frame steps the game by one 60 Hz frame
constexpr int kWarmUpFrames = 20;      // the first frames at a size, before its memory is read

// The recorded sweep of the frame of play: where the player looks, in the
// mouse look's degrees (yaw turns left, pitch up), turning from one to the
// next in kFramesPerLook frames, the last leading back to the first.
struct Look {
  float yaw, pitch;
};
constexpr Look kSweep[] = {
    {0, 0},       // the track ahead
    {0, 65},      // up at the awning
    {60, 20},     // left, over the side wall
    {120, 0},     // the stalls round the fairground
    {180, -15},   // back at the prize stall
    {180, 30},    // up behind
    {240, -5},    // the kiosk and the benches
    {300, 10},    // right
    {330, 45},    // up over the right
};
constexpr int kLooks = int(sizeof kSweep / sizeof kSweep[0]);
constexpr int kFramesPerLook = 12;
// Every measured run of every pass is this many frames: one whole sweep,
// so that every look weighs alike on every side.
constexpr int kSweepFrames = kLooks * kFramesPerLook;

Look SweepAt(int at) {
  const int key = at / kFramesPerLook;
  const Look from = kSweep[key];
  Look to = kSweep[(key + 1) % kLooks];
  if (key + 1 == kLooks) to.yaw += 360;  // on round to the start, not back
  const float t = float(at % kFramesPerLook) / kFramesPerLook;
  return {std::fmod(from.yaw + (to.yaw - from.yaw) * t, 360.0f), from.pitch + (to.pitch - from.pitch) * t};
}

// The firing schedule, the same in every sweep but for the gun: each sweep
// asks for the next gun in turn on its first frame (the change of guns
// takes about half the sweep), the trigger is pulled every kFramesPerPull
// frames and the machine gun's is held.
// Without triggers the guns still change but none is fired, and no pull
// is left pending.
constexpr int kFramesPerPull = 12;
void FireOnSchedule(int sweep, int at, bool triggers) {
  PlayerWeapons* weapons = PlayerWeapons::Instance();
  constexpr int guns[] = {Bazooka, MachineGun, Cannon};
  const int gun = guns[sweep % 3];
  if (at == 0 && weapons->CurrentWeapon != gun) weapons->RequestWeapon(gun);
  if (!triggers) weapons->FireRequested = 0;
  else if (at % kFramesPerPull == 0) weapons->FireRequested = 1;
  weapons->FireHeld = triggers && gun == MachineGun ? 1 : 0;
}

// How far a measured frame of play may stray from the recorded frame at the
// same place of the sweep, in draws and in triangles, as a fraction of the
// recorded frame's: the animals have moved on and other shots fly, which
// moved them by less than a fifth in the sweeps seen; a frame that leaves
// out the level or the animals falls far below.
constexpr double kPlayBand = 0.4;

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

enum class Pass { ClearAndPresent, Play, StillView, NoShadows, GlReplay };
constexpr Pass kPasses[] = {Pass::ClearAndPresent, Pass::Play, Pass::StillView, Pass::NoShadows, Pass::GlReplay};
const char* const kPassNames[] = {"clear and present", "frame of play", "still view", "shadows off", "GL replay"};
const char* const kPassKeys[] = {"clear_present", "full", "still", "no_shadows", "gl_replay"};

// PELMORA_FRAME_BENCH_FAULT puts one fault into the measured frames, so that
// the checks can be seen to catch it: "stop-firing" (from the measured frames
// on the guns change but no trigger is pulled), "hide-level" (the frame of play draws neither the
// level nor the animals), "failing-draw-call" (a call inside the game's
// draw fails), "replay-upload" (the replay uploads each frame it draws).
enum class Fault { None, StopFiring, HideLevel, FailingDrawCall, ReplayUpload };
Fault FaultAsked() {
  const char* name = std::getenv("PELMORA_FRAME_BENCH_FAULT");
  if (!name || !*name) return Fault::None;
  const std::pair<const char*, Fault> faults[] = {{"stop-firing", Fault::StopFiring},
                                                  {"hide-level", Fault::HideLevel},
                                                  {"failing-draw-call", Fault::FailingDrawCall},
                                                  {"replay-upload", Fault::ReplayUpload}};
  for (const auto& [key, fault] : faults)
    if (std::strcmp(name, key) == 0) return fault;
  std::fprintf(stderr, "game_frame_bench: unknown PELMORA_FRAME_BENCH_FAULT %s\n", name);
  std::exit(2);
}
const Fault kFault = FaultAsked();

// The window, the device and the loaded game at one back-buffer size, set
// up as the game application sets them after creating its device, warmed
// up and with one sweep of play recorded for the replay. The first failed
// call is kept in Error().
class GameWorld {
 public:
  // The window, device and game at this size: made at the first call,
  // afterwards the window is resized and the device reset, as when the
  // player picks another resolution. Then the size is warmed up: a few
  // frames of play, after which the resident memory is read, then a whole
  // sweep of play, recorded, uploaded and replayed once, so that every look
  // has been drawn (its textures and buffers are in GL and the rasteriser
  // has built its shaders) before anything is measured.
  bool SetSize(UINT width, UINT height) {
    if (device_ && width == width_ && height == height_) return true;
    if (!device_ && !Create(width, height)) return false;
    recorded_.clear();
    if (device_ && width_ != 0) {
      Device()->Backend()->UploadReplay({});
      game_->ReleaseVolatileResources();
      SetWindowPos(window_, nullptr, 0, 0, int(width), int(height), SWP_NOZORDER | SWP_NOMOVE);
      PumpMessages();
      D3DPRESENT_PARAMETERS present = WindowedPresent(width, height, window_);
      if (!Check(device_->Reset(&present), "Reset")) return false;
    }
    width_ = width;
    height_ = height;
    if (!Check(GameApp::SetFixedRenderStates(device_, float(width) / float(height), &projection_),
               "the fixed render states"))
      return false;
    if (!Check(game_->RestoreDeviceResources(float(width) / float(height), float(width), float(height)),
               "the game's restore"))
      return false;
    const uint64_t failedBefore = Device()->FailedCalls();
    // The end of a sweep, so that the recorded sweep begins as every other.
    for (int at = kSweepFrames - kWarmUpFrames; at < kSweepFrames; ++at) {
      Draw(Pass::Play, at);
      Present();
    }
    residentKb_ = ResidentKb();
    RecordSweep();
    if (Device()->FailedCalls() != failedBefore) Fail(FailedCallsSince(failedBefore) + " while warming up");
    return error_.empty();
  }

  void Close() {
    if (shortQuad_) shortQuad_->Release();
    shortQuad_ = nullptr;
    if (game_ && device_) game_->DestroyDeviceResources();
    ShutdownSound();
    if (device_) device_->Release();
    if (direct3d_) direct3d_->Release();
    if (window_) DestroyWindow(window_);
    UnregisterClassA(kClassName, nullptr);
    device_ = nullptr;
    direct3d_ = nullptr;
    window_ = nullptr;
  }

  // Frame `at` of the sweep of the pass, not yet presented.
  void Draw(Pass pass, int at) {
    switch (pass) {
      case Pass::ClearAndPresent: Clear(); break;
      case Pass::Play:
      case Pass::NoShadows: {
        if (at == 0) ++sweeps_;
        FireOnSchedule(sweeps_, at, !measuring_ || kFault != Fault::StopFiring);
        GameFrame(SweepAt(at), pass == Pass::Play);
        break;
      }
      case Pass::StillView: {
        PlayerWeapons::Instance()->FireHeld = 0;
        GameFrame({0, 0}, true);
        break;
      }
      case Pass::GlReplay: {
        Clear();
        const d3d8::RecordedFrame& frame = recorded_[size_t(at)].recorder.frame;
        if (measuring_ && kFault == Fault::ReplayUpload) Device()->Backend()->UploadReplay({&frame});
        if (!Device()->Backend()->Replay(frame)) replayMissed_ = true;
        break;
      }
    }
  }

  void Present() { Check(device_->Present(nullptr, nullptr, nullptr, nullptr), "Present"); }

  // A measured run of a pass begins: what its frames are checked against.
  void BeginRun() {
    measuring_ = true;
    runFailedCalls_ = Device()->FailedCalls();
    runUploads_ = Device()->Backend()->ReplayUploads();
    runStart_ = time_;
    shotFrames_ = 0;
    replayMissed_ = false;
    outOfBand_.clear();
  }

  // After frame `at` of a measured run, drawn and presented: whether shots
  // fired in this run are in flight, and for the frame of play, whether it
  // drew what the recorded frame at the same place of the sweep drew.
  void CheckFrame(Pass pass, int at) {
    if (pass != Pass::Play && pass != Pass::NoShadows) return;
    for (const Shot& shot : PlayerWeapons::Instance()->Shots)
      if (shot.LaunchTime > runStart_) {
        ++shotFrames_;
        break;
      }
    if (pass != Pass::Play || !outOfBand_.empty()) return;
    const d3d8::Device::DrawCounts& now = Device()->Drawn();
    const uint64_t draws = now.draws - frameStart_.draws, triangles = now.triangles - frameStart_.triangles;
    const d3d8::Device::DrawCounts& want = recorded_[size_t(at)].drawn;
    auto outside = [](uint64_t got, uint64_t recorded) {
      return double(got) < double(recorded) * (1 - kPlayBand) || double(got) > double(recorded) * (1 + kPlayBand);
    };
    if (outside(draws, want.draws) || outside(triangles, want.triangles)) {
      char text[160];
      using Count = unsigned long long;
      std::snprintf(text, sizeof text,
                    "frame %d of the sweep drew %llu draws and %llu triangles, recorded %llu and %llu", at,
                    Count(draws), Count(triangles), Count(want.draws), Count(want.triangles));
      outOfBand_ = text;
    }
  }

  // The measured run is over: one more frame of the pass, checked. Empty
  // when every check holds, else why not: it asked the device for draws and
  // left something other than the clear colour in the back buffer, no call
  // to the device failed, the replay drew every frame and uploaded nothing,
  // the frame of play had shots of this run in flight and drew within the
  // band of the recorded frames.
  std::string EndRun(Pass pass) {
    measuring_ = false;
    std::string broken;
    auto add = [&](const std::string& why) { broken += (broken.empty() ? "" : "; ") + why; };
    if (Device()->FailedCalls() != runFailedCalls_) add(FailedCallsSince(runFailedCalls_));
    if (Device()->Backend()->ReplayUploads() != runUploads_)
      add("the replay uploaded " + std::to_string(Device()->Backend()->ReplayUploads() - runUploads_) +
          " frames while it was timed");
    if (replayMissed_) add("the replay was asked for a frame it had not uploaded");
    if ((pass == Pass::Play || pass == Pass::NoShadows) && shotFrames_ == 0) add("no shots of this run in flight");
    if (!outOfBand_.empty()) add(outOfBand_);
    if (pass != Pass::ClearAndPresent) {
      const uint64_t drawsBefore = Device()->Drawn().draws;
      Draw(pass, kSweepFrames - 1);
      const bool drew = Device()->Drawn().draws != drawsBefore || pass == Pass::GlReplay;
      const long drawnPixels = PixelsNotCleared();
      Present();
      if (!drew) add("no draws");
      if (drawnPixels == 0) add("the picture is all the clear colour");
      if (drawnPixels < 0) add("the back buffer could not be read");
    }
    if (PlayerWeapons::Instance()->Halted) add("the game halted");
    if (!error_.empty()) add(error_);
    return broken;
  }

  // Marks where the next frame's draws start.
  void StartFrame() { frameStart_ = Device()->Drawn(); }

  const std::string& Error() const { return error_; }
  long ResidentKbAfterWarmUp() const { return residentKb_; }
  // The recorded frames' draws and triangles, per frame on average.
  std::pair<double, double> RecordedPerFrame() const {
    double draws = 0, triangles = 0;
    for (const Recorded& r : recorded_) {
      draws += double(r.recorder.frame.draws.size());
      triangles += double(r.recorder.frame.indices.size() / 3);
    }
    return {draws / double(recorded_.size()), triangles / double(recorded_.size())};
  }

 private:
  static constexpr const char* kClassName = "PelmoraFrameBench";

  // A frame of play of the recorded sweep, and what the device drew for it.
  struct Recorded {
    d3d8::FrameRecorder recorder;
    d3d8::Device::DrawCounts drawn;
  };

  static void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }

  d3d8::Device* Device() { return static_cast<d3d8::Device*>(device_); }

  std::string FailedCallsSince(uint64_t before) {
    return std::to_string(Device()->FailedCalls() - before) + " calls to the device failed";
  }

  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    std::fprintf(stderr, "game_frame_bench: %s\n", why.c_str());
    return false;
  }

  // Keeps the first failed call.
  bool Check(HRESULT result, const char* call) {
    if (SUCCEEDED(result)) return true;
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (0x%08lX)", call, static_cast<unsigned long>(result));
    return Fail(text);
  }

  void Clear() {
    Check(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, GameApp::ClearColour, 1.0f, 0), "Clear");
  }

  // One sweep of play, each frame recorded with what the device drew for
  // it; the recording uploaded for the replay and replayed once, so that
  // the rasteriser has built the replay's shaders before it is timed.
  void RecordSweep() {
    recorded_ = std::vector<Recorded>(kSweepFrames);
    for (int at = 0; at < kSweepFrames; ++at) {
      Recorded& r = recorded_[size_t(at)];
      Device()->SetFrameRecorder(&r.recorder);
      const d3d8::Device::DrawCounts before = Device()->Drawn();
      Draw(Pass::Play, at);
      r.drawn = {Device()->Drawn().draws - before.draws, Device()->Drawn().triangles - before.triangles};
      Device()->SetFrameRecorder(nullptr);
      Present();
    }
    std::vector<const d3d8::RecordedFrame*> frames;
    for (const Recorded& r : recorded_) frames.push_back(&r.recorder.frame);
    Device()->Backend()->UploadReplay(frames);
    for (int at = 0; at < kSweepFrames; ++at) {
      Draw(Pass::GlReplay, at);
      Present();
    }
    if (replayMissed_) Fail("the replay did not draw its recorded frames");
  }

  // One frame of the running game looking this way, as the game
  // application steps and draws it: the mouse look's view and aiming
  // points through the centre, update, music, clear, draw.
  void GameFrame(Look look, bool shadows) {
    PumpMessages();
    const D3DXMATRIX view = LookViewRotation(look.yaw, look.pitch);
    const D3DXMATRIX camera = LookCameraRotation(look.yaw, look.pitch);
    Check(device_->SetTransform(D3DTS_VIEW, &view), "SetTransform");
    D3DXVECTOR3 farPick, nearPick;
    LookPickPoints(float(width_) / 2, float(height_) / 2, float(width_), float(height_), projection_, view, &farPick,
                   &nearPick);
    time_ += kElapsed;
    Check(game_->Update(farPick, window_, camera, float(width_) / float(height_), kElapsed, time_), "the game's update");
    game_->Menu->Options->Shadow = shadows ? 1 : 0;
    UpdateSound();
    Check(device_->SetRenderState(D3DRS_FOGENABLE, FALSE), "SetRenderState");
    Clear();
    Check(device_->BeginScene(), "BeginScene");
    // The game's draw reports no failure of its own: the device counts them.
    InjectDrawFault(true);
    game_->Draw(nearPick, farPick, window_, device_, camera, float(width_), view, float(height_));
    InjectDrawFault(false);
    Check(device_->EndScene(), "EndScene");
  }

  // Puts in, or takes out again, a fault of the game's draw asked for by
  // PELMORA_FRAME_BENCH_FAULT, while a run is measured.
  void InjectDrawFault(bool in) {
    if (!measuring_) return;
    if (kFault == Fault::HideLevel) {
      std::swap(hiddenScene_, game_->Scene);
      std::swap(hiddenActors_, game_->Actors);
    } else if (kFault == Fault::FailingDrawCall) {
      // A shadow quad too short for its draw.
      if (in && !shortQuad_)
        Check(device_->CreateVertexBuffer(sizeof(QuadVertex), D3DUSAGE_WRITEONLY, QuadVertexFvf, D3DPOOL_MANAGED,
                                          &shortQuad_),
              "CreateVertexBuffer");
      std::swap(shortQuad_, game_->ShadowQuad);
    }
  }

  // Pixels of the back buffer not of the clear colour; -1 when it cannot
  // be read.
  long PixelsNotCleared() {
    IDirect3DSurface8* surface = nullptr;
    if (!Check(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), "GetBackBuffer")) return -1;
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    long count = -1;
    if ((desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8) &&
        Check(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), "LockRect")) {
      count = 0;
      for (UINT y = 0; y < desc.Height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                size_t(y) * size_t(locked.Pitch));
        for (UINT x = 0; x < desc.Width; ++x) count += (row[x] & 0xFFFFFF) != (GameApp::ClearColour & 0xFFFFFF);
      }
      Check(surface->UnlockRect(), "UnlockRect");
    }
    surface->Release();
    return count;
  }

  bool Create(UINT width, UINT height) {
    if (chdir(PELMORA_DATA_DIR) != 0) return Fail("no generated data in " PELMORA_DATA_DIR);
    if (!SetSettingsFile("./tavrel.ini")) return Fail("no tavrel.ini in " PELMORA_DATA_DIR);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, kClassName, "Pelmora frame", WS_POPUP | WS_VISIBLE, 0, 0, int(width), int(height),
                              nullptr, nullptr, nullptr, nullptr);
    if (!window_) return Fail("no window");
    direct3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    if (!direct3d_) return Fail("no Direct3D");
    D3DPRESENT_PARAMETERS present = WindowedPresent(width, height, window_);
    if (!Check(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, D3DCREATE_MIXED_VERTEXPROCESSING,
                                       &present, &device_),
               "CreateDevice"))
      return false;
    game_ = GameController::Instance();
    if (!Check(game_->CreateDeviceResources(device_), "the game's load")) return false;
    if (!game_->Menu || !game_->Menu->Options) return Fail("the game did not load");
    // A game under way with sound and music, on the easy setting so that
    // the schedule never runs out of ammunition; shadows as each pass asks.
    InitSound();
    if (IsSoundPackMissing()) return Fail("no sound pack in the data");
    OptionsScreen* options = game_->Menu->Options;
    options->Sound = 1;
    options->Music = 1;
    options->MusicChanged = 1;  // the first frame starts the music
    options->Difficulty = 1;
    game_->NewGame();
    game_->Paused = 0;
    width_ = 0;  // restored by the caller
    return PlayerWeapons::Instance()->Halted == 0 || Fail("the new game is halted");
  }

  HWND window_ = nullptr;
  IDirect3D8* direct3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  UINT width_ = 0, height_ = 0;
  D3DXMATRIX projection_;
  float time_ = 0;
  int sweeps_ = 0;  // sweeps of play begun
  long residentKb_ = 0;
  GameController* game_ = nullptr;
  std::vector<Recorded> recorded_;
  std::string error_;
  // The measured run under way, if any, and what its checks gather.
  bool measuring_ = false;
  uint64_t runFailedCalls_ = 0, runUploads_ = 0;
  float runStart_ = 0;
  int shotFrames_ = 0;
  bool replayMissed_ = false;
  std::string outOfBand_;
  d3d8::Device::DrawCounts frameStart_;
  LevelScene* hiddenScene_ = nullptr;
  ActorManager* hiddenActors_ = nullptr;
  IDirect3DVertexBuffer8* shortQuad_ = nullptr;
};

GameWorld world;

bool runFailed = false;

struct Timing {
  double mean = 0, median = 0, p95 = 0;
  // Processor time per frame: every thread of the process (the rasteriser's
  // included) and the main thread alone. Unlike the clock, it hardly grows
  // on a machine busy with other work.
  double cpuAll = 0, cpuMain = 0;
};

double CpuMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

// The frames of one measured run of a pass, and the processor time they took.
struct Run {
  std::vector<double> ms;
  double cpuAllMs = 0, cpuMainMs = 0;
};

Timing Summarise(const Run& run) {
  Timing t;
  std::vector<double> ms = run.ms;
  for (double m : ms) t.mean += m;
  t.mean /= double(ms.size());
  std::sort(ms.begin(), ms.end());
  t.median = ms[ms.size() / 2];
  t.p95 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
  t.cpuAll = run.cpuAllMs / double(ms.size());
  t.cpuMain = run.cpuMainMs / double(ms.size());
  return t;
}

using Size = std::pair<UINT, UINT>;
// Each round's run of each pass.
std::map<std::tuple<Size, Pass, int>, Run> runs;
std::map<Size, long> residentKb;

void RunPass(benchmark::State& state, UINT width, UINT height, Pass pass, int round) {
  if (!world.SetSize(width, height)) {
    runFailed = true;
    state.SkipWithError(("the game could not be set up: " + world.Error()).c_str());
    return;
  }
  residentKb[{width, height}] = world.ResidentKbAfterWarmUp();
  std::vector<double> ms;
  world.BeginRun();
  const double allBefore = CpuMs(CLOCK_PROCESS_CPUTIME_ID), mainBefore = CpuMs(CLOCK_THREAD_CPUTIME_ID);
  // Under callgrind (bench/run_frame_instructions.sh) the measured frames
  // are counted, and only they, in one record per run.
  CALLGRIND_ZERO_STATS;
  CALLGRIND_START_INSTRUMENTATION;
  for (auto _ : state) {
    const int at = int(ms.size());
    world.StartFrame();
    auto start = std::chrono::steady_clock::now();
    world.Draw(pass, at);
    world.Present();
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(seconds.count());
    ms.push_back(seconds.count() * 1000);
    world.CheckFrame(pass, at);
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  const std::string record = std::to_string(width) + "x" + std::to_string(height) + " " + kPassKeys[int(pass)] +
                             " frames=" + std::to_string(ms.size());
  CALLGRIND_DUMP_STATS_AT(record.c_str());
  Run run;
  run.ms = ms;
  run.cpuAllMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - allBefore;
  run.cpuMainMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
  std::string broken = world.EndRun(pass);
  if (ms.size() != size_t(kSweepFrames)) broken = "measured " + std::to_string(ms.size()) + " frames, not a sweep";
  if (!broken.empty()) {
    runFailed = true;
    std::fprintf(stderr, "game_frame_bench: %s: %s\n", kPassNames[int(pass)], broken.c_str());
    state.SkipWithError((std::string(kPassNames[int(pass)]) + ": " + broken).c_str());
    return;
  }
  const Timing t = Summarise(run);
  runs[{{width, height}, pass, round}] = std::move(run);
  state.counters["mean_ms"] = t.mean;
  state.counters["median_ms"] = t.median;
  state.counters["p95_ms"] = t.p95;
  state.counters["fps"] = 1000 / t.mean;
  state.counters["cpu_all_ms"] = t.cpuAll;
  state.counters["cpu_main_ms"] = t.cpuMain;
  if (pass == Pass::GlReplay) {
    const auto [draws, triangles] = world.RecordedPerFrame();
    state.counters["draws"] = draws;
    state.counters["triangles"] = triangles;
  }
  if (pass == Pass::Play) state.counters["rss_mb"] = double(residentKb[{width, height}]) / 1024;
}

// One row of a table: the size, then a "first / second" cell for each pass.
template <typename Cell>
void PrintCells(Size size, const std::map<Pass, Timing>& passes, Cell cell) {
  std::string name = std::to_string(size.first) + "x" + std::to_string(size.second);
  std::printf("%-10s", name.c_str());
  for (Pass p : kPasses) {
    auto it = passes.find(p);
    char text[32] = "-";
    if (it != passes.end()) {
      auto [first, second] = cell(it->second);
      std::snprintf(text, sizeof text, "%7.2f / %7.2f", first, second);
    }
    std::printf(" %-18s", text);
  }
}

void PrintTable(int rounds) {
  // Every round's frames of a pass together: the rounds take turns, so a
  // machine whose load wanders weighs on every pass alike.
  std::map<Size, std::map<Pass, Run>> pooled;
  for (const auto& [key, run] : runs) {
    Run& into = pooled[std::get<0>(key)][std::get<1>(key)];
    into.ms.insert(into.ms.end(), run.ms.begin(), run.ms.end());
    into.cpuAllMs += run.cpuAllMs;
    into.cpuMainMs += run.cpuMainMs;
  }
  std::map<Size, std::map<Pass, Timing>> results;
  for (const auto& [size, passes] : pooled)
    for (const auto& [pass, run] : passes) results[size][pass] = Summarise(run);

  std::printf("\nms per frame (mean / p95); ratios of the means; each pass %d frames", rounds * kSweepFrames);
  if (rounds > 1) std::printf(", one sweep in each of %d rounds taken in turn", rounds);
  std::printf("\n%-10s", "size");
  for (const char* name : kPassNames) std::printf(" %-18s", name);
  std::printf(" %9s %9s %9s %9s %7s\n", "play fps", "play/GL", "still/GL", "noSh/GL", "RSS MB");
  for (const auto& [size, passes] : results) {
    PrintCells(size, passes, [](const Timing& r) { return std::make_pair(r.mean, r.p95); });
    auto ratio = [&](Pass a, Pass b) {
      auto x = passes.find(a), y = passes.find(b);
      if (x == passes.end() || y == passes.end() || y->second.mean <= 0) return std::string("-");
      char text[16];
      std::snprintf(text, sizeof text, "%.2f", x->second.mean / y->second.mean);
      return std::string(text);
    };
    auto play = passes.find(Pass::Play);
    auto rss = residentKb.find(size);
    std::printf(" %9.1f %9s %9s %9s %7.0f\n", play == passes.end() ? 0.0 : 1000 / play->second.mean,
                ratio(Pass::Play, Pass::GlReplay).c_str(), ratio(Pass::StillView, Pass::GlReplay).c_str(),
                ratio(Pass::NoShadows, Pass::GlReplay).c_str(),
                rss == residentKb.end() ? 0.0 : double(rss->second) / 1024);
  }
  std::printf("\nprocessor ms per frame (all threads / main thread)\n%-10s", "size");
  for (const char* name : kPassNames) std::printf(" %-18s", name);
  std::printf("\n");
  for (const auto& [size, passes] : results) {
    PrintCells(size, passes, [](const Timing& r) { return std::make_pair(r.cpuAll, r.cpuMain); });
    std::printf("\n");
  }
}

// --frame_rounds=N: every pass is measured N times, the passes of a size
// taking turns, and the table pools the rounds.
int TakeRounds(int& argc, char** argv) {
  const std::string flag = "--frame_rounds=";
  int rounds = 1;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0) rounds = std::max(1, std::atoi(argv[i] + flag.size()));
    else argv[kept++] = argv[i];
  }
  argc = kept;
  return rounds;
}

}  // namespace

int main(int argc, char** argv) {
  SetHeapPolicy();  // as the game's process entry sets it
  const int rounds = TakeRounds(argc, argv);
  benchmark::Initialize(&argc, argv);
  // The large size first: its resident memory is then the game's at that
  // size alone, before any replay was recorded.
  const Size sizes[] = {{1280, 1024}, {640, 499}};
  for (auto [width, height] : sizes)
    for (int round = 0; round < rounds; ++round)
      for (Pass pass : kPasses) {
        std::string name =
            "Frame/" + std::to_string(width) + "x" + std::to_string(height) + "/" + kPassKeys[int(pass)];
        if (rounds > 1) name += "/round:" + std::to_string(round + 1);
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { RunPass(s, width, height, pass, round); })
            ->UseManualTime()
            ->Iterations(kSweepFrames)
            ->Unit(benchmark::kMillisecond);
      }
  benchmark::RunSpecifiedBenchmarks();
  PrintTable(rounds);
  world.Close();
  benchmark::Shutdown();
  if (runs.empty() && !runFailed) {
    std::fprintf(stderr, "game_frame_bench: no pass was measured (does --benchmark_filter match any?)\n");
    return 1;
  }
  return runFailed ? 1 : 0;
}
