// Drawing and shaping the shooting path from real drags: mouse actions at screen positions go through
// the pointer input, the input controller and the ray casts into the pitch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/play/PitchFixture.h"

namespace play_test {
namespace {

using Path = ShootingController;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 0.02f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(NearestPointOnFiniteLine, ClampsToTheSegmentAndSurvivesADegenerateOne) {
  struct Case {
    const char* name;
    Vec3 start, end, point, expected;
  };
  const Case cases[] = {
      {"beside the middle", {0, 0, 0}, {0, 0, 10}, {3, 4, 5}, {0, 0, 5}},
      {"before the start", {0, 0, 0}, {0, 0, 10}, {1, 0, -4}, {0, 0, 0}},
      {"beyond the end", {0, 0, 0}, {0, 0, 10}, {1, 0, 14}, {0, 0, 10}},
      {"slanted segment", {1, 1, 1}, {3, 3, 1}, {3, 1, 1}, {2, 2, 1}},
      {"zero length", {2, 1, 5}, {2, 1, 5}, {9, 9, 9}, {2, 1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(Path::NearestPointOnFiniteLine(c.start, c.end, c.point), c.expected, 1e-5f);
  }
}

class ShootingControllerTest : public PitchFixture {
 protected:
  void SetUp() override {
    PitchFixture::SetUp();
    Step();  // every Start
    subscriptions.push_back(Path::drawingStarted.SubscribeScoped([this] { ++started; }));
    subscriptions.push_back(Path::drawingFinished.SubscribeScoped([this] { ++finished; }));
    subscriptions.push_back(Path::drawingFinishedWithTargetPoint.SubscribeScoped(
        [this](Vec3 target) { announcedTargets.push_back(target); }));
  }

  // One controller serves one shot: a new shot needs a fresh one, and drawing allowed again (the ball
  // of the previous shot has flown off).
  void ReplaceControllerForAnotherShot() {
    ShootingController& fresh = GameObject::Create("Controller").AddComponent<ShootingController>();
    fresh.initialBallTransform = shooting->initialBallTransform;
    fresh.gateBoxCollider = shooting->gateBoxCollider;
    fresh.backgroundCollider = shooting->backgroundCollider;
    platform::Destroy(shooting->GetGameObject());
    shooting = &fresh;
    levelManager->SetCanDrawTrue();
    Step();
  }

  int started = 0;
  int finished = 0;
  std::vector<Vec3> announcedTargets;
  std::vector<platform::Subscription> subscriptions;
};

TEST_F(ShootingControllerTest, ADragBuildsASmoothPathFromTheBallThroughTheCurveToTheTarget) {
  DragThrough({{0, 0, 3}, {1, 0, 8}, {4, 0, 12}, {2, 0, 20}, {2, 3, 35.5f}});

  EXPECT_EQ(started, 1);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(shooting->isDrawing);
  ExpectNear(StartPosition(), kBallSpot);
  ExpectNear(TargetPosition(), {2, 3, 35.5f});  // on the backdrop: kept
  // The sampled point farthest off the start-target line, lifted to half the target's height as it
  // runs low, then raised by half: 1.5 * 1.5.
  ExpectNear(CurvePosition(), {4, 2.25f, 12});
  ASSERT_EQ(announcedTargets.size(), 1u);
  ExpectNear(announcedTargets[0], TargetPosition(), 1e-5f);

  ExpectNear(path->PointAt(0.0f), StartPosition(), 1e-4f);
  ExpectNear(path->PointAt(0.5f), CurvePosition(), 1e-4f);
  ExpectNear(path->PointAt(1.0f), TargetPosition(), 1e-4f);
  // Smooth through the curve point: the tangent just before and just after it agree.
  EXPECT_GT(glm::dot(path->TangentAt(0.499f), path->TangentAt(0.501f)), 0.999f);
}

TEST_F(ShootingControllerTest, SampledPointsAreRaisedToTheLowestPathHeightAndDroppedBehindTheBall) {
  AddBox("Ledge", {-3, 1, 10}, {2, 2, 2});  // top at y = 2
  platform::PointerInput::MouseDown(ScreenOf({0, 0, 2}));
  Step();
  const std::vector<Vec2> moves = {ScreenOf({0, 0, 6}),    // ground: y 0 -> 1
                                   ScreenOf({-3, 2, 10}),  // ledge top: y 2 kept
                                   ScreenOf({1, 0, -1}),   // behind the ball: dropped
                                   Vec2(270, 955)};        // the sky: nothing hit
  for (Vec2 move : moves) {
    platform::PointerInput::MouseMove(move);
    Step();
  }
  ASSERT_EQ(shooting->drawingPointsList.size(), 2u);
  ExpectNear(shooting->drawingPointsList[0], {0, 1, 6});
  ExpectNear(shooting->drawingPointsList[1], {-3, 2, 10});
}

TEST_F(ShootingControllerTest, TheTargetStaysOnTheGoalOrBackdropAndIsPulledIntoTheGoalElsewhere) {
  struct Case {
    const char* name;
    Vec3 release;
    Vec3 expectedTarget;
  };
  const Case cases[] = {
      {"on the backdrop", {-6, 4, 35.5f}, {-6, 4, 35.5f}},
      {"on the ground within 0.5 of the goal box", {3, 0, 28.7f}, {3, 0, 28.7f}},
      {"on the ground far short of the goal", {3, 0, 20}, {3, 0.25f, 29}},  // half the ball's x scale up
      {"on the ground wide of the goal", {12, 0, 30}, {4, 0.25f, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplaceControllerForAnotherShot();
    DragThrough({{0, 0, 3}, {1, 0, 9}, c.release});
    ExpectNear(TargetPosition(), c.expectedTarget);
  }
}

TEST_F(ShootingControllerTest, TheCurvePointFollowsTheFarthestMiddlePointWithItsLimitLiftAndRaise) {
  const Vec3 start = kBallSpot;
  const Vec3 groundTarget{0, 0.25f, 29};  // a release on the ground at (0, 0, 20) ends here
  // A point 10 off the line is pulled back to 7 along the same direction from its nearest line point.
  const Vec3 wide{10, 1, 14};
  const Vec3 onLine = Path::NearestPointOnFiniteLine(start, groundTarget, wide);
  Vec3 limited = onLine + glm::normalize(wide - onLine) * 7.0f;
  limited.y *= 1.5f;

  struct Case {
    const char* name;
    std::vector<Vec3> drag;  // pressed at the first point, released at the last
    Vec3 expectedCurve;
  };
  const std::vector<Case> cases = {
      {"farthest point over the limit", {{0, 0, 3}, {3, 0, 9}, {10, 0, 14}, {0, 0, 20}}, limited},
      {"no lift toward a low target", {{0, 0, 3}, {3, 0, 12}, {0, 0, 20}}, {3, 1.5f, 12}},
      {"lift toward a high target", {{0, 0, 3}, {-3, 0, 12}, {0, 4, 35.5f}}, {-3, 3, 12}},
      // Only points outside the middle stretch (z <= 29/6 or z >= 29*23/38 = 17.55): the curve comes
      // from (0, 0, 0), raised to half the ball's y scale and then by half.
      {"only points near the ball or the target",
       {{0, 0, 2}, {5, 0, 4.5f}, {5, 0, 18}, {0, 0, 20}},
       {0, 0.375f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplaceControllerForAnotherShot();
    DragThroughScreen([&] {
      std::vector<Vec2> screen;
      for (const Vec3& point : c.drag) screen.push_back(ScreenOf(point));
      return screen;
    }());
    ExpectNear(CurvePosition(), c.expectedCurve);
  }
}

TEST_F(ShootingControllerTest, OnlyPointsStrictlyInsideTheMiddleStretchCanShapeTheCurve) {
  // Ball at z = 0, target at z = 38: the stretch is 38/6 = 6.333... < z < 38*23/38 = 23.
  shooting->targetPoint->GetTransform().SetPosition({0, 1, 38});
  struct Case {
    float z;
    bool critical;
  };
  const Case cases[] = {{-1, true},  {0, true},       {6.333f, true}, {6.34f, false},
                        {15, false}, {22.99f, false}, {23, true},     {38, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(shooting->IsPointOnCriticalPosition({4, 1, c.z}), c.critical) << "z = " << c.z;
  }
}

TEST_F(ShootingControllerTest, DrawingStartsOncePerDragAndNotAtAllWhileDrawingIsForbidden) {
  shooting->OnDragBegin({10, 10, 0});
  shooting->OnDragBegin({20, 20, 0});
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(shooting->isDrawing);
  shooting->isDrawing = false;

  levelManager->SetCanDrawFalse();
  DragThrough({{0, 0, 3}, {2, 0, 10}, {0, 0, 20}});
  EXPECT_EQ(started, 1);
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(shooting->drawingPointsList.empty());
}

TEST_F(ShootingControllerTest, AReleaseOverNothingStillAnnouncesAPathFromThePreviousEnds) {
  const Vec3 startBefore = StartPosition();
  const Vec3 targetBefore = TargetPosition();
  DragThroughScreen({ScreenOf({0, 0, 3}), ScreenOf({2, 0, 10}), Vec2(270, 955)});
  EXPECT_EQ(finished, 1);
  ExpectNear(StartPosition(), startBefore, 1e-5f);
  ExpectNear(TargetPosition(), targetBefore, 1e-5f);
  ASSERT_EQ(announcedTargets.size(), 1u);
  ExpectNear(announcedTargets[0], targetBefore, 1e-5f);
}

TEST_F(ShootingControllerTest, AnInactiveInputControllerFiresNothingAndNoPathIsDrawn) {
  int down = 0, up = 0, begin = 0, drag = 0, end = 0;
  std::vector<Vec3> positions;
  std::vector<platform::Subscription> lists;
  lists.push_back(InputController::PointerDown.SubscribeScoped([&] { ++down; }));
  lists.push_back(InputController::PointerUp.SubscribeScoped([&](Vec3 p) { ++up, positions.push_back(p); }));
  lists.push_back(InputController::DragBegin.SubscribeScoped([&](Vec3) { ++begin; }));
  lists.push_back(InputController::Dragging.SubscribeScoped([&](Vec3) { ++drag; }));
  lists.push_back(InputController::DragEnd.SubscribeScoped([&](Vec3) { ++end; }));

  input->Toggle(false);
  DragThrough({{0, 0, 3}, {2, 0, 10}, {0, 0, 20}});
  EXPECT_EQ(std::vector<int>({down, up, begin, drag, end}), std::vector<int>({0, 0, 0, 0, 0}));
  EXPECT_EQ(started + finished, 0);

  input->Toggle(true);
  DragThroughScreen({{100, 200}, {150, 300}, {160, 320}});
  EXPECT_EQ(std::vector<int>({down, up, begin, drag, end}), std::vector<int>({1, 1, 1, 2, 1}));
  ASSERT_EQ(positions.size(), 1u);
  ExpectNear(positions[0], {160, 320, 0}, 1e-5f);
  EXPECT_EQ(finished, 1);
}

TEST_F(ShootingControllerTest, TheMultiTouchSettingIsAppliedWhenTheControllerIsCreated) {
  // The catcher in the fixture keeps the default (off) of its field.
  EXPECT_FALSE(platform::PointerInput::MultiTouchEnabled());
}

}  // namespace
}  // namespace play_test
