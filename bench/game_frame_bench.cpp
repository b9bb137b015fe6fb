// The game's frame on the real device (Mesa's software rasteriser, under
// Xvfb in CI) with the generated data, at 640x499 and 1280x1024: ms per
// frame, mean and 95th percentile, for a frame that only clears and
// presents, the full frame, the frame with shadows off, and a replay of the
// full frame through plain GL buffer objects (the floor the rasteriser
// allows for that frame). The replay draws what GL was asked to draw: the
// same triangles, cut as the frame cut them to the stencil's written
// extent, with the same depth, stencil, colour-write and scissor state, and
// the frame's clears of the stencil. It leaves out texturing, lighting, fog,
// blending and alpha testing, every other state change between draws, and
// the processor's work of the frame (the game, the vertex conversion, the
// uploads of changed buffers and textures): vertex colours only.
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
#include "platform/d3d8/Device.h"
#include "platform/d3d8/FrameRecorder.h"
#include "platform/entry/HeapPolicy.h"
#include "tests/support/WindowedPresent.h"

namespace {

constexpr float kElapsed = 1.0f / 60;  // each frame steps the game by one 60 Hz frame
constexpr int kWarmUpFrames = 20;      // textures and buffers reach GL in the first frames

const D3DXVECTOR3 kFarPick(0, 0, 100);  // the aiming point straight ahead, as the mouse look leaves it
const D3DXVECTOR3 kNearPick(0, 0, 10);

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

// The window, the device and the loaded game at one back-buffer size, set
// up as the game application sets them after creating its device.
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
      if (FAILED(device_->Reset(&present))) return Fail("the device could not be reset");
    }
    width_ = width;
    height_ = height;
    SetFixedStates();
    game_->RestoreDeviceResources(float(width) / float(height), float(width), float(height));
    for (int i = 0; i < kWarmUpFrames; ++i) Frame(true);
    recorder_.frame = d3d8::RecordedFrame();
    return true;
  }

  void Close() {
    if (game_ && device_) game_->DestroyDeviceResources();
    if (device_) device_->Release();
    if (direct3d_) direct3d_->Release();
    if (window_) DestroyWindow(window_);
    UnregisterClassA(kClassName, nullptr);
    device_ = nullptr;
    direct3d_ = nullptr;
    window_ = nullptr;
  }

  // One frame of the running game, as the game application draws it.
  void Frame(bool shadows) {
    PumpMessages();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    float aspect = float(width_) / float(height_);
    time_ += kElapsed;
    game_->Update(kFarPick, window_, identity, aspect, kElapsed, time_);
    game_->Menu->Options->Shadow = shadows ? 1 : 0;
    device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF5987B3, 1.0f, 0);
    device_->BeginScene();
    game_->Draw(kNearPick, kFarPick, window_, device_, identity, float(width_), identity, float(height_));
    device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  void ClearAndPresent() {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF5987B3, 1.0f, 0);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  // The replay's geometry: one full frame, drawn and recorded.
  void RecordFrame() {
    if (!recorder_.frame.draws.empty()) return;
    d3d8::Device* device = static_cast<d3d8::Device*>(device_);
    device->SetFrameRecorder(&recorder_);
    Frame(true);
    device->SetFrameRecorder(nullptr);
  }

  void Replay() {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF5987B3, 1.0f, 0);
    static_cast<d3d8::Device*>(device_)->Backend()->Replay(recorder_.frame);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  const d3d8::RecordedFrame& Recorded() const { return recorder_.frame; }

 private:
  static constexpr const char* kClassName = "PelmoraFrameBench";

  static void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }

  static bool Fail(const char* why) {
    std::fprintf(stderr, "game_frame_bench: %s\n", why);
    return false;
  }

  bool Create(UINT width, UINT height) {
    if (chdir(PELMORA_DATA_DIR) != 0) return Fail("no generated data in " PELMORA_DATA_DIR);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, kClassName, "Pelmora frame", WS_POPUP | WS_VISIBLE, 0, 0, int(width), int(height),
                              nullptr, nullptr, nullptr, nullptr);
    if (!window_) return Fail("no window");
    direct3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS present = WindowedPresent(width, height, window_);
    if (!direct3d_ || FAILED(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                                     D3DCREATE_MIXED_VERTEXPROCESSING, &present, &device_)))
      return Fail("no device");
    game_ = GameController::Instance();
    game_->CreateDeviceResources(device_);
    if (!game_->Menu || !game_->Menu->Options) return Fail("the game did not load");
    // A game under way, without sound or music; shadows as each pass asks.
    OptionsScreen* options = game_->Menu->Options;
    options->Sound = 0;
    options->Music = 0;
    options->MusicChanged = 0;
    options->Difficulty = 0;
    game_->NewGame();
    game_->Paused = 0;
    width_ = 0;  // restored by the caller
    return PlayerWeapons::Instance()->Halted == 0 || Fail("the new game is halted");
  }

  // What the game application sets after every device creation: white
  // material, stage 0, lighting, three directional lights, fog, projection.
  void SetFixedStates() {
    D3DMATERIAL8 material{};
    material.Diffuse = material.Ambient = {1, 1, 1, 1};
    device_->SetMaterial(&material);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    const D3DVECTOR directions[3] = {{0, -0.9988f, 0.0487f}, {-0.3836f, 0.9165f, -0.1135f}, {0.1149f, 0.9929f, 0.0318f}};
    const float ambient[3] = {0.2f, 0.2f, 0.3f};
    for (DWORD i = 0; i < 3; ++i) {
      D3DLIGHT8 light{};
      light.Type = D3DLIGHT_DIRECTIONAL;
      light.Diffuse = {1, 1, 1, 0};
      light.Ambient = {ambient[i], ambient[i], ambient[i], 0};
      light.Direction = directions[i];
      light.Range = 1.8e19f;
      device_->SetLight(i, &light);
      device_->LightEnable(i, TRUE);
    }
    auto bits = [](float f) {
      DWORD d;
      std::memcpy(&d, &f, 4);
      return d;
    };
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_FOGCOLOR, 0x00FF0000);
    device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    device_->SetRenderState(D3DRS_FOGSTART, bits(1.0f));
    device_->SetRenderState(D3DRS_FOGEND, bits(500.0f));
    device_->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    float aspect = float(width_) / float(height_);
    D3DXMATRIX projection, view;
    D3DXMatrixPerspectiveFovLH(&projection, 0.81681406f / aspect, aspect, 0.1f, 9000.0f);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixIdentity(&view);
    device_->SetTransform(D3DTS_VIEW, &view);
  }

  HWND window_ = nullptr;
  IDirect3D8* direct3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  UINT width_ = 0, height_ = 0;
  float time_ = 0;
  GameController* game_ = nullptr;
  d3d8::FrameRecorder recorder_;
};

