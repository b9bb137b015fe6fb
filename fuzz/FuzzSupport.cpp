/*
 * Keeps the registry of linked targets and reports failed checks as fatal.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"

// A function-local static is built on first use, so registrations made during other files' static
// initialisation always find it.
std::vector<FuzzTargetInfo>& FuzzTargets() {
  static std::vector<FuzzTargetInfo> targets;
  return targets;
}

void FuzzFail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "==FUZZ CHECK FAILED== %s (%s:%d)\n", what, file, line);
  std::abort();
}
