/*
 * Drives the tween engine by hand through a fixed number of simulated seconds and compares the
 * animated variables with values worked out from the easing curve. A test builds a tween from a
 * getter, a setter, an end value and a duration, advances the clock with Step or Tweens::Update,
 * then reads the local variable that the setter wrote. The engine state is static and shared
 * between tests, so the fixture resets it before and after each one. Nothing moves between updates
 * except through direct Kill and Complete calls, so the order of steps and checks matters.
 */
#include "platform/tween/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/tween/Tweens.h"

using platform::Ease;
using platform::LogCapture;
using platform::LoopType;
using platform::Quat;
using platform::Tween;
using platform::Tweens;
using platform::Vec3;
using platform::Vec4;

namespace {

class TweenTest : public ::testing::Test {
 protected:
  // Resetting here as well as in TearDown means tweens left by code outside this fixture cannot
  // disturb Count or PoolSize. The fixed seed makes the random shake directions the same on each
  // run.
  void SetUp() override {
    Tweens::Reset();
    Tweens::SetRandomSeed(7);
  }
  void TearDown() override { Tweens::Reset(); }

  // Scaled and real time advance alike unless a test says otherwise.
  static void Step(float seconds, int times = 1) {
    // Each pass is a separate update, so Step(0.1f, 10) runs callbacks ten times where Step(1.0f)
    // runs one large update. Tests choose between them on purpose.
    for (int i = 0; i < times; ++i) Tweens::Update(seconds, seconds);
  }

