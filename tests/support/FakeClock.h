#pragma once
// A clock for the framework's timer that moves only when a test says so:
// a performance counter at a microsecond a tick.
#include <windows.h>

#include "app/AppTimer.h"

namespace fake_clock {

inline LONGLONG microseconds = 0;

inline BOOL Frequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1000000;
  return TRUE;
}
inline BOOL Counter(LARGE_INTEGER* counter) {
  counter->QuadPart = microseconds;
  return TRUE;
}
inline DWORD Milliseconds() { return static_cast<DWORD>(microseconds / 1000); }

inline const AppTimerClock clock = {Frequency, Counter, Milliseconds};

// Puts the timer on this clock, standing at `start` seconds.
inline void Use(double start) {
  microseconds = static_cast<LONGLONG>(start * 1e6);
  SetAppTimerClock(&clock);
}
inline void Advance(double seconds) { microseconds += static_cast<LONGLONG>(seconds * 1e6); }

}  // namespace fake_clock
