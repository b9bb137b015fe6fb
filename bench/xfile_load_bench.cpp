// Load time of models: the .x reader walking every object of a file, and
// D3DXLoadMeshFromX building the mesh; then the ray test the game runs per
// shot. Files: the generated data set's meshes when they exist, else the
// real-world test files. (No other .x reader is run for comparison: our
// rules keep other implementations of these interfaces out of the build.)
#include <benchmark/benchmark.h>
#include <d3dx8.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "tests/support/StubDevice.h"

namespace {

size_t Walk(IDirectXFileData* data) {
  size_t objects = 1;
  DWORD size;
  void* p;
  data->GetData(nullptr, &size, &p);
  IDirectXFileObject* child;
  while (SUCCEEDED(data->GetNextObject(&child))) {
    IDirectXFileData* d;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&d))) {
      objects += Walk(d);
      d->Release();
    }
    child->Release();
  }
  return objects;
}

void BM_ReadEveryObject(benchmark::State& state) {
  std::vector<std::string> files = ModelFiles();
  IDirectXFile* file;
  DirectXFileCreate(&file);
  file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  size_t objects = 0;
  for (auto _ : state) {
    for (const std::string& path : files) {
      IDirectXFileEnumObject* e;
      if (FAILED(file->CreateEnumObject((void*)path.c_str(), DXFILELOAD_FROMFILE, &e))) continue;
      IDirectXFileData* d;
      while (SUCCEEDED(e->GetNextDataObject(&d))) {
        objects += Walk(d);
        d->Release();
      }
      e->Release();
    }
  }
  file->Release();
  state.counters["files"] = double(files.size());
  state.counters["objects/s"] = benchmark::Counter(double(objects), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadEveryObject)->Unit(benchmark::kMillisecond);

void BM_LoadMeshFromX(benchmark::State& state) {
  std::vector<std::string> files = ModelFiles();
  stub::Device device;
  for (auto _ : state) {
    for (const std::string& path : files) {
      ID3DXMesh* mesh = nullptr;
      ID3DXBuffer* adjacency = nullptr;
      ID3DXBuffer* materials = nullptr;
      DWORD count = 0;
      if (SUCCEEDED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &device, &adjacency, &materials, &count, &mesh))) {
        mesh->Release();
        adjacency->Release();
        materials->Release();
      }
    }
  }
  state.counters["files"] = double(files.size());
}
BENCHMARK(BM_LoadMeshFromX)->Unit(benchmark::kMillisecond);

// One ray against the largest of the files' meshes.
void BM_IntersectLargestMesh(benchmark::State& state) {
  stub::Device device;
  ID3DXMesh* largest = nullptr;
  for (const std::string& path : ModelFiles()) {
    ID3DXMesh* mesh = nullptr;
    if (FAILED(D3DXLoadMeshFromX(path.c_str(), 0, &device, nullptr, nullptr, nullptr, &mesh))) continue;
    if (!largest || mesh->GetNumFaces() > largest->GetNumFaces()) std::swap(largest, mesh);
    if (mesh) mesh->Release();
  }
  if (!largest) {
    state.SkipWithError("no mesh");
    return;
  }
  BYTE* p;
  largest->LockVertexBuffer(D3DLOCK_READONLY, &p);
  D3DXVECTOR3 centre;
  float radius;
  D3DXComputeBoundingSphere(p, largest->GetNumVertices(), largest->GetFVF(), &centre, &radius);
  largest->UnlockVertexBuffer();
  D3DXVECTOR3 origin = centre + D3DXVECTOR3(0, 0, -2 * radius - 1), dir(0, 0, 1);
  BOOL hit = FALSE;
  for (auto _ : state) {
    float dist;
    D3DXIntersect(largest, &origin, &dir, &hit, nullptr, nullptr, nullptr, &dist);
    benchmark::DoNotOptimize(dist);
  }
  state.counters["faces"] = double(largest->GetNumFaces());
  largest->Release();
}
BENCHMARK(BM_IntersectLargestMesh)->Unit(benchmark::kMicrosecond);

}  // namespace
