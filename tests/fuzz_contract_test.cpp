// The cost contract each fuzz target checks on every input: an input whose
// heap grows past 64 MB + 64 times its size fails at the allocation that
// does it, one that runs past its time fails when it ends, and inputs
// within both pass, however much they allocate and free on the way.
#include "fuzz/FuzzContract.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

uint8_t* volatile g_held;  // where the block is seen, so that it is never elided

// Holds `bytes` at once: the heap counts what is asked for, so the pages
// need not be touched (which takes seconds on a busy machine); its ends
// are.
void Hold(size_t bytes) {
  g_held = new uint8_t[bytes];
  g_held[0] = 1, g_held[bytes - 1] = 2;
  delete[] g_held;
}

TEST(FuzzContract, LimitsGrowWithTheInput) {
  EXPECT_EQ(ContractPeakBytes(0), uint64_t(64) << 20);
  EXPECT_EQ(ContractPeakBytes(1 << 20), uint64_t(128) << 20);
  EXPECT_DOUBLE_EQ(ContractSeconds(0), kSanitizerSlowdown);
  EXPECT_DOUBLE_EQ(ContractSeconds(3 << 20), 4 * kSanitizerSlowdown);
}

TEST(FuzzContract, HeapPastItsLimitFailsTheInput) {
  if (!HeapIsCounted()) GTEST_SKIP() << "the heap is counted in the sanitizer builds only";
  struct Case {
    const char* what;
    size_t input;
    void (*entry)(const uint8_t*, size_t);
    bool fails;
  } cases[] = {
      {"70 MB + 64 x the input at once", 4096, [](const uint8_t*, size_t n) { Hold((70u << 20) + 64 * n); }, true},
      {"the limit in blocks held together",
       1 << 16,
       [](const uint8_t*, size_t n) {
         std::vector<std::unique_ptr<uint8_t[]>> blocks;
         for (size_t held = 0; held <= ContractPeakBytes(n); held += 1 << 20) blocks.emplace_back(new uint8_t[1 << 20]);
       },
       true},
      {"60 MB, freed, five times", 4096,
       [](const uint8_t*, size_t) {
         for (int i = 0; i < 5; ++i) Hold(60u << 20);
       },
       false},
      {"64 x a 1 MB input", 1 << 20, [](const uint8_t*, size_t n) { Hold(64 * n + (32u << 20)); }, false},
  };
  const std::vector<uint8_t> input(1 << 20, 0);
  for (const Case& c : cases) {
    if (c.fails)
      EXPECT_DEATH(RunWithinContract(c.entry, input.data(), c.input), "FUZZ CHECK FAILED.*the heap grew by") << c.what;
    else
      RunWithinContract(c.entry, input.data(), c.input);
  }
}

TEST(FuzzContract, TimePastItsLimitFailsTheInput) {
  const uint8_t input[16] = {};
  EXPECT_DEATH(RunWithinContract([](const uint8_t*, size_t n) { usleep(useconds_t((ContractSeconds(n) + 0.3) * 1e6)); },
                                 input, sizeof input),
               "FUZZ CHECK FAILED.*took .* s, past the .* s of the contract");
  RunWithinContract([](const uint8_t*, size_t) { usleep(100000); }, input, sizeof input);
}

}  // namespace
