/*
 * Checks that a stopwatch adds up running time alone, across starts, stops, resets and restarts.
 * Most tests inject a hand-moved clock, so the expected sums are exact and nothing sleeps; the
 * last one uses the default clock.
 */
#include "platform/device/Stopwatch.h"

#include <gtest/gtest.h>

using platform::Stopwatch;

namespace {

struct FakeTime {
  double now = 100.0;
  // The returned function holds a pointer to this object, so the FakeTime must outlive the
  // stopwatch and stay in place.
  Stopwatch::TimeSource Source() {
    return [this] { return now; };
  }
};

}  // namespace

TEST(Stopwatch, AccumulatesOnlyWhileRunning) {
  FakeTime time;
  Stopwatch stopwatch(time.Source());
  EXPECT_FALSE(stopwatch.IsRunning());
  time.now += 5;
  EXPECT_EQ(stopwatch.ElapsedSeconds(), 0.0);

  stopwatch.Start();
  time.now += 2;
  EXPECT_DOUBLE_EQ(stopwatch.ElapsedSeconds(), 2.0);
  stopwatch.Start();  // a second start must not restart the running interval
  time.now += 1;
  stopwatch.Stop();
  time.now += 10;  // paused time does not count
  EXPECT_DOUBLE_EQ(stopwatch.ElapsedSeconds(), 3.0);
  stopwatch.Stop();
  EXPECT_DOUBLE_EQ(stopwatch.ElapsedSeconds(), 3.0);

  stopwatch.Start();
  time.now += 0.5;
  // The 3 seconds from before the stop are kept and the new interval adds 0.5.
  EXPECT_DOUBLE_EQ(stopwatch.ElapsedSeconds(), 3.5);
}

TEST(Stopwatch, ResetStopsAndClearsRestartRuns) {
  FakeTime time;
  Stopwatch stopwatch(time.Source());
  stopwatch.Start();
  time.now += 4;
  stopwatch.Reset();
  EXPECT_FALSE(stopwatch.IsRunning());
  time.now += 4;
  EXPECT_EQ(stopwatch.ElapsedSeconds(), 0.0);

  stopwatch.Start();
  time.now += 3;
  // Drops the 3 seconds already run and keeps running, so just the 1 second after it is counted.
  stopwatch.Restart();
  EXPECT_TRUE(stopwatch.IsRunning());
  time.now += 1;
  EXPECT_DOUBLE_EQ(stopwatch.ElapsedSeconds(), 1.0);
}

TEST(Stopwatch, DefaultSourceIsMonotonic) {
  Stopwatch stopwatch = Stopwatch::StartNew();
  const double first = stopwatch.ElapsedSeconds();
  const double second = stopwatch.ElapsedSeconds();
  EXPECT_GE(first, 0.0);
  EXPECT_GE(second, first);
}
