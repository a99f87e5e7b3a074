// Physics through the real frame loop: components on scene objects, fixed steps driven by the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

constexpr double kFixedFrame = 0.02;  // one fixed step per frame

// Records the contacts its object is told about. The two flags let a test change the scene from
// inside the callback, to check that the dispatch copes with objects that vanish while it is
// running.
class ContactRecorder : public Component {
 public:
  std::vector<Collision> collisions;
  std::vector<std::string> triggerTags;
  bool destroySelfOnTrigger = false;
  bool hideSelfOnTrigger = false;
  // A test whose object destroys itself cannot read triggerTags afterwards, as they go with the
  // component, so the count is kept in a variable the test owns.
  int* triggersSeen = nullptr;  // outlives the component

 protected:
  void OnCollisionEnter(const Collision& collision) override { collisions.push_back(collision); }
  void OnTriggerEnter(GameObject& other) override {
    // The tag and the count are stored before the object is destroyed or hidden, so the record is
    // complete whichever flag is set.
    triggerTags.push_back(other.Tag());
    if (triggersSeen) ++*triggersSeen;
    if (destroySelfOnTrigger) Destroy(GetGameObject());
    if (hideSelfOnTrigger) GetGameObject().SetActive(false);
  }
};

// Moves its object by a fixed offset every fixed step, as a game component would.
class Mover : public Component {
 public:
  Vec3 perStep{0.0f};
  int steps = 0;

 protected:
  void FixedUpdate() override {
    // Writes the pose directly and sets no velocity, so any speed reported in a contact has to be
    // worked out from the change in position.
    GetTransform().SetPosition(GetTransform().Position() + perStep);
    ++steps;
  }
};

class PhysicsComponentsTest : public ck::test::EngineFixture {
 protected:
  GameObject& Object(const char* name, Vec3 position, const char* tag = "Untagged") {
    GameObject& object = GameObject::Create(name);
    object.GetTransform().SetPosition(position);
    object.SetTag(tag);
    return object;
  }
  // Gravity is off so that a dynamic ball keeps to the straight line its velocity gives it, and
  // the tests can work out where it will be. A kinematic ball moves only when a test or a Mover
  // places it.
  GameObject& Ball(Vec3 position, bool kinematic = false) {
    GameObject& ball = Object("Ball", position, "Ball");
    ball.AddComponent<SphereCollider>().radius = 0.11f;
    Rigidbody& body = ball.AddComponent<Rigidbody>();
    body.useGravity = false;
    body.isKinematic = kinematic;
    return ball;
  }
  // Each frame advances time by exactly one fixed step, so 50 frames make one second and a frame
  // count can be read as a count of steps.
  void Frames(int count) { Step(count, kFixedFrame); }
};

TEST_F(PhysicsComponentsTest, TriggerEnterReachesBothObjectsOnceWithTheOthersTag) {
  GameObject& pickup = Object("Pickup", Vec3(0, 0, 2), "Collectable");
  auto& volume = pickup.AddComponent<BoxCollider>();
  volume.isTrigger = true;
  // Centred on z 2, the volume spans 0.5 to 3.5. At 5 m/s the ball advances 0.1 m per step and
  // overlaps it for about 32 steps, so an enter reported on every step of contact would show up as
  // extra tags.
  volume.size = Vec3(1.0f, 1.0f, 3.0f);  // the ball stays inside for several steps
  auto& pickupLog = pickup.AddComponent<ContactRecorder>();
  GameObject& ball = Ball(Vec3(0.0f));
  auto& ballLog = ball.AddComponent<ContactRecorder>();
  auto& secondLog = ball.AddComponent<ContactRecorder>();
  ball.GetComponent<Rigidbody>()->SetVelocity(Vec3(0, 0, 5));

  Frames(40);  // 4 m: in, through and out
  EXPECT_EQ(ballLog.triggerTags, std::vector<std::string>{"Collectable"});
  EXPECT_EQ(secondLog.triggerTags, std::vector<std::string>{"Collectable"})
      << "every component of the object";
  EXPECT_EQ(pickupLog.triggerTags, std::vector<std::string>{"Ball"});
  EXPECT_TRUE(ballLog.collisions.empty());
  EXPECT_NEAR(ball.GetTransform().Position().z, 4.0f, 0.05f) << "the body's pose is written back";
}

