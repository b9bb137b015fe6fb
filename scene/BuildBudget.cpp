/*
 * Caps what a loader builds from one file. The limit is fixed at construction from the file's size
 * on disk, and Take counts bytes against it. The first refusal is reported once and sticks.
 */
#include "scene/BuildBudget.h"

#include <windows.h>

#include <cstdio>

namespace {

uint64_t FileBytes(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  CloseHandle(file);
  // A low word of 0xFFFFFFFF is taken as failure and gives 0. Example: a 100 KB file gets 12 MB +
  // 20 * 102400 bytes, about 13.95 MB.
  return low == 0xFFFFFFFF ? 0 : (uint64_t(high) << 32) | low;
}

}  // namespace

BuildBudget::BuildBudget(const std::string& path)
    : path_(path), fileBytes_(FileBytes(path)), limit_(kFixedBytes + kBytesPerFileByte * fileBytes_) {}

bool BuildBudget::Take(uint64_t bytes) {
  // held_ never passes limit_, so the subtraction cannot wrap.
  if (!refused_ && bytes <= limit_ - held_) {
    held_ += bytes;
    return true;
  }
  if (!refused_) {
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "refused: what the game builds from it needs more than the %.1f MB a file of %.1f KB may take",
                  double(limit_) / (1 << 20), double(fileBytes_) / 1024);
    ReportUnusableDataFile(path_.c_str(), reason);
  }
  refused_ = true;
  return false;
}
