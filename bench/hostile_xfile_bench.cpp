// Hostile .x and WAVE files: time and peak memory of reading each, against
// the cost every data file must keep, whatever its content: at most 1 s +
// 1 s per MB of the file, and 64 MB + 64 times its size on disk.
//
// Each case runs in a forked child, so that one case's memory is not
// another's: peak_MB is how far the child's resident memory rose above where
// it stood when its work began (its high-water mark, reset then, after the
// heap it inherited was trimmed; where that mark cannot be reset, the
// child's ru_maxrss less that of a child forked at the same point that does
// nothing). A child that has not finished after PELMORA_HOSTILE_LIMIT_S
// seconds (default 30), or that runs out of its address space
// (PELMORA_HOSTILE_LIMIT_MB, default 4096; not under AddressSanitizer),
// fails and the case reports how far it got. The child times its own work (manual
// time); cpu_ms is the child's processor time (user and system, less the
// idle child's), steadier than the clock on a busy machine; refused is 1
// when the loader refused the file (or stopped at a fault in it). limit_MB
// and limit_ms are the file's allowance; within is 1 when the case kept to
// both (its processor time against the time allowed).
//
// The loaders are the game's: DirectX File on its own (every object and
// child walked, references resolved), the static mesh, the level and the
// animated model, each loaded from a file in a folder of its own and drawn
// once on the stub device. Each family runs at 1.5 MB on disk, packed to
// unpack to 64 MB (the most a packed body may declare), to 16 MB and to
// 4 MB (about what a packed file of a few KB may be let read); the game's
// own files (from the build's data folder) run beside them.
#include <benchmark/benchmark.h>
#include <d3dx8.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/ChildCost.h"
#include "scene/AnimatedModel.h"
#include "scene/LevelScene.h"
#include "scene/StaticMesh.h"
#include "scene/TextureCache.h"
#include "sound/StreamSource.h"
#include "tests/support/HostileXFiles.h"
#include "tests/support/StubDevice.h"

namespace {

unsigned LimitSeconds() {
  const char* limit = std::getenv("PELMORA_HOSTILE_LIMIT_S");
  return limit && std::atoi(limit) > 0 ? unsigned(std::atoi(limit)) : 30;
}

// The child's address space (PELMORA_HOSTILE_LIMIT_MB, default 4096).
uint64_t LimitBytes() {
  const char* limit = std::getenv("PELMORA_HOSTILE_LIMIT_MB");
  return uint64_t(limit && std::atoi(limit) > 0 ? std::atoi(limit) : 4096) << 20;
}

// Runs work in a child: whether it finished, and what it cost.
ChildCost RunInChild(const std::function<bool()>& work) {
  return RunCostInChild([&] { return work() ? 0.0 : 1.0; }, LimitSeconds(), LimitBytes());
}

// fileBytes: the size on disk the allowance is reckoned from (0: none).
void RunCase(benchmark::State& state, size_t fileBytes, const std::function<bool()>& work) {
  const ChildCost idle = RunInChild([] { return true; });
  const double megabytes = double(fileBytes) / (1 << 20);
  const double limitMb = 64 + 64 * megabytes, limitMs = 1000 * (1 + megabytes);
  if (fileBytes) {
    state.counters["file_KB"] = double(fileBytes) / 1024;
    state.counters["limit_MB"] = limitMb;
    state.counters["limit_ms"] = limitMs;
  }
  ChildCost cost;
  for (auto _ : state) {
    cost = RunInChild(work);
    if (!cost.Finished) {
      char message[96];
      std::snprintf(message, sizeof message, "did not finish in %u s (peak %.0f MB by then)", LimitSeconds(),
                    double(cost.MaxRssKb - idle.MaxRssKb) / 1024);
      state.SkipWithError(message);
      return;
    }
    state.SetIterationTime(cost.Seconds);
    state.counters["refused"] = cost.Value;
    state.counters["cpu_ms"] = (cost.CpuSeconds - idle.CpuSeconds) * 1000;
  }
  const double cpuMs = (cost.CpuSeconds - idle.CpuSeconds) * 1000;
  const double peakMb = double(cost.PeakRiseKb >= 0 ? cost.PeakRiseKb : cost.MaxRssKb - idle.MaxRssKb) / 1024;
  state.counters["peak_MB"] = peakMb;
  if (fileBytes) state.counters["within"] = peakMb <= limitMb && cpuMs <= limitMs;
}

// Every object read through DirectX File, children and references with
// them; false when the file ends in an error.
void WalkChildren(IDirectXFileData* data) {
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(data->GetNextObject(&child)) && child) {
    IDirectXFileData* childData = nullptr;
    IDirectXFileDataReference* reference = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&childData))) {
      WalkChildren(childData);
      childData->Release();
    } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, (void**)&reference))) {
      if (SUCCEEDED(reference->Resolve(&childData))) childData->Release();
      reference->Release();
    }
    child->Release();
  }
}

