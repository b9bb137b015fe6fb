// The animated model's per-file and per-frame costs: loading a model with
// its skins and animations, posing every animation node, and the frame
// lookups the actor manager runs each frame. Files: the generated data
// set's meshes when they exist, else the real-world test files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "scene/AnimatedModel.h"
#include "tests/support/StubDevice.h"

namespace {

std::unique_ptr<AnimatedModel> Loaded(stub::Device* device, const std::string& path) {
  std::unique_ptr<AnimatedModel> model(new AnimatedModel("unused.x", device));
  model->FilePath = path;
  model->Load();
  return model;
}

void BM_LoadEveryModel(benchmark::State& state) {
  std::vector<std::string> files = ModelFiles();
  stub::Device device;
  int failed = 0;
  for (auto _ : state) {
    failed = 0;
    for (const std::string& f : files) {
      std::unique_ptr<AnimatedModel> model(new AnimatedModel("unused.x", &device));
      model->FilePath = f;
      failed += FAILED(model->Load());
      benchmark::DoNotOptimize(model->Roots);
    }
  }
  state.counters["files"] = double(files.size());
  state.counters["failed"] = failed;
}
BENCHMARK(BM_LoadEveryModel)->Unit(benchmark::kMillisecond);

// One clock step of every model, as the game advances its track and paths.
void BM_AdvanceTimeOfEveryModel(benchmark::State& state) {
  stub::Device device;
  std::vector<std::unique_ptr<AnimatedModel>> models;
  size_t nodes = 0;
  for (const std::string& f : ModelFiles()) {
    models.push_back(Loaded(&device, f));
    if (models.back()->Roots)
      for (ModelFrame* n = models.back()->Roots->AnimatedFrames; n; n = n->NextAnimated) ++nodes;
  }
  for (auto _ : state)
    for (auto& m : models) m->AdvanceTime(1.0f / 60);
  state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_AdvanceTimeOfEveryModel)->Unit(benchmark::kMicrosecond);

// The thirty track-frame lookups of one frame of play, by short walk and
// by full search, on the largest model.
void BM_FrameLookups(benchmark::State& state) {
  stub::Device device;
  std::unique_ptr<AnimatedModel> largest;
  size_t largestSize = 0;
  for (const std::string& f : ModelFiles()) {
    auto m = Loaded(&device, f);
    size_t size = 0;
    if (m->Roots)
      for (ModelFrame* n = m->Roots->AnimatedFrames; n; n = n->NextAnimated) ++size;
    if (!largest || size > largestSize) {
      largest = std::move(m);
      largestSize = size;
    }
  }
  char names[30][8];
  for (int i = 0; i < 30; ++i) std::snprintf(names[i], sizeof names[i], "v%d", i + 1);
  for (auto _ : state) {
    for (auto& name : names) {
      benchmark::DoNotOptimize(largest->FindFrameMatrix(name));
      if (largest->Roots) benchmark::DoNotOptimize(largest->Roots->FindFrame(name));
    }
  }
}
BENCHMARK(BM_FrameLookups)->Unit(benchmark::kMicrosecond);

}  // namespace
