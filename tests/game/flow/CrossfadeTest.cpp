// The screen fader on its own object, driven by the real frame loop and tween manager.
#include "game/ui/CrossfadeBehaviour.h"

#include <gtest/gtest.h>

#include "game/ui/LoadingPanel.h"
#include "platform/core/GameObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"
#include "tests/support/EngineFixture.h"

namespace {

// Runs one fader through simulated frames and judges it by its Image's alpha and by counters
// raised in the callbacks. SetUp puts the Image and the CrossfadeBehaviour on one object and sets
// the two fade lengths; the timed tests then start a transition and step the clock to points
// before and after a fade's end. Further tests cover which fader remains the singleton instance,
// and the last one checks the loading panel's instance in the same way.
class CrossfadeTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto& object = platform::GameObject::Create("Fader");
    cover = &object.AddComponent<platform::ui::Image>();
    cover->color = {0.1f, 0.2f, 0.3f, 1.0f};
    cover->raycastTarget = false;
    fader = &object.AddComponent<CrossfadeBehaviour>();
    // Covering takes the 0.5 s and the uncovering that follows it the 0.25 s. Since the lengths
    // differ, swapping them would break the timed checks below.
    fader->CrossfadeOut = 0.5f;
    fader->CrossfadeIn = 0.25f;
  }
  // Frames of 0.05 s until `seconds` have passed.
  void Run(double seconds) { Step(static_cast<int>(seconds / 0.05 + 0.5), 0.05); }

  platform::ui::Image* cover = nullptr;
  CrossfadeBehaviour* fader = nullptr;
};

TEST_F(CrossfadeTest, BeginCoversInRealTimeThenCallsBackAndEndUncovers) {
  platform::Time::SetTimeScale(0.0f);  // a paused game does not hold the fade
  int covered = 0;
  fader->BeginTransition([&] {
    ++covered;
    EXPECT_FLOAT_EQ(cover->color.a, 1.0f) << "the callback runs behind a full cover";
  });
  EXPECT_FLOAT_EQ(cover->color.a, 0.0f) << "begins from transparent";
  // Six frames of a ten-frame fade: a linear ramp would stand at 0.6, so the bound of 0.3 leaves
  // room for an eased curve.
  Run(0.3);
  EXPECT_EQ(covered, 0);
  EXPECT_GT(cover->color.a, 0.3f);
  Run(0.3);
  EXPECT_EQ(covered, 1);

  int uncovered = 0;
  fader->EndTransition([&] { ++uncovered; });
  Run(0.35);
  EXPECT_EQ(uncovered, 1);
  EXPECT_FLOAT_EQ(cover->color.a, 0.0f);
  EXPECT_TRUE(fader->GetGameObject().ActiveSelf()) << "stays shown with a transparent cover";
  EXPECT_FLOAT_EQ(cover->color.r, 0.1f) << "only alpha changes";
  EXPECT_FLOAT_EQ(cover->color.b, 0.3f);
}

TEST_F(CrossfadeTest, FullTransitionFadesBackInGameTimeAfterTheCallback) {
  int calls = 0;
  fader->FullTransition([&] {
    ++calls;
    platform::Time::SetTimeScale(0.0f);  // the game pauses behind the cover
  });
  Run(0.6);
  EXPECT_EQ(calls, 1);
  // Four times the 0.25 s fade passes in real time, yet at time scale 0 the second half must not
  // move.
  Run(1.0);
  EXPECT_GT(cover->color.a, 0.9f) << "the fade-out waits while game time stands still";
  platform::Time::SetTimeScale(1.0f);
  Run(0.3);
  EXPECT_FLOAT_EQ(cover->color.a, 0.0f);
}

TEST_F(CrossfadeTest, FullTransitionFromAnOpaqueCoverStillTakesTheFadeTime) {
  // Fading from 1 to 1 changes nothing on screen, but the callback still waits the full 0.5 s:
  // none at 0.4 s, one at 0.55 s.
  cover->color.a = 1.0f;
  int calls = 0;
  fader->FullTransition([&] { ++calls; });
  Run(0.4);
  EXPECT_EQ(calls, 0);
  EXPECT_FLOAT_EQ(cover->color.a, 1.0f);
  Run(0.15);
  EXPECT_EQ(calls, 1);
}

TEST_F(CrossfadeTest, ANewTransitionCompletesTheRunningOneSoItsCallbackRunsOnce) {
  int first = 0, second = 0;
  fader->BeginTransition([&] { ++first; });
  Run(0.1);
  fader->BeginTransition([&] { ++second; });
  EXPECT_EQ(first, 1) << "completed at once";
  Run(1.0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  // A full transition interrupted in its first half: its callback runs, and so does its fade-out
  // (completed too), so the next fade starts from a settled cover.
  int full = 0;
  fader->FullTransition([&] { ++full; });
  Run(0.1);
  fader->EndTransition({});
  EXPECT_EQ(full, 1);
  Run(1.0);
  EXPECT_EQ(full, 1);
  EXPECT_FLOAT_EQ(cover->color.a, 0.0f);
  EXPECT_FALSE(platform::Tweens::IsTweening(cover));
}

TEST_F(CrossfadeTest, TransitionPartTwoShowsTheCoverAtOnceAndFadesItOut) {
  fader->TransitionPartTwo();
  Step(1, 0.01);
  EXPECT_FLOAT_EQ(cover->color.a, 1.0f);
  Run(0.5);
  EXPECT_FLOAT_EQ(cover->color.a, 0.0f);
}

TEST_F(CrossfadeTest, SecondFaderRemovesItselfAndTheFirstStays) {
  auto& other = platform::GameObject::Create("Fader2");
  other.AddComponent<platform::ui::Image>();
  // No frame runs before the checks, so the second fader has to destroy its object while it is
  // being added.
  other.AddComponent<CrossfadeBehaviour>();
  EXPECT_FALSE(other.IsAlive());
  EXPECT_EQ(CrossfadeBehaviour::Instance(), fader);
}

TEST_F(CrossfadeTest, DestroyedFaderDropsItsFadeWithoutCallingBack) {
  int calls = 0;
  fader->BeginTransition([&] { ++calls; });
  // The second that follows is twice the cover time, so a fade that outlived its object would have
  // called back by then.
  platform::Destroy(fader->GetGameObject());
  Run(1.0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(CrossfadeBehaviour::Instance(), nullptr);
}

TEST_F(CrossfadeTest, LoadingPanelShowsItselfAndClosesOnRequest) {
  auto& object = platform::GameObject::Create("Loading");
  auto& panel = object.AddComponent<LoadingPanel>();
  EXPECT_TRUE(object.ActiveSelf());
  EXPECT_EQ(Singleton<LoadingPanel>::instance(), &panel);
  panel.Close();
  EXPECT_FALSE(object.ActiveSelf());
  EXPECT_EQ(Singleton<LoadingPanel>::instance(), &panel) << "a closed panel is still the instance";
}

}  // namespace
