#pragma once
// What reading one .x file, and what D3DX builds from its objects, may take
// in memory: a fixed allowance and so much per byte of the file as it lies
// on disk, so that a few kilobytes (compressed, or of objects that cost more
// than the bytes that write them) cannot take gigabytes. Internal to the
// layer: the reader keeps one per file, its objects and the meshes built
// from them hold it, and a file past it is refused.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "dxfile.h"

namespace xfile {

class LoadBudget {
 public:
  static constexpr uint64_t kFixedBytes = uint64_t(20) << 20;
  static constexpr uint64_t kBytesPerFileByte = 20;

  // name: the file's, to name it when it is refused; empty for data in
  // memory, which is refused without a word.
  LoadBudget(size_t fileBytes, std::string name);
  LoadBudget(const LoadBudget&) = delete;
  LoadBudget& operator=(const LoadBudget&) = delete;

  // Counts bytes about to be held. False when they would pass the limit:
  // nothing is counted, the budget is exceeded from then on and the file
  // is named once on standard error.
  bool Take(uint64_t bytes);
  // Bytes no longer held.
  void Give(uint64_t bytes);

  bool Exceeded() const { return exceeded_; }
  uint64_t Limit() const { return limit_; }
  uint64_t Held() const { return held_; }
  uint64_t Available() const { return limit_ - held_; }

 private:
  uint64_t limit_;
  uint64_t held_ = 0;
  size_t fileBytes_;
  std::string name_;
  bool exceeded_ = false;
};

// The budget of the file an object was read from; null for an object that
// is not this reader's.
std::shared_ptr<LoadBudget> BudgetOf(IDirectXFileData* data);

// Bytes taken from a budget for as long as the holder lives, given back
// when it goes. A null budget takes anything.
class BudgetHold {
 public:
  explicit BudgetHold(std::shared_ptr<LoadBudget> budget) : budget_(std::move(budget)) {}
  BudgetHold(const BudgetHold&) = delete;
  BudgetHold& operator=(const BudgetHold&) = delete;
  ~BudgetHold() { Release(); }

  bool Take(uint64_t bytes) {
    if (budget_ && !budget_->Take(bytes)) return false;
    held_ += bytes;
    return true;
  }
  // Gives back part of what it holds, or all of it.
  void Give(uint64_t bytes) {
    bytes = bytes < held_ ? bytes : held_;
    if (budget_) budget_->Give(bytes);
    held_ -= bytes;
  }
  void Release() { Give(held_); }
  const std::shared_ptr<LoadBudget>& Budget() const { return budget_; }
  uint64_t Held() const { return held_; }
  // Trades what the two hold (of one budget): an object that takes over
  // another's memory takes over its count too.
  void Swap(BudgetHold& other) {
    std::swap(budget_, other.budget_);
    std::swap(held_, other.held_);
  }

 private:
  std::shared_ptr<LoadBudget> budget_;
  uint64_t held_ = 0;
};

}  // namespace xfile
