#pragma once
// The cost contract of every data file, checked on each fuzz input: for an
// input of n bytes, the heap may grow by at most 64 MB + 64 n above what it
// held when the input began, and the input may take at most 1 s + 1 s per
// MB, times the slowdown of the sanitizer build the targets run in.
#include <cstddef>
#include <cstdint>

// How much slower the sanitizer builds run than the release build the
// contract is stated for (see FuzzContract.cpp for why this much).
constexpr double kSanitizerSlowdown = 8.0;

uint64_t ContractPeakBytes(size_t inputBytes);
double ContractSeconds(size_t inputBytes);  // with the slowdown

// Whether heap growth is counted in this build: it needs the sanitizer
// allocator's hooks, which only the sanitizer builds have.
bool HeapIsCounted();

// Runs `entry` on the input, counting its heap and time; an input past
// either limit is a finding (FuzzFail), reported as soon as the heap
// crosses its limit, with the allocation that did.
void RunWithinContract(void (*entry)(const uint8_t*, size_t), const uint8_t* data, size_t size);
