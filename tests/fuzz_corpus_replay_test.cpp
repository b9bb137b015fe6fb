// Every input kept in fuzz/corpus, each of which once made its reader fail,
// run again through its fuzz target, under the sanitizers of the build and
// within the cost contract the target checks: a fault that comes back
// fails here. Each input has a time limit of its own, so that one that
// hangs again fails in seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "tests/support/FileContents.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const std::string& target) {
  std::vector<fs::path> inputs;
  fs::path folder = fs::path(PELMORA_FUZZ_CORPUS) / target;
  if (fs::is_directory(folder))
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// Ends the process, naming the input, when the input is still running at
// its deadline: past its contract's time with some grace, so that an input
// that finishes late is reported by the contract check itself.
class Watchdog {
 public:
  Watchdog(const std::string& input, double seconds) : thread_([this, input, seconds] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!done_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return finished_; })) {
      std::fprintf(stderr, "%s still ran after %.1f s: a hang\n", input.c_str(), seconds);
      std::abort();
    }
  }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

constexpr double kGraceSeconds = 5;

class CorpusReplay : public ::testing::TestWithParam<FuzzTargetInfo> {};

TEST_P(CorpusReplay, KeptInputsRunClean) {
  const FuzzTargetInfo& target = GetParam();
  for (const fs::path& input : InputsOf(target.Name)) {
    std::vector<uint8_t> bytes = ReadFileBytes(input);
    // A sanitizer ends the process: the last name printed is the input.
    std::fprintf(stderr, "replaying %s\n", input.c_str());
    Watchdog watchdog(input.string(), ContractSeconds(bytes.size()) + kGraceSeconds);
    target.Entry(bytes.data(), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(FuzzTargets()),
                         [](const ::testing::TestParamInfo<FuzzTargetInfo>& info) { return info.param.Name; });

TEST(CorpusFolders, EachBelongsToATarget) {
  std::set<std::string> names;
  for (const FuzzTargetInfo& target : FuzzTargets()) names.insert(target.Name);
  for (const fs::directory_entry& entry : fs::directory_iterator(PELMORA_FUZZ_CORPUS))
    EXPECT_TRUE(names.count(entry.path().filename().string())) << entry.path();
}

}  // namespace
