#pragma once
// What a scene loader may build from one data file, beside what the reader
// and D3DX take for it: a fixed allowance and so much per byte of the file
// as it lies on disk. A file whose records, keys, materials and shadows
// would pass it is refused: named once on standard error, and the loader
// goes on as it does for a missing file.
#include <cstdint>
#include <string>

class BuildBudget {
 public:
  static constexpr uint64_t kFixedBytes = uint64_t(12) << 20;
  static constexpr uint64_t kBytesPerFileByte = 20;

  // The allowance of the file at path (a file that cannot be opened gets
  // the fixed part).
  explicit BuildBudget(const std::string& path);
  BuildBudget(const BuildBudget&) = delete;
  BuildBudget& operator=(const BuildBudget&) = delete;

  // Counts bytes about to be held; false, with nothing counted, when they
  // would pass the allowance. The file is then refused for good.
  bool Take(uint64_t bytes);
  void Give(uint64_t bytes) { held_ -= bytes < held_ ? bytes : held_; }

  bool Refused() const { return refused_; }
  uint64_t Held() const { return held_; }
  uint64_t Limit() const { return limit_; }

 private:
  std::string path_;
  uint64_t fileBytes_ = 0;
  uint64_t limit_;
  uint64_t held_ = 0;
  bool refused_ = false;
};

// What a heap block costs beside the bytes asked for.
constexpr uint64_t kHeapBlockBytes = 16;