TEST_F(PhysicsComponentsTest, DynamicBallHittingAStaticWallReportsTheCollisionToBoth) {
  GameObject& wall = Object("Wall", Vec3(0, 0, 3), "PhysicalObject");
  // Centred on z 3 and 0.5 thick, the wall has its near face at 2.75, which is the contact point
  // expected below.
  wall.AddComponent<BoxCollider>().size = Vec3(4.0f, 4.0f, 0.5f);
  auto& wallLog = wall.AddComponent<ContactRecorder>();
  GameObject& ball = Ball(Vec3(0.0f));
  auto& ballLog = ball.AddComponent<ContactRecorder>();
  ball.GetComponent<Rigidbody>()->SetVelocity(Vec3(0, 0, 6));

  // The ball's surface needs to travel 2.64 m, which takes about 22 steps at 6 m/s. The remaining
  // frames would reveal a second enter for the same contact.
  Frames(50);
  ASSERT_EQ(ballLog.collisions.size(), 1u);
  const Collision& hit = ballLog.collisions.front();
  EXPECT_EQ(hit.other, &wall);
  EXPECT_EQ(hit.otherTag, "PhysicalObject");
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << "from the wall toward the ball";
  EXPECT_NEAR(hit.point.z, 2.75f, 0.05f);
  EXPECT_GT(hit.relativeVelocity.z, 5.0f);
  // The wall gets its own view of the same hit: the other object is the ball, and the normal
  // points the opposite way.
  ASSERT_EQ(wallLog.collisions.size(), 1u);
  EXPECT_EQ(wallLog.collisions.front().other, &ball);
  EXPECT_EQ(wallLog.collisions.front().otherTag, "Ball");
  EXPECT_NEAR(wallLog.collisions.front().normal.z, 1.0f, 1e-3f);
  EXPECT_LT(ball.GetTransform().Position().z, 2.75f);
}

// The ball's centre stops at z 0.1, 2.1, 4.1, 6.1, 8.1 and 10.1. The wall fills 4.975 to 5.025 and
// the coin 2.9 to 3.3, so with a radius of 0.11 the ball touches neither at any stop. Both
// contacts can be found only by sweeping the path between two stops.
TEST_F(PhysicsComponentsTest, KinematicBallMovedTwoMetresPerStepStillHitsAThinWall) {
  GameObject& wall = Object("Wall", Vec3(0, 0, 5), "PhysicalObject");
  wall.AddComponent<BoxCollider>().size = Vec3(4.0f, 4.0f, 0.05f);
  GameObject& pickup = Object("Pickup", Vec3(0, 0, 2.1f), "Collectable");
  auto& coin = pickup.AddComponent<SphereCollider>();
  coin.isTrigger = true;
  coin.radius = 0.2f;
  coin.center = Vec3(0, 0, 1);  // at z 3.1, between two of the ball's stops
  GameObject& ball = Ball(Vec3(0, 0, 0.1f), /*kinematic=*/true);
  auto& ballLog = ball.AddComponent<ContactRecorder>();
  auto& mover = ball.AddComponent<Mover>();
  mover.perStep = Vec3(0, 0, 2);

  Frames(6);
  // Checked first because the remaining numbers depend on it: five moves of 2 m from 0.1 give the
  // final 10.1.
  ASSERT_EQ(mover.steps, 5) << "fixed updates start with the second frame";
  ASSERT_EQ(ballLog.collisions.size(), 1u);
  EXPECT_EQ(ballLog.collisions.front().otherTag, "PhysicalObject");
  EXPECT_NEAR(ballLog.collisions.front().point.z, 4.975f, 0.01f);
  EXPECT_NEAR(ballLog.collisions.front().normal.z, -1.0f, 1e-3f);
  EXPECT_NEAR(ballLog.collisions.front().relativeVelocity.z, 100.0f, 0.1f) << "2 m in 0.02 s";
  EXPECT_EQ(ballLog.triggerTags, std::vector<std::string>{"Collectable"});
  EXPECT_NEAR(ball.GetTransform().Position().z, 10.1f, 1e-4f) << "a kinematic body goes where it is put";
}

