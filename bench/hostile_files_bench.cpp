// Hostile files of the shapes that once took gigabytes or seconds: a 4 MB
// run-length TGA declaring 16384 x 16384 pixels, a 50 MB score table of
// four-byte pairs, and a settings file of 100,000 sections (1.4 MB) read
// the twelve times the game reads it at start-up.
//
// Each case builds its file on disk, then runs the load once in a forked
// child. The time is the child's own wall-clock time of the load; its CPU
// time, start-up to exit, is reported beside it as child_cpu_ms, steadier
// on a busy machine. The peak memory is the child's ru_maxrss as wait4
// reports it: the whole child, so it includes what the process held when it
// forked, reported beside it as baseline_MB. A child gets a minute and,
// outside the sanitizer builds, 6 GB of address space: a load beyond those
// is reported as an error rather than taking the machine down.
#include <benchmark/benchmark.h>
#include <d3dx8.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "game/TopScores.h"
#include "support/Settings.h"
#include "tests/support/StubDevice.h"
#include "tests/support/FileContents.h"
#include "tests/support/TgaFile.h"

namespace {

struct ChildResult {
  bool ok = false;
  double seconds = 0;
  double number = 0;  // what the case counts
  double peakMegabytes = 0;
  double cpuMilliseconds = 0;  // the child's, user and system: steadier than the clock on a busy machine
};

double MaxRssMegabytes(const rusage& usage) { return double(usage.ru_maxrss) / 1024.0; }

// Runs `load` in a child process. load returns a number to report, or a
// negative one for a failure.
ChildResult RunInChild(const std::function<double()>& load) {
  ChildResult result;
  int channel[2];
  if (pipe(channel) != 0) return result;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    alarm(60);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlimit space = {6ull << 30, 6ull << 30};
    setrlimit(RLIMIT_AS, &space);
#endif
    const auto start = std::chrono::steady_clock::now();
    const double number = load();
    const double reply[2] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), number};
    ssize_t written = write(channel[1], reply, sizeof reply);
    _exit(written == sizeof reply && number >= 0 ? 0 : 1);
  }
  close(channel[1]);
  double reply[2] = {0, 0};
  const bool got = child > 0 && read(channel[0], reply, sizeof reply) == ssize_t(sizeof reply);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    result.ok = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.peakMegabytes = MaxRssMegabytes(usage);
    result.cpuMilliseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  result.seconds = reply[0];
  result.number = reply[1];
  return result;
}

// What this process holds now, which a child starts with.
double ResidentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void Run(benchmark::State& state, const char* counted, const std::function<double()>& load) {
  for (auto _ : state) {
    const double baseline = ResidentMegabytes();
    const ChildResult result = RunInChild(load);
    state.SetIterationTime(result.seconds);
    state.counters["peak_MB"] = result.peakMegabytes;
    state.counters["baseline_MB"] = baseline;
    state.counters["child_cpu_ms"] = result.cpuMilliseconds;
    state.counters[counted] = result.number;
    if (!result.ok) {
      state.SkipWithError("the load failed, ran out of its minute or its 6 GB");
      break;
    }
  }
}

void Write(const std::string& path, const std::string& text) { WriteFileText(path, text); }

// A fresh folder under /tmp for one case's file, removed with it.
class CaseFolder {
 public:
  CaseFolder() {
    char pattern[] = "/tmp/pelmora_bench_XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~CaseFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// 4 MB of runs of 128 grey pixels, 16384 x 16384, loaded as the game loads
// a texture; the device keeps textures in memory, at most 2048 wide.
void HugeRunLengthTga(benchmark::State& state) {
  CaseFolder folder;
  const std::string path = folder / "huge.tga";
  {
    const std::vector<uint8_t> bytes = RunLengthGreyTga(16384, 16384);
    Write(path, std::string(bytes.begin(), bytes.end()));
    state.counters["file_MB"] = double(bytes.size()) / (1 << 20);
  }
  Run(state, "loaded", [&] {
    stub::Device device;
    device.textureResult = D3D_OK;
    IDirect3DTexture8* texture = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileA(&device, path.c_str(), &texture);
    if (texture) texture->Release();
    return SUCCEEDED(hr) ? 1.0 : 0.0;  // refusing the picture is an answer, not a failure
  });
}

// 50 MB of "d X" lines: 12.5 million pairs.
void LongScoreFile(benchmark::State& state) {
  CaseFolder folder;
  {
    std::string text;
    text.reserve(50u << 20);
    for (size_t i = 0; text.size() < (50u << 20); ++i) {
      text += char('0' + i % 10);
      text += " X\n";
    }
    Write(folder / "score.top", text);
    state.counters["file_MB"] = double(text.size()) / (1 << 20);
  }
  Run(state, "entries", [&] {
    if (chdir(folder.Path().c_str()) != 0) return -1.0;
    TopScores scores;
    return double(scores.Entries.size());
  });
}

// 100,000 sections of one key before the game's own two: every read of the
// game's keys passes all of them.
void ManySectionSettings(benchmark::State& state) {
  CaseFolder folder;
  const std::string path = folder / "tavrel.ini";
  {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "[Dmg" + std::to_string(i) + "]\nk=v\n";
    text += "[Sound]\nchannel=16\n[Game]\nDifficulty=1\n";
    Write(path, text);
    state.counters["file_MB"] = double(text.size()) / (1 << 20);
  }
  Run(state, "reads", [&] {
    if (!SetSettingsFile(path.c_str())) return -1.0;
    int reads = 0;
    for (const char* key : {"path", "music", "music_volume"}) reads += (ReadSettingString("Sound", key, ""), 1);
    reads += ReadSettingInt("Sound", "channel", 0) == 16;
    for (const char* key :
         {"Difficulty", "Resolution", "ColorDepth", "Shadow", "Fullscreen", "sound", "music", "invert"})
      reads += (ReadSettingInt("Game", key, 0), 1);
    return double(reads);
  });
}

BENCHMARK(HugeRunLengthTga)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LongScoreFile)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ManySectionSettings)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
