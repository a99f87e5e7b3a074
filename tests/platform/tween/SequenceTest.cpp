/*
 * Checks how tweens, gaps and callbacks are laid out on the timeline of a sequence and played as
 * one entry of the tween list. There is no frame loop: the fixture passes seconds straight to
 * Tweens::Update, and resets the shared list before and after each test. Items write to local
 * floats through references, so tests read the timeline position off those values. Looping, yoyo,
 * nesting, ownership of items, refused placements and killing from a callback are covered in turn.
 */
#include "platform/tween/Sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/tween/Tweens.h"

using platform::Ease;
using platform::LogCapture;
using platform::LogChannel;
using platform::LoopType;
using platform::Sequence;
using platform::Tween;
using platform::Tweens;

namespace {

class SequenceTest : public ::testing::Test {
 protected:
  void SetUp() override { Tweens::Reset(); }
  void TearDown() override { Tweens::Reset(); }

  static void Step(float seconds, int times = 1) {
    // Passes the same seconds as scaled and as real time; the real-time test calls Update itself
    // to tell them apart.
    for (int i = 0; i < times; ++i) Tweens::Update(seconds, seconds);
  }

  // Linear, so positions on the timeline read straight off the values.
  static Tween LinearTo(float& value, float end, float duration) {
    // Holds the float by reference, so it has to outlive any update that still plays the tween.
    return Tween::To([&value] { return value; }, [&value](float v) { value = v; }, end, duration)
        .SetEase(Ease::Linear);
  }

  std::vector<std::string> log;
  std::function<void()> Note(std::string text) {
    // Keeps its own copy of the text, since the callback runs long after this call has returned.
    return [this, text] { log.push_back(text); };
  }
};

TEST_F(SequenceTest, AppendJoinIntervalAndCallbackPlaceItemsOnTheTimeline) {
  float a = 0.0f;
  float b = 0.0f;
  Sequence sequence = Sequence::Create()
                          .Append(LinearTo(a, 1.0f, 1.0f))   // 0 .. 1
                          .Join(LinearTo(b, 1.0f, 0.5f))     // 0 .. 0.5
                          .AppendInterval(0.5f)              // 1 .. 1.5
                          .AppendCallback(Note("callback"))  // 1.5
                          .Append(LinearTo(a, 3.0f, 1.0f));  // 1.5 .. 2.5, from the value a has then
  sequence.OnComplete(Note("done"));
  // 1 + 0.5 + 1. The joined tween ends at 0.5, inside the item it starts with, and the callback
  // takes no time.
  EXPECT_FLOAT_EQ(sequence.Duration(), 2.5f);

  Step(0.25f);
  EXPECT_FLOAT_EQ(a, 0.25f);
  EXPECT_FLOAT_EQ(b, 0.5f);
  Step(1.0f);  // 1.25: in the interval
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 1.0f);
  EXPECT_TRUE(log.empty());
  Step(0.5f);  // 1.75
  EXPECT_EQ(log, std::vector<std::string>{"callback"});
  // A quarter of the way from 1 to 3. The last item takes its start value when it is reached, not
  // when it was placed, or it would have started from 0.
  EXPECT_FLOAT_EQ(a, 1.5f);
  Step(1.0f);
  EXPECT_EQ(a, 3.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"callback", "done"}));
  EXPECT_FALSE(sequence.IsActive());
  EXPECT_EQ(Tweens::Count(), 0u);
}

TEST_F(SequenceTest, OneLongStepOrCompletePassesEveryItemInOrder) {
  // Both ways must give the same log: a step far past the end, and a direct jump to it.
  for (bool viaComplete : {false, true}) {
    log.clear();
    float a = 0.0f;
    float b = 0.0f;
    Sequence sequence =
        Sequence::Create()
            .Append(LinearTo(a, 1.0f, 1.0f).OnStart(Note("a start")).OnComplete(Note("a end")))
            .AppendCallback(Note("callback"))
            .Append(LinearTo(b, 1.0f, 1.0f).SetDelay(0.5f).OnComplete(Note("b end")));
    sequence.OnComplete(Note("done"));
    // The second tween takes 0.5 of delay and 1 of play after the first second.
    EXPECT_FLOAT_EQ(sequence.Duration(), 2.5f) << "a delay is part of the item's place";
    if (viaComplete) {
      EXPECT_TRUE(sequence.Complete());
    } else {
      Step(10.0f);
    }
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "a end", "callback", "b end", "done"}));
  }
}

