#pragma once
// The framework's clock: one process-wide stopwatch driven by commands.
#include <windows.h>

enum class AppTimerCommand : int32_t {
  Reset = 0,
  Start = 1,
  Stop = 2,
  Advance = 3,        // a stopped clock moves on by a tenth of a second
  AbsoluteTime = 4,
  RunningTime = 5,
  ElapsedTime = 6,
};

// Returns the command's result in seconds; -1.0 for an unknown command.
float AppTimer(AppTimerCommand command);

// The system clocks the timer reads. Tests put a fake clock here; a
// QueryFrequency that fails selects the millisecond fallback.
struct AppTimerClock {
  BOOL (*QueryFrequency)(LARGE_INTEGER* frequency);
  BOOL (*QueryCounter)(LARGE_INTEGER* counter);
  DWORD (*Milliseconds)();
};

// Replaces the clocks (null restores the system's) and returns the timer to
// its state at process start.
void SetAppTimerClock(const AppTimerClock* clock);
