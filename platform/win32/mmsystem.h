#pragma once
// Clocks: timeGetTime, the performance counter, Sleep and GetTickCount, all
// on the monotonic clock.
#include "win_types.h"

typedef UINT MMRESULT;
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

typedef struct timecaps_tag {
  UINT wPeriodMin;
  UINT wPeriodMax;
} TIMECAPS, *LPTIMECAPS;

// Milliseconds of the monotonic clock, wrapping at 2^32 as on Windows.
DWORD timeGetTime();
MMRESULT timeBeginPeriod(UINT period);  // 1 ms resolution is always there
MMRESULT timeEndPeriod(UINT period);
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);

// The performance counter counts nanoseconds of the monotonic clock.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);

DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);
