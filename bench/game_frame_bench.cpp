// The game's frame on the real device (Mesa's software rasteriser, under
// Xvfb in CI) with the generated data, at 640x499 and 1280x1024: ms per
// frame, mean and 95th percentile, for
// - a frame that only clears and presents;
// - the frame of play: the view turns through a recorded sweep (ahead,
//   up at the awning, round to the prize stall behind and back), the three
//   guns take turns and fire on a fixed schedule, so that shots fly, hit and
//   sound, with sound and music playing (on SDL's dummy output in CI);
// - the still view: the view the data set was tuned for, nothing fired;
// - the frame of play with shadows off;
// - a replay of recorded frames of play through plain GL buffer objects,
//   the floor the rasteriser allows for that frame. The replay draws what
//   GL was asked to draw: the same triangles, cut as the frame cut them to
//   the stencil's written extent, with the same depth, stencil,
//   colour-write and scissor state, and the frame's clears of the stencil.
//   It leaves out texturing, lighting, fog, blending and alpha testing,
//   every other state change between draws, and the processor's work of
//   the frame (the game, the vertex conversion, the uploads of changed
//   buffers and textures): vertex colours only. Each recorded frame's
//   geometry is uploaded once, before the replay is timed.
// Every pass is checked once a run: it must draw (the device was asked for
// draws and the picture read back is not all the clear colour), the frame
// of play must have shots in flight, and no call to the device may fail;
// otherwise the run fails.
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
constexpr int kWarmUpFrames = 20;      // textures and buffers reach GL in the first frames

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
constexpr int kSweepFrames = kLooks * kFramesPerLook;

Look SweepAt(int frame) {
  const int at = frame % kSweepFrames, key = at / kFramesPerLook;
  const Look from = kSweep[key];
  Look to = kSweep[(key + 1) % kLooks];
  if (key + 1 == kLooks) to.yaw += 360;  // on round to the start, not back
  const float t = float(at % kFramesPerLook) / kFramesPerLook;
  return {std::fmod(from.yaw + (to.yaw - from.yaw) * t, 360.0f), from.pitch + (to.pitch - from.pitch) * t};
}

// The firing schedule: each gun in hand for kFramesPerGun frames in turn
// (the change of guns takes the first of them), the trigger pulled every
// kFramesPerPull frames, the machine gun's held.
constexpr int kFramesPerGun = 120;
constexpr int kFramesPerPull = 15;
void FireOnSchedule(int frame) {
  PlayerWeapons* weapons = PlayerWeapons::Instance();
  constexpr int guns[] = {Bazooka, MachineGun, Cannon};
  const int gun = guns[frame / kFramesPerGun % 3];
  if (frame % kFramesPerGun == 0 && weapons->CurrentWeapon != gun) weapons->RequestWeapon(gun);
  if (frame % kFramesPerPull == 0) weapons->FireRequested = 1;
  weapons->FireHeld = gun == MachineGun ? 1 : 0;
}

// Frames of play recorded for the replay: one every kFramesPerLook frames
// through one sweep.
constexpr int kRecordedFrames = kLooks;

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