GameWorld world;


enum class Pass { ClearAndPresent, FullFrame, NoShadows, GlReplay };
const char* const kPassNames[] = {"clear and present", "full frame", "shadows off", "GL replay"};
const char* const kPassKeys[] = {"clear_present", "full", "no_shadows", "gl_replay"};
bool setUpFailed = false;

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
    setUpFailed = true;
    state.SkipWithError("the game could not be set up");
    return;
  }
  if (pass == Pass::GlReplay) world.RecordFrame();
  std::vector<double> ms;
  const double allBefore = CpuMs(CLOCK_PROCESS_CPUTIME_ID), mainBefore = CpuMs(CLOCK_THREAD_CPUTIME_ID);
  // Under callgrind (bench/run_frame_instructions.sh) only the measured
  // frames are counted, in one record per pass.
  CALLGRIND_ZERO_STATS;
  CALLGRIND_START_INSTRUMENTATION;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    switch (pass) {
      case Pass::ClearAndPresent: world.ClearAndPresent(); break;
      case Pass::FullFrame: world.Frame(true); break;
      case Pass::NoShadows: world.Frame(false); break;
      case Pass::GlReplay: world.Replay(); break;
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(seconds.count());
    ms.push_back(seconds.count() * 1000);
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  const std::string record = std::to_string(width) + "x" + std::to_string(height) + " " + kPassKeys[int(pass)] +
                             " frames=" + std::to_string(ms.size());
  CALLGRIND_DUMP_STATS_AT(record.c_str());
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
    const d3d8::RecordedFrame& frame = world.Recorded();
    state.counters["draws"] = double(frame.draws.size());
    state.counters["triangles"] = double(frame.indices.size() / 3);
  }
  if (pass == Pass::FullFrame && round == 0) {
    residentKb[{width, height}] = ResidentKb();
    state.counters["rss_mb"] = double(residentKb[{width, height}]) / 1024;
  }
}

// One row of a table: the size, then a "first / second" cell for each pass.
template <typename Cell>
void PrintCells(Size size, const std::map<Pass, Timing>& passes, Cell cell) {
  std::string name = std::to_string(size.first) + "x" + std::to_string(size.second);
  std::printf("%-10s", name.c_str());
  for (Pass p : {Pass::ClearAndPresent, Pass::FullFrame, Pass::NoShadows, Pass::GlReplay}) {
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
  std::printf("\n%-10s %-18s %-18s %-18s %-18s %9s %9s %9s %9s %7s\n", "size", kPassNames[0], kPassNames[1],
              kPassNames[2], kPassNames[3], "full/c+p", "full/GL", "noSh/c+p", "noSh/GL", "RSS MB");
  for (const auto& [size, passes] : results) {
    PrintCells(size, passes, [](const Timing& r) { return std::make_pair(r.mean, r.p95); });
    auto ratio = [&](Pass a, Pass b) {
      auto x = passes.find(a), y = passes.find(b);
      if (x == passes.end() || y == passes.end() || y->second.mean <= 0) return std::string("-");
      char text[16];
      std::snprintf(text, sizeof text, "%.2f", x->second.mean / y->second.mean);
      return std::string(text);
    };
    auto rss = residentKb.find(size);
    std::printf(" %9s %9s %9s %9s %7.0f\n", ratio(Pass::FullFrame, Pass::ClearAndPresent).c_str(),
                ratio(Pass::FullFrame, Pass::GlReplay).c_str(), ratio(Pass::NoShadows, Pass::ClearAndPresent).c_str(),
                ratio(Pass::NoShadows, Pass::GlReplay).c_str(),
                rss == residentKb.end() ? 0.0 : double(rss->second) / 1024);
  }
  std::printf("\nprocessor ms per frame (all threads / main thread)\n");
  std::printf("%-10s %-18s %-18s %-18s %-18s\n", "size", kPassNames[0], kPassNames[1], kPassNames[2], kPassNames[3]);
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
      for (Pass pass : {Pass::ClearAndPresent, Pass::FullFrame, Pass::NoShadows, Pass::GlReplay}) {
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
  return setUpFailed ? 1 : 0;
}
