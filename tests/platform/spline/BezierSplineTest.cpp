// The spline component on scene objects, and a walker driven by the frame loop.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/spline/BezierSpline.h"
#include "platform/spline/SplineRegistration.h"
#include "platform/spline/SplineWalker.h"
#include "platform/time/Time.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

// Walks the first spline in the scene at a constant speed, like a shot ball.
class TestWalker : public SplineWalker {
 public:
  // Negative walks the path the other way; MovingForward reads the sign together with the flag
  // below.
  float speed = 10.0f;
  bool forward = true;
  int endReached = 0;

  BezierSpline* Spline() const override { return _spline.Get(); }
  // Compares two booleans, so two reversals cancel: speed -10 with forward false gives true, while
  // speed -10 with forward true gives false. Zero speed counts as not positive.
  bool MovingForward() const override { return (speed > 0.0f) == forward; }
  float NormalizedT() const override { return _t; }
  void SetNormalizedT(float t) override { _t = t; }
  void Execute(float deltaTime) override {
    // MoveAlong advances _t itself as well as returning the point; nothing else here moves the
    // parameter during a walk. The second argument is a distance, so speed 10 over a 0.05 s frame
    // asks for 0.5 units.
    const Vec3 point = _spline->MoveAlong(_t, speed * deltaTime);
    GetTransform().SetPosition(point);
    // Pinning _t to exactly 1 makes Update's _t < 1 test fail from then on, so the arrival is
    // counted once and not again on each later frame.
    if (_t >= 1.0f) {
      _t = 1.0f;
      ++endReached;
    }
  }

 protected:
  // Looks the spline up only once, so the path has to be in the scene before the walker is added.
  void Awake() override { _spline = FindFirst<BezierSpline>(); }
  void Update() override {
    if (_spline && _t < 1.0f) Execute(Time::DeltaTime());
  }

 private:
  Ref<BezierSpline> _spline;
  float _t = 0.0f;
};

class BezierSplineTest : public ck::test::EngineFixture {
 protected:
  // Builds a parent at origin with one child per point, named Point0, Point1 and so on, then puts
  // the spline on the parent. The points are offsets from origin, not world positions.
  BezierSpline& Path(std::initializer_list<Vec3> points, Vec3 origin = Vec3(0.0f)) {
    GameObject& object = GameObject::Create("Path");
    object.GetTransform().SetPosition(origin);
    int index = 0;
    for (const Vec3& point : points) {
      GameObject& child = GameObject::Create("Point" + std::to_string(index++), &object.GetTransform());
      child.GetTransform().SetLocalPosition(point);
    }
    // Added after the children, because the spline builds its handles from them when it wakes.
    BezierSpline& spline = object.AddComponent<BezierSpline>();
    return spline;
  }
};

