#include "app/AppTimer.h"

#include <mmsystem.h>

namespace {

const AppTimerClock SystemClock = {QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime};

struct TimerState {
  const AppTimerClock* clock = &SystemClock;
  bool initialised = false;
  bool usesCounter = false;
  // Counter representation, in ticks.
  LONGLONG ticksPerSecond = 0;
  LONGLONG stopTicks = 0;
  LONGLONG lastTicks = 0;
  LONGLONG baseTicks = 0;
  // Millisecond-timer representation, in seconds.
  double stopSeconds = 0.0;
  double lastSeconds = 0.0;
  double baseSeconds = 0.0;
  // Starts true so that the first Start sets the base to the current time.
  bool stopped = true;
};

TimerState state;

bool ReadsLiveClock(AppTimerCommand command) {
  return command == AppTimerCommand::Start || command == AppTimerCommand::AbsoluteTime;
}

float CounterCommand(AppTimerCommand command) {
  LONGLONG now;
  if (state.stopTicks != 0 && !ReadsLiveClock(command)) {
    now = state.stopTicks;
  } else {
    LARGE_INTEGER counter{};
    state.clock->QueryCounter(&counter);
    now = counter.QuadPart;
  }
  const double perSecond = static_cast<double>(state.ticksPerSecond);
  switch (command) {
    case AppTimerCommand::Reset:
      state.baseTicks = now;
      state.lastTicks = now;
      state.stopTicks = 0;
      state.stopped = false;
      return 0.0f;
    case AppTimerCommand::Start:
      if (state.stopped) state.baseTicks += now - state.stopTicks;
      state.stopTicks = 0;
      state.lastTicks = now;
      state.stopped = false;
      return 0.0f;
    case AppTimerCommand::Stop:
      state.stopTicks = now;
      state.lastTicks = now;
      state.stopped = true;
      return 0.0f;
    case AppTimerCommand::Advance:
      state.stopTicks += state.ticksPerSecond / 10;
      return 0.0f;
    case AppTimerCommand::AbsoluteTime:
      return static_cast<float>(static_cast<double>(now) / perSecond);
    case AppTimerCommand::RunningTime:
      return static_cast<float>(static_cast<double>(now - state.baseTicks) / perSecond);
    case AppTimerCommand::ElapsedTime: {
      const double elapsed = static_cast<double>(now - state.lastTicks) / perSecond;
      state.lastTicks = now;
      return static_cast<float>(elapsed);
    }
  }
  return -1.0f;
}

float MillisecondCommand(AppTimerCommand command) {
  double now;
  if (state.stopSeconds != 0.0 && !ReadsLiveClock(command))
    now = state.stopSeconds;
  else
    now = static_cast<double>(state.clock->Milliseconds()) * 0.001;
  switch (command) {
    case AppTimerCommand::Reset:
      state.baseSeconds = now;
      state.lastSeconds = now;
      state.stopSeconds = 0.0;
      state.stopped = false;
      return 0.0f;
    case AppTimerCommand::Start:
      if (state.stopped) state.baseSeconds += now - state.stopSeconds;
      state.stopSeconds = 0.0;
      state.lastSeconds = now;
      state.stopped = false;
      return 0.0f;
    case AppTimerCommand::Stop:
      state.stopSeconds = now;
      state.lastSeconds = now;
      state.stopped = true;
      return 0.0f;
    case AppTimerCommand::Advance:
      state.stopSeconds += 0.1;
      return 0.0f;
    case AppTimerCommand::AbsoluteTime:
      return static_cast<float>(now);
    case AppTimerCommand::RunningTime:
      return static_cast<float>(now - state.baseSeconds);
    case AppTimerCommand::ElapsedTime: {
      const double elapsed = now - state.lastSeconds;
      state.lastSeconds = now;
      return static_cast<float>(elapsed);
    }
  }
  return -1.0f;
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
