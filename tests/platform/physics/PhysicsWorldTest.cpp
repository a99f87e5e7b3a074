/*
 * Checks the physics world through its public calls: which contacts and trigger overlaps it
 * reports, where bodies end up, and what ray and closest-point queries answer. Every test has a
 * fresh world, fills it with objects built by the shape helpers and Desc, and, where motion
 * matters, advances it in fixed steps of kStep. Enter lists belong to the latest step, so they are
 * read after each step and added up by the test. An enter marks the start of a contact, which is
 * why long runs still expect a count of one. Where gravity is set to zero, movement comes from the
 * velocities and poses the test sets.
 */
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace platform {
namespace {

// Seconds per step, so 50 steps make one second. Distances in the tests follow from it: 2 m/s is
// 0.04 m a step and 150 m/s is 3 m a step.
constexpr float kStep = 0.02f;

ColliderShape Box(Vec3 size, Vec3 center = Vec3(0.0f)) {
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::Box;
  shape.size = size;
  shape.center = center;
  return shape;
}

ColliderShape Sphere(float radius) {
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::Sphere;
  shape.radius = radius;
  return shape;
}

// The height includes both round caps: radius 0.5 and height 3 reach 1.5 from the centre along the
// axis, as the closest-point cases below check. Direction 0 lays that axis along x.
ColliderShape Capsule(float radius, float height, int direction) {
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::Capsule;
  shape.radius = radius;
  shape.height = height;
  shape.direction = direction;
  return shape;
}

// Sets only what nearly every test needs. Mass, group, layer, scale, rotation and gravity use keep
// their defaults, and a test that needs others changes the returned description before passing it
// to Add.
PhysicsObjectDesc Desc(Motion motion, ColliderShape shape, Vec3 position, bool trigger = false) {
  PhysicsObjectDesc desc;
  desc.motion = motion;
  desc.isTrigger = trigger;
  desc.shapes = {shape};
  desc.pose.position = position;
  return desc;
}

struct Counts {
  int collisions = 0;
  int triggers = 0;
};

// Advances the world and counts the enters between a and b, in either order. The lists of the last
// step are still in the world when this returns, so a caller that asks for one step can read them
// again for other pairs.
Counts StepAndCount(PhysicsWorld& world, int steps, PhysicsObjectId a, PhysicsObjectId b) {
  Counts counts;
  // std::minmax returns references, which is fine here because a and b are parameters that outlive
  // the key. Passing temporaries would leave it dangling.
  const auto key = std::minmax(a, b);
  for (int i = 0; i < steps; ++i) {
    world.Step(kStep);
    for (const auto& enter : world.CollisionEnters()) {
      if (std::minmax(enter.a, enter.b) == key) ++counts.collisions;
    }
    for (const auto& enter : world.TriggerEnters()) {
      if (std::minmax(enter.trigger, enter.other) == key) ++counts.triggers;
    }
  }
  return counts;
}

// The box spans z -1 to 1, so the ball of radius 0.25 first touches it with its centre at -1.25.
// At 0.04 m a step that is 0.75 m, or the 19th step, and after 30 steps the centre is at -0.8,
// well inside.
TEST(PhysicsWorldTest, TriggerEntersOnceWhileTheBodyStaysInside) {
  PhysicsWorld world;
  world.SetGravity(Vec3(0.0f));
  const auto trigger = world.Add(Desc(Motion::Static, Box(Vec3(2.0f)), Vec3(0.0f), true));
  auto ballDesc = Desc(Motion::Dynamic, Sphere(0.25f), Vec3(0.0f, 0.0f, -2.0f));
  const auto ball = world.Add(ballDesc);
  world.SetVelocity(ball, Vec3(0.0f, 0.0f, 2.0f));

  Counts counts;
  for (int i = 0; i < 30; ++i) {  // 0.6 s: into the box and no farther than its middle
    world.Step(kStep);
    for (const auto& enter : world.TriggerEnters()) {
      EXPECT_EQ(enter.trigger, trigger);
      EXPECT_EQ(enter.other, ball);
      ++counts.triggers;
    }
    // Stopped after the last step of the loop, so that the next 20 steps test a body at rest
    // inside the trigger.
    if (i == 29) world.SetVelocity(ball, Vec3(0.0f));
  }
  EXPECT_EQ(counts.triggers, 1);
  EXPECT_EQ(StepAndCount(world, 20, trigger, ball).triggers, 0)
      << "a body resting inside does not enter again";
  EXPECT_TRUE(world.CollisionEnters().empty()) << "a trigger never collides";

  // Out and back in: a new enter.
  world.SetPose(ball, {Vec3(0.0f, 0.0f, -5.0f)});
  // This step is needed between the two poses: the world has to see the ball outside for the
  // overlap to end. Otherwise the second pose would just continue the old overlap.
  world.Step(kStep);
  world.SetPose(ball, {Vec3(0.0f, 0.0f, 0.0f)});
  EXPECT_EQ(StepAndCount(world, 2, trigger, ball).triggers, 1);
}

TEST(PhysicsWorldTest, TriggerIgnoresStaticCollidersAndBoundingBoxOverlaps) {
  PhysicsWorld world;
  world.SetGravity(Vec3(0.0f));
  // A static ground through the trigger, and a sphere in the trigger box's corner region where the
  // bounding boxes overlap but the volumes do not.
  const auto trigger = world.Add(Desc(Motion::Static, Sphere(1.0f), Vec3(0.0f), true));
  const auto ground = world.Add(Desc(Motion::Static, Box(Vec3(10.0f, 0.2f, 10.0f)), Vec3(0.0f)));
  // The centres are 0.9 * sqrt(3) = 1.56 apart, more than the radii's sum of 1.2, so the spheres
  // are separate. On each axis, though, the small one covers 0.7 to 1.1 and the trigger reaches
  // 1.0.
  const auto corner = world.Add(Desc(Motion::Kinematic, Sphere(0.2f), Vec3(0.9f, 0.9f, 0.9f)));
  world.Step(kStep);
  EXPECT_EQ(StepAndCount(world, 5, trigger, ground).triggers, 0);
  EXPECT_EQ(StepAndCount(world, 5, trigger, corner).triggers, 0);
}

// The wall's near face is at 3 - 0.25 = 2.75, so the ball touches it with its centre at 2.5, after
// about 25 steps of 0.1 m. The remaining steps would show a second enter if the contact were
// reported again.
TEST(PhysicsWorldTest, DynamicBallHittingStaticWallReportsOneCollision) {
  PhysicsWorld world;
  world.SetGravity(Vec3(0.0f));
  const auto wall = world.Add(Desc(Motion::Static, Box(Vec3(4.0f, 4.0f, 0.5f)), Vec3(0.0f, 0.0f, 3.0f)));
  const auto ball = world.Add(Desc(Motion::Dynamic, Sphere(0.25f), Vec3(0.0f)));
  world.SetVelocity(ball, Vec3(0.0f, 0.0f, 5.0f));

  int enters = 0;
  for (int i = 0; i < 60; ++i) {
    world.Step(kStep);
    for (const auto& enter : world.CollisionEnters()) {
      ++enters;
      // The ball may be either side of the pair. The normal points toward a and the relative
      // velocity is a's minus b's, so both change sign when the ball is b.
      const bool ballFirst = enter.a == ball;
      EXPECT_EQ(ballFirst ? enter.b : enter.a, wall);
      const Vec3 normalTowardBall = ballFirst ? enter.contact.normal : -enter.contact.normal;
      EXPECT_NEAR(normalTowardBall.z, -1.0f, 1e-3f);
      EXPECT_NEAR(enter.contact.point.z, 2.75f, 0.05f);
      const Vec3 ballVelocity = ballFirst ? enter.contact.relativeVelocity : -enter.contact.relativeVelocity;
      // The ball came in at 5 m/s. A velocity taken after the contact was resolved would no longer
      // point into the wall and would fail this.
      EXPECT_GT(ballVelocity.z, 1.0f) << "the velocity at the moment of impact";
    }
  }
  EXPECT_EQ(enters, 1);
  EXPECT_LT(world.GetPose(ball).position.z, 2.76f);
}

// Thin walls and triggers that a body skips entirely between two steps.
class TunnellingTest : public ::testing::Test {
 protected:
  // Both slabs are 0.05 thick: the wall fills z 4.975 to 5.025 and the trigger 2.975 to 3.025. A
  // ball moving metres per step can be in front of one and then behind it without ever overlapping
  // it at the end of a step.
  void SetUp() override {
    world.SetGravity(Vec3(0.0f));
    wall = world.Add(Desc(Motion::Static, Box(Vec3(4.0f, 4.0f, 0.05f)), Vec3(0.0f, 0.0f, 5.0f)));
    pickup = world.Add(Desc(Motion::Static, Box(Vec3(4.0f, 4.0f, 0.05f)), Vec3(0.0f, 0.0f, 3.0f), true));
  }
  PhysicsWorld world;
  PhysicsObjectId wall = 0;
  PhysicsObjectId pickup = 0;
};

TEST_F(TunnellingTest, KinematicBallMovedTwoMetresPerStepReportsTheWallAndTheTrigger) {
  const auto ball = world.Add(Desc(Motion::Kinematic, Sphere(0.11f), Vec3(0.0f, 0.0f, 0.2f)));
  world.Step(kStep);
  Counts wallCounts, pickupCounts;
  for (int i = 1; i <= 5; ++i) {
    world.SetPose(ball, {Vec3(0.0f, 0.0f, 0.2f + 2.0f * float(i))});
    const Counts w = StepAndCount(world, 1, ball, wall);
    wallCounts.collisions += w.collisions;
    // StepAndCount has made exactly one step, so this list still belongs to it. Stepping again
    // here would lose those enters.
    for (const auto& enter : world.TriggerEnters()) pickupCounts.triggers += enter.trigger == pickup;
  }
  EXPECT_EQ(wallCounts.collisions, 1);
  EXPECT_EQ(pickupCounts.triggers, 1);
  EXPECT_NEAR(world.GetPose(ball).position.z, 10.2f, 1e-4f) << "a kinematic body stays where it was put";
}

// Unlike the kinematic ball, a dynamic one is held back by the wall even when its pose is set
// directly. Its centre has to stay before the near face at 4.975.
TEST_F(TunnellingTest, DynamicBallPutBehindTheWallStopsAtIt) {
  const auto ball = world.Add(Desc(Motion::Dynamic, Sphere(0.11f), Vec3(0.0f, 0.0f, 4.0f)));
  world.Step(kStep);
  world.SetPose(ball, {Vec3(0.0f, 0.0f, 6.0f)});
  const Counts counts = StepAndCount(world, 1, ball, wall);
  EXPECT_EQ(counts.collisions, 1);
  EXPECT_LT(world.GetPose(ball).position.z, 5.0f - 0.025f);
}

// The first step carries the ball to z = 3, into the trigger, and the second would carry it to 6,
// past the wall. The trigger must report it without slowing it, while the wall must stop it.
TEST_F(TunnellingTest, FastDynamicBallDoesNotPassTheWall) {
  const auto ball = world.Add(Desc(Motion::Dynamic, Sphere(0.11f), Vec3(0.0f)));
  world.SetVelocity(ball, Vec3(0.0f, 0.0f, 150.0f));  // 3 m per step
  int wallHits = 0, pickupHits = 0;
  for (int i = 0; i < 10; ++i) {
    world.Step(kStep);
    for (const auto& enter : world.CollisionEnters()) wallHits += (enter.a == wall || enter.b == wall);
    for (const auto& enter : world.TriggerEnters()) pickupHits += enter.trigger == pickup;
  }
  EXPECT_EQ(wallHits, 1);
  EXPECT_EQ(pickupHits, 1);
  EXPECT_LT(world.GetPose(ball).position.z, 5.0f);
}

TEST_F(TunnellingTest, DynamicBallDrivenAlongAPathMeetsOnlyWhatLiesOnThePath) {
  // The game puts the ball on its path every step and also gives it a large velocity elsewhere (up,
  // into a ceiling); only the path counts until the game lets go.
  const auto ceiling = world.Add(Desc(Motion::Static, Box(Vec3(10.0f, 0.2f, 40.0f)), Vec3(0.0f, 3.0f, 0.0f)));
  const auto ball = world.Add(Desc(Motion::Dynamic, Sphere(0.11f), Vec3(0.0f)));
  int ceilingHits = 0, wallHits = 0, pickupHits = 0;
  for (int i = 1; i <= 8; ++i) {
    world.SetPose(ball, {Vec3(0.0f, 0.0f, 1.5f * float(i))});
    world.SetVelocity(ball, Vec3(0.0f, 400.0f, 0.0f));
    world.Step(kStep);
    for (const auto& enter : world.CollisionEnters()) {
      ceilingHits += (enter.a == ceiling || enter.b == ceiling);
      wallHits += (enter.a == wall || enter.b == wall);
    }
    for (const auto& enter : world.TriggerEnters()) pickupHits += enter.trigger == pickup;
    // The wall is met at i = 4, on the way from 4.5 to 6.0. Later poses lie behind it and would
    // drive the ball at the wall again, which could add more hits.
    if (wallHits > 0) break;
  }
  EXPECT_EQ(ceilingHits, 0);
  EXPECT_EQ(wallHits, 1);
  EXPECT_EQ(pickupHits, 1);
}

// The ground's top is at y = 0, since its centre is half its height below that. Gravity keeps its
// default, which is what makes the bodies fall.
TEST(PhysicsWorldTest, BodiesDroppedOnTheGroundEnterOnceAndRest) {
  PhysicsWorld world;
  const auto ground =
      world.Add(Desc(Motion::Static, Box(Vec3(100.0f, 1.0f, 100.0f)), Vec3(0.0f, -0.5f, 0.0f)));
  const PhysicsObjectId bodies[] = {
      world.Add(Desc(Motion::Dynamic, Sphere(0.11f), Vec3(0.0f, 1.0f, 0.0f))),
      world.Add(Desc(Motion::Dynamic, Box(Vec3(1.0f)), Vec3(3.0f, 2.0f, 0.0f))),
      world.Add(Desc(Motion::Dynamic, Capsule(0.3f, 1.5f, 2), Vec3(-3.0f, 0.5f, 0.0f))),
  };
  for (const PhysicsObjectId body : bodies) {
    // Each check takes a step of its own, so three steps pass here for all the bodies. That is
    // only about 0.02 m of fall, too little for any of them to reach the ground.
    EXPECT_EQ(StepAndCount(world, 1, body, ground).collisions, 0);
  }
  // Counted over the whole run, so a resting contact that broke and formed again would show as a
  // second enter.
  int enters[3] = {0, 0, 0};
  for (int step = 0; step < 500; ++step) {  // ten seconds of resting contact
    world.Step(kStep);
    for (const auto& enter : world.CollisionEnters()) {
      for (int i = 0; i < 3; ++i)
        enters[i] += std::minmax(enter.a, enter.b) == std::minmax(bodies[i], ground);
    }
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(enters[i], 1) << "body " << i;
  EXPECT_NEAR(world.GetPose(bodies[0]).position.y, 0.11f, 0.01f);
  EXPECT_NEAR(world.GetPose(bodies[1]).position.y, 0.5f, 0.01f);
}

// The world pre-allocates a few hundred contacts; a crowd resting on the ground needs more than that.
TEST(PhysicsWorldTest, MoreRestingContactsThanThePoolHoldsAllEnterAndRest) {
  PhysicsWorld world;
  const auto ground =
      world.Add(Desc(Motion::Static, Box(Vec3(200.0f, 1.0f, 200.0f)), Vec3(0.0f, -0.5f, 0.0f)));
  // Boxes 1 m wide stand 1 m apart, so their sides touch: 2 * 20 * 19 = 760 neighbouring pairs
  // besides the 400 with the ground.
  constexpr int kSide = 20;  // 400 bodies, each on the ground and touching its neighbours
  std::vector<PhysicsObjectId> bodies;
  for (int x = 0; x < kSide; ++x) {
    for (int z = 0; z < kSide; ++z) {
      // Starts 0.1 above its resting height of 0.5, so the ground contact forms while the world is
      // running, within the first ten steps or so.
      bodies.push_back(world.Add(
          Desc(Motion::Dynamic, Box(Vec3(1.0f)), Vec3(static_cast<float>(x), 0.6f, static_cast<float>(z)))));
    }
  }
  // A set, because the question is whether every body reached the ground. A body that enters more
  // than once is still counted once.
  std::set<PhysicsObjectId> onGround;
  for (int step = 0; step < 100; ++step) {
    world.Step(kStep);
    for (const auto& enter : world.CollisionEnters()) {
      if (enter.a == ground) onGround.insert(enter.b);
      if (enter.b == ground) onGround.insert(enter.a);
    }
  }
  EXPECT_EQ(onGround.size(), bodies.size());
  for (const PhysicsObjectId body : bodies) EXPECT_NEAR(world.GetPose(body).position.y, 0.5f, 0.02f);
}

TEST(PhysicsWorldTest, BodyRestingOnTheGroundCanBeMovedAlongIt) {
  PhysicsWorld world;
  world.Add(Desc(Motion::Static, Box(Vec3(100.0f, 1.0f, 100.0f)), Vec3(0.0f, -0.5f, 0.0f)));
  const auto box = world.Add(Desc(Motion::Dynamic, Box(Vec3(1.0f)), Vec3(0.0f, 0.5f, 0.0f)));
  for (int i = 0; i < 30; ++i) world.Step(kStep);
  // The whole 5 m path runs along the ground the box already touches. If that contact were treated
  // as something in the way, the box would be held at its start instead of arriving at x = 5.
  world.SetPose(box, {Vec3(5.0f, 0.5f, 0.0f)});
  world.Step(kStep);
  EXPECT_NEAR(world.GetPose(box).position.x, 5.0f, 1e-3f);
  EXPECT_NEAR(world.GetPose(box).position.y, 0.5f, 0.02f);
}

// The two spheres share a centre, so they overlap from the first step. The equal group number is
// what keeps the trigger from reporting.
TEST(PhysicsWorldTest, ObjectsOfOneGroupNeverMeet) {
  PhysicsWorld world;
  world.SetGravity(Vec3(0.0f));
  auto bodyDesc = Desc(Motion::Dynamic, Sphere(0.5f), Vec3(0.0f));
  bodyDesc.group = 7;
  auto ownTrigger = Desc(Motion::Kinematic, Sphere(1.0f), Vec3(0.0f), true);
  ownTrigger.group = 7;
  const auto body = world.Add(bodyDesc);
  const auto trigger = world.Add(ownTrigger);
  EXPECT_EQ(StepAndCount(world, 3, body, trigger).triggers, 0);
}

TEST(PhysicsWorldTest, ImpulseGravityAndMass) {
  PhysicsWorld world;
  auto desc = Desc(Motion::Dynamic, Sphere(0.5f), Vec3(0.0f));
  desc.mass = 2.0f;
  desc.useGravity = false;
  const auto ball = world.Add(desc);
  world.AddImpulse(ball, Vec3(4.0f, 0.0f, 0.0f));
  // 4 / 2 = 2 m/s, and it must be readable at once, before any step.
  EXPECT_NEAR(world.Velocity(ball).x, 2.0f, 1e-4f) << "impulse / mass";
  world.Step(kStep);
  EXPECT_NEAR(world.Velocity(ball).y, 0.0f, 1e-5f);
  world.SetUseGravity(ball, true);
  world.Step(kStep);
  // One step of default gravity: -9.81 * 0.02 = -0.196 m/s. The mass of 2 plays no part.
  EXPECT_NEAR(world.Velocity(ball).y, -9.81f * kStep, 1e-3f);
  world.SetAngularVelocity(ball, Vec3(0.0f, 3.0f, 0.0f));
  EXPECT_NEAR(world.AngularVelocity(ball).y, 3.0f, 1e-5f);

  const auto kinematic = world.Add(Desc(Motion::Kinematic, Sphere(0.5f), Vec3(10.0f)));
  world.SetVelocity(kinematic, Vec3(1.0f));
  world.AddImpulse(kinematic, Vec3(1.0f));
  world.Step(kStep);
  // Compared exactly: a velocity of 1 m/s would already have moved it 0.02 in that one step.
  EXPECT_EQ(world.GetPose(kinematic).position, Vec3(10.0f)) << "only the game moves a kinematic body";
}

// Layer n is bit n of the mask, so layer 2 needs 0b100. The slabs are 0.2 thick and are hit on
// their near faces, 0.1 before their centres: the trigger at 2.9, then 4.9 and 9.9.
TEST(PhysicsWorldTest, RaycastHonoursLayerMaskDistanceAndTriggers) {
  PhysicsWorld world;
  auto near = Desc(Motion::Static, Box(Vec3(2.0f, 2.0f, 0.2f)), Vec3(0.0f, 0.0f, 5.0f));
  near.layer = 1;
  auto far = Desc(Motion::Static, Box(Vec3(2.0f, 2.0f, 0.2f)), Vec3(0.0f, 0.0f, 10.0f));
  far.layer = 2;
  auto volume = Desc(Motion::Static, Box(Vec3(2.0f, 2.0f, 0.2f)), Vec3(0.0f, 0.0f, 3.0f), true);
  volume.layer = 0;
  const auto nearId = world.Add(near);
  const auto farId = world.Add(far);
  const auto volumeId = world.Add(volume);

  struct Case {
    const char* name;
    std::uint32_t mask;
    float maxDistance;
    bool hitTriggers;
    PhysicsObjectId expected;  // 0 = no hit
    float distance;
  };
  const Case cases[] = {
      {"all layers: the trigger in front", 0b111, 100.0f, true, volumeId, 2.9f},
      {"triggers skipped", 0b111, 100.0f, false, nearId, 4.9f},
      {"near layer masked out", 0b101, 100.0f, true, volumeId, 2.9f},
      {"only the far layer", 0b100, 100.0f, true, farId, 9.9f},
      {"far layer, too short", 0b100, 9.0f, true, 0, 0.0f},
      {"exactly long enough", 0b100, 9.95f, true, farId, 9.9f},
      {"empty mask", 0, 100.0f, true, 0, 0.0f},
      {"no distance", 0b111, 0.0f, true, 0, 0.0f},
  };
  // The direction has length 3 on purpose: distances are expected in world units, so the cast must
  // not scale them by that length. The start is the origin, which makes the hit point's z equal to
  // the distance.
  for (const Case& c : cases) {
    RayHit hit;
    const bool found =
        world.Raycast(Vec3(0.0f), Vec3(0.0f, 0.0f, 3.0f), c.maxDistance, c.mask, c.hitTriggers, hit);
    EXPECT_EQ(found, c.expected != 0) << c.name;
    if (!found || c.expected == 0) continue;
    EXPECT_EQ(hit.object, c.expected) << c.name;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.name;
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f) << c.name;
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << c.name;
  }

  RayHit hit;
  EXPECT_FALSE(world.Raycast(Vec3(0.0f), Vec3(0.0f), 100.0f, 0b111, true, hit)) << "zero direction";
  // Starts at the centre of the near slab. The mask lets both slabs through, so only starting
  // inside explains why the far one is hit.
  ASSERT_TRUE(world.Raycast(Vec3(0.0f, 0.0f, 5.0f), Vec3(0.0f, 0.0f, 1.0f), 100.0f, 0b110, true, hit));
  EXPECT_EQ(hit.object, farId) << "a ray starting inside a collider passes out of it";
  world.SetLayer(nearId, 3);
  ASSERT_TRUE(world.Raycast(Vec3(0.0f), Vec3(0.0f, 0.0f, 1.0f), 100.0f, 0b1010, false, hit));
  EXPECT_EQ(hit.object, nearId) << "a layer change is seen by the next cast";
}

TEST(PhysicsWorldTest, ClosestPointIsThePointInsideAndOnTheSurfaceOutside) {
  PhysicsWorld world;
  auto boxDesc =
      Desc(Motion::Static, Box(Vec3(2.0f, 1.0f, 4.0f), Vec3(0.0f, 0.5f, 0.0f)), Vec3(10.0f, 0.0f, 0.0f));
  boxDesc.pose.rotation = glm::angleAxis(glm::radians(90.0f), Vec3(0.0f, 1.0f, 0.0f));
  // The scale works on the box's own axes, before the rotation: local x becomes 2 * 2 = 4 long and
  // then lies along world z. Scaling world x after the turn would give x 10±4, and the corner case
  // would then expect 14 instead of 12.
  boxDesc.scale = Vec3(2.0f, 1.0f, 1.0f);
  const auto box = world.Add(boxDesc);  // world extents: x 10±2, y 0..1 (scaled y 1), z ±2 (rotated x*2)
  const auto sphere = world.Add(Desc(Motion::Static, Sphere(1.0f), Vec3(0.0f, 0.0f, 20.0f), true));
  // Its inner segment runs from x -1 to 1 and the caps reach ±1.5. The inside case at x = -1.2
  // lies beyond the segment but within a cap, 0.22 from the segment's end.
  const auto capsule = world.Add(Desc(Motion::Static, Capsule(0.5f, 3.0f, 0), Vec3(0.0f, 0.0f, -20.0f)));

  struct Case {
    const char* name;
    PhysicsObjectId object;
    Vec3 point;
    Vec3 expected;
  };
  const Case cases[] = {
      {"box inside", box, Vec3(10.5f, 0.5f, 1.0f), Vec3(10.5f, 0.5f, 1.0f)},
      {"box above", box, Vec3(10.5f, 3.0f, 1.0f), Vec3(10.5f, 1.0f, 1.0f)},
      {"box off the rotated long side", box, Vec3(10.0f, 0.5f, 5.0f), Vec3(10.0f, 0.5f, 2.0f)},
      {"box corner", box, Vec3(20.0f, -5.0f, -5.0f), Vec3(12.0f, 0.0f, -2.0f)},
      {"sphere inside", sphere, Vec3(0.2f, 0.3f, 20.1f), Vec3(0.2f, 0.3f, 20.1f)},
      {"sphere outside", sphere, Vec3(0.0f, 5.0f, 20.0f), Vec3(0.0f, 1.0f, 20.0f)},
      {"capsule side", capsule, Vec3(0.5f, 3.0f, -20.0f), Vec3(0.5f, 0.5f, -20.0f)},
      {"capsule end", capsule, Vec3(4.0f, 0.0f, -20.0f), Vec3(1.5f, 0.0f, -20.0f)},
      {"capsule inside", capsule, Vec3(-1.2f, 0.1f, -20.0f), Vec3(-1.2f, 0.1f, -20.0f)},
  };
  for (const Case& c : cases) {
    const Vec3 result = world.ClosestPoint(c.object, c.point);
    EXPECT_NEAR(glm::distance(result, c.expected), 0.0f, 1e-4f)
        << c.name << ": " << result.x << ", " << result.y << ", " << result.z;
  }
}

TEST(PhysicsWorldTest, RemovedObjectsLeaveNoPairsBehind) {
  PhysicsWorld world;
  world.SetGravity(Vec3(0.0f));
  const auto trigger = world.Add(Desc(Motion::Static, Box(Vec3(2.0f)), Vec3(0.0f), true));
  const auto ball = world.Add(Desc(Motion::Kinematic, Sphere(0.2f), Vec3(0.0f)));
  world.Step(kStep);
  ASSERT_EQ(world.TriggerEnters().size(), 1u);
  world.Remove(ball);
  EXPECT_EQ(world.OwnerOf(ball), nullptr);
  EXPECT_FALSE(world.Contains(ball));
  // The same shape in the same place. A pair left over from the removed ball would make this
  // overlap look old and hide its enter.
  const auto again = world.Add(Desc(Motion::Kinematic, Sphere(0.2f), Vec3(0.0f)));
  EXPECT_EQ(StepAndCount(world, 3, trigger, again).triggers, 1);
  world.Remove(again);
  world.Remove(again);  // twice is harmless
  world.Step(kStep);
  // The overlap ended through removal, so this step must not report an object that is gone.
  EXPECT_TRUE(world.TriggerEnters().empty());
}

}  // namespace
}  // namespace platform
