#pragma once
// A time range played onto a value (once or looping), and a player of a
// queue of such ranges one after the other.
#include <queue>

class AnimRange {
 public:
  AnimRange(float from = 0.0f, float to = 0.0f, bool loop = false) : From(from), To(to), Value(from), Loop(loop) {}

  void Restart(float startTime) {
    StartTime = startTime;
    Finished = false;
  }
  void Update(float time);
  // Updates, then stops where it is.
  void Finish(float time) {
    Update(time);
    Finished = true;
  }
  float Evaluate(float time) {
    Update(time);
    return Value;
  }
  bool IsFinished() const { return Finished; }
  bool IsLooping() const { return Loop; }
  void SetLooping(bool loop) { Loop = loop; }
  float Length() const { return To - From; }

  float From;
  float To;
  float StartTime = 0.0f;
  float Value;
  bool Loop;
  bool Finished = false;
};

// Starts stopped with nothing to play: a range enqueued then plays from the
// next update.
class AnimRangeSequencer {
 public:
  void Start(float time);
  void Update(float time);
  void Stop(float time) {
    Update(time);
    Stopped = true;
  }
  float GetValue(float time) {
    Update(time);
    return Value;
  }
  bool IsDone() const { return Stopped || Current.IsFinished(); }
  // A looping current range gives way to the queued one at its end.
  void Enqueue(const AnimRange& range);
  float EvaluateCurrent(float time) { return Current.Evaluate(time); }
  void RestartCurrent(float startTime) { Current.Restart(startTime); }

  AnimRange Current;
  std::queue<AnimRange> Queue;
  float BaseTime = 0.0f;
  float Value = 0.0f;
  bool Stopped = true;
  bool RestartPending = false;
  // A looping range was told to end: the cycles it has already played are
  // taken off the clock at the next update, so that it ends with its
  // current cycle.
  bool LoopReleased = false;
};
