// Every sanitized suite ends in the leak checker. A library's thread-local
// block on the heap at an address ending in 0x010 once crashed its tracer
// there (the runtime took it for an old glibc's block and read the
// allocator's header as its bounds), failing suites whose tests had all
// passed, wherever the heap's history put a block there. The suites' settings
// (PELMORA_SANITIZER_ENV) must keep the checker working in that case.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// Without a quarantine the next allocation of a size takes the chunk just
// freed, which is how the test steers the library's block.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"; }
#endif

namespace {

// Kept reachable, so that the checker has nothing to report.
void* g_held[4096];

[[noreturn]] void TouchTheBlockAtAnOldHeaderOffset() {
  void* library = dlopen(PELMORA_THREAD_LOCAL_BLOCK, RTLD_NOW);
  if (!library) std::_Exit(3);
  auto touch = reinterpret_cast<char* (*)()>(dlsym(library, "TouchThreadLocalBlock"));
  if (!touch) std::_Exit(3);
  for (void*& held : g_held) {
    held = std::malloc(32);
    if (reinterpret_cast<std::uintptr_t>(held) % 4096 == 16) {
      std::free(held);
      held = nullptr;
      char* block = touch();
      if (reinterpret_cast<std::uintptr_t>(block) % 4096 != 16) std::_Exit(4);
      std::exit(0);  // the leak checker runs here
    }
  }
  std::_Exit(5);
}

TEST(LeakCheckerAtExit, SurvivesAThreadLocalBlockAtAnOldGlibcHeaderOffset) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a build without AddressSanitizer has no leak checker";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TouchTheBlockAtAnOldHeaderOffset(), testing::ExitedWithCode(0), "");
}

}  // namespace
