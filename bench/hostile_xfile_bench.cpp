// Hostile .x and WAVE files: time and peak memory of reading each, at the
// sizes that once froze the game or took gigabytes. Templates of templates
// (2 KB text, 3 KB binary) must be read or refused in well under 0.1 s; a
// 3.4 MB compressed file inflating past its declared size must be refused
// within 100 MB.
//
// Each case runs in a forked child, so that one case's memory is not
// another's: peak_MB is the child's ru_maxrss (read by wait4) less that of
// a child forked at the same point that does nothing. A child that has not
// finished after PELMORA_HOSTILE_LIMIT_S seconds (default 30) is killed and
// the case reports how far it got. The child times its own work (manual
// time); cpu_ms is the child's processor time (user and system, less the
// idle child's), steadier than the clock on a busy machine; refused is 1
// when the reader refused the file.
#include <benchmark/benchmark.h>
#include <d3dx8.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sound/StreamSource.h"
#include "tests/support/HostileXFiles.h"
#include "tests/support/StubDevice.h"

namespace {

int LimitSeconds() {
  const char* limit = std::getenv("PELMORA_HOSTILE_LIMIT_S");
  return limit && std::atoi(limit) > 0 ? std::atoi(limit) : 30;
}

struct ChildReport {
  double seconds = 0;
  int refused = 0;
};

// Runs work in a child; fills the report, the child's peak resident memory
// in KB, and whether it finished.
bool RunInChild(const std::function<bool()>& work, ChildReport& report, long& peakKb, double& cpuSeconds) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    alarm(unsigned(LimitSeconds()));
    ChildReport r;
    const auto start = std::chrono::steady_clock::now();
    r.refused = work() ? 0 : 1;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ssize_t written = write(pipeEnds[1], &r, sizeof r);
    _exit(written == ssize_t(sizeof r) ? 0 : 1);
  }
  close(pipeEnds[1]);
  bool finished = read(pipeEnds[0], &report, sizeof report) == ssize_t(sizeof report);
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  peakKb = usage.ru_maxrss;
  cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunCase(benchmark::State& state, const std::function<bool()>& work) {
  ChildReport idle;
  long baseKb = 0, peakKb = 0;
  double baseCpu = 0, cpu = 0;
  RunInChild([] { return true; }, idle, baseKb, baseCpu);
  for (auto _ : state) {
    ChildReport report;
    if (!RunInChild(work, report, peakKb, cpu)) {
      char message[96];
      std::snprintf(message, sizeof message, "did not finish in %d s (peak %.0f MB by then)", LimitSeconds(),
                    double(peakKb - baseKb) / 1024);
      state.SkipWithError(message);
      return;
    }
    state.SetIterationTime(report.seconds);
    state.counters["refused"] = report.refused;
    state.counters["cpu_ms"] = (cpu - baseCpu) * 1000;
  }
  state.counters["peak_MB"] = double(peakKb - baseKb) / 1024;
}

// Every top-level object read through DirectX File; false when the file
// ends in an error.
bool ReadWithDirectXFile(const std::vector<uint8_t>& bytes) {
  IDirectXFile* file = nullptr;
  DirectXFileCreate(&file);
  file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  DXFILELOADMEMORY memory{(void*)bytes.data(), DWORD(bytes.size())};
  IDirectXFileEnumObject* objects = nullptr;
  HRESULT hr = file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects);
  if (SUCCEEDED(hr)) {
    IDirectXFileData* object = nullptr;
    while (SUCCEEDED(hr = objects->GetNextDataObject(&object))) object->Release();
    objects->Release();
  }
  file->Release();
  return hr == DXFILEERR_NOMOREOBJECTS;
}