// An enter must mark the start of an overlap and not a change of shape. If reshaping a collider
// made the world forget the contacts it already had, each frame of the loop would add another tag.
TEST_F(PhysicsComponentsTest, ReshapingObjectsInContactDoesNotEnterAgain) {
  GameObject& target = Object("Target", Vec3(0, 0, 0), "ScoreDeterminator");
  auto& volume = target.AddComponent<SphereCollider>();
  volume.isTrigger = true;
  volume.radius = 2.0f;
  auto& targetLog = target.AddComponent<ContactRecorder>();
  GameObject& ball = Ball(Vec3(0.0f), /*kinematic=*/true);
  auto& ballLog = ball.AddComponent<ContactRecorder>();
  Frames(3);
  ASSERT_EQ(targetLog.triggerTags.size(), 1u);

  // A scale tween shrinking the target, the ball growing, the target turning solid and back.
  for (int i = 0; i < 20; ++i) {
    // In the last pass the scale is 0.24, which leaves the target a radius of 0.48 while the ball
    // has grown to 0.30. Both stay centred on the origin, so the overlap never breaks during the
    // loop.
    target.GetTransform().SetLocalScale(Vec3(1.0f - 0.04f * float(i)));
    ball.GetComponent<SphereCollider>()->radius = 0.11f + 0.01f * float(i);
    Frames(1);
  }
  EXPECT_EQ(targetLog.triggerTags.size(), 1u);
  EXPECT_EQ(ballLog.triggerTags.size(), 1u);

  // Out of it and back: a new enter.
  ball.GetTransform().SetPosition(Vec3(0, 0, -10));
  // This frame is needed for a step to see the two apart; moving the ball away and back without it
  // would leave the contact looking unbroken.
  Frames(1);
  ball.GetTransform().SetPosition(Vec3(0.0f));
  Frames(1);
  EXPECT_EQ(targetLog.triggerTags.size(), 2u);
}

// Three boxes stand one behind another on the ray, with near faces at z 4.9, 9.9 and 19.9. Each
// mask removes boxes from the front, so the expected hit moves back to the next one that is still
// included.
TEST_F(PhysicsComponentsTest, RaycastMasksByLayerNamesAndMaximumDistance) {
  GameObject& drawable = Object("Drawable", Vec3(0, 0, 5));
  drawable.SetLayer(Layers::NameToLayer("IgnoreAtEnd"));
  drawable.AddComponent<BoxCollider>().size = Vec3(4, 4, 0.2f);
  GameObject& blocker = Object("Blocker", Vec3(0, 0, 10));
  blocker.SetLayer(Layers::NameToLayer("NonTargatableRayObj"));
  blocker.AddComponent<BoxCollider>().size = Vec3(4, 4, 0.2f);
  GameObject& back = Object("Back", Vec3(0, 0, 20));
  back.AddComponent<BoxCollider>().size = Vec3(4, 4, 0.2f);

  const std::uint32_t all = Layers::Mask({"Default", "IgnoreAtEnd", "NonTargatableRayObj"});
  const std::uint32_t ends = Layers::Mask({"Default", "NonTargatableRayObj"});
  struct Case {
    const char* name;
    std::uint32_t mask;
    float maxDistance;
    GameObject* expected;
  };
  // The two short casts end just before a face: 19 falls short of 19.9 and 4 falls short of 4.9.
  // Both would reach further than that only if the distance were ignored.
  const Case cases[] = {
      {"every layer", all, 100.0f, &drawable},
      {"path ends skip IgnoreAtEnd", ends, 100.0f, &blocker},
      {"Default only", Layers::Mask({"Default"}), 100.0f, &back},
      {"Default only, too short", Layers::Mask({"Default"}), 19.0f, nullptr},
      {"every layer, too short for any", all, 4.0f, nullptr},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool found = Physics::Raycast(Vec3(0.0f), Vec3(0, 0, 1), hit, c.maxDistance, c.mask);
    ASSERT_EQ(found, c.expected != nullptr) << c.name;
    // A case that expects no hit has a null object, so it must leave here before the checks below
    // dereference it.
    if (!found) continue;
    EXPECT_EQ(hit.gameObject, c.expected) << c.name;
    EXPECT_EQ(hit.collider, c.expected->GetComponent<BoxCollider>()) << c.name;
    EXPECT_EQ(hit.transform, &c.expected->GetTransform()) << c.name;
    // The boxes are 0.2 thick and the ray starts at the origin, so the distance is the centre's z
    // less half of that: 5 gives 4.9.
    EXPECT_NEAR(hit.distance, c.expected->GetTransform().Position().z - 0.1f, 1e-3f) << c.name;
  }

  // Moved, reshaped and relayered objects are seen by the next cast, before any physics step.
  blocker.GetTransform().SetPosition(Vec3(0, 0, 8));
  // At z 8 with a depth of 2 the near face is at 7. No frame runs between the changes and the
  // cast, so the query itself has to pick up the new pose and size.
  blocker.GetComponent<BoxCollider>()->size = Vec3(4, 4, 2);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0.0f), Vec3(0, 0, 1), hit, 100.0f, ends));
  EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
  // The same mask that passed through this box now stops at it, because its layer has become one
  // of those included.
  drawable.SetLayer(Layers::NameToLayer("Default"));
  ASSERT_TRUE(Physics::Raycast(Vec3(0.0f), Vec3(0, 0, 1), hit, 100.0f, ends));
  EXPECT_EQ(hit.gameObject, &drawable);
}