  // Both lambdas keep a reference to the caller's float, so it must outlive each update in which
  // the tween still plays.
  Tween FloatTo(float& value, float end, float duration) {
    return Tween::To([&value] { return value; }, [&value](float v) { value = v; }, end, duration);
  }
};

TEST_F(TweenTest, FloatFollowsItsEaseAndEndsExactlyOnce) {
  float value = 2.0f;
  int completions = 0;
  // Linear from 2 to 6 gives 2 + 4 * 0.25 = 3 after the first step and 2 + 4 * 0.75 = 5 after the
  // second.
  Tween tween = FloatTo(value, 6.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  EXPECT_EQ(value, 2.0f) << "nothing is written before the first update";
  Step(0.25f);
  EXPECT_FLOAT_EQ(value, 3.0f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(value, 5.0f);
  EXPECT_TRUE(tween.IsActive());
  // The total is now 1.05 s, past the end. The exact comparison below requires the end value
  // itself to be written, without overshoot or rounding error.
  Step(0.3f);
  EXPECT_EQ(value, 6.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween.IsActive());
  Step(1.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens::Count(), 0u);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  float value = 0.0f;
  FloatTo(value, 1.0f, 1.0f);
  // OutQuad at half time is 1 - (1 - 0.5)^2 = 0.75, which tells it apart from Linear (0.5) and
  // InQuad (0.25).
  Step(0.5f);
  EXPECT_FLOAT_EQ(value, 0.75f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEndsAndOnStartRunsOnce) {
  float value = 0.0f;
  int starts = 0;
  FloatTo(value, 10.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++starts; });
  Step(0.25f);
  EXPECT_EQ(starts, 0);
  value = 4.0f;  // changed while the tween waits: this is its start
  // The delay is used up exactly here, so the tween starts with no time played and writes its
  // start value, 4. Half a second later it stands at 4 + 6 * 0.5 = 7.
  Step(0.25f);
  EXPECT_EQ(starts, 1);
  EXPECT_FLOAT_EQ(value, 4.0f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(value, 7.0f);
  Step(0.5f);
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, IntRoundsAndReachesExtremeEndsWithoutOverflow) {
  int coins = 40;
  std::vector<int> seen;
  Tween::To([&] { return coins; },
            [&](int v) {
              coins = v;
              seen.push_back(v);
            },
            0, 1.0f)
      .SetEase(Ease::Linear);
  Step(0.5f);
  EXPECT_EQ(coins, 20);
  // At 0.99 s the exact value is 40 * 0.01 = 0.4.
  Step(0.49f);
  EXPECT_EQ(coins, 0) << "0.4 rounds to 0";
  Step(0.1f);
  EXPECT_EQ(seen.back(), 0);

  // OutBack overshoots past the largest int on the way; the value is held at the limit.
  int big = 0;
  Tween::To([&] { return big; }, [&](int v) { big = v; }, std::numeric_limits<int>::max(), 1.0f)
      .SetEase(Ease::OutBack);
  // The usual OutBack curve is near 1.1 at this point, so the product does not fit in an int.
  // Converting such a float is undefined in C++, so the limit has to be applied before the
  // conversion.
  Step(0.6f);
  EXPECT_EQ(big, std::numeric_limits<int>::max());
  Step(0.5f);
  EXPECT_EQ(big, std::numeric_limits<int>::max());
}

TEST_F(TweenTest, VectorColourAndRotationValues) {
  Vec3 position(0.0f);
  Vec4 colour(1.0f, 1.0f, 1.0f, 0.0f);
  // The quaternion constructor takes w first, so this is the identity rotation.
  Quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
  Tween::To([&] { return position; }, [&](Vec3 v) { position = v; }, Vec3(2.0f, -4.0f, 8.0f), 1.0f)
      .SetEase(Ease::Linear);
  Tween::To([&] { return colour; }, [&](Vec4 c) { colour = c; }, Vec4(1.0f, 1.0f, 1.0f, 1.0f), 1.0f)
      .SetEase(Ease::Linear);
  const Quat quarterTurn = glm::angleAxis(glm::radians(90.0f), Vec3(0.0f, 0.0f, 1.0f));
  Tween::To([&] { return rotation; }, [&](Quat q) { rotation = q; }, quarterTurn, 1.0f).SetEase(Ease::Linear);
  Step(0.5f);
  EXPECT_FLOAT_EQ(position.y, -2.0f);
  EXPECT_FLOAT_EQ(colour.a, 0.5f);
  // Rotation is interpolated by angle, so half of a quarter turn is 45 degrees.
  EXPECT_NEAR(glm::degrees(glm::angle(rotation)), 45.0f, 1e-3f);
  Step(0.5f);
  EXPECT_EQ(position, Vec3(2.0f, -4.0f, 8.0f));
  EXPECT_EQ(rotation, quarterTurn);
}

TEST_F(TweenTest, FromToIgnoresTheCurrentValue) {
  float angle = 100.0f;
  // FromTo takes no getter. Half way it gives 5 - 10 * 0.5 = 0, and the 100 above plays no part.
  Tween::FromTo([&](float v) { angle = v; }, 5.0f, -5.0f, 0.1f).SetEase(Ease::Linear);
  Step(0.05f);
  EXPECT_NEAR(angle, 0.0f, 1e-5f);
}

TEST_F(TweenTest, RestartLoopsReplayFromTheStart) {
  float value = 0.0f;
  int completions = 0;
  FloatTo(value, 1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++completions; });
  // One full loop plus 0.25 s in a single update: the surplus carries into the second loop instead
  // of being dropped at the boundary.
  Step(1.25f);
  EXPECT_FLOAT_EQ(value, 0.25f);
  Step(1.0f);
  EXPECT_FLOAT_EQ(value, 0.25f);
  EXPECT_EQ(completions, 0);
  // This lands exactly on 3.0 s, the end of the last loop. The value must stay at 1 and not wrap
  // round to the start of a fourth loop.
  Step(0.75f);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens::Count(), 0u);
}

TEST_F(TweenTest, YoyoLoopsRunBackAndEvenLoopsEndAtTheStart) {
  float value = 0.0f;
  FloatTo(value, 1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
  // 0.25 s into the second loop, which runs backwards: 1 - 0.25 = 0.75.
  Step(1.25f);
  EXPECT_FLOAT_EQ(value, 0.75f);
  Step(0.75f);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(Tweens::Count(), 0u);
}

TEST_F(TweenTest, ForeverLoopsNeverCompleteAndKeepTheirPhase) {
  float restart = 0.0f;
  float yoyo = 0.0f;
  int completions = 0;
  FloatTo(restart, 1.0f, 2.0f).SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] { ++completions; });
  FloatTo(yoyo, 1.0f, 2.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
  Step(1.0f / 60.0f, 6030);  // 100.5 s in frames: 50 loops, an even count, and a quarter
  EXPECT_NEAR(restart, 0.25f, 0.01f);
  EXPECT_NEAR(yoyo, 0.25f, 0.01f);
  // The total is about 100603 s, or 50301.5 loops of 2 s. Loop 50301 is odd, so the yoyo is on its
  // way back, and at the midpoint both tweens read 0.5. The next half second separates them.
  Step(1.0e5f + 2.5f);  // one huge step lands 1 s into an odd loop
  EXPECT_NEAR(restart, 0.5f, 0.01f);
  EXPECT_NEAR(yoyo, 0.5f, 0.01f);
  Step(0.5f);
  EXPECT_NEAR(restart, 0.75f, 0.01f);
  EXPECT_NEAR(yoyo, 0.25f, 0.01f) << "running back in an odd loop";
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Tweens::Count(), 2u);
}

TEST_F(TweenTest, RealTimeTweensIgnoreTheTimeScale) {
  float scaled = 0.0f;
  float real = 0.0f;
  FloatTo(scaled, 1.0f, 1.0f).SetEase(Ease::Linear);
  FloatTo(real, 1.0f, 1.0f).SetEase(Ease::Linear).SetRealTime();
  // The first argument is scaled time and the second is real time, so here just the real-time
  // tween moves.
  Tweens::Update(0.0f, 0.5f);  // time scale 0
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_FLOAT_EQ(real, 0.5f);
  // The real-time tween adds 0.125 to its 0.5, while the other gets its first 0.25.
  Tweens::Update(0.25f, 0.125f);  // time scale 2
  EXPECT_FLOAT_EQ(scaled, 0.25f);
  EXPECT_FLOAT_EQ(real, 0.625f);
}

TEST_F(TweenTest, KillByTargetWithAndWithoutCompleting) {
  // The two targets hold equal values on purpose: a target is matched by its address, so killing
  // one must leave the other's tweens alone.
  const int targetA = 0;
  const int targetB = 0;
  float a = 0.0f;
  float b = 0.0f;
  float forever = 0.0f;
  std::vector<std::string> completed;
  FloatTo(a, 1.0f, 1.0f).SetEase(Ease::Linear).SetTarget(&targetA).OnComplete([&] {
    completed.push_back("a");
  });
  FloatTo(b, 1.0f, 1.0f).SetEase(Ease::Linear).SetTarget(&targetB).OnComplete([&] {
    completed.push_back("b");
  });
  FloatTo(forever, 1.0f, 1.0f).SetLoops(-1).SetTarget(&targetB).OnComplete([&] { completed.push_back("f"); });
  Step(0.5f);

  EXPECT_EQ(Tweens::Kill(&targetA), 1);
  EXPECT_FLOAT_EQ(a, 0.5f) << "stays where it was";
  // The count of 2 includes the forever loop, which is removed although it has no end to jump to
  // and its completion callback does not run.
  EXPECT_EQ(Tweens::Kill(&targetB, true), 2);
  EXPECT_EQ(b, 1.0f);
  EXPECT_EQ(completed, std::vector<std::string>{"b"}) << "a forever loop is stopped, not completed";
  EXPECT_FALSE(Tweens::IsTweening(&targetB));
  Step(1.0f);
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_EQ(Tweens::Count(), 0u);
}

TEST_F(TweenTest, CompleteByTargetLeavesForeverLoopsPlaying) {
  const int target = 0;
  float once = 0.0f;
  float forever = 0.0f;
  bool completed = false;
  FloatTo(once, 1.0f, 1.0f).SetDelay(5.0f).SetTarget(&target).OnComplete([&] { completed = true; });
  FloatTo(forever, 1.0f, 1.0f).SetLoops(-1).SetTarget(&target);
  Step(0.1f);
  // Complete counts the tweens it finished, so the forever loop is missing from the result and
  // keeps playing, unlike with Kill(target, true).
  EXPECT_EQ(Tweens::Complete(&target), 1);
  EXPECT_EQ(once, 1.0f) << "completed even before its delay ended";
  EXPECT_TRUE(completed);
  EXPECT_TRUE(Tweens::IsTweening(&target));
}

TEST_F(TweenTest, NullTargetFindsNothing) {
  float value = 0.0f;
  // A tween without a target must not match a null search, or one careless null would stop every
  // untargeted tween.
  FloatTo(value, 1.0f, 1.0f);  // no target
  EXPECT_EQ(Tweens::Kill(nullptr), 0);
  EXPECT_EQ(Tweens::Complete(nullptr), 0);
  EXPECT_FALSE(Tweens::IsTweening(nullptr));
  EXPECT_EQ(Tweens::Count(), 1u);
}

TEST_F(TweenTest, KillAllStopsEverythingAndOptionallyCompletes) {
  float a = 0.0f;
  float b = 0.0f;
  FloatTo(a, 1.0f, 1.0f);
  FloatTo(b, 1.0f, 1.0f);
  Step(0.5f);
  // Read back instead of computed, since the check is that the value stays put whatever the ease
  // had produced.
  const float halfway = a;
  EXPECT_EQ(Tweens::KillAll(), 2);
  Step(1.0f);
  EXPECT_EQ(a, halfway);

  FloatTo(a, 3.0f, 1.0f);
  // No update has run since this tween was made, so the end value comes straight from the
  // completing kill.
  EXPECT_EQ(Tweens::KillAll(true), 1);
  EXPECT_EQ(a, 3.0f);
}

TEST_F(TweenTest, HandleMethodsKillAndComplete) {
  float value = 0.0f;
  bool completed = false;
  Tween forever = FloatTo(value, 1.0f, 1.0f).SetLoops(-1);
  EXPECT_FALSE(forever.Complete()) << "a forever loop has no end to jump to";
  EXPECT_TRUE(forever.IsActive());
  EXPECT_TRUE(forever.Kill());
  EXPECT_FALSE(forever.IsActive());
  // The return value says whether this call stopped something, so a second kill through the same
  // handle reports false.
  EXPECT_FALSE(forever.Kill());

  Tween once = FloatTo(value, 2.0f, 1.0f).OnComplete([&] { completed = true; });
  // Completing before the first update still writes the end value and runs the callback.
  EXPECT_TRUE(once.Complete());
  EXPECT_EQ(value, 2.0f);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(once.Complete());
}

TEST_F(TweenTest, StaleHandleDoesNotReachTheRecycledRecord) {
  float first = 0.0f;
  float second = 0.0f;
  Tween old = FloatTo(first, 1.0f, 0.1f);
  Step(0.2f);  // completes; its record goes back to the pool
  const size_t pool = Tweens::PoolSize();
  Tween fresh = FloatTo(second, 1.0f, 1.0f).SetEase(Ease::Linear);
  EXPECT_EQ(Tweens::PoolSize(), pool) << "the record was reused";
  // Equal indices show that both handles name the same slot, so the index alone cannot tell a live
  // handle from a stale one.
  EXPECT_EQ(old.Id().index, fresh.Id().index);

  // Each setter on the stale handle must do nothing. Had they reached the new tween, the delay
  // would hold second at 0 and InQuad would give 0.25 instead of 0.5.
  old.SetEase(Ease::InQuad).SetLoops(5).SetDelay(3.0f).OnComplete([] { FAIL(); });
  EXPECT_FALSE(old.Kill());
  EXPECT_FALSE(old.Complete());
  Step(0.5f);
  EXPECT_FLOAT_EQ(second, 0.5f);
  EXPECT_TRUE(fresh.IsActive());
}

TEST_F(TweenTest, PoolIsReusedAcrossManyShortTweens) {
  float value = 0.0f;
  for (int round = 0; round < 50; ++round) {
    // Each round's 20 tweens last 0.01 s and finish within the 0.02 s step, so the next round can
    // reuse their records. Without reuse the pool would grow to 1000.
    for (int i = 0; i < 20; ++i) FloatTo(value, 1.0f, 0.01f);
    Step(0.02f);
  }
  EXPECT_LE(Tweens::PoolSize(), 20u);
}

TEST_F(TweenTest, CallbacksMayKillAndStartTweensDuringTheUpdate) {
  const int target = 0;
  float first = 0.0f;
  float second = 0.0f;
  float chained = 0.0f;
  // Declared ahead of the first tween because its callback captures this handle by reference,
  // while the tween it names is created afterwards to come later in the update order.
  Tween later;
  // The first tween's update kills the one after it in the same pass, and its completion kills
  // its own target and chains a new tween on it.
  FloatTo(first, 1.0f, 0.5f)
      .SetEase(Ease::Linear)
      .SetTarget(&target)
      .OnUpdate([&] { later.Kill(); })
      .OnComplete([&] {
        Tweens::Kill(&target);
        FloatTo(chained, 1.0f, 1.0f).SetEase(Ease::Linear).SetTarget(&target);
      });
  later = FloatTo(second, 1.0f, 1.0f);
  // This step equals the first tween's whole duration, so its update and completion callbacks both
  // run within this one pass, while the engine is still walking its tweens.
  Step(0.5f);
  EXPECT_EQ(first, 1.0f);
  EXPECT_EQ(second, 0.0f) << "killed before its turn";
  EXPECT_EQ(chained, 0.0f) << "a tween started during an update waits for the next one";
  EXPECT_TRUE(Tweens::IsTweening(&target));
  Step(0.5f);
  EXPECT_FLOAT_EQ(chained, 0.5f);
}

TEST_F(TweenTest, KillingItselfOrEverythingInsideItsOwnCallbacks) {
  float a = 0.0f;
  float b = 0.0f;
  Tween self;
  // The callback reads self by reference when it runs, after the assignment. Kill(true) then
  // writes 1 and runs OnComplete, which starts the tween to 2 in the middle of the same update.
  self =
      FloatTo(a, 1.0f, 1.0f).OnUpdate([&] { self.Kill(true); }).OnComplete([&] { FloatTo(b, 2.0f, 1.0f); });
  FloatTo(b, 1.0f, 1.0f).OnStart([] { Tweens::KillAll(); });
  Step(0.1f);
  EXPECT_EQ(a, 1.0f) << "completing itself from its own update";
  EXPECT_FALSE(self.IsActive());
  EXPECT_EQ(Tweens::Count(), 0u) << "the chained tween was killed by KillAll too";

  // A completion that starts a tween on the same target during Kill(target, true) keeps it.
  const int target = 0;
  FloatTo(a, 0.0f, 1.0f).SetTarget(&target).OnComplete([&] { FloatTo(b, 0.0f, 1.0f).SetTarget(&target); });
  // The result is 1 because the tween started by the completion callback is not part of this kill
  // and survives it.
  EXPECT_EQ(Tweens::Kill(&target, true), 1);
  EXPECT_TRUE(Tweens::IsTweening(&target));
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndStopsOnlyItsTween) {
  LogCapture capture;
  float a = 0.0f;
  float b = 0.0f;
  // The exception must not escape Tweens::Update, or the second tween would miss its turn.
  FloatTo(a, 1.0f, 1.0f).OnUpdate([] { throw std::runtime_error("label gone"); });
  FloatTo(b, 1.0f, 1.0f).SetEase(Ease::Linear);
  Step(0.5f);
  EXPECT_TRUE(capture.Contains(platform::LogChannel::Exception, "label gone"));
  EXPECT_FLOAT_EQ(b, 0.5f);
  EXPECT_EQ(Tweens::Count(), 1u);

  // The same when completing by target, with an exception of no standard type.
  const int target = 0;
  // An int does not derive from std::exception, so a handler for that type alone would let it
  // through. The tween is still counted and removed.
  FloatTo(a, 1.0f, 1.0f).SetTarget(&target).OnComplete([] { throw 42; });
  EXPECT_EQ(Tweens::Kill(&target, true), 1);
  EXPECT_TRUE(capture.Contains(platform::LogChannel::Error, "non-standard exception"));
  EXPECT_FALSE(Tweens::IsTweening(&target));
}

TEST_F(TweenTest, LinkedTweenStopsSilentlyOnceItsOwnerIsGone) {
  auto owner = std::make_shared<char>(0);
  float value = 0.0f;
  bool completed = false;
  // The link must not keep the owner alive, or the reset below would have no effect.
  FloatTo(value, 1.0f, 1.0f).SetEase(Ease::Linear).SetLink(owner).OnComplete([&] { completed = true; });
  Step(0.5f);
  owner.reset();
  // An unlinked tween would reach 0.75 here. The value stays at 0.5, so the owner is checked
  // before the setter is called.
  Step(0.25f);
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_FALSE(completed);
  EXPECT_EQ(Tweens::Count(), 0u);
}

TEST_F(TweenTest, PathMovesAlongStraightSegmentsAtEvenSpeed) {
  Vec3 hand(0.0f);
  // From the start (0,0,0): 3 units along x, then 1 unit along y: 4 units in all.
  std::vector<Vec3> points = {{3.0f, 0.0f, 0.0f}, {3.0f, 1.0f, 0.0f}};
  Tween::Path([&] { return hand; }, [&](Vec3 p) { hand = p; }, points, 2.0f)
      .SetEase(Ease::Linear)
      .SetLoops(2);
  // Four units in 2 s is 2 units per second, so the hand is 2 units along x. Giving each segment
  // equal time would already put it at the corner.
  Step(1.0f);
  EXPECT_NEAR(glm::distance(hand, Vec3(2.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);
  // 3.5 units in: 3 along x, then half of the 1-unit climb.
  Step(0.75f);
  EXPECT_NEAR(glm::distance(hand, Vec3(3.0f, 0.5f, 0.0f)), 0.0f, 1e-5f);
  Step(0.5f);  // the second loop restarts from the path's start
  EXPECT_NEAR(glm::distance(hand, Vec3(0.5f, 0.0f, 0.0f)), 0.0f, 1e-5f);
  Step(2.0f);
  EXPECT_EQ(hand, Vec3(3.0f, 1.0f, 0.0f));
}

TEST_F(TweenTest, ShakeStaysWithinStrengthAndReturnsToTheStart) {
  const Vec3 start(1.0f, 2.0f, 3.0f);
  Vec3 scale = start;
  float largest = 0.0f;
  // Each axis may move by up to 0.05, so the offset is at most 0.05 * sqrt(3), about 0.087, in
  // length. The lower bound on largest shows that it moved at all.
  Tween::Shake([&] { return scale; }, [&](Vec3 s) { scale = s; }, 2.0f, Vec3(0.05f), 5, 50.0f, true)
      .OnUpdate([&] { largest = std::max(largest, glm::length(scale - start)); });
  // 119 frames stop just short of the 2 s duration. The two frames after that pass the end, where
  // the start value must come back exactly.
  Step(1.0f / 60.0f, 119);
  EXPECT_GT(largest, 0.02f);
  EXPECT_LE(largest, 0.05f * std::sqrt(3.0f) + 1e-5f);
  Step(1.0f / 60.0f, 2);
  EXPECT_EQ(scale, start);

  // An absurd vibrato is capped rather than allocating key frames without bound.
  Vec3 wild(0.0f);
  // 1000 s times the largest int overflows an int, so the shake count has to be limited without
  // computing that product in int.
  Tween::Shake([&] { return wild; }, [&](Vec3 s) { wild = s; }, 1000.0f, Vec3(1.0f),
               std::numeric_limits<int>::max());
  Step(1.0f);
  EXPECT_LE(glm::length(wild), std::sqrt(3.0f) + 1e-4f);
}

TEST_F(TweenTest, ShakeWithoutRandomnessPulsesStraightAndFadeOutWeakens) {
  Vec3 plain(1.0f);
  Vec3 fading(1.0f);
  std::vector<float> plainPeaks;
  std::vector<float> fadingPeaks;
  // 0.5 s at vibrato 4: two shakes, at 1/3 and 2/3 of the time.
  Tween::Shake([&] { return plain; }, [&](Vec3 s) { plain = s; }, 0.5f, Vec3(0.3f), 4, 0.0f, false);
  Tween::Shake([&] { return fading; }, [&](Vec3 s) { fading = s; }, 0.5f, Vec3(0.3f), 4, 0.0f, true);
  // The checks fall on the peaks at 1/6 s and 1/3 s. The plain shake goes to 1 + 0.3 and then 1 -
  // 0.3, while the fading one has half its strength left at the second peak: 1 - 0.15 = 0.85.
  Step(0.5f / 3.0f);
  EXPECT_NEAR(glm::distance(plain, Vec3(1.3f)), 0.0f, 1e-4f) << "all axes together";
  EXPECT_NEAR(glm::distance(fading, Vec3(1.3f)), 0.0f, 1e-4f);
  Step(0.5f / 3.0f);
  EXPECT_NEAR(glm::distance(plain, Vec3(0.7f)), 0.0f, 1e-4f) << "then the opposite way";
  EXPECT_NEAR(glm::distance(fading, Vec3(0.85f)), 0.0f, 1e-4f) << "at half strength";
  Step(0.5f);
  EXPECT_EQ(plain, Vec3(1.0f));
}

TEST_F(TweenTest, DelayedCallRunsOnceAfterItsTime) {
  int calls = 0;
  Tween::DelayedCall(1.0f, [&] { ++calls; });
  // Adding 10 instead of 1 lets the sum show which call ran: 1 is the scaled call alone, 11 is
  // each of them once.
  Tween::DelayedCall(1.0f, [&] { calls += 10; }).SetRealTime();
  // Scaled time reaches 1.0 s in the next update while real time stands at 0.6 s, so the calls
  // fire in different updates.
  Tweens::Update(0.9f, 0.5f);
  EXPECT_EQ(calls, 0);
  Tweens::Update(0.1f, 0.1f);
  EXPECT_EQ(calls, 1);
  Tweens::Update(0.0f, 0.4f);
  EXPECT_EQ(calls, 11);
  Step(5.0f);
  EXPECT_EQ(calls, 11);
}

TEST_F(TweenTest, ZeroDurationCompletesOnTheFirstUpdate) {
  float alpha = 0.0f;
  bool completed = false;
  // With no duration, a position within the loop cannot be found by division, and no amount of
  // time would end the loops. The tween is treated as finished even by an update of zero seconds.
  FloatTo(alpha, 1.0f, 0.0f).SetLoops(-1).OnComplete([&] { completed = true; });
  Tweens::Update(0.0f, 0.0f);
  EXPECT_EQ(alpha, 1.0f);
  EXPECT_TRUE(completed) << "a forever loop of nothing does not spin forever";
}

}  // namespace
