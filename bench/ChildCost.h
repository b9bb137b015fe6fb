#pragma once
// One case of the hostile-file benchmarks run in a forked child, so that one
// case's memory is not another's: its clock time, its processor time and
// its memory, and how it ended. A child past its seconds is ended by
// SIGALRM; outside the sanitizer builds (whose shadow takes terabytes of
// address space) its address space is capped, so that a case gone wrong
// fails its own allocations rather than the machine's.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

struct ChildCost {
  bool Finished = false;  // the child reported its work and exited
  int Signal = 0;         // the signal that ended it, or 0
  double Seconds = 0;     // the child's own clock time of the work
  double Value = 0;       // what the work returned
  // How far resident memory rose above where it stood when the work began
  // (the high-water mark reset then, after the heap the child inherited
  // was trimmed); -1 where the mark cannot be reset.
  long PeakRiseKb = -1;
  long MaxRssKb = 0;        // the whole child's ru_maxrss
  double CpuSeconds = 0;    // user and system, start to exit
};

namespace child_cost {

// A line of /proc/self/status in KB ("VmRSS:", "VmHWM:"); -1 when absent.
inline long StatusKb(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, field, length) == 0) kb = std::atol(line + length);
  std::fclose(status);
  return kb;
}

// Lets go of the heap the child inherited and restarts the high-water mark
// from here; the resident KB it starts from, or -1 when the mark stays.
inline long StartPeak() {
  malloc_trim(0);
  FILE* clear = std::fopen("/proc/self/clear_refs", "w");
  if (!clear) return -1;
  const bool reset = std::fputs("5", clear) >= 0;
  if (std::fclose(clear) != 0 || !reset) return -1;
  return StatusKb("VmRSS:");
}

struct Reply {
  double Seconds;
  double Value;
  long PeakRiseKb;
};

}  // namespace child_cost

inline ChildCost RunCostInChild(const std::function<double()>& work, unsigned limitSeconds, uint64_t addressBytes) {
  ChildCost cost;
  int channel[2];
  if (pipe(channel) != 0) return cost;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    alarm(limitSeconds);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlimit space{rlim_t(addressBytes), rlim_t(addressBytes)};
    setrlimit(RLIMIT_AS, &space);
#else
    (void)addressBytes;
#endif
    const long startKb = child_cost::StartPeak();
    const auto start = std::chrono::steady_clock::now();
    child_cost::Reply reply{0, work(), -1};
    reply.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long highKb = child_cost::StatusKb("VmHWM:");
    if (startKb >= 0 && highKb >= 0) reply.PeakRiseKb = highKb - startKb;
    const ssize_t written = write(channel[1], &reply, sizeof reply);
    _exit(written == ssize_t(sizeof reply) ? 0 : 1);
  }
  close(channel[1]);
  child_cost::Reply reply{0, 0, -1};
  const bool got = child > 0 && read(channel[0], &reply, sizeof reply) == ssize_t(sizeof reply);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    cost.Finished = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    cost.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    cost.MaxRssKb = usage.ru_maxrss;
    cost.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  cost.Seconds = reply.Seconds;
  cost.Value = reply.Value;
  cost.PeakRiseKb = reply.PeakRiseKb;
  return cost;
}