TEST_F(BezierSplineTest, ChildrenAreThePointsInWorldSpace) {
  BezierSpline& spline = Path({Vec3(0, 0, 0), Vec3(3, 2, 8), Vec3(0, 1, 20)}, Vec3(10, 0, 0));
  ASSERT_EQ(spline.Count(), 3u);
  EXPECT_EQ(spline.PointAt(0.0f), Vec3(10, 0, 0));
  // The origin shifts the middle child from (3, 2, 8) to (13, 2, 8). Three points make two
  // segments, so t = 0.5 falls exactly on it.
  EXPECT_NEAR(glm::distance(spline.PointAt(0.5f), Vec3(13, 2, 8)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(spline.PointAt(1.0f), Vec3(10, 1, 20)), 0.0f, 1e-4f);
  // 0.75 of two segments is 1.5: half way through the segment with index 1.
  EXPECT_EQ(spline.SegmentAt(0.75f).index, 1u);
  EXPECT_NEAR(glm::dot(spline.TangentAt(0.5f), spline.NormalAt(0.5f)), 0.0f, 1e-5f);
}

TEST_F(BezierSplineTest, MovedPointsKeepTheirHandlesUntilTheSplineIsRebuilt) {
  BezierSpline& spline = Path({Vec3(0, 0, 0), Vec3(0, 0, 10), Vec3(0, 0, 20)});
  spline.PointTransform(1).SetPosition(Vec3(5, 0, 10));
  EXPECT_NEAR(glm::distance(spline.PointAt(0.5f), Vec3(5, 0, 10)), 0.0f, 1e-4f) << "still through the point";
  // Its handles moved with it, still pointing along z: no longer smooth toward the neighbours.
  const BezierPoint middle = spline.Curve().Points()[1];
  // The handle had x = 0 and was carried along by the same 5 units as its point.
  EXPECT_NEAR(middle.outHandle.x, 5.0f, 1e-5f);

  spline.AutoConstruct();
  const BezierPoint rebuilt = spline.Curve().Points()[1];
  // The neighbours are (0, 0, 0) and (0, 0, 20), whose difference has no x part, so the rebuilt
  // handle keeps the point's own x of 5.
  EXPECT_NEAR(rebuilt.outHandle.x, 5.0f, 1e-5f) << "symmetric neighbours: tangent along z";

  // A point added later: evaluated as a smooth spline through all four until the next rebuild.
  GameObject& extra = GameObject::Create("Point3", &spline.GetTransform());
  extra.GetTransform().SetLocalPosition(Vec3(0, 0, 30));
  // The count follows the children at once, without a call to AutoConstruct.
  ASSERT_EQ(spline.Count(), 4u);
  EXPECT_NEAR(glm::distance(spline.PointAt(1.0f), Vec3(0, 0, 30)), 0.0f, 1e-4f);
  // Four points make three segments, so the moved point now sits at 1/3 where it used to be at
  // 1/2.
  EXPECT_NEAR(glm::distance(spline.PointAt(1.0f / 3.0f), Vec3(5, 0, 10)), 0.0f, 1e-4f);
}

TEST_F(BezierSplineTest, WalkerCoversThePathAtItsSpeed) {
  BezierSpline& spline = Path({Vec3(0, 0.5f, 0), Vec3(3, 3, 8), Vec3(0, 1, 30)});
  const float length = spline.ApproximateLength(0.0f, 1.0f, 500);
  GameObject& ball = GameObject::Create("Ball");
  TestWalker& walker = ball.AddComponent<TestWalker>();
  // The spline is found while the component is being added, before a single frame has run.
  ASSERT_EQ(walker.Spline(), &spline);
  EXPECT_TRUE(walker.MovingForward());
  walker.speed = 10.0f;

  // Length over 10 units a second gives seconds, times 60 frames a second; a length of 32 would
  // give 192 frames.
  const int expectedFrames = int(std::ceil(length / 10.0f * 60.0f));
  Step(2);  // Start, then the first Update
  // Stops a few frames short of the estimate, which leaves room for the rounding and for the
  // sampled length.
  Step(expectedFrames - 4);
  EXPECT_LT(walker.NormalizedT(), 1.0f);
  EXPECT_EQ(walker.endReached, 0);
  // Runs past the end with frames to spare, so a walker that went on executing at t = 1 would
  // count more than one arrival.
  Step(6);
  EXPECT_EQ(walker.NormalizedT(), 1.0f);
  EXPECT_EQ(walker.endReached, 1);
  EXPECT_NEAR(glm::distance(ball.GetTransform().Position(), Vec3(0, 1, 30)), 0.0f, 1e-3f);

  // The nearest point on the path to somewhere beside it, as a keeper would ask.
  float t = 0.0f;
  // Also writes the parameter of the point it found into t, which the checks below use to sample
  // either side.
  const Vec3 nearest = spline.NearestPoint(Vec3(-4, 1, 25), t);
  EXPECT_GT(t, 0.5f);
  EXPECT_LT(glm::distance(nearest, Vec3(-4, 1, 25)),
            glm::distance(spline.PointAt(t + 0.01f), Vec3(-4, 1, 25)));
  EXPECT_LT(glm::distance(nearest, Vec3(-4, 1, 25)),
            glm::distance(spline.PointAt(t - 0.01f), Vec3(-4, 1, 25)));
}

TEST_F(BezierSplineTest, SceneFilesBuildASplineFromItsChildren) {
  // Comes before the load, since the scene text names the component only by its type string.
  RegisterSplineComponents();
  ck::test::TempDir content;
  content.Write("scenes/Spline.json", R"({"objects":[
    {"id":"path","name":"Path","components":[{"type":"BezierSpline"}],"children":[
      {"id":"a","name":"Start","position":[0,0,0]},
      {"id":"b","name":"Curve","position":[2,1,5]},
      {"id":"c","name":"Target","position":[0,0,12]}]}]})");
  SceneManager::SetContentRoot(content.Path());
  ASSERT_TRUE(SceneManager::LoadScene("Spline"));
  const BezierSpline* spline = FindFirst<BezierSpline>();
  ASSERT_NE(spline, nullptr);
  EXPECT_NEAR(glm::distance(spline->PointAt(0.5f), Vec3(2, 1, 5)), 0.0f, 1e-4f);
  const BezierPoint curve = spline->Curve().Points()[1];
  // Nothing here calls AutoConstruct, so a handle lying away from its point shows that loading
  // alone built the curve.
  EXPECT_GT(glm::distance(curve.inHandle, curve.position), 0.1f) << "constructed when it woke";
}

}  // namespace
}  // namespace platform
