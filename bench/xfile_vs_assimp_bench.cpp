// Our .x loading against Assimp's importer on the same files, in one run.
// Assimp is linked into this benchmark only, as the yardstick: our loader
// should take at most half of its time. After the timings the program prints
// the ratio of the two.
#include <assimp/cimport.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <d3dx8.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "tests/d3dx_test_device.h"

namespace {

// The files both loaders can read, so that both do the same work.
const std::vector<std::string>& CommonFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> common;
    d3dxtest::TestDevice device;
    for (const std::string& path : ModelFiles()) {
      ID3DXMesh* mesh = nullptr;
      const bool ours = SUCCEEDED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &device, nullptr,
                                                    nullptr, nullptr, &mesh));
      if (mesh) mesh->Release();
      const aiScene* scene = aiImportFile(path.c_str(), 0);
      if (ours && scene) common.push_back(path);
      if (scene) aiReleaseImport(scene);
    }
    return common;
  }();
  return files;
}

void LoadAllOurs() {
  static d3dxtest::TestDevice device;
  for (const std::string& path : CommonFiles()) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    if (SUCCEEDED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &device, nullptr, &materials, &count,
                                    &mesh))) {
      mesh->Release();
      materials->Release();
    }
  }
}

void LoadAllAssimp() {
  for (const std::string& path : CommonFiles()) {
    const aiScene* scene = aiImportFile(path.c_str(), 0);
    benchmark::DoNotOptimize(scene);
    if (scene) aiReleaseImport(scene);
  }
}

void BM_OurLoader(benchmark::State& state) {
  for (auto _ : state) LoadAllOurs();
  state.counters["files"] = double(CommonFiles().size());
}
BENCHMARK(BM_OurLoader)->Unit(benchmark::kMillisecond);

void BM_AssimpImporter(benchmark::State& state) {
  for (auto _ : state) LoadAllAssimp();
  state.counters["files"] = double(CommonFiles().size());
}
BENCHMARK(BM_AssimpImporter)->Unit(benchmark::kMillisecond);

double SecondsFor(void (*load)(), int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) load();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (CommonFiles().empty()) {
    std::printf("no .x files both loaders read\n");
    return 1;
  }
  const int rounds = 5;
  const double ours = SecondsFor(LoadAllOurs, rounds);
  const double theirs = SecondsFor(LoadAllAssimp, rounds);
  std::printf("files: %zu, ours %.1f ms, Assimp %.1f ms a pass, ratio %.2f (target at most 0.50)\n",
              CommonFiles().size(), 1000 * ours / rounds, 1000 * theirs / rounds, ours / theirs);
  return 0;
}
