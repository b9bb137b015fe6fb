// Clocks on CLOCK_MONOTONIC: like Windows' counters they never go back and
// do not follow changes of the wall-clock time.
#include "mmsystem.h"

#include <ctime>
#include <cerrno>
#include <sched.h>

namespace {

// Reads the monotonic clock as one count of nanoseconds, for example 2 s and 500 ns give
// 2000000500; every clock in this file derives from this count.
uint64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

const UINT kPeriodMin = 1;
const UINT kPeriodMax = 1000000;

}  // namespace

DWORD timeGetTime() { return static_cast<DWORD>(MonotonicNanoseconds() / 1000000ull); }

MMRESULT timeBeginPeriod(UINT period) {
  // Nothing here changes any timer's resolution: a period is only checked against the range that
  // timeGetDevCaps reports, and timeEndPeriod repeats the same check.
  return period >= kPeriodMin && period <= kPeriodMax ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeEndPeriod(UINT period) { return timeBeginPeriod(period); }

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
  if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = kPeriodMin;
  caps->wPeriodMax = kPeriodMax;
  return TIMERR_NOERROR;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  // The counter counts nanoseconds, so a difference of 5000000 counts divided by this frequency
  // gives 5 ms.
  frequency->QuadPart = 1000000000ll;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart = static_cast<LONGLONG>(MonotonicNanoseconds());
  return TRUE;
}

DWORD GetTickCount() { return timeGetTime(); }

ULONGLONG GetTickCount64() { return MonotonicNanoseconds() / 1000000ull; }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();  // gives up the rest of the time slice, as on Windows
    return;
  }
  timespec remaining;
  remaining.tv_sec = static_cast<time_t>(milliseconds / 1000);
  remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000l;
  // When a signal interrupts nanosleep, it writes the time still left into `remaining`, so the
  // loop sleeps only the rest; for example, 1500 ms becomes 1 s and 500000000 ns.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}
