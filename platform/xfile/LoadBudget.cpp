/*
 * Caps a file's memory at a fixed allowance plus twenty bytes per file byte. Take counts requests
 * that fit, and Give returns them, never dropping below zero.
 */
#include "LoadBudget.h"

#include <cstdio>
#include <windows.h>

namespace xfile {

LoadBudget::LoadBudget(size_t fileBytes, std::string name)
    : limit_(kFixedBytes + kBytesPerFileByte * uint64_t(fileBytes)), fileBytes_(fileBytes), name_(std::move(name)) {}

bool LoadBudget::Take(uint64_t bytes) {
  // Subtracting keeps held_ at or below limit_, so a request near 2^64 cannot wrap past the check.
  if (bytes <= limit_ - held_) {
    held_ += bytes;
    return true;
  }
  if (!exceeded_ && !name_.empty()) {
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "refused: reading it needs more than the %.1f MB of memory a file of %.1f KB may take",
                  double(limit_) / (1 << 20), double(fileBytes_) / 1024);
    ReportUnusableDataFile(name_.c_str(), reason);
  }
  exceeded_ = true;
  return false;
}

void LoadBudget::Give(uint64_t bytes) { held_ -= bytes < held_ ? bytes : held_; }

}  // namespace xfile
