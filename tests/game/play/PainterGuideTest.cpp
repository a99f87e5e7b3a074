// The aiming guide on the real scene: a ribbon from the ball along the drag that never dips under the
// pitch, a landing mark where the release would put the path's end, and a fade after the release.
#include "game/play/PainterGuide.h"

#include <gtest/gtest.h>

#include "game/play/ShootingController.h"
#include "platform/input/PointerInput.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/TrailRenderer.h"
#include "platform/ui/UiRect.h"
#include "tests/support/GameHarness.h"

namespace {

using ck::test::GameHarness;
using platform::PointerAction;
using platform::PointerInput;
using platform::Vec2;
using platform::Vec3;

// Runs the aiming guide in the booted game by injecting pointer events and stepping frames. SetUp
// finds the guide and records where the ball and a point toward the goal appear on screen.
// DragTowardTheGoal then presses and moves between those two points without lifting, so each test
// sends its own Up at the last `pointer` and checks the ribbon, rim and landing mark afterwards.
class PainterGuideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.Boot());
    ASSERT_TRUE(game.WaitForClearScreen());
    game.Step(2);  // the camera settles on the ball
    guide = platform::FindFirst<PainterGuide>();
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(guide->landingMark);
    platform::GameObject* ball = platform::FindWithTag("Ball");
    ASSERT_NE(ball, nullptr);
    // Projected only after the settling steps, because a camera still moving would leave these
    // screen points off the ball.
    ballOnScreen = GameHarness::ScreenOf(ball->GetTransform().Position());
    goalOnScreen = GameHarness::ScreenOf({0.0f, 1.5f, 14.0f});
  }
  // Down on the ball, then moves toward the goal, the finger kept down.
  void DragTowardTheGoal(int moves) {
    PointerInput::Inject(PointerAction::Down, 0, ballOnScreen);
    game.Step();
    for (int i = 1; i <= moves; ++i) {
      // Moves are twelfths of the way from ball to goal: 12 moves end exactly on goalOnScreen,
      // while 6 stop halfway. The last value stays in `pointer` for the release.
      pointer = ballOnScreen + (goalOnScreen - ballOnScreen) * (static_cast<float>(i) / 12.0f);
      PointerInput::Inject(PointerAction::Move, 0, pointer);
      game.Step();
    }
  }
  static Vec2 OnScreen(Vec3 world) {
    const Vec3 p = platform::Camera::Main()->WorldToScreenPoint(world);
    return {p.x, p.y};
  }

  GameHarness game;
  PainterGuide* guide = nullptr;
  Vec2 ballOnScreen{0.0f}, goalOnScreen{0.0f}, pointer{0.0f};
};

TEST_F(PainterGuideTest, WhileTheFingerIsDownTheRibbonRunsFromTheBallAboveThePitchToALandingMark) {
  DragTowardTheGoal(12);
  ASSERT_EQ(guide->CurrentState(), PainterGuide::State::Drawing);
  const auto& points = guide->Ribbon()->Points();
  ASSERT_GT(points.size(), 5u);
  EXPECT_LT(glm::distance(OnScreen(points.front().position), ballOnScreen), 2.0f)
      << "the ribbon starts at the ball";
  EXPECT_LT(glm::distance(OnScreen(points.back().position), pointer), 40.0f) << "and runs to the finger";
  // The small tolerance absorbs float rounding in points that lie right at the clearance height.
  for (const auto& point : points) EXPECT_GE(point.position.y, PainterGuide::kGroundClearance - 1e-3f);
  ASSERT_TRUE(guide->Rim()->Enabled());
  EXPECT_GT(guide->rimWidth, guide->ribbonWidth) << "the rim edges the ribbon";
  EXPECT_EQ(guide->ribbonColor.a, 1.0f) << "opaque";

  Vec3 landing(0.0f);
  ASSERT_TRUE(PainterGuide::LandingPoint({pointer.x, pointer.y, 0.0f}, landing));
  platform::GameObject& mark = guide->landingMark->GetGameObject();
  EXPECT_TRUE(mark.ActiveSelf());
  EXPECT_LT(glm::distance(guide->landingMark->ScreenPivot(), OnScreen(landing)), 1.0f);

  // The mark shows where the release will put the path's end.
  Vec3 target(0.0f);
  // Subscribed before the Up is injected so the event raised by the release is caught. The
  // returned handle must stay in scope through the step, since the subscription ends with it.
  auto watch =
      ShootingController::drawingFinishedWithTargetPoint.SubscribeScoped([&](Vec3 at) { target = at; });
  PointerInput::Inject(PointerAction::Up, 0, pointer);
  game.Step();
  EXPECT_LT(glm::distance(target, landing), 1e-4f);
  EXPECT_FALSE(mark.ActiveSelf()) << "the mark goes with the finger";
}

TEST_F(PainterGuideTest, AfterTheReleaseTheRibbonFadesFromTheBallsEndAndIsGone) {
  DragTowardTheGoal(12);
  PointerInput::Inject(PointerAction::Up, 0, pointer);
  game.Step();
  ASSERT_EQ(guide->CurrentState(), PainterGuide::State::Fading);
  const size_t drawn = guide->Ribbon()->Points().size();
  // Count and end position are copied now, because the ribbon's points change as the fade goes on.
  const Vec3 head = guide->Ribbon()->Points().back().position;
  game.RunSeconds(PainterGuide::kFadeSeconds / 2);
  const auto& half = guide->Ribbon()->Points();
  ASSERT_FALSE(half.empty());
  EXPECT_LT(half.size(), drawn) << "the ball's end is wiped first";
  EXPECT_EQ(half.back().position, head) << "the goal's end stays longest";
  EXPECT_LT(guide->Ribbon()->startColor.a, 0.75f);
  // Goes 0.1 s past the full fade time, so frame rounding cannot leave the fade just short of its
  // end.
  game.RunSeconds(PainterGuide::kFadeSeconds / 2 + 0.1);
  EXPECT_EQ(guide->CurrentState(), PainterGuide::State::Idle);
  EXPECT_FALSE(guide->Ribbon()->Enabled());
  EXPECT_FALSE(guide->Rim()->Enabled());
}

TEST_F(PainterGuideTest, NoGuideWhileAShotIsInFlight) {
  DragTowardTheGoal(12);
  PointerInput::Inject(PointerAction::Up, 0, pointer);
  game.RunSeconds(0.2);  // the ball is on its way: no drawing now
  DragTowardTheGoal(6);
  // Excludes only Drawing, since the first ribbon may still be fading or may already be idle at
  // this moment.
  EXPECT_NE(guide->CurrentState(), PainterGuide::State::Drawing);
  EXPECT_FALSE(guide->landingMark->GetGameObject().ActiveSelf());
}

}  // namespace