bool LoadMeshFile(const std::vector<uint8_t>& bytes) {
  char path[] = "/tmp/pelmora_hostile_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return false;
  bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  stub::Device device;
  ID3DXMesh* mesh = nullptr;
  HRESULT hr = written ? D3DXLoadMeshFromX(path, 0, &device, nullptr, nullptr, nullptr, &mesh) : E_FAIL;
  unlink(path);
  if (mesh) mesh->Release();
  return SUCCEEDED(hr);
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void TowerCase(benchmark::State& state, hostile::Tower shape, bool binary, bool asMesh) {
  const std::vector<uint8_t> file = Bytes(hostile::TowerXFile(shape, binary, 0, asMesh));
  state.counters["file_KB"] = double(file.size()) / 1024;
  RunCase(state, [&] { return asMesh ? LoadMeshFile(file) : ReadWithDirectXFile(file); });
}

// About 1.5 MB: 20,000 templates and 40,000 members naming them in another
// letter case.
void NamesInAnotherCaseCase(benchmark::State& state) {
  const std::vector<uint8_t> file = Bytes(hostile::NamesInAnotherCaseXFile(20000, 40000, false));
  state.counters["file_KB"] = double(file.size()) / 1024;
  RunCase(state, [&] { return ReadWithDirectXFile(file); });
}

// Zero blocks making a file of the given size that declares two blocks.
void MsZipCase(benchmark::State& state, size_t fileBytes, bool asMesh) {
  const std::vector<uint8_t> file = hostile::ZeroBlocksMsZip(hostile::ZeroBlocksFor(fileBytes), 16 + 2 * 32768);
  state.counters["file_KB"] = double(file.size()) / 1024;
  RunCase(state, [&] { return asMesh ? LoadMeshFile(file) : ReadWithDirectXFile(file); });
}

// A WAVE header of 65535 channels of 65535 bits and 8 bytes of data,
// opened and read.
void WideWaveCase(benchmark::State& state) {
  std::vector<uint8_t> file;
  auto tag = [&](const char* text) { file.insert(file.end(), text, text + 4); };
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(uint8_t(value >> (8 * i)));
  };
  tag("RIFF"), put(44, 4), tag("WAVE"), tag("fmt "), put(16, 4);
  put(1, 2), put(65535, 2), put(22050, 4), put(0xFFFFFFFFu, 4), put(0xFFFF, 2), put(65535, 2);
  tag("data"), put(8, 4), put(0x55555555u, 4), put(0x55555555u, 4);
  state.counters["file_KB"] = double(file.size()) / 1024;
  RunCase(state, [&] {
    char path[] = "/tmp/pelmora_hostile_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return false;
    bool written = write(fd, file.data(), file.size()) == ssize_t(file.size());
    close(fd);
    WavFileSource source;
    uint8_t buffer[64];
    bool read = written && source.Open(path) && source.Read(buffer, sizeof buffer) > 0;
    unlink(path);
    return read;
  });
}

using hostile::Tower;
// One child per case: a rerun would only fork again.
#define HOSTILE_CASE(...) \
  BENCHMARK_CAPTURE(__VA_ARGS__)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)
HOSTILE_CASE(TowerCase, templates_of_templates_text, Tower::TemplatesOfTemplates, false, false);
HOSTILE_CASE(TowerCase, templates_of_templates_binary, Tower::TemplatesOfTemplates, true, false);
HOSTILE_CASE(TowerCase, zero_length_array_bottom_text, Tower::ZeroLengthArrayBottom, false, false);
HOSTILE_CASE(TowerCase, zero_length_array_bottom_binary, Tower::ZeroLengthArrayBottom, true, false);
HOSTILE_CASE(TowerCase, empty_template_arrays_text, Tower::EmptyTemplateArrays, false, false);
HOSTILE_CASE(TowerCase, empty_template_arrays_binary, Tower::EmptyTemplateArrays, true, false);
HOSTILE_CASE(TowerCase, templates_of_templates_text_mesh, Tower::TemplatesOfTemplates, false, true);
HOSTILE_CASE(TowerCase, templates_of_templates_binary_mesh, Tower::TemplatesOfTemplates, true, true);
HOSTILE_CASE(MsZipCase, mszip_1_3MB, 1300000, false);
HOSTILE_CASE(MsZipCase, mszip_3_4MB, 3400000, false);
HOSTILE_CASE(MsZipCase, mszip_3_4MB_mesh, 3400000, true);
BENCHMARK(NamesInAnotherCaseCase)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WideWaveCase)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