// The three boxes share one object, so the object alone cannot tell which was struck and the test
// compares collider addresses. The ray at x 5 meets the right box, and the ray at x 0 passes
// between the side boxes into the trigger. With the last argument false, triggers are ignored and
// that second ray finds nothing.
TEST_F(PhysicsComponentsTest, RaycastNamesTheColliderItHitOnAnObjectWithSeveral) {
  GameObject& goal = Object("Goal", Vec3(0, 0, 10));
  goal.AddComponent<BoxCollider>().center = Vec3(-5, 0, 0);
  auto& right = goal.AddComponent<BoxCollider>();
  right.center = Vec3(5, 0, 0);
  auto& mouth = goal.AddComponent<BoxCollider>();
  mouth.isTrigger = true;
  mouth.center = Vec3(0, 0, 1);

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(5, 0, 0), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.collider, &right);
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.collider, &mouth);
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit, 100.0f, Physics::kAllLayers, false));
}

TEST_F(PhysicsComponentsTest, ClosestPointFollowsTheObjectsPoseAndScale) {
  GameObject& parent = Object("Parent", Vec3(0, 0, 10));
  parent.GetTransform().SetLocalScale(Vec3(2.0f));
  GameObject& gate = GameObject::Create("Gate", &parent.GetTransform());
  gate.GetTransform().SetLocalPosition(Vec3(1, 0, 0));  // world x = 2
  auto& box = gate.AddComponent<BoxCollider>();
  box.size = Vec3(2, 1, 1);  // world: x 0..4, y -1..1, z 9..11
  auto& capsule = gate.AddComponent<CapsuleCollider>();
  capsule.center = Vec3(0, 5, 0);  // world centre (2, 10, 10), radius 1, ends y 8..12

  struct Case {
    const char* name;
    const Collider* collider;
    Vec3 point, expected;
  };
  // A point inside comes back unchanged. For one outside the box each axis is clamped on its own:
  // (1, -7, 12) keeps x 1, which lies within 0 to 4, and takes y -1 and z 11 from the nearest
  // faces.
  const Case cases[] = {
      {"inside the box", &box, Vec3(3, 0.5f, 10), Vec3(3, 0.5f, 10)},
      {"beside the box", &box, Vec3(9, 0, 10), Vec3(4, 0, 10)},
      {"below the box", &box, Vec3(1, -7, 12), Vec3(1, -1, 11)},
      {"above the capsule", &capsule, Vec3(2, 20, 10), Vec3(2, 12, 10)},
      {"inside the capsule", &capsule, Vec3(2.5f, 9, 10), Vec3(2.5f, 9, 10)},
  };
  for (const Case& c : cases) {
    const Vec3 result = c.collider->ClosestPoint(c.point);
    EXPECT_NEAR(glm::distance(result, c.expected), 0.0f, 1e-4f) << c.name;
  }
  // The gate has no body of its own. The lookup gives null until its parent gets one and then
  // finds that, so it goes up the hierarchy and follows later additions.
  EXPECT_EQ(box.AttachedRigidbody(), nullptr);
  auto& body = parent.AddComponent<Rigidbody>();
  EXPECT_EQ(box.AttachedRigidbody(), &body);
}

