#include "app/AppTimer.h"

#include <mmsystem.h>

namespace {

const AppTimerClock SystemClock = {QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime};

bool ReadsLiveClock(AppTimerCommand command) {
  return command == AppTimerCommand::Start || command == AppTimerCommand::AbsoluteTime;
}

// The stopwatch in one representation: Time is counter ticks or seconds. A
// stop time of zero means running; `stopped` is shared by both.
template <typename Time>
struct Stopwatch {
  Time stopTime{};
  Time lastTime{};
  Time baseTime{};

  // readClock() is asked only when the live clock is needed; tenth is a
  // tenth of a second and perSecond one second, in Time.
  template <typename Read>
  float Command(AppTimerCommand command, Read readClock, Time tenth, double perSecond, bool* stopped) {
    const Time now = stopTime != Time{} && !ReadsLiveClock(command) ? stopTime : readClock();
    switch (command) {
      case AppTimerCommand::Reset:
        baseTime = now;
        lastTime = now;
        stopTime = Time{};
        *stopped = false;
        return 0.0f;
      case AppTimerCommand::Start:
        if (*stopped) baseTime += now - stopTime;
        stopTime = Time{};
        lastTime = now;
        *stopped = false;
        return 0.0f;
      case AppTimerCommand::Stop:
        stopTime = now;
        lastTime = now;
        *stopped = true;
        return 0.0f;
      case AppTimerCommand::Advance:
        stopTime += tenth;
        return 0.0f;
      case AppTimerCommand::AbsoluteTime:
        return static_cast<float>(static_cast<double>(now) / perSecond);
      case AppTimerCommand::RunningTime:
        return static_cast<float>(static_cast<double>(now - baseTime) / perSecond);
      case AppTimerCommand::ElapsedTime: {
        const double elapsed = static_cast<double>(now - lastTime) / perSecond;
        lastTime = now;
        return static_cast<float>(elapsed);
      }
    }
    return -1.0f;
  }
};

struct TimerState {
  const AppTimerClock* clock = &SystemClock;
  bool initialised = false;
  bool usesCounter = false;
  LONGLONG ticksPerSecond = 0;
  Stopwatch<LONGLONG> counter;       // counter ticks
  Stopwatch<double> milliseconds;    // the millisecond timer, in seconds
  // Starts true so that the first Start sets the base to the current time.
  bool stopped = true;
};

TimerState state;

float CounterCommand(AppTimerCommand command) {
  auto read = [] {
    LARGE_INTEGER counter{};
    state.clock->QueryCounter(&counter);
    return counter.QuadPart;
  };
  return state.counter.Command(command, read, state.ticksPerSecond / 10, static_cast<double>(state.ticksPerSecond),
                               &state.stopped);
}

float MillisecondCommand(AppTimerCommand command) {
  auto read = [] { return static_cast<double>(state.clock->Milliseconds()) * 0.001; };
  return state.milliseconds.Command(command, read, 0.1, 1.0, &state.stopped);
}

}  // namespace

float AppTimer(AppTimerCommand command) {
  if (!state.initialised) {
    LARGE_INTEGER frequency{};
    state.usesCounter = state.clock->QueryFrequency(&frequency) && frequency.QuadPart > 0;
    if (state.usesCounter) state.ticksPerSecond = frequency.QuadPart;
    state.initialised = true;
  }
  const int32_t value = static_cast<int32_t>(command);
  if (value < 0 || value > static_cast<int32_t>(AppTimerCommand::ElapsedTime)) return -1.0f;
  return state.usesCounter ? CounterCommand(command) : MillisecondCommand(command);
}

void SetAppTimerClock(const AppTimerClock* clock) {
  state = TimerState{};
  state.clock = clock ? clock : &SystemClock;
}
