/*
 * Drives AppTimer through a clock installed with SetAppTimerClock. The tests move that clock's
 * millisecond count forward by hand, and its performance counter gives the same time at 1 MHz.
 * Each parameterized test runs twice, once with the counter reporting a frequency and once
 * reporting none, so the millisecond path is covered too. TearDown puts the system clock back, and
 * the last test reads the real clock.
 */
#include <gtest/gtest.h>

#include "app/AppTimer.h"

namespace {

// A fake clock in milliseconds; the counter runs at 1 MHz over the same time.
uint64_t fakeMilliseconds = 0;
bool fakeHasCounter = true;

// Without a counter this reports frequency 0 and returns FALSE; the millisecond run relies on this
// to make AppTimer read FakeMilliseconds.
BOOL FakeFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = fakeHasCounter ? 1000000 : 0;
  return fakeHasCounter;
}
BOOL FakeCounter(LARGE_INTEGER* counter) {
  // At 1 MHz one millisecond is 1000 ticks, so both clocks report the same time.
  counter->QuadPart = static_cast<LONGLONG>(fakeMilliseconds) * 1000;
  return TRUE;
}
DWORD FakeMilliseconds() { return static_cast<DWORD>(fakeMilliseconds); }
const AppTimerClock fakeClock = {FakeFrequency, FakeCounter, FakeMilliseconds};

float Timer(AppTimerCommand command) { return AppTimer(command); }

// Both representations: the performance counter and the millisecond fallback.
class AppTimerTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    fakeHasCounter = GetParam();
    fakeMilliseconds = 3600 * 1000;  // an hour of uptime before the program starts
    SetAppTimerClock(&fakeClock);
  }
  void TearDown() override { SetAppTimerClock(nullptr); }
  // Rounds to the nearest millisecond, so 0.04 s adds exactly 40 even if the product lands just
  // under 40.
  void Wait(double seconds) { fakeMilliseconds += static_cast<uint64_t>(seconds * 1000.0 + 0.5); }
};

TEST_P(AppTimerTest, RunningTimeCountsFromTheFirstStart) {
  EXPECT_EQ(Timer(AppTimerCommand::Start), 0.0f);
  EXPECT_NEAR(Timer(AppTimerCommand::RunningTime), 0.0f, 1e-6);
  Wait(1.5);
  EXPECT_NEAR(Timer(AppTimerCommand::RunningTime), 1.5f, 1e-4);
  // AbsoluteTime counts from the clock's zero, 3600 + 1.5 s. A float near 3600 resolves only about
  // 0.00024 s, so the tolerance is wider here than for running time.
  EXPECT_NEAR(Timer(AppTimerCommand::AbsoluteTime), 3601.5f, 1e-2);
}

TEST_P(AppTimerTest, ElapsedTimeIsTheTimeSinceThePreviousReading) {
  Timer(AppTimerCommand::Start);
  Wait(0.25);
  EXPECT_NEAR(Timer(AppTimerCommand::ElapsedTime), 0.25f, 1e-5);
  // Each reading moves the reference point, so a second reading taken at once is exactly 0.
  EXPECT_EQ(Timer(AppTimerCommand::ElapsedTime), 0.0f);  // no time passed
  Wait(0.04);
  EXPECT_NEAR(Timer(AppTimerCommand::ElapsedTime), 0.04f, 1e-5);
}

TEST_P(AppTimerTest, AStoppedClockStandsStillAndResumesWhereItStopped) {
  Timer(AppTimerCommand::Start);
  Wait(3.0);
  const float beforeStop = Timer(AppTimerCommand::RunningTime);
  Timer(AppTimerCommand::Stop);
  for (int i = 0; i < 3; ++i) {
    Wait(0.7);
    EXPECT_EQ(Timer(AppTimerCommand::ElapsedTime), 0.0f);
    EXPECT_FLOAT_EQ(Timer(AppTimerCommand::RunningTime), beforeStop);
  }
  // Neither the 2.1 s waited while stopped nor these 2 s are added. Start resumes from beforeStop,
  // and its first elapsed reading is 0.
  Wait(2.0);
  Timer(AppTimerCommand::Start);
  EXPECT_NEAR(Timer(AppTimerCommand::RunningTime), beforeStop, 1e-4);
  EXPECT_EQ(Timer(AppTimerCommand::ElapsedTime), 0.0f);
  Wait(0.5);
  EXPECT_NEAR(Timer(AppTimerCommand::ElapsedTime), 0.5f, 1e-5);
  EXPECT_NEAR(Timer(AppTimerCommand::RunningTime), beforeStop + 0.5f, 1e-4);
}

TEST_P(AppTimerTest, AdvanceMovesAStoppedClockOnByATenth) {
  Timer(AppTimerCommand::Start);
  Wait(1.0);
  Timer(AppTimerCommand::Stop);
  // Each Advance adds 0.1 s while the clock is stopped: 1.0 becomes 1.1, then 1.2.
  Timer(AppTimerCommand::Advance);
  EXPECT_NEAR(Timer(AppTimerCommand::RunningTime), 1.1f, 1e-4);
  Timer(AppTimerCommand::Advance);
  EXPECT_NEAR(Timer(AppTimerCommand::RunningTime), 1.2f, 1e-4);
}

TEST_P(AppTimerTest, ResetStartsTheRunningTimeAgain) {
  Timer(AppTimerCommand::Start);
  Wait(5.0);
  // Reset answers 0 and zeroes the running time while the clock keeps going, so 0.5 s later it
  // reads 0.5.
  EXPECT_EQ(Timer(AppTimerCommand::Reset), 0.0f);
  Wait(0.5);
  EXPECT_NEAR(Timer(AppTimerCommand::RunningTime), 0.5f, 1e-4);
}

TEST_P(AppTimerTest, UnknownCommandsAnswerMinusOneAndChangeNothing) {
  Timer(AppTimerCommand::Start);
  Wait(2.0);
  // The readings of 2.0 that follow show these unknown commands did not move the elapsed-time
  // reference.
  for (int command : {7, -1, 1000}) {
    EXPECT_EQ(Timer(static_cast<AppTimerCommand>(command)), -1.0f) << command;
  }
  EXPECT_NEAR(Timer(AppTimerCommand::ElapsedTime), 2.0f, 1e-5);
  EXPECT_NEAR(Timer(AppTimerCommand::RunningTime), 2.0f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(BothClocks, AppTimerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Labels the two runs Counter and Milliseconds.
                           return info.param ? std::string("Counter") : std::string("Milliseconds");
                         });

TEST(AppTimerSystemClock, RunsForwardOnTheRealClock) {
  // nullptr selects the system clock. Within a second of Start the running time is small, and it
  // never goes backwards.
  SetAppTimerClock(nullptr);
  AppTimer(AppTimerCommand::Start);
  const float first = AppTimer(AppTimerCommand::RunningTime);
  EXPECT_GE(first, 0.0f);
  EXPECT_LT(first, 1.0f);
  EXPECT_GE(AppTimer(AppTimerCommand::RunningTime), first);
}

}  // namespace
