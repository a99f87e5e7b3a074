// The score target's animation, the aim marker, the camera focus and the drag trail.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/flow/LevelController.h"
#include "game/play/AimBehaviour.h"
#include "game/play/CameraController.h"
#include "game/play/Painter.h"
#include "game/play/TargetScoreDeterminator.h"
#include "game/play/VirtualCamera.h"
#include "platform/scene3d/TrailRenderer.h"
#include "platform/tween/Tweens.h"
#include "tests/game/play/PitchFixture.h"

namespace play_test {
namespace {

constexpr double kFrame = 1.0 / 60;

class ActorsTest : public PitchFixture {
 protected:
  void SetUp() override {
    PitchFixture::SetUp();
    // One frame runs before each test body, so the pitch's own components have started when a test
    // adds its actors.
    Step();
  }
  // Adding 0.5 before the cast rounds to the nearest frame: 0.25 s gives 15 frames even if the
  // division comes out a hair below 15.
  void RunFor(double seconds) { Step(static_cast<int>(seconds / kFrame + 0.5)); }
};

TEST_F(ActorsTest, AScoreTargetWobblesUntilTheBallEntersThenShakesShrinksAndDisappears) {
  GameObject& target = GameObject::Create("ScoreTarget");
  target.SetTag("ScoreDeterminator");
  target.AddComponent<TargetScoreDeterminator>();
  platform::Transform& transform = target.GetTransform();
  Step();

  float largestOffset = 0.0f;
  for (int i = 0; i < 150; ++i) {  // 2.5 s: past the end of the first idle loop
    Step();
    largestOffset = std::max(largestOffset, glm::length(transform.LocalScale() - Vec3(1.0f)));
  }
  EXPECT_GT(largestOffset, 0.0f);
  // An offset of 0.05 on all three axes has length 0.05 * sqrt(3), about 0.087, which stays under
  // the limit of 0.09.
  EXPECT_LT(largestOffset, 0.05f * 1.8f);  // a gentle wobble: 0.05 on each axis at most
  EXPECT_TRUE(platform::Tweens::IsTweening(&transform));

  GameObject& stranger = GameObject::Create("NotTheBall");
  target.SendTriggerEnter(stranger);
  // A full second is longer than the roughly 0.6 s the ending takes, so an ending wrongly begun by
  // the stranger would have hidden the target by now.
  RunFor(1.0);
  EXPECT_TRUE(target.ActiveSelf());

  target.SendTriggerEnter(*ball);
  RunFor(0.25);  // still shaking
  EXPECT_TRUE(target.ActiveSelf());
  EXPECT_GT(transform.LocalScale().x, 0.5f);
  RunFor(0.25);  // shrinking
  EXPECT_TRUE(target.ActiveSelf());
  EXPECT_LT(transform.LocalScale().x, 0.9f);
  // The three waits add up to 0.25 + 0.25 + 0.15 = 0.65 s after the ball entered.
  RunFor(0.15);  // gone after about 0.6 s
  EXPECT_FALSE(target.ActiveSelf());
  EXPECT_NEAR(transform.LocalScale().x, 0.0f, 1e-5f);
}

TEST_F(ActorsTest, TheAimMarkerShowsAtTheDrawnTargetAndHidesOnTheFirstHit) {
  GameObject& marker = GameObject::Create("AimMarker");
  // The marker starts hidden, so finding it active later shows that the drawn shot turned it on.
  marker.SetActive(false);
  GameObject& holder = GameObject::Create("Aim");
  holder.AddComponent<AimBehaviour>().aimObject = &marker;
  Step();

  DragThrough({{0, 0, 3}, {0, 0, 12}, {0, 1.5f, 35.5f}});
  EXPECT_TRUE(marker.ActiveSelf());
  EXPECT_LT(glm::distance(marker.GetTransform().Position(), TargetPosition()), 1e-5f);

  // The hit is announced by hand and no frame follows, so the marker has to hide during the call
  // itself.
  BallBehavior::HitSomething.Invoke();
  EXPECT_FALSE(marker.ActiveSelf());
}

TEST_F(ActorsTest, TheCameraCutsToTheBallOfTheSubLevelJustShown) {
  GameObject& rig = GameObject::Create("VirtualCamera");
  VirtualCamera& virtualCamera = rig.AddComponent<VirtualCamera>();
  virtualCamera.followOffset = {0, 4, -7};
  GameObject& focus = GameObject::Create("CameraFocus");
  focus.AddComponent<CameraController>().vC = &virtualCamera;
  Step();

  // The next sub-level's ball is shown and the earlier one hidden.
  GameObject& nextBall = GameObject::Create("Ball 2");
  nextBall.SetTag("Ball");
  nextBall.GetTransform().SetPosition({5, 0.5f, 40});
  ball->SetActive(false);

  LevelController::SubLevelLoaded.Invoke();
  EXPECT_FALSE(rig.ActiveSelf());  // hidden until the end of the frame
  Step();
  EXPECT_TRUE(rig.ActiveSelf());
  EXPECT_EQ(virtualCamera.follow.Get(), &nextBall);
  EXPECT_EQ(virtualCamera.lookAt.Get(), &nextBall);

  // The rig came back only at the end of the last frame, so one more frame is run before the
  // camera's place is read.
  Step();
  const platform::Transform& cameraTransform = camera->GetTransform();
  // The ball's place plus the follow offset: (5, 0.5, 40) + (0, 4, -7) = (5, 4.5, 33).
  EXPECT_LT(glm::distance(cameraTransform.Position(), Vec3(5, 4.5f, 33)), 1e-4f);
  const Vec3 towardBall = glm::normalize(Vec3(5, 0.5f, 40) - cameraTransform.Position());
  // Both vectors have unit length, so a dot product above 0.9999 means the view is less than one
  // degree off the ball.
  EXPECT_GT(glm::dot(cameraTransform.Forward(), towardBall), 0.9999f);
}

TEST_F(ActorsTest, TheTrailFollowsTheFingerTenUnitsInFrontOfTheCameraWhileDrawing) {
  GameObject& brush = GameObject::Create("Painter");
  platform::TrailRenderer& trail = brush.AddComponent<platform::TrailRenderer>();
  Painter& painter = brush.AddComponent<Painter>();
  Step();
  EXPECT_FALSE(trail.Enabled());
  EXPECT_FALSE(painter.isDrawable);

  // Compares the brush with the world point below a screen position at depth 10, worked out from
  // the camera as it stands at the time of the check.
  auto expectUnder = [&](Vec2 screen) {
    const Vec3 expected = camera->ScreenToWorldPoint({screen.x, screen.y, 10});
    EXPECT_LT(glm::distance(brush.GetTransform().Position(), expected), 1e-3f);
  };
  platform::PointerInput::MouseDown({270, 100});
  Step();
  platform::PointerInput::MouseMove({270, 200});  // begins the drag
  Step();
  EXPECT_TRUE(trail.Enabled());
  EXPECT_TRUE(painter.isDrawable);
  expectUnder({270, 200});
  platform::PointerInput::MouseMove({300, 400});
  Step();
  expectUnder({300, 400});
  EXPECT_FALSE(trail.Points().empty());

  levelManager->SetCanDrawFalse();  // a shot has started: the trail stays put
  platform::PointerInput::MouseMove({350, 600});
  Step();
  // The pointer is now at (350, 600), yet the brush must still be under the last position taken
  // while drawing was allowed.
  expectUnder({300, 400});

  platform::PointerInput::MouseUp({350, 600});
  Step();
  EXPECT_FALSE(trail.Enabled());
  // Letting go also empties the trail, so the next drawing does not begin with the old line.
  EXPECT_TRUE(trail.Points().empty());
  EXPECT_FALSE(painter.isDrawable);
}

}  // namespace
}  // namespace play_test
