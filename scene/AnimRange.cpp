/*
 * Maps a clock onto a value. AnimRange turns time since StartTime into a position in From..To: it
 * clamps below From, wraps when looping, and otherwise finishes at To. AnimRangeSequencer plays
 * its Current range on time measured from BaseTime. Once a non-looping range has run its length,
 * it moves BaseTime on and takes the next range from its FIFO queue.
 */
#include "scene/AnimRange.h"

#include <cmath>

void AnimRange::Update(float time) {
  if (Finished) return;
  Value = time - StartTime + From;
  if (From == To) {
    Value = From;
  } else if (Value < From) {
    Value = From;
  } else if (Value <= To) {
    // inside the range
  } else if (Loop) {
    // Wrap the time into the range, which need not start at 0.
    float length = To - From;
    float elapsed = Value - From;
    // Example: From 2, To 5, Value 9 gives length 3 and elapsed 7, so 7 − 2·3 + 2 = 3.
    Value = elapsed - std::floor(elapsed / length) * length + From;
  } else {
    Value = To;
    Finished = true;
  }
}

void AnimRangeSequencer::Start(float time) {
  BaseTime = time;
  Stopped = false;
  Update(time);
}

void AnimRangeSequencer::Update(float time) {
  if (RestartPending) {
    Stopped = false;
    RestartPending = false;
    BaseTime = time;
    // A range that already ended does not hold the queued one back.
    if (Current.IsFinished() && !Queue.empty()) {
      Current = Queue.front();
      Queue.pop();
      Current.Restart(0.0f);
    }
  }
  if (Stopped) return;
  if (LoopReleased) {
    LoopReleased = false;
    float length = Current.Length();
    if (length > 0.0f && time - BaseTime > length) BaseTime += std::floor((time - BaseTime) / length) * length;
  }
  while (time - BaseTime >= Current.Length() && !Current.IsLooping() && !Queue.empty()) {
    BaseTime += Current.Length();
    Current = Queue.front();
    Queue.pop();
    Current.Restart(0.0f);
  }
  Value = Current.Evaluate(time - BaseTime);
}

void AnimRangeSequencer::Enqueue(const AnimRange& range) {
  if (IsDone() && Queue.empty()) RestartPending = true;
  Queue.push(range);
  if (Current.IsLooping()) LoopReleased = true;
  Current.SetLooping(false);
}