// The window, the device and the loaded game at one back-buffer size, set
// up as the game application sets them after creating its device. The
// first failed call is kept in Error().
class GameWorld {
 public:
  // The window, device and game at this size: made at the first call,
  // afterwards the window is resized and the device reset, as when the
  // player picks another resolution.
  bool SetSize(UINT width, UINT height) {
    if (device_ && width == width_ && height == height_) return true;
    if (!device_ && !Create(width, height)) return false;
    if (device_ && width_ != 0) {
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
    for (int i = 0; i < kWarmUpFrames; ++i) {
      Draw(Pass::Play);
      Present();
    }
    recorded_.clear();
    return error_.empty();
  }

  void Close() {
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

  // One frame of the pass, not yet presented.
  void Draw(Pass pass) {
    switch (pass) {
      case Pass::ClearAndPresent: Clear(); break;
      case Pass::Play:
      case Pass::NoShadows: {
        const int frame = playFrame_++;
        FireOnSchedule(frame);
        GameFrame(SweepAt(frame), pass == Pass::Play);
        shotsSeen_ = std::max(shotsSeen_, PlayerWeapons::Instance()->Shots.size());
        break;
      }
      case Pass::StillView: {
        PlayerWeapons::Instance()->FireHeld = 0;
        GameFrame({0, 0}, true);
        break;
      }
      case Pass::GlReplay:
        Clear();
        if (!static_cast<d3d8::Device*>(device_)->Backend()->Replay(recorded_[replayFrame_++ % recorded_.size()].frame))
          Fail("the replay was asked for a frame it had not uploaded");
        break;
    }
  }

  void Present() { Check(device_->Present(nullptr, nullptr, nullptr, nullptr), "Present"); }

  // The replay's frames: frames of play, one every kFramesPerLook through
  // one sweep, drawn and recorded.
  void RecordFrames() {
    if (!recorded_.empty()) return;
    recorded_.resize(kRecordedFrames);
    d3d8::Device* device = static_cast<d3d8::Device*>(device_);
    for (int i = 0; i < kSweepFrames; ++i) {
      if (i % kFramesPerLook == 0) device->SetFrameRecorder(&recorded_[size_t(i / kFramesPerLook)]);
      Draw(Pass::Play);
      device->SetFrameRecorder(nullptr);
      Present();
    }
    // Each frame's geometry goes to GL once, here, not while it is timed.
    std::vector<const d3d8::RecordedFrame*> frames;
    for (const d3d8::FrameRecorder& r : recorded_) frames.push_back(&r.frame);
    device->Backend()->UploadReplay(frames);
  }

  // One more frame of the pass, checked: it asked the device for draws and
  // left something other than the clear colour in the back buffer; the
  // frame of play has had shots in flight. Empty when it did, else why not.
  std::string CheckDrawn(Pass pass) {
    if (pass == Pass::ClearAndPresent) return "";
    size_t draws = 0;
    if (pass == Pass::GlReplay) {
      draws = recorded_[replayFrame_ % recorded_.size()].frame.draws.size();
      Draw(pass);
    } else {
      d3d8::FrameRecorder probe;
      d3d8::Device* device = static_cast<d3d8::Device*>(device_);
      device->SetFrameRecorder(&probe);
      Draw(pass);
      device->SetFrameRecorder(nullptr);
      draws = probe.frame.draws.size();
    }
    const long drawnPixels = PixelsNotCleared();
    Present();
    if (!error_.empty()) return error_;
    if (draws == 0) return "no draws";
    if (drawnPixels == 0) return "the picture is all the clear colour";
    if (drawnPixels < 0) return "the back buffer could not be read";
    if (pass == Pass::Play && shotsSeen_ == 0) return "no shots in flight";
    if (PlayerWeapons::Instance()->Halted) return "the game halted";
    return "";
  }

  const std::string& Error() const { return error_; }
  const std::vector<d3d8::FrameRecorder>& Recorded() const { return recorded_; }

 private:
  static constexpr const char* kClassName = "PelmoraFrameBench";

  static void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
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
    Check(game_->Draw(nearPick, farPick, window_, device_, camera, float(width_), view, float(height_)),
          "the game's draw");
    Check(device_->EndScene(), "EndScene");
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
  int playFrame_ = 0;
  size_t replayFrame_ = 0;
  size_t shotsSeen_ = 0;
  GameController* game_ = nullptr;
  std::vector<d3d8::FrameRecorder> recorded_;
  std::string error_;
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
// The last run of each pass in each round (the benchmark library's earlier
// runs only choose how many frames to measure).
std::map<std::tuple<Size, Pass, int>, Run> lastRuns;
std::map<Size, long> residentKb;

void RunPass(benchmark::State& state, UINT width, UINT height, Pass pass, int round) {
  if (!world.SetSize(width, height)) {
    runFailed = true;
    state.SkipWithError(("the game could not be set up: " + world.Error()).c_str());
    return;
  }
  if (pass == Pass::GlReplay) world.RecordFrames();
  std::vector<double> ms;
  const double allBefore = CpuMs(CLOCK_PROCESS_CPUTIME_ID), mainBefore = CpuMs(CLOCK_THREAD_CPUTIME_ID);
  // Under callgrind (bench/run_frame_instructions.sh) only the measured
  // frames are counted, in one record per pass.
  CALLGRIND_ZERO_STATS;
  CALLGRIND_START_INSTRUMENTATION;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    world.Draw(pass);
    world.Present();
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(seconds.count());
    ms.push_back(seconds.count() * 1000);
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  const std::string record = std::to_string(width) + "x" + std::to_string(height) + " " + kPassKeys[int(pass)] +
                             " frames=" + std::to_string(ms.size());
  CALLGRIND_DUMP_STATS_AT(record.c_str());
  const std::string broken = world.CheckDrawn(pass);
  if (!broken.empty()) {
    runFailed = true;
    state.SkipWithError((std::string(kPassNames[int(pass)]) + ": " + broken).c_str());
    return;
  }
  if (ms.empty()) return;
  Run run;
  run.ms = ms;
  run.cpuAllMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - allBefore;
  run.cpuMainMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
  const Timing t = Summarise(run);
  lastRuns[{{width, height}, pass, round}] = std::move(run);
  state.counters["mean_ms"] = t.mean;
  state.counters["median_ms"] = t.median;
  state.counters["p95_ms"] = t.p95;
  state.counters["fps"] = 1000 / t.mean;
  state.counters["cpu_all_ms"] = t.cpuAll;
  state.counters["cpu_main_ms"] = t.cpuMain;
  if (pass == Pass::GlReplay) {
    size_t draws = 0, triangles = 0;
    for (const d3d8::FrameRecorder& recorded : world.Recorded()) {
      draws += recorded.frame.draws.size();
      triangles += recorded.frame.indices.size() / 3;
    }
    state.counters["draws"] = double(draws) / double(world.Recorded().size());
    state.counters["triangles"] = double(triangles) / double(world.Recorded().size());
  }
  if (pass == Pass::Play && round == 0) {
    residentKb[{width, height}] = ResidentKb();
    state.counters["rss_mb"] = double(residentKb[{width, height}]) / 1024;
  }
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
  for (const auto& [key, run] : lastRuns) {
    Run& into = pooled[std::get<0>(key)][std::get<1>(key)];
    into.ms.insert(into.ms.end(), run.ms.begin(), run.ms.end());
    into.cpuAllMs += run.cpuAllMs;
    into.cpuMainMs += run.cpuMainMs;
  }
  std::map<Size, std::map<Pass, Timing>> results;
  for (const auto& [size, passes] : pooled)
    for (const auto& [pass, run] : passes) results[size][pass] = Summarise(run);

  std::printf("\nms per frame (mean / p95); ratios of the means");
  if (rounds > 1) std::printf("; the frames of %d rounds taken in turn", rounds);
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
            ->Unit(benchmark::kMillisecond);
      }
  benchmark::RunSpecifiedBenchmarks();
  PrintTable(rounds);
  world.Close();
  benchmark::Shutdown();
  return runFailed ? 1 : 0;
}
