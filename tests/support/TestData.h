#pragma once
// Real-world files from other projects, read in place from the folder
// beside the checkout (../shared/testdata) and never copied. A clone
// without that folder skips the tests that need it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline std::string TestDataFolder() { return PELMORA_TESTDATA; }

inline bool TestDataPresent() { return std::filesystem::is_directory(PELMORA_TESTDATA); }

// Ends the running test (or the rest of it) as skipped when the folder is absent.
#define SKIP_WITHOUT_TESTDATA()                                                           \
  do {                                                                                    \
    if (!TestDataPresent()) GTEST_SKIP() << "real-world test files " << PELMORA_TESTDATA << " absent"; \
  } while (0)