bool ReadWithDirectXFile(const char* path) {
  IDirectXFile* file = nullptr;
  DirectXFileCreate(&file);
  file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  IDirectXFileEnumObject* objects = nullptr;
  HRESULT hr = file->CreateEnumObject((void*)path, DXFILELOAD_FROMFILE, &objects);
  if (SUCCEEDED(hr)) {
    IDirectXFileData* object = nullptr;
    while (SUCCEEDED(hr = objects->GetNextDataObject(&object))) {
      WalkChildren(object);
      object->Release();
    }
    objects->Release();
  }
  file->Release();
  return hr == DXFILEERR_NOMOREOBJECTS;
}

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

enum class Loader { XFile, Mesh, Level, Model };

// A folder of its own holding Meshes/<name>, and a small texture that
// materials may name; removed when the case is over.
class CaseFolder {
 public:
  CaseFolder(const std::vector<uint8_t>& bytes, const std::string& name) {
    char pattern[] = "/tmp/pelmora_hostile_XXXXXX";
    if (!mkdtemp(pattern)) return;
    path_ = pattern;
    std::filesystem::create_directories(path_ + "/Meshes");
    std::filesystem::create_directories(path_ + "/Textures");
    std::ofstream(path_ + "/Meshes/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // 256 x 256, 32 bits: a quarter of a megabyte for each texture made.
    std::vector<uint8_t> tga(18 + 256 * 256 * 4, 0x80);
    std::memset(tga.data(), 0, 18);
    tga[2] = 2, tga[12] = 0, tga[13] = 1, tga[14] = 0, tga[15] = 1, tga[16] = 32, tga[17] = 8;
    std::ofstream(path_ + "/Textures/t.tga", std::ios::binary)
        .write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
  }
  ~CaseFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// In the child: loads the file the way the game does and draws it once;
// false when the loader failed.
bool LoadAndDraw(Loader loader, const std::string& folder, const std::string& name) {
  if (chdir(folder.c_str()) != 0) return false;
  stub::Device device;
  device.textureResult = D3D_OK;  // textures in memory, as the game has them
  switch (loader) {
    case Loader::XFile:
      return ReadWithDirectXFile(("Meshes/" + name).c_str());
    case Loader::Mesh: {
      StaticMesh mesh;
      HRESULT hr = mesh.Load(&device, name);
      mesh.Draw(&device);
      mesh.Release();
      return SUCCEEDED(hr);
    }
    case Loader::Level: {
      LevelScene level;
      level.Create(&device, D3DXVECTOR3(10, 50, 5));
      const size_t frames = level.Frames ? level.Frames->List.size() : 0;
      for (size_t i = 0; i < frames; ++i) level.Frames->DrawFrame(&device, int(i));
      level.Destroy();
      return frames > 0;
    }
    case Loader::Model: {
      AnimatedModel model(name, &device);
      HRESULT hr = model.Load();
      model.SetTime(1000);
      model.Draw();
      model.Destroy();
      TextureCache::Instance()->ReleaseAll();
      return SUCCEEDED(hr);
    }
  }
  return false;
}

void LoaderCase(benchmark::State& state, Loader loader, const std::vector<uint8_t>& file) {
  const std::string name = loader == Loader::Level ? "scene1.x" : "hostile.x";
  CaseFolder folder(file, name);
  RunCase(state, file.size(), [&] { return LoadAndDraw(loader, folder.Path(), name); });
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// ---- The families, each at a size of a megabyte or more ----------------

constexpr size_t kMegabyte = 1 << 20;
// The most a compressed body may unpack to, and a quarter of it: what a
// small packed file may well be allowed to unpack.
constexpr size_t kFullInflate = (64u << 20) - 64;
constexpr size_t kQuarterInflate = kFullInflate / 4;
constexpr size_t kSixteenthInflate = kFullInflate / 16;

using Make = std::function<std::string(size_t)>;

struct Family {
  const char* Name;
  Make Generate;  // by count
};

const Family kFamilies[] = {
    {"empty_frames_text", [](size_t n) { return hostile::EmptyObjectsXFile(n, false, false); }},
    {"empty_frames_binary", [](size_t n) { return hostile::EmptyObjectsXFile(n, true, false); }},
    {"empty_children_text", [](size_t n) { return hostile::EmptyObjectsXFile(n, false, true); }},
    {"empty_children_binary", [](size_t n) { return hostile::EmptyObjectsXFile(n, true, true); }},
    {"minimal_meshes_text", [](size_t n) { return hostile::MinimalMeshesXFile(n, false); }},
    {"minimal_meshes_binary", [](size_t n) { return hostile::MinimalMeshesXFile(n, true); }},
    {"normals_on_one_vertex", [](size_t n) { return hostile::NormalsOnOneVertexXFile(n, true); }},
    {"material_per_face", [](size_t n) { return hostile::MaterialPerFaceXFile(n, true); }},
    {"material_per_face_textured", [](size_t n) { return hostile::MaterialPerFaceXFile(n, true, "t.tga"); }},
    {"materials_by_name", [](size_t n) { return hostile::MaterialsByReferenceXFile(n, true, false); }},
    {"materials_by_id", [](size_t n) { return hostile::MaterialsByReferenceXFile(n, true, true); }},
    {"frames_and_animations", [](size_t n) { return hostile::FramesAndAnimationsXFile(n, true); }},
    {"bones_of_frames", [](size_t n) { return hostile::BonesOfFramesXFile(n, true); }},
    {"separate_triangles", [](size_t n) { return hostile::SeparateTrianglesXFile(n, true); }},
    {"big_mesh", [](size_t n) { return hostile::BigMeshXFile(n, true); }},
    {"long_name_meshes", [](size_t n) { return hostile::LongNameMeshesXFile(n, 64 * 1024, true); }},
    {"weights_on_copies", [](size_t n) { return hostile::WeightsOnCopiesXFile(n, n, true); }},
    {"bone_sets", [](size_t n) { return hostile::BoneSetsXFile(n, 64, true); }},
    {"empty_meshes_text", [](size_t n) { return hostile::EmptyMeshesXFile(n, false); }},
    {"empty_meshes_binary", [](size_t n) { return hostile::EmptyMeshesXFile(n, true); }},
    {"animation_keys", [](size_t n) { return hostile::AnimationKeysXFile(n, true); }},
    {"deep_frames", [](size_t n) { return hostile::DeepFramesXFile(n, true); }},
};

const Family& FamilyNamed(const std::string& name) {
  for (const Family& f : kFamilies)
    if (name == f.Name) return f;
  std::fprintf(stderr, "no family %s\n", name.c_str());
  std::abort();
}

// The family at about `bytes`: on disk, or unpacked from a packed file.
void FamilyCase(benchmark::State& state, const char* family, Loader loader, size_t bytes, bool packed) {
  const std::string file = hostile::SizedXFile(bytes, FamilyNamed(family).Generate);
  LoaderCase(state, loader, packed ? hostile::MsZipXFile(file) : Bytes(file));
}

void BlanksCase(benchmark::State& state, Loader loader, bool packed) {
  const std::string blanks = hostile::BlanksXFile(packed ? kFullInflate : 8 * kMegabyte);
  LoaderCase(state, loader, packed ? hostile::MsZipXFile(blanks) : Bytes(blanks));
}

// The game's own files, where the build made them: far inside the allowance.
void OwnFileCase(benchmark::State& state, const char* name, Loader loader) {
  std::ifstream in(std::string("data/Meshes/") + name, std::ios::binary);
  if (!in) {
    state.SkipWithError("no generated data here (run from the build folder)");
    return;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LoaderCase(state, loader, bytes);
}

// ---- The shapes of the round before ------------------------------------

void TowerCase(benchmark::State& state, hostile::Tower shape, bool binary, bool asMesh) {
  const std::vector<uint8_t> file = Bytes(hostile::TowerXFile(shape, binary, 0, asMesh));
  if (asMesh) return LoaderCase(state, Loader::Mesh, file);
  RunCase(state, file.size(), [&] { return ReadWithDirectXFile(file); });
}

// About 1.5 MB: 20,000 templates and 40,000 members naming them in another
// letter case.
void NamesInAnotherCaseCase(benchmark::State& state) {
  const std::vector<uint8_t> file = Bytes(hostile::NamesInAnotherCaseXFile(20000, 40000, false));
  RunCase(state, file.size(), [&] { return ReadWithDirectXFile(file); });
}

// Zero blocks making a file of the given size that declares two blocks.
void MsZipCase(benchmark::State& state, size_t fileBytes, bool asMesh) {
  const std::vector<uint8_t> file = hostile::ZeroBlocksMsZip(hostile::ZeroBlocksFor(fileBytes), 16 + 2 * 32768);
  if (asMesh) return LoaderCase(state, Loader::Mesh, file);
  RunCase(state, file.size(), [&] { return ReadWithDirectXFile(file); });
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
  RunCase(state, 0, [&] {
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

// Each family through the loaders it reaches, plain and packed.
#define FAMILY_CASES(family, loader)                                                                      \
  HOSTILE_CASE(FamilyCase, family##_##loader, #family, Loader::loader, kMegabyte + kMegabyte / 2, false); \
  HOSTILE_CASE(FamilyCase, family##_##loader##_packed, #family, Loader::loader, kFullInflate, true);      \
  HOSTILE_CASE(FamilyCase, family##_##loader##_packed16, #family, Loader::loader, kQuarterInflate, true);   \
  HOSTILE_CASE(FamilyCase, family##_##loader##_packed4, #family, Loader::loader, kSixteenthInflate, true)
FAMILY_CASES(empty_frames_text, XFile);
FAMILY_CASES(empty_frames_text, Mesh);
FAMILY_CASES(empty_frames_text, Level);
FAMILY_CASES(empty_frames_text, Model);
FAMILY_CASES(empty_frames_binary, XFile);
FAMILY_CASES(empty_frames_binary, Model);
FAMILY_CASES(empty_children_text, XFile);
FAMILY_CASES(empty_children_text, Mesh);
FAMILY_CASES(empty_children_text, Model);
FAMILY_CASES(empty_children_binary, Model);
FAMILY_CASES(minimal_meshes_text, Mesh);
FAMILY_CASES(minimal_meshes_text, Level);
FAMILY_CASES(minimal_meshes_text, Model);
FAMILY_CASES(minimal_meshes_binary, Level);
FAMILY_CASES(normals_on_one_vertex, Mesh);
FAMILY_CASES(normals_on_one_vertex, Level);
FAMILY_CASES(normals_on_one_vertex, Model);
FAMILY_CASES(material_per_face, Mesh);
FAMILY_CASES(material_per_face, Level);
FAMILY_CASES(material_per_face, Model);
FAMILY_CASES(material_per_face_textured, Level);
FAMILY_CASES(material_per_face_textured, Model);
FAMILY_CASES(materials_by_name, Level);
FAMILY_CASES(materials_by_id, XFile);
FAMILY_CASES(materials_by_id, Level);
FAMILY_CASES(frames_and_animations, XFile);
FAMILY_CASES(frames_and_animations, Model);
FAMILY_CASES(bones_of_frames, Model);
FAMILY_CASES(separate_triangles, Mesh);
FAMILY_CASES(separate_triangles, Level);
FAMILY_CASES(separate_triangles, Model);
FAMILY_CASES(big_mesh, Mesh);
FAMILY_CASES(big_mesh, Level);
FAMILY_CASES(big_mesh, Model);
FAMILY_CASES(long_name_meshes, Level);
FAMILY_CASES(weights_on_copies, Model);
FAMILY_CASES(bone_sets, Model);
FAMILY_CASES(empty_meshes_text, Mesh);
FAMILY_CASES(empty_meshes_text, Level);
FAMILY_CASES(empty_meshes_text, Model);
FAMILY_CASES(empty_meshes_binary, Level);
FAMILY_CASES(animation_keys, XFile);
FAMILY_CASES(animation_keys, Model);
FAMILY_CASES(deep_frames, XFile);
FAMILY_CASES(deep_frames, Model);
HOSTILE_CASE(BlanksCase, blanks_8MB_XFile, Loader::XFile, false);
HOSTILE_CASE(BlanksCase, blanks_XFile_packed, Loader::XFile, true);
HOSTILE_CASE(BlanksCase, blanks_Model_packed, Loader::Model, true);
HOSTILE_CASE(OwnFileCase, own_scene1_Level, "scene1.x", Loader::Level);
HOSTILE_CASE(OwnFileCase, own_run1_Model, "run1.x", Loader::Model);
HOSTILE_CASE(OwnFileCase, own_ezik_Model, "ezik.x", Loader::Model);
HOSTILE_CASE(OwnFileCase, own_pushka_shar_Mesh, "pushka_shar.x", Loader::Mesh);

}  // namespace
