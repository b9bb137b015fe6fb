#pragma once
// A fuzz target: one reader of outside data driven through the entry point
// the game uses, which no input may crash, hang or make a sanitizer report,
// and which keeps every data file's cost contract on each input (see
// FuzzContract.h). Built with PELMORA_LIBFUZZER each target is a libFuzzer
// program of its own; otherwise the targets register by name, for the
// corpus replay. Either way the entry a caller reaches checks the contract.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzContract.h"

using FuzzEntry = void (*)(const uint8_t* data, size_t size);

struct FuzzTargetInfo {
  const char* Name;
  FuzzEntry Entry;  // runs one input within the contract
};

// Every target linked into the program.
std::vector<FuzzTargetInfo>& FuzzTargets();

struct FuzzTargetRegistration {
  FuzzTargetRegistration(const char* name, FuzzEntry entry) { FuzzTargets().push_back({name, entry}); }
};

#ifdef PELMORA_LIBFUZZER
#define PELMORA_FUZZ_TARGET(name)                                                  \
  static void FuzzTarget_##name(const uint8_t* data, size_t size);                 \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {        \
    RunWithinContract(FuzzTarget_##name, data, size);                              \
    return 0;                                                                      \
  }                                                                                \
  static void FuzzTarget_##name(const uint8_t* data, size_t size)
#else
#define PELMORA_FUZZ_TARGET(name)                                                  \
  static void FuzzTarget_##name(const uint8_t* data, size_t size);                 \
  static void FuzzChecked_##name(const uint8_t* data, size_t size) {               \
    RunWithinContract(FuzzTarget_##name, data, size);                              \
  }                                                                                \
  static FuzzTargetRegistration FuzzRegistration_##name(#name, FuzzChecked_##name); \
  static void FuzzTarget_##name(const uint8_t* data, size_t size)
#endif

// A property a target checks does not hold: reported and fatal, like a
// sanitizer's finding.
[[noreturn]] void FuzzFail(const char* what, const char* file, int line);
#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : FuzzFail(#condition, __FILE__, __LINE__))
