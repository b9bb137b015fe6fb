// Hostile files of the shapes that once took gigabytes or seconds: a 4 MB
// run-length TGA declaring 16384 x 16384 pixels, a 50 MB score table of
// four-byte pairs, a settings file of 100,000 sections (1.4 MB) read the
// twelve times the game reads it at start-up, and the sound files of
// tests/support/HostileSoundFiles.h at 1 MB (music streamed as the game
// plays it, sound packs through the first menu click's preloading), each
// printed at the end against the contract of every data file: 1 s + 1 s
// per MB of the file, 64 MB + 64 times its bytes of memory.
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
#include <dsound_mix.h>
#include <signal.h>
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
#include <vector>

#include "game/TopScores.h"
#include "sound/GameSound.h"
#include "sound/SoundMixer.h"
#include "sound/SoundStream.h"
#include "support/Settings.h"
#include "tests/support/StubDevice.h"
#include "tests/support/FileContents.h"
#include "tests/support/HostileSoundFiles.h"
#include "tests/support/TgaFile.h"

namespace {

struct ChildResult {
  bool ok = false;
  int signal = 0;  // the signal that ended the child, or 0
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
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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

// ---- Sound files against the contract ------------------------------------

// One line per sound case, printed when the program ends.
std::vector<std::string>& ContractLines() {
  static std::vector<std::string> lines;
  return lines;
}

void PrintContractLines() {
  if (ContractLines().empty()) return;
  std::printf("\nSound files against the contract: 1 s + 1 s/MB of processor time (the clock's time beside it, on\n"
              "a shared machine), 64 MB + 64 x the file of memory above an idle child's peak\n");
  std::printf("%-36s %8s %8s %8s %8s %10s %8s  %-8s %s\n", "case", "file_MB", "clock_s", "cpu_s", "limit_s", "memory_MB",
              "limit_MB", "outcome", "within");
  for (const std::string& line : ContractLines()) std::printf("%s\n", line.c_str());
}

DWORD g_soundNow = 0;
DWORD SoundNow() { return g_soundNow; }

// Runs `load` (1 when the sound played, 0 when the file was refused) in a
// child and records it against the contract of a file of `fileBytes`.
void ContractCase(benchmark::State& state, const char* name, size_t fileBytes, const std::function<double()>& load) {
  // What a child holds that does nothing: its peak is the case's baseline.
  const ChildResult idle = RunInChild([] { return 1.0; });
  const double baseline = idle.peakMegabytes;
  for (auto _ : state) {
    const ChildResult result = RunInChild(load);
    const double fileMegabytes = double(fileBytes) / (1 << 20);
    const double timeLimit = 1 + fileMegabytes, memoryLimit = 64 + 64 * fileMegabytes;
    const double memory = result.peakMegabytes - baseline;
    const char* outcome = result.signal == SIGALRM ? "hang"
                          : result.signal          ? "crash"
                          : !result.ok             ? "failed"
                          : result.number > 0      ? "played"
                                                   : "refused";
    const double cpuSeconds = (result.cpuMilliseconds - idle.cpuMilliseconds) / 1000;
    const bool within = result.ok && cpuSeconds <= timeLimit && memory <= memoryLimit;
    state.SetIterationTime(result.ok ? result.seconds : 60);
    state.counters["file_MB"] = fileMegabytes;
    state.counters["memory_MB"] = memory;
    state.counters["cpu_s"] = cpuSeconds;
    state.counters["within_contract"] = within;
    char line[256];
    std::snprintf(line, sizeof line, "%-36s %8.2f %8.3f %8.3f %8.1f %10.1f %8.0f  %-8s %s", name, fileMegabytes,
                  result.ok ? result.seconds : -1.0, cpuSeconds, timeLimit, memory, memoryLimit, outcome,
                  within ? "yes" : "NO");
    if (ContractLines().empty()) std::atexit(PrintContractLines);
    ContractLines().push_back(line);
  }
}

// Music as the game streams it: opened by its kind, played looping, and
// five seconds of mixing with the mixer's update every 100 ms.
double StreamMusic(const std::string& path, char kind) {
  DSoundUseManualOutput(true);
  SetSoundClock(SoundNow);
  SoundMixer mixer;
  if (!mixer.Init(nullptr, 2)) return -1;
  SoundStream* music = kind == 'o'   ? OpenOggMusic(path.c_str(), 1)
                       : kind == 'w' ? OpenWavMusic(path.c_str(), 1, 16)
                                     : OpenPcmMusic(path.c_str(), 2, 16, 22050, 1, 16);
  if (!music) return 0;
  mixer.Play(music, 1.0f, 0.0f);
  std::vector<int16_t> mix(2 * 2205);
  for (int step = 0; step < 50; ++step) {
    DSoundRenderManual(mix.data(), 2205);
    g_soundNow += 100;
    mixer.Update();
  }
  mixer.DeleteObject(music);
  return 1;
}

void MusicCase(benchmark::State& state, const char* name, char kind, const hostile::Bytes& file) {
  CaseFolder folder;
  const std::string path = folder / (kind == 'o' ? "music.ogg" : kind == 'w' ? "music.wav" : "music.pcm");
  Write(path, std::string(file.begin(), file.end()));
  ContractCase(state, name, file.size(), [&] { return StreamMusic(path, kind); });
}

void VorbisCase(benchmark::State& state, hostile::VorbisShape shape, const char* name) {
  MusicCase(state, name, 'o', hostile::HostileVorbisFile(shape, 1 << 20));
}

// The sound module started on the pack as the game starts it, then the
// first menu click: "dblclick" preloaded and played.
void PackCase(benchmark::State& state, bool distinct, const char* name) {
  CaseFolder folder;
  const hostile::SoundPackFiles pack = hostile::OverlappingSoundPack(1 << 20, distinct);
  Write(folder / "pack.hdr", std::string(pack.Index.begin(), pack.Index.end()));
  Write(folder / "pack.rus", std::string(pack.Data.begin(), pack.Data.end()));
  Write(folder / "tavrel.ini", "[Sound]\r\npath=pack.\r\nchannel=16\r\nmusic=\r\n");
  ContractCase(state, name, pack.Size(), [&] {
    if (chdir(folder.Path().c_str()) != 0 || !SetSettingsFile("tavrel.ini")) return -1.0;
    DSoundUseManualOutput(true);
    SetSoundClock(SoundNow);
    InitSound();
    PreloadSample("dblclick");
    const bool played = SUCCEEDED(PlaySample("dblclick", 0, 0));
    std::vector<int16_t> mix(2 * 2205);
    DSoundRenderManual(mix.data(), 2205);
    ShutdownSound();
    return played ? 1.0 : 0.0;
  });
}

BENCHMARK(HugeRunLengthTga)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LongScoreFile)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ManySectionSettings)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

