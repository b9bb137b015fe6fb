// Our .x loading against Assimp's importer on the same files, in one run.
// Assimp is linked into this benchmark only, as the yardstick: our loader
// should take at most half of its time. Our loader returns an indexed,
// triangulated mesh; Assimp's plain import keeps the file's faces, so it is
// also timed asked for the same (triangulated, identical vertices joined).
// The game's own model loader (frames, meshes, skins and animations) is
// timed on the same files. After the timings the program prints the ratios.
// Everything done once (finding the files, the device) happens before the
// timed loops.
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <d3dx8.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "scene/AnimatedModel.h"
#include "tests/support/StubDevice.h"

namespace {

// The post-processing that gives Assimp's output the shape of ours.
constexpr unsigned kIndexedTriangles = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices;

stub::Device& Device() {
  static stub::Device device;
  return device;
}

// The files both loaders can read, so that both do the same work.
const std::vector<std::string>& CommonFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> common;
    for (const std::string& path : ModelFiles()) {
      ID3DXMesh* mesh = nullptr;
      const bool ours = SUCCEEDED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &Device(), nullptr,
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
  for (const std::string& path : CommonFiles()) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    if (SUCCEEDED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &Device(), nullptr, &materials, &count,
                                    &mesh))) {
      mesh->Release();
      materials->Release();
    }
  }
}

void LoadAllGameModels() {
  for (const std::string& path : CommonFiles()) {
    std::unique_ptr<AnimatedModel> model(new AnimatedModel("unused.x", &Device()));
    model->FilePath = path;
    model->Load();
    benchmark::DoNotOptimize(model->Roots);
  }
}

void LoadAllAssimp(unsigned flags) {
  for (const std::string& path : CommonFiles()) {
    const aiScene* scene = aiImportFile(path.c_str(), flags);
    benchmark::DoNotOptimize(scene);
    if (scene) aiReleaseImport(scene);
  }
}
void LoadAllAssimpPlain() { LoadAllAssimp(0); }
void LoadAllAssimpIndexed() { LoadAllAssimp(kIndexedTriangles); }

void Time(benchmark::State& state, void (*load)()) {
  CommonFiles();
  for (auto _ : state) load();
  state.counters["files"] = double(CommonFiles().size());
}

void BM_OurLoader(benchmark::State& state) { Time(state, LoadAllOurs); }
BENCHMARK(BM_OurLoader)->Unit(benchmark::kMillisecond);

void BM_GameModelLoader(benchmark::State& state) { Time(state, LoadAllGameModels); }
BENCHMARK(BM_GameModelLoader)->Unit(benchmark::kMillisecond);

void BM_AssimpImporter(benchmark::State& state) { Time(state, LoadAllAssimpPlain); }
BENCHMARK(BM_AssimpImporter)->Unit(benchmark::kMillisecond);

void BM_AssimpIndexedTriangles(benchmark::State& state) { Time(state, LoadAllAssimpIndexed); }
BENCHMARK(BM_AssimpIndexedTriangles)->Unit(benchmark::kMillisecond);

double SecondsFor(void (*load)()) {
  const auto start = std::chrono::steady_clock::now();
  load();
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
  // Rounds taken in turn, so that a busy moment of the machine weighs on
  // every loader alike.
  const int rounds = 5;
  double ours = 0, game = 0, plain = 0, indexed = 0;
  for (int i = 0; i < rounds; ++i) {
    ours += SecondsFor(LoadAllOurs) / rounds;
    game += SecondsFor(LoadAllGameModels) / rounds;
    plain += SecondsFor(LoadAllAssimpPlain) / rounds;
    indexed += SecondsFor(LoadAllAssimpIndexed) / rounds;
  }
  std::printf("files: %zu; ms a pass: ours %.1f, game model loader %.1f, Assimp %.1f, Assimp indexed %.1f\n",
              CommonFiles().size(), 1000 * ours, 1000 * game, 1000 * plain, 1000 * indexed);
  std::printf("ratio ours / Assimp %.2f, ours / Assimp indexed %.2f (target at most 0.50)\n", ours / plain,
              ours / indexed);
  std::printf("ratio game model loader / Assimp %.2f, / Assimp indexed %.2f\n", game / plain, game / indexed);
  return 0;
}