// Hand and hold point of a hold hint: hand shrinks, hold point grows, then both return together.
TEST_F(SequenceTest, RestartLoopsRewindEveryItemToItsFirstStartValue) {
  float hand = 1.0f;
  float hold = 1.0f;
  int callbacks = 0;
  // One loop lasts 0.9 + 0.9 + 0.6 = 2.4 s, because the joined item shares the last 0.6.
  Sequence::Create()
      .Append(LinearTo(hand, 0.9f, 0.9f))
      .Append(LinearTo(hold, 1.5f, 0.9f))
      .Append(LinearTo(hand, 1.0f, 0.6f))
      .Join(LinearTo(hold, 1.0f, 0.6f))
      .AppendCallback([&] { ++callbacks; })
      .SetLoops(-1);
  Step(0.45f);
  EXPECT_FLOAT_EQ(hand, 0.95f);
  EXPECT_EQ(hold, 1.0f);
  Step(0.9f);  // 1.35
  EXPECT_FLOAT_EQ(hand, 0.9f);
  EXPECT_FLOAT_EQ(hold, 1.25f);
  Step(0.75f);  // 2.1
  // 0.3 into the final 0.6: hand is half way from 0.9 to 1 and hold half way from 1.5 to 1.
  EXPECT_FLOAT_EQ(hand, 0.95f);
  EXPECT_FLOAT_EQ(hold, 1.25f);
  Step(0.75f);  // 2.85: second loop, 0.45 in
  EXPECT_NEAR(hand, 0.95f, 1e-5f);
  // Hold is back at its first value, although its own item does not start until 0.9 into the loop.
  EXPECT_NEAR(hold, 1.0f, 1e-5f);
  EXPECT_EQ(callbacks, 1);
  // 2.85 + 24.9 = 27.75, which is 11 * 2.4 + 1.35, so the values match those read at 1.35 in the
  // first loop.
  Step(2.4f * 10.0f + 0.9f);  // 11 whole loops later, 1.35 into a loop
  EXPECT_NEAR(hand, 0.9f, 1e-4f);
  EXPECT_NEAR(hold, 1.25f, 1e-4f);
  EXPECT_GE(callbacks, 3) << "loops skipped by a huge step need not each fire";
  Step(0.75f);  // and the loops go on in step after it
  EXPECT_NEAR(hand, 0.95f, 1e-4f);
  EXPECT_NEAR(hold, 1.25f, 1e-4f);
}

TEST_F(SequenceTest, YoyoPlaysTheTimelineBackwardAndCallbacksFireGoingForward) {
  float a = 0.0f;
  float b = 0.0f;
  int callbacks = 0;
  Sequence sequence = Sequence::Create()
                          .Append(LinearTo(a, 1.0f, 1.0f))
                          .AppendCallback([&] { ++callbacks; })
                          .Append(LinearTo(b, 1.0f, 1.0f))
                          .SetLoops(2, LoopType::Yoyo);
  // Each loop is 2 s long, so after t = 2 the timeline position is 4 - t: 2.5 stands at 1.5 and
  // 3.5 stands at 0.5.
  Step(1.5f);
  EXPECT_EQ(a, 1.0f);
  EXPECT_FLOAT_EQ(b, 0.5f);
  Step(1.0f);  // 2.5: half way back through b
  EXPECT_FLOAT_EQ(b, 0.5f);
  EXPECT_EQ(a, 1.0f);
  Step(1.0f);  // 3.5: back through a
  EXPECT_EQ(b, 0.0f);
  EXPECT_FLOAT_EQ(a, 0.5f);
  Step(1.0f);
  EXPECT_EQ(a, 0.0f);
  // The callback's place at 1 was passed twice, but only the forward pass fired it.
  EXPECT_EQ(callbacks, 1);
  EXPECT_FALSE(sequence.IsActive());

  // Forever, over many frames: the direction of each loop stays right.
  float c = 0.0f;
  Sequence::Create().Append(LinearTo(c, 1.0f, 0.5f)).SetLoops(-1, LoopType::Yoyo);
  Step(1.0f / 64.0f, 64 * 10 + 16);  // 10.25 s: 20 loops, then a half of the next (forward) one
  EXPECT_NEAR(c, 0.5f, 1e-3f);
  Step(0.5f);  // half of a backward loop
  EXPECT_NEAR(c, 0.5f, 1e-3f);
  // 10.875 s is 21.75 loops of 0.5 s. Loop 21 runs backward, so three quarters through it the
  // value is 0.25.
  Step(0.125f);
  EXPECT_NEAR(c, 0.25f, 1e-3f);
}