using hostile::VorbisShape;
#define CONTRACT_CASE(...) \
  BENCHMARK_CAPTURE(__VA_ARGS__)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)
CONTRACT_CASE(VorbisCase, huge_codebook, VorbisShape::HugeCodebook, "ogg: one codebook of 3M entries");
CONTRACT_CASE(VorbisCase, many_large_codebooks, VorbisShape::ManyLargeCodebooks, "ogg: 256 codebooks of 64K entries");
CONTRACT_CASE(VorbisCase, wide_lattice_books, VorbisShape::WideLatticeBooks, "ogg: 255 lattice books of 4095^2");
CONTRACT_CASE(VorbisCase, listed_values, VorbisShape::ListedValues, "ogg: value lists filling the file");
CONTRACT_CASE(VorbisCase, partition_maps, VorbisShape::PartitionMaps, "ogg: 64 residues of 16^4 partitions");
CONTRACT_CASE(VorbisCase, wide_channels, VorbisShape::WideChannels, "ogg: 255 channels of 8192 samples");
CONTRACT_CASE(MusicCase, chained_links, "ogg: chained streams filling 1 MB", 'o', hostile::ChainedVorbisFile(1 << 20));
CONTRACT_CASE(MusicCase, many_streams, "ogg: 1 MB of streams side by side", 'o',
              hostile::ManyStreamsVorbisFile(1 << 20));
CONTRACT_CASE(MusicCase, huge_packet, "ogg: one 1 MB comment packet", 'o', hostile::HugePacketVorbisFile(1 << 20));
CONTRACT_CASE(PackCase, pack_same_range, false, "pack: variants of one range");
CONTRACT_CASE(PackCase, pack_overlapping_ranges, true, "pack: overlapping ranges");
CONTRACT_CASE(MusicCase, wave_fastest_rate, "wave: 100 kHz stereo, 4 bytes", 'w',
              hostile::WaveFile(2, 100000, 16, 0xFFFFFFF0u, 4));
CONTRACT_CASE(MusicCase, wave_1MB, "wave: 1 MB", 'w', hostile::WaveFile(2, 22050, 16, 1 << 20, 1 << 20));
CONTRACT_CASE(MusicCase, raw_pcm_1MB, "pcm: 1 MB", 'p', hostile::RawPcmFile(1 << 20));

}  // namespace
