// The coin burst, the praise word and the hold and tap hints on small hand-built fixtures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play/InputController.h"
#include "game/ui/Compliment.h"
#include "game/ui/HoldTutorial.h"
#include "game/ui/MovingCoinAnimator.h"
#include "game/ui/TapTutorial.h"
#include "game/ui/TutorialController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::GameObject;
using platform::Vec3;

// Builds each effect from a few bare objects, wires its fields by hand and steps the engine in
// frames of 1/60 s up to the moments where something should change. The checks read active flags,
// scales and positions, and the callbacks write down what they report and in which order. Fields
// are wired before the effect is started. HintFixture adds a controller that starts a hint by its
// type, and a press event that ends it.
class EffectsTest : public ck::test::EngineFixture {
 protected:
  static constexpr double kFrame = 1.0 / 60;
  // Adding a half rounds to the nearest whole frame; a plain cast could lose one when the division
  // falls just short, such as 17.999 instead of 18 for 0.3 s.
  void RunSeconds(double seconds) { Step(static_cast<int>(seconds / kFrame + 0.5), kFrame); }
  template <class T>
  static T& Element(const std::string& name, GameObject* parent = nullptr) {
    GameObject& object = GameObject::Create(name, parent ? &parent->GetTransform() : nullptr);
    return object.AddComponent<T>();
  }
};

TEST_F(EffectsTest, ABurstOfOneCoinReportsFirstThenLastOnItsOnlyLanding) {
  auto& target = Element<platform::ui::UiRect>("Counter");
  target.GetTransform().SetPosition({400.0f, 900.0f, 0.0f});
  auto& start = Element<platform::ui::UiRect>("Start");
  start.GetTransform().SetPosition({270.0f, 300.0f, 0.0f});
  auto& animator = Element<MovingCoinAnimator>("Burst");
  GameObject& coin = GameObject::Create("Coin", &animator.GetTransform());
  // With a single coin the first and the last landing are the same event, so both callbacks are
  // due in one frame, in that order.
  animator._coins = {platform::Ref<GameObject>(&coin)};
  animator._targetPosition = &target;
  animator.SetInitialTransform(&start);
  Step();
  EXPECT_FALSE(coin.ActiveSelf()) << "coins are hidden until a burst";

  std::vector<std::string> reports;
  animator.Move([&] { reports.push_back("first"); }, [&] { reports.push_back("last"); });
  EXPECT_TRUE(coin.ActiveSelf());
  EXPECT_EQ(animator.GetTransform().Position(), start.GetTransform().Position());
  // This stops 0.05 s before the landing; the 0.1 s further down ends 1.8 s after the burst, just
  // past it.
  RunSeconds(1.7);
  EXPECT_TRUE(reports.empty()) << "coin 0 lands 1.75 s after the burst";
  EXPECT_EQ(animator.GetDuration(), 1.0f);
  RunSeconds(0.1);
  EXPECT_EQ(reports, (std::vector<std::string>{"first", "last"}));
  EXPECT_FALSE(coin.ActiveSelf());
  EXPECT_NEAR(glm::distance(coin.GetTransform().Position(), target.GetTransform().Position()), 0.0f, 0.01f);

  // The next burst replaces the callbacks and starts again from the start point; one started while
  // coins are still flying drops the flight in the air, which lands nowhere.
  reports.clear();
  animator.Move([&] { reports.push_back("first again"); }, {});
  EXPECT_EQ(coin.GetTransform().LocalPosition(), Vec3(0.0f));
  RunSeconds(1.0);
  // The callback for the last landing is empty here, and the landing has to get by without it.
  animator.Move([&] { reports.push_back("third"); }, {});
  // This wait ends 2.7 s after the second burst, whose coin would have landed at 1.75 s, so an
  // empty list shows that its flight was dropped. The third burst is still 0.05 s short of its own
  // landing.
  RunSeconds(1.7);
  EXPECT_TRUE(reports.empty());
  RunSeconds(0.1);
  EXPECT_EQ(reports, (std::vector<std::string>{"third"}));
}

TEST_F(EffectsTest, ABurstWithoutCoinsReportsBothLandingsAtOnce) {
  // A layout that left the coin list empty must not strand the level-end panel waiting for a landing.
  auto& animator = Element<MovingCoinAnimator>("Burst");
  Step();
  std::vector<std::string> reports;
  // No step follows the call, so both reports have to come from within Move itself.
  animator.Move([&] { reports.push_back("first"); }, [&] { reports.push_back("last"); });
  EXPECT_EQ(reports, (std::vector<std::string>{"first", "last"}));
}

TEST_F(EffectsTest, ThePraiseWordGrowsStaysAndShrinksAway) {
  auto& label = Element<platform::ui::Text>("Word");
  auto& compliment = Element<Compliment>("Compliment");
  compliment._successWord = &label;
  Step();
  EXPECT_FALSE(label.GetGameObject().ActiveSelf());

  int started = 0;
  int completed = 0;
  compliment.ShootRandomWord([&] { ++started; }, [&] { ++completed; });
  EXPECT_TRUE(label.GetGameObject().ActiveSelf());
  // The word is picked at random, so the check is that it belongs to the list and not which one it
  // is.
  EXPECT_NE(std::find(compliment._successWords.begin(), compliment._successWords.end(), label.GetText()),
            compliment._successWords.end());
  EXPECT_EQ(label.GetTransform().LocalScale(), Vec3(0.0f));
  // The word's life is sampled at three points: fully grown at 0.6 s, still staying at 1.6 s, and
  // gone with its completion reported at 2.1 s.
  RunSeconds(0.6);
  EXPECT_EQ(started, 1);
  EXPECT_NEAR(label.GetTransform().LocalScale().x, 1.0f, 1e-4f);
  RunSeconds(1.0);
  EXPECT_TRUE(label.GetGameObject().ActiveSelf()) << "staying";
  RunSeconds(0.5);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(label.GetGameObject().ActiveSelf());
}