TEST_F(PhysicsComponentsTest, BodyVelocityImpulseAndGravityThroughTheComponent) {
  GameObject& ball = Object("Ball", Vec3(0, 10, 0));
  ball.AddComponent<SphereCollider>();
  auto& body = ball.AddComponent<Rigidbody>();
  body.mass = 2.0f;
  body.AddImpulse(Vec3(4, 0, 0));
  // An impulse of 4 on a mass of 2 gives 2 m/s. It is readable at once, before any frame, so the
  // mass assigned just above must already count.
  EXPECT_NEAR(body.Velocity().x, 2.0f, 1e-4f);
  body.SetAngularVelocity(Vec3(0, 1, 0));
  EXPECT_NEAR(body.AngularVelocity().y, 1.0f, 1e-5f);
  Frames(50);  // one second of fall
  EXPECT_NEAR(body.Velocity().y, -9.81f, 0.05f);
  EXPECT_NEAR(ball.GetTransform().Position().x, 2.0f, 0.02f);
  // Exact free fall covers 4.905 m in a second. Stepping in slices of 0.02 s can be off by about
  // 0.1 m, which is why this tolerance is wider than the others.
  EXPECT_NEAR(ball.GetTransform().Position().y, 10.0f - 0.5f * 9.81f, 0.15f);

  body.useGravity = false;
  // The fall speed has to be cleared as well, since switching gravity off only stops it growing.
  // With gravity still on, five steps would bring it back to about -0.98 m/s.
  body.SetVelocity(Vec3(0.0f));
  Frames(5);
  EXPECT_NEAR(body.Velocity().y, 0.0f, 1e-4f) << "a field change applies at the next step";

  // Switching to kinematic keeps it where the game puts it.
  body.isKinematic = true;
  ball.GetTransform().SetPosition(Vec3(0, 3, 0));
  // Five frames give gravity or leftover motion the chance to shift the body if it were still
  // simulated as dynamic.
  Frames(5);
  EXPECT_NEAR(ball.GetTransform().Position().y, 3.0f, 1e-5f);
}

TEST_F(PhysicsComponentsTest, DisabledOrDestroyedCollidersLeaveTheWorld) {
  GameObject& pickup = Object("Pickup", Vec3(0, 0, 2), "Collectable");
  auto& volume = pickup.AddComponent<SphereCollider>();
  volume.isTrigger = true;
  GameObject& ball = Ball(Vec3(0.0f));
  auto& ballLog = ball.AddComponent<ContactRecorder>();
  // From the first trigger on, the ball and its recorder are on their way out, so the rest of the
  // test reads ballTriggers and not ballLog.
  ballLog.destroySelfOnTrigger = true;  // a handler that destroys its own object mid-dispatch
  int ballTriggers = 0;
  ballLog.triggersSeen = &ballTriggers;
  auto& pickupLog = pickup.AddComponent<ContactRecorder>();
  pickupLog.hideSelfOnTrigger = true;  // told first; the ball must still hear of it

  volume.SetEnabled(false);
  ball.GetComponent<Rigidbody>()->SetVelocity(Vec3(0, 0, 5));
  // At 5 m/s these 30 frames carry the ball 3 m, right through the place where the pickup stands
  // at z 2.
  Frames(30);
  EXPECT_EQ(ballTriggers, 0) << "a disabled collider is not in the world";

  // Put back at the start while the pickup is still disabled, the ball makes the same trip again.
  // Its velocity is not set a second time, so the test also relies on a position change leaving it
  // alone.
  ball.GetTransform().SetPosition(Vec3(0.0f));
  volume.SetEnabled(true);
  Frames(30);
  EXPECT_EQ(ballTriggers, 1);
  // The pickup is hidden, not destroyed, so its recorder can still be read.
  EXPECT_EQ(pickupLog.triggerTags, std::vector<std::string>{"Ball"});
  EXPECT_FALSE(pickup.ActiveSelf());
  Frames(5);  // the ball is released at the end of its frame; nothing refers to it any more

  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), hit)) << "hidden objects are not hit";
  pickup.SetActive(true);
  // Showing the object again is enough for the next cast to hit it, with no frame in between.
  EXPECT_TRUE(Physics::Raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), hit));
}

