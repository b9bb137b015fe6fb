#include "fuzz/FuzzContract.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"

// The sanitizer allocator's interface (AddressSanitizer's, in GCC and
// clang alike); absent from a build without sanitizers.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));
void __sanitizer_print_stack_trace() __attribute__((weak));
}

namespace {

// Bytes the program holds on the heap, counted from when the hooks went
// in (so only differences mean anything), and the most since an input
// began. An input fails at the allocation that takes the heap past its
// limit.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};
std::atomic<int64_t> g_limit{INT64_MAX};
std::atomic<int64_t> g_start{0};
size_t g_inputBytes = 0;

[[noreturn]] void HeapPastLimit(int64_t live) {
  g_limit.store(INT64_MAX);
  char line[256];
  const int length = std::snprintf(line, sizeof line,
                                   "==FUZZ CHECK FAILED== the heap grew by %lld bytes, past the %llu bytes of the "
                                   "contract for an input of %zu bytes\n",
                                   static_cast<long long>(live - g_start.load()),
                                   static_cast<unsigned long long>(ContractPeakBytes(g_inputBytes)), g_inputBytes);
  if (length > 0) (void)!write(2, line, size_t(length));
  if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();  // the allocation's
  std::abort();
}

void OnMalloc(const volatile void*, size_t size) {
  const int64_t live = g_live.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
  int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  if (live > g_limit.load(std::memory_order_relaxed)) HeapPastLimit(live);
}

void OnFree(const volatile void* pointer) {
  if (pointer) g_live.fetch_sub(int64_t(__sanitizer_get_allocated_size(pointer)), std::memory_order_relaxed);
}

bool InstallHooks() {
  return __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
         __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
}

// In before any input runs, so that what an input frees was counted.
const bool g_counted = InstallHooks();

}  // namespace

// Why 8: the same inputs (the generated data set and the seeds of every
// family) ran this much slower in the fuzzing build (clang, AddressSanitizer,
// UndefinedBehaviorSanitizer, libFuzzer's coverage) than in the release
// build: the pack 1.2 times, Vorbis 1.9, WAVE 5, pictures 8, .x files 9
// (settings 35, on inputs of milliseconds). With 8, an input of the slow
// readers that keeps its contract in the release build is not a finding,
// while a shape that costs many times its contract still is.
uint64_t ContractPeakBytes(size_t inputBytes) { return (uint64_t(64) << 20) + 64 * uint64_t(inputBytes); }

double ContractSeconds(size_t inputBytes) {
  return kSanitizerSlowdown * (1.0 + double(inputBytes) / double(1 << 20));
}

bool HeapIsCounted() { return g_counted; }

void RunWithinContract(void (*entry)(const uint8_t*, size_t), const uint8_t* data, size_t size) {
  const int64_t start = g_live.load();
  g_start.store(start);
  g_peak.store(start);
  g_inputBytes = size;
  if (g_counted) g_limit.store(start + int64_t(ContractPeakBytes(size)));
  const auto began = std::chrono::steady_clock::now();
  entry(data, size);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  g_limit.store(INT64_MAX);
  if (seconds > ContractSeconds(size)) {
    char what[160];
    std::snprintf(what, sizeof what, "the input of %zu bytes took %.2f s, past the %.2f s of the contract", size,
                  seconds, ContractSeconds(size));
    FuzzFail(what, __FILE__, __LINE__);
  }
}
