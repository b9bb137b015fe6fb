// Every input kept in fuzz/corpus, each of which once made its reader fail,
// run again through its fuzz target, under the sanitizers of the build: a
// fault that comes back fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

class CorpusReplay : public ::testing::TestWithParam<FuzzTargetInfo> {};

TEST_P(CorpusReplay, KeptInputsRunClean) {
  const FuzzTargetInfo& target = GetParam();
  for (const fs::path& input : InputsOf(target.Name)) {
    std::vector<uint8_t> bytes = ReadFileBytes(input);
    // A sanitizer ends the process: the last name printed is the input.
    std::fprintf(stderr, "replaying %s\n", input.c_str());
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