// The system object exists throughout, but its world is null until a collider needs it. Frames
// without colliders must not create one, and after a reset a cast has to report no hit although
// there is no world to ask.
TEST_F(PhysicsComponentsTest, TheWorldComesWithTheFirstColliderAndGoesOnReset) {
  EXPECT_EQ(PhysicsSystem::Instance().World(), nullptr);
  Frames(2);
  EXPECT_EQ(PhysicsSystem::Instance().World(), nullptr);
  Object("Floor", Vec3(0.0f)).AddComponent<BoxCollider>();
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), hit));
  ASSERT_NE(PhysicsSystem::Instance().World(), nullptr);
  Engine::Reset();
  EXPECT_EQ(PhysicsSystem::Instance().World(), nullptr);
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), hit));
}

TEST_F(PhysicsComponentsTest, SceneFilesSetTheFields) {
  // The scene below refers to components by type name, so they are registered before it is loaded.
  RegisterPhysicsComponents();
  ck::test::TempDir content;
  content.Write("scenes/Physics.json", R"({"objects":[
    {"id":"ball","name":"Ball","components":[
      {"type":"Rigidbody","fields":{"mass":3,"useGravity":false,"isKinematic":true,"drag":0.5,"angularDrag":1}},
      {"type":"SphereCollider","fields":{"radius":0.25,"center":[0,1,0],"isTrigger":true}}]},
    {"id":"wall","name":"Wall","components":[
      {"type":"BoxCollider","fields":{"size":[1,2,3]}},
      {"type":"CapsuleCollider","fields":{"radius":0.3,"height":4,"direction":2}}]}]})");
  SceneManager::SetContentRoot(content.Path());
  ASSERT_TRUE(SceneManager::LoadScene("Physics"));

  GameObject* ball = FindByName("Ball");
  ASSERT_NE(ball, nullptr);
  const Rigidbody* body = ball->GetComponent<Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->mass, 3.0f);
  EXPECT_FALSE(body->useGravity);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_EQ(body->drag, 0.5f);
  EXPECT_EQ(body->angularDrag, 1.0f);
  const SphereCollider* sphere = ball->GetComponent<SphereCollider>();
  EXPECT_EQ(sphere->radius, 0.25f);
  EXPECT_EQ(sphere->center, Vec3(0, 1, 0));
  EXPECT_TRUE(sphere->isTrigger);
  GameObject* wall = FindByName("Wall");
  ASSERT_NE(wall, nullptr);
  // The exact comparisons hold because the JSON numbers end up as the same floats as the literals
  // here, including 0.3, which has no exact binary form but rounds the same way on both sides.
  EXPECT_EQ(wall->GetComponent<BoxCollider>()->size, Vec3(1, 2, 3));
  const CapsuleCollider* capsule = wall->GetComponent<CapsuleCollider>();
  EXPECT_EQ(capsule->radius, 0.3f);
  EXPECT_EQ(capsule->height, 4.0f);
  EXPECT_EQ(capsule->direction, 2);
}

}  // namespace
}  // namespace platform
