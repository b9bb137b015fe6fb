// Time ranges played onto values, and their sequencer.
#include <gtest/gtest.h>

#include "scene/AnimRange.h"

namespace {

TEST(AnimRange, ValueAtElapsedTime) {
  struct Case {
    float from, to;
    bool loop;
    float elapsed;
    float value;
    bool finished;
  } cases[] = {
      {0, 0, false, 5, 0, false},  // an empty range holds its value and never ends
      {0, 0, true, 5, 0, false},
      {0, 10, false, 4, 4, false},
      {0, 10, false, 10, 10, false},  // the end itself is still inside
      {0, 10, false, 12, 10, true},
      {0, 10, true, 12, 2, false},
      {0, 10, true, 25, 5, false},
      {5, 15, false, 3, 8, false},
      {5, 15, true, 12, 7, false},  // wraps within the range, not from 0
      {5, 15, true, 15, 10, false},
      {5, 15, false, -1, 5, false},  // before the start
      {10, 5, false, 0, 5, true},    // a backward range ends at once
  };
  for (const Case& c : cases) {
    AnimRange range(c.from, c.to, c.loop);
    range.Restart(100);
    EXPECT_FLOAT_EQ(range.Evaluate(100 + c.elapsed), c.value) << c.from << ".." << c.to << " at " << c.elapsed;
    EXPECT_EQ(range.IsFinished(), c.finished) << c.from << ".." << c.to << " at " << c.elapsed;
  }
}

TEST(AnimRange, FinishedRangeKeepsItsValueUntilRestarted) {
  AnimRange range(0, 10, false);
  range.Restart(0);
  EXPECT_FLOAT_EQ(range.Evaluate(12), 10);
  EXPECT_FLOAT_EQ(range.Evaluate(3), 10);
  range.Restart(0);
  EXPECT_FLOAT_EQ(range.Evaluate(3), 3);
  range.Finish(4);
  EXPECT_TRUE(range.IsFinished());
  EXPECT_FLOAT_EQ(range.Evaluate(8), 4);
}

TEST(AnimRangeSequencer, PlaysQueuedRangesInTurn) {
  AnimRangeSequencer sequencer;
  EXPECT_TRUE(sequencer.IsDone());
  sequencer.Enqueue(AnimRange(0, 10, false));
  sequencer.Enqueue(AnimRange(100, 104, false));
  // Queued on an idle sequencer: starts at the next update, whatever its time.
  struct Step {
    float time, value;
  } steps[] = {{50, 0}, {55, 5}, {59.5f, 9.5f}, {60, 100}, {62, 102}, {64, 104}, {70, 104}};
  for (const Step& s : steps) EXPECT_FLOAT_EQ(sequencer.GetValue(s.time), s.value) << s.time;
  EXPECT_TRUE(sequencer.IsDone());
}

TEST(AnimRangeSequencer, QueuedRangeEndsTheLoop) {
  AnimRangeSequencer sequencer;
  sequencer.Enqueue(AnimRange(0, 10, true));
  EXPECT_FLOAT_EQ(sequencer.GetValue(0), 0);
  EXPECT_FLOAT_EQ(sequencer.GetValue(23), 3);  // looping
  EXPECT_TRUE(sequencer.Current.IsLooping());
  sequencer.Enqueue(AnimRange(50, 60, false));
  EXPECT_FALSE(sequencer.Current.IsLooping());
  // The current cycle plays to its end and the queued range follows.
  EXPECT_FLOAT_EQ(sequencer.GetValue(24), 4);
  EXPECT_FLOAT_EQ(sequencer.GetValue(29.5f), 9.5f);
  EXPECT_FLOAT_EQ(sequencer.GetValue(34), 54);
}

TEST(AnimRangeSequencer, RangeQueuedAfterTheEndStartsAtOnce) {
  AnimRangeSequencer sequencer;
  sequencer.Enqueue(AnimRange(0, 10, false));
  sequencer.GetValue(0);
  EXPECT_FLOAT_EQ(sequencer.GetValue(30), 10);
  EXPECT_TRUE(sequencer.IsDone());
  sequencer.Enqueue(AnimRange(20, 30, false));
  EXPECT_FLOAT_EQ(sequencer.GetValue(40), 20);
  EXPECT_FLOAT_EQ(sequencer.GetValue(43), 23);
  EXPECT_FALSE(sequencer.IsDone());
}

TEST(AnimRangeSequencer, StopHoldsTheValue) {
  AnimRangeSequencer sequencer;
  sequencer.Enqueue(AnimRange(0, 10, false));
  sequencer.GetValue(0);
  sequencer.Stop(4);
  EXPECT_TRUE(sequencer.IsDone());
  EXPECT_FLOAT_EQ(sequencer.GetValue(8), 4);
}

}  // namespace