TEST_F(SequenceTest, ItemsLiveAndDieWithTheirSequence) {
  LogCapture capture;
  // Used only for their addresses, as two distinct targets.
  const int hand = 0;
  const int hint = 0;
  float a = 0.0f;
  Tween item = LinearTo(a, 1.0f, 1.0f).SetTarget(&hand);
  Sequence sequence = Sequence::Create().Append(item).SetLoops(-1).SetTarget(&hint);
  Step(0.5f);
  EXPECT_FALSE(item.Kill()) << "an item alone cannot be killed";
  EXPECT_TRUE(capture.Contains(LogChannel::Warning, "inside a sequence"));
  EXPECT_EQ(Tweens::Kill(&hand), 0) << "targets of items are not searched";
  // The sequence counts as one tween; the item inside it is not counted separately.
  EXPECT_EQ(Tweens::Count(), 1u);
  Step(0.25f);
  // The item kept moving, so the refused kill had no effect on it.
  EXPECT_FLOAT_EQ(a, 0.75f);

  EXPECT_EQ(Tweens::Kill(&hint), 1);
  EXPECT_FALSE(item.IsActive());
  EXPECT_FALSE(sequence.IsActive());
  Step(0.1f);
  EXPECT_FLOAT_EQ(a, 0.75f);
}

TEST_F(SequenceTest, PlacingIsRefusedForUnfitItemsAndStartedSequences) {
  LogCapture capture;
  float a = 0.0f;
  Tween running = LinearTo(a, 1.0f, 1.0f);
  // With no duration it ends in the step below, which gives the refusal test a finished tween.
  Tween finished = LinearTo(a, 1.0f, 0.0f);
  Step(0.1f);
  Sequence other = Sequence::Create();
  // Made after the step, so it has not started, and being inside another sequence is the only
  // reason to refuse it.
  Tween taken = LinearTo(a, 1.0f, 1.0f);
  other.Append(taken);

  Sequence sequence = Sequence::Create();
  // Four refusals, one error each: already playing, already finished, owned by another sequence,
  // and the sequence itself. The chain goes on after each refusal, and the duration stays 0.
  sequence.Append(running).Append(finished).Append(taken).Append(sequence);
  EXPECT_EQ(sequence.Duration(), 0.0f);
  EXPECT_EQ(capture.Count(LogChannel::Error), 4u);
  EXPECT_TRUE(running.IsActive()) << "a refused item keeps playing on its own";

  Sequence started = Sequence::Create().AppendInterval(1.0f);
  Step(0.1f);
  bool called = false;
  started.Append(LinearTo(a, 2.0f, 1.0f)).AppendInterval(1.0f).AppendCallback([&] { called = true; });
  EXPECT_FLOAT_EQ(started.Duration(), 1.0f);
  // The four errors from before plus one each for the tween, the interval and the callback.
  EXPECT_EQ(capture.Count(LogChannel::Error), 7u);
  EXPECT_TRUE(capture.Contains(LogChannel::Error, "has started playing"));
  Step(2.0f);
  EXPECT_FALSE(called) << "a refused callback does not fire on its own";
}

TEST_F(SequenceTest, NestedSequencesInsertAndRealTime) {
  float a = 0.0f;
  float b = 0.0f;
  // Two loops of 1 s make it a 2 s item. The tween inserted at 0.5 below ends at 1.5, so it does
  // not lengthen the outer sequence.
  Sequence inner = Sequence::Create().Append(LinearTo(a, 1.0f, 1.0f)).SetLoops(2);
  int starts = 0;
  Sequence outer = Sequence::Create()
                       .Append(inner)
                       .Insert(0.5f, LinearTo(b, 1.0f, 1.0f))
                       .SetRealTime()
                       .SetDelay(0.5f)
                       .OnStart([&] { ++starts; });
  // The sequence's own delay of 0.5 is not part of its duration, unlike the delay of an item
  // inside it.
  EXPECT_FLOAT_EQ(outer.Duration(), 2.0f);
  // Scaled time stays at 0 while real time uses up exactly the delay, so the sequence starts at
  // position 0 with nothing moved.
  Tweens::Update(0.0f, 0.5f);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(a, 0.0f);
  Tweens::Update(0.0f, 1.25f);
  EXPECT_FLOAT_EQ(a, 0.25f) << "the inner loop restarted";
  // Started at 0.5, so at 1.25 it has played 0.75.
  EXPECT_FLOAT_EQ(b, 0.75f);
  Tweens::Update(0.0f, 1.0f);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 1.0f);
  EXPECT_FALSE(outer.IsActive());
  EXPECT_FALSE(inner.IsActive());
}

TEST_F(SequenceTest, CallbackInsideASequenceMayKillIt) {
  float a = 0.0f;
  float b = 0.0f;
  // Declared ahead of the chain so that the callback can capture it by reference; the handle is
  // assigned before any update can run the callback.
  Sequence sequence;
  sequence = Sequence::Create()
                 .Append(LinearTo(a, 1.0f, 1.0f))
                 .AppendCallback([&] { sequence.Kill(); })
                 .Append(LinearTo(b, 1.0f, 1.0f));
  // Long enough to pass the whole timeline at once, so the kill takes effect in the middle of an
  // update and the item after the callback does not play.
  Step(5.0f);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_FALSE(sequence.IsActive());
  EXPECT_EQ(Tweens::Count(), 0u);
}

}  // namespace