TEST_F(EffectsTest, ANewWordDuringTheStayCancelsThePendingShrink) {
  auto& label = Element<platform::ui::Text>("Word");
  auto& compliment = Element<Compliment>("Compliment");
  compliment._successWord = &label;
  Step();
  int firstCompleted = 0;
  compliment.ShootRandomWord({}, [&] { ++firstCompleted; });
  RunSeconds(1.0);  // grown, staying; its shrink is pending
  compliment.ShootRandomWord({}, {});
  // Now 2.4 s have passed since the first word, which would have ended at about 2 s, but only 1.4
  // s since the second. A shrink left over from the first would have hidden the label by now, and
  // its completion callback stays uncalled too.
  RunSeconds(1.4);  // past the first word's end
  EXPECT_EQ(firstCompleted, 0);
  EXPECT_TRUE(label.GetGameObject().ActiveSelf());
  RunSeconds(0.7);
  EXPECT_FALSE(label.GetGameObject().ActiveSelf()) << "2 s after the second word";
}

// A hint with a hand (and a press point for the hold hint) under a controller that maps it.
class HintFixture : public EffectsTest {
 protected:
  // Has to run before HandScale or any use of the three pointers, which are null until then. The
  // hint stays the caller's to complete: the hold hint still needs its press point before Play.
  template <class T>
  T& MakeHint(TutorialType type) {
    input = &Element<InputController>("Input");
    controller = &Element<TutorialController>("Tutorials");
    auto& hint = Element<T>("Hint");
    hand = &Element<platform::ui::UiRect>("Hand", &hint.GetGameObject());
    hint.HandImage = hand;
    // The hint starts hidden, so a test that finds it active after Play knows that the controller
    // showed it.
    hint.GetGameObject().SetActive(false);
    controller->_tutorialDictionary.Set(type, &hint);
    return hint;
  }
  float HandScale() const { return hand->GetTransform().LocalScale().x; }

  InputController* input = nullptr;
  TutorialController* controller = nullptr;
  platform::ui::UiRect* hand = nullptr;
};

TEST_F(HintFixture, TheTapHintPulsesFasterWithTheSpeedMultiplierAndEndsOnAPress) {
  TapTutorial& hint = MakeHint<TapTutorial>(TutorialType::Tap);
  controller->Play(TutorialType::Tap, {}, "", 2.0f);
  EXPECT_TRUE(hint.GetGameObject().ActiveSelf());
  EXPECT_EQ(hint.SpeedMultiplier, 1.0f) << "the hints show at speed 1";
  Step();
  // At multiplier 2 a whole pulse takes 0.6 s: the hand shrinks from 1 to 0.8 in the first 0.3 s
  // and is back at 1 after the second.
  RunSeconds(0.3);
  EXPECT_NEAR(HandScale(), 0.8f, 0.02f) << "half a cycle is 0.6 s / 2";
  RunSeconds(0.3);
  EXPECT_NEAR(HandScale(), 1.0f, 0.02f);

  // The event is raised directly, with no pointer input behind it. No step follows, so hiding the
  // hint, clearing the active tutorial, restoring the scale and ending the tween must all happen
  // inside this call.
  InputController::PointerDown.Invoke();
  EXPECT_FALSE(hint.GetGameObject().ActiveSelf());
  EXPECT_FALSE(controller->HasActiveTutorial());
  EXPECT_EQ(HandScale(), 1.0f);
  EXPECT_FALSE(platform::Tweens::IsTweening(&hand->GetTransform()));
}

// At multiplier 2 the hand presses until 0.45 s, the point swells until 0.9 s and both return by
// 1.2 s, which makes 0.9 + 0.9 + 0.6 = 2.4 s at speed 1. The last sample, at 1.65 s, is 0.45 s
// into the second cycle and so finds the hand pressed again.
TEST_F(HintFixture, TheHoldHintCycleLastsTwoPointFourSecondsOverTheMultiplier) {
  HoldTutorial& hint = MakeHint<HoldTutorial>(TutorialType::Hold);
  auto& point = Element<platform::ui::UiRect>("HoldPoint", &hint.GetGameObject());
  hint.holdPoint = &point;
  controller->Play(TutorialType::Hold, {}, "", 2.0f);
  RunSeconds(0.45);  // the press: 0.9 s / 2
  EXPECT_NEAR(HandScale(), 0.9f, 0.01f);
  EXPECT_NEAR(point.GetTransform().LocalScale().x, 1.0f, 0.01f);
  RunSeconds(0.45);  // the press point swells
  EXPECT_NEAR(point.GetTransform().LocalScale().x, 1.5f, 0.02f);
  RunSeconds(0.3);  // both come back: one cycle is 1.2 s
  EXPECT_NEAR(HandScale(), 1.0f, 0.02f);
  EXPECT_NEAR(point.GetTransform().LocalScale().x, 1.0f, 0.02f);
  RunSeconds(0.45);
  EXPECT_NEAR(HandScale(), 0.9f, 0.02f) << "the cycle repeats";

  InputController::PointerDown.Invoke();
  EXPECT_FALSE(hint.GetGameObject().ActiveSelf());
  // A cycle still running would now be 0.95 s into its second round, with hand and point on their
  // way back and not yet at 1.
  RunSeconds(0.5);
  EXPECT_EQ(HandScale(), 1.0f) << "the finish stops the cycle";
  EXPECT_EQ(point.GetTransform().LocalScale().x, 1.0f);
}

}  // namespace
