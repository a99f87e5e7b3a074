// Tweens driven by the real frame loop: Transform and image shortcuts, time scale, destroyed
// objects and engine reset.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/time/Time.h"
#include "platform/tween/ImageTweens.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tweens.h"
#include "tests/support/EngineFixture.h"

using platform::Color;
using platform::Ease;
using platform::GameObject;
using platform::ImageTweens;
using platform::LoopType;
using platform::Quat;
using platform::Time;
using platform::TransformTweens;
using platform::Tweens;
using platform::Vec3;

namespace {

// The shape an interface image offers to the image tweens.
class TestImage : public platform::Component {
 public:
  // Fill reads and writes through this pair, Fade and Tint through the colour pair below. The
  // names matter rather than the base class, as the plain Gauge struct further down shows.
  float FillAmount() const { return fill; }
  void SetFillAmount(float amount) { fill = amount; }
  Color GetColor() const { return colour; }
  void SetColor(Color c) { colour = c; }

  float fill = 0.0f;
  // Three different colour channels let a fade that touched the wrong one show up; alpha starts at
  // 0 so that a fade to 1 has its full range.
  Color colour{0.2f, 0.4f, 0.6f, 0.0f};
};

// Drives tweens through the engine's own frames. Seconds turns a time into frames of 1/64 s, a
// fraction that binary floating point holds exactly, and adds 0.5 so that the cast rounds to the
// nearest count: 0.75 s is 48 frames.
class FrameLoopTweenTest : public ck::test::EngineFixture {
 protected:
  // Frames of 1/64 s add up exactly, so values land on exact eased points.
  void Seconds(double seconds) { Step(static_cast<int>(seconds * 64.0 + 0.5), 1.0 / 64.0); }
};

bool Near(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
  return glm::distance(a, b) <= tolerance;
}

TEST_F(FrameLoopTweenTest, TransformShortcutsAdvanceWithTheFrames) {
  GameObject& parent = GameObject::Create("Parent");
  parent.GetTransform().SetPosition(Vec3(10.0f, 0.0f, 0.0f));
  GameObject& ball = GameObject::Create("Ball", &parent.GetTransform());
  platform::Transform& t = ball.GetTransform();

  // Linear is set because the default is OutQuad, which would be at 0.75 of the way after half the
  // time. The start is the value the transform has now, here the local origin.
  TransformTweens::MoveLocal(t, Vec3(0.0f, 4.0f, 0.0f), 1.0f).SetEase(Ease::Linear);
  TransformTweens::Scale(t, 3.0f, 1.0f).SetEase(Ease::Linear);
  Seconds(0.5);
  EXPECT_TRUE(Near(t.LocalPosition(), Vec3(0.0f, 2.0f, 0.0f)));
  // The parent's 10 along x plus the local 2 along y.
  EXPECT_TRUE(Near(t.Position(), Vec3(10.0f, 2.0f, 0.0f)));
  EXPECT_TRUE(Near(t.LocalScale(), Vec3(2.0f)));
  Seconds(0.5);
  EXPECT_TRUE(Near(t.LocalScale(), Vec3(3.0f)));

  // World position and a world path, whatever the parent.
  TransformTweens::Move(t, Vec3(0.0f), 1.0f).SetEase(Ease::Linear);
  Seconds(1.0);
  EXPECT_TRUE(Near(t.Position(), Vec3(0.0f)));
  // The path begins at the present position, the world origin, so it has two legs of length 2.
  // Three quarters of 4 is 3, which is 1 into the second leg: (2, 0, 1).
  TransformTweens::Path(t, {Vec3(2.0f, 0.0f, 0.0f), Vec3(2.0f, 0.0f, 2.0f)}, 1.0f).SetEase(Ease::Linear);
  Seconds(0.75);
  EXPECT_TRUE(Near(t.Position(), Vec3(2.0f, 0.0f, 1.0f)));
  // Exactly one is left, because the earlier tweens on this transform have already finished.
  EXPECT_EQ(Tweens::Kill(&t), 1) << "shortcuts target the transform";
}

TEST_F(FrameLoopTweenTest, EulerTurnGoesFullCircleAndQuaternionTakesTheShortWay) {
  platform::Transform& emoji = GameObject::Create("Emoji").GetTransform();
  // 360 degrees in 5 s is 72 a second: 90 after 1.25 s, 270 after 3.75 s and 450 after 6.25 s,
  // which reads as 90 in the second loop. Interpolating quaternions could not do this, as the
  // start and end are the same rotation.
  TransformTweens::RotateLocalEuler(emoji, Vec3(0.0f, 0.0f, 360.0f), 5.0f).SetEase(Ease::Linear).SetLoops(-1);
  Seconds(1.25);
  EXPECT_NEAR(emoji.LocalEulerAngles().z, 90.0f, 0.05f);
  Seconds(2.5);
  EXPECT_NEAR(emoji.LocalEulerAngles().z, 270.0f, 0.05f) << "past 180: not the short way back";
  Seconds(2.5);
  EXPECT_NEAR(emoji.LocalEulerAngles().z, 90.0f, 0.05f) << "the next turn";
  Tweens::Kill(&emoji);

  platform::Transform& keeper = GameObject::Create("Keeper").GetTransform();
  keeper.SetRotation(platform::QuatFromEulerDegrees(Vec3(0.0f, 350.0f, 0.0f)));
  // From 350 to 10 the short way is 20 degrees, with its middle at 0; the long way would pass 180
  // at that moment.
  TransformTweens::Rotate(keeper, platform::QuatFromEulerDegrees(Vec3(0.0f, 10.0f, 0.0f)), 1.0f)
      .SetEase(Ease::Linear);
  Seconds(0.5);
  EXPECT_NEAR(glm::degrees(glm::angle(keeper.Rotation())), 0.0f, 0.05f) << "through 0, not through 180";
}

TEST_F(FrameLoopTweenTest, ShakeFromPlusToMinusAboutZRestartingThreeTimes) {
  platform::Transform& coins = GameObject::Create("Coins").GetTransform();
  bool done = false;
  // The form with two angles gives the start explicitly, so each loop jumps back to +5 instead of
  // starting from the current rotation.
  TransformTweens::RotateLocalEuler(coins, Vec3(0.0f, 0.0f, 5.0f), Vec3(0.0f, 0.0f, -5.0f), 0.1f)
      .SetLoops(3)
      .OnComplete([&] {
        done = true;
        coins.SetLocalRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
      });
  Step(1, 0.15);  // half way through the second loop: OutQuad at 0.5 is 0.75 of the way
  // Three quarters of the way from 5 to -5 is -2.5, which comes back from the quaternion as 357.5.
  EXPECT_NEAR(platform::EulerDegreesFromQuat(coins.LocalRotation()).z, 360.0f - 2.5f, 0.05f);
  // Brings the total to 0.35 s, past the 0.3 s that three loops take.
  Step(1, 0.2);
  EXPECT_TRUE(done);
}

TEST_F(FrameLoopTweenTest, TimeScaleFreezesOnlyScaledTweens) {
  platform::Transform& t = GameObject::Create("Cover").GetTransform();
  TransformTweens::MoveLocal(t, Vec3(1.0f, 0.0f, 0.0f), 1.0f).SetEase(Ease::Linear);
  // Runs on unscaled time, so it goes on shrinking while the move above stands still.
  TransformTweens::Scale(t, 0.0f, 1.0f).SetEase(Ease::Linear).SetRealTime();
  Time::SetTimeScale(0.0f);
  Seconds(0.5);
  EXPECT_EQ(t.LocalPosition(), Vec3(0.0f));
  EXPECT_TRUE(Near(t.LocalScale(), Vec3(0.5f)));
  Time::SetTimeScale(1.0f);
  Seconds(0.25);
  // Only the quarter second since the scale returned counts; the frozen half second is not made
  // up.
  EXPECT_TRUE(Near(t.LocalPosition(), Vec3(0.25f, 0.0f, 0.0f)));
}

TEST_F(FrameLoopTweenTest, DestroyedObjectsStopTheirTweensSilently) {
  GameObject& target = GameObject::Create("ScoreTarget");
  bool completed = false;
  // Loops without end, so nothing but the destruction of its object can remove it here.
  TransformTweens::ShakeScale(target.GetTransform(), 2.0f, 0.05f, 5, 50.0f, true).SetLoops(-1);
  TransformTweens::MoveLocal(target.GetTransform(), Vec3(1.0f), 1.0f).OnComplete([&] { completed = true; });
  GameObject& image = GameObject::Create("Image");
  ImageTweens::Fill(image.AddComponent<TestImage>(), 1.0f, 1.0f);
  Seconds(0.25);
  EXPECT_EQ(Tweens::Count(), 3u);
  platform::Destroy(target);
  platform::Destroy(image);
  Seconds(0.5);  // the memory is released at the end of the first of these frames
  EXPECT_EQ(Tweens::Count(), 0u);
  // Losing the target drops a tween without completing it, so its callback does not run.
  EXPECT_FALSE(completed);
}

TEST_F(FrameLoopTweenTest, ImageFillFadeAndTint) {
  TestImage& curve = GameObject::Create("Curve").AddComponent<TestImage>();
  ImageTweens::Fill(curve, 1.0f, 1.5f).SetLoops(-1);
  Seconds(0.75);
  EXPECT_NEAR(curve.fill, 0.75f, 1e-4f) << "OutQuad half way";
  // 2.25 s in total is one whole loop of 1.5 s plus half of the next.
  Seconds(1.5);
  EXPECT_NEAR(curve.fill, 0.75f, 1e-4f) << "restarted from its start value";

  TestImage& cover = GameObject::Create("Fader").AddComponent<TestImage>();
  ImageTweens::Fade(cover, 1.0f, 1.0f).SetEase(Ease::Linear).SetRealTime();
  Seconds(0.5);
  EXPECT_NEAR(cover.colour.a, 0.5f, 1e-4f);
  // Puts 0.5 in place of the measured alpha so that the comparison covers only red, green and
  // blue.
  EXPECT_EQ(Color(cover.colour.r, cover.colour.g, cover.colour.b, 0.5f), Color(0.2f, 0.4f, 0.6f, 0.5f))
      << "only the alpha changes";
  // Completing the running fade at once, as a new transition does.
  EXPECT_EQ(Tweens::Complete(&cover), 1);
  EXPECT_EQ(cover.colour.a, 1.0f);
  // Unlike Fade, Tint moves all four channels, so the alpha goes from 1 back to 0.
  ImageTweens::Tint(cover, Color(1.0f, 0.0f, 0.0f, 0.0f), 1.0f).SetEase(Ease::Linear);
  Seconds(1.0);
  EXPECT_EQ(cover.colour, Color(1.0f, 0.0f, 0.0f, 0.0f));

  // Anything with the fill members works, engine object or not.
  struct Gauge {
    float amount = 1.0f;
    float FillAmount() const { return amount; }
    void SetFillAmount(float a) { amount = a; }
  } gauge;
  ImageTweens::Fill(gauge, 0.0f, 1.0f).SetEase(Ease::Linear);
  Seconds(0.25);
  EXPECT_NEAR(gauge.amount, 0.75f, 1e-4f);
  // The gauge is a local with three quarters of a second still to play, and no scene object whose
  // destruction would end the tween, so it is killed before it goes out of scope.
  EXPECT_EQ(Tweens::Kill(&gauge), 1);
}

TEST_F(FrameLoopTweenTest, EngineResetDropsEveryTween) {
  platform::Transform& t = GameObject::Create("Ball").GetTransform();
  // Ten seconds long, so it is still playing when the engine is reset and cannot have ended by
  // itself.
  TransformTweens::MoveLocal(t, Vec3(1.0f), 10.0f);
  Seconds(0.25);
  EXPECT_EQ(Tweens::Count(), 1u);
  platform::Engine::Reset();
  EXPECT_EQ(Tweens::Count(), 0u);
}

}  // namespace
