// The level actors on the test pitch, in the real frame loop with real physics and the shipped
// animation controllers: the keeper's timing and choice of area, the defenders' motions, walk and
// jump, the kicker, the turret and its pool, the moving obstacle, the breakable prop and the pickup.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/ComponentTypes.h"
#include "game/play/ActorRegistration.h"
#include "game/play/BarrageBehavior.h"
#include "game/play/BreakableObject.h"
#include "game/play/BulletBehavior.h"
#include "game/play/CollectableAnimation.h"
#include "game/play/GoalKeeperBehavior.h"
#include "game/play/GunBehavior.h"
#include "game/play/KickerBehavior.h"
#include "game/play/MovingObstacleBehavior.h"
#include "game/play/ObjectPool.h"
#include "platform/anim/Animator.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/time/Time.h"
#include "tests/game/play/PitchFixture.h"

namespace play_test {
namespace {

using platform::Animator;
using platform::Time;

constexpr double kFrame = 1.0 / 60;

// Runs no frame in its set-up, so a test can build and configure its actors first and then start
// them with its own first step.
class LevelActorsTest : public PitchFixture {
 protected:
  void SetUp() override {
    curvekick::RegisterComponentTypes();  // the bullet's template is read from its file
    PitchFixture::SetUp();
  }
  void RunFor(double seconds) { Step(static_cast<int>(seconds / kFrame + 0.5)); }
  // Steps until `done` holds; the scaled time it took, or a negative number after `limit` seconds.
  template <class Done>
  double TimeUntil(Done done, double limit) {
    // Time is measured on the scaled clock, while the loop counts frames for the limit. The
    // condition is tested before each step, so the result can be 0; callers therefore check for at
    // least 0 to learn that it happened at all.
    const double begin = Time::ScaledTime();
    for (double t = 0; t <= limit; t += kFrame) {
      if (done()) return Time::ScaledTime() - begin;
      Step();
    }
    return -1.0;
  }

  // The three points of the shooting path, rebuilt smooth.
  void SetPath(Vec3 start, Vec3 curve, Vec3 target) {
    path->PointTransform(0).SetPosition(start);
    path->PointTransform(1).SetPosition(curve);
    path->PointTransform(2).SetPosition(target);
    // Moving the three points is not enough: the curve between them is built again here, and
    // lengths and nearest points are read from it afterwards.
    path->AutoConstruct();
  }
};

// --- the keeper ------------------------------------------------------------------------------------

class KeeperTest : public LevelActorsTest {
 protected:
  // A keeper on the goal line (z 29.6) with save areas at the gate: left, centre, right by default.
  GoalKeeperBehavior& MakeKeeper(const std::vector<float>& areaXs = {-2.5f, 0.0f, 2.5f}) {
    GameObject& object = GameObject::Create("Goalkeeper");
    object.GetTransform().SetPosition({0, 0, 29.6f});
    // The animator is in place before the keeper's behaviour is added, and the first frame at the
    // end of this helper lets the two connect.
    object.AddComponent<Animator>().controller = "Animations/Keeper_Mid";
    GoalKeeperBehavior& keeper = object.AddComponent<GoalKeeperBehavior>();
    for (float x : areaXs) {
      // The areas are triggers, so they do not block the ball; they only mark the places a dive
      // can reach.
      GameObject& area =
          AddBox("SaveArea", {x, 1.2f, 30.2f}, {1.6f, 2.4f, 0.4f}, "Untagged", kIgnoreRaycastLayer, true);
      // The order of the list sets the numbers, counted from 1: with the default positions the
      // left area is 1, the centre 2 and the right 3.
      keeper.keeperAreas.emplace_back(area.GetComponent<platform::BoxCollider>());
    }
    Step();  // Start: the animator, the ball, the path
    return keeper;
  }
  // Reads the area the animator has been told to dive to. It stays at the idle value until the
  // dive begins, whereas the keeper's closest area is known as soon as the shot starts.
  int Area(const GoalKeeperBehavior& keeper) const { return keeper.anim->GetInteger("areaNo"); }
};

TEST_F(KeeperTest, TheDiveToTheNearestAreaStartsSoItsSaveMeetsTheBall) {
  struct Case {
    float ballSpeed;
    bool waits;  // the ball needs longer than the dive
  };
  // The dive needs 0.56 s. In that time a ball at 12 units a second covers 6.7 units and one at 90
  // covers 50.4; the path to the keeper lies between the two, so only the slow ball makes him
  // wait.
  for (const Case c : {Case{12.0f, true}, Case{90.0f, false}}) {
    SCOPED_TRACE(c.ballSpeed);
    GoalKeeperBehavior& keeper = MakeKeeper();
    // The speed and the path must be set before the shot is announced, because the keeper works
    // out the flight time from both at that moment.
    ballBehavior->speed = c.ballSpeed;
    // Crossing the goal line well to the right, nearest the right area.
    SetPath(kBallSpot, {1.5f, 1.5f, 15.0f}, {2.8f, 1.0f, 35.0f});
    EXPECT_EQ(Area(keeper), GoalKeeperBehavior::kIdleArea);

    BallBehavior::ShootingStarted.Invoke();
    // The flight time is the length of the path up to the point nearest the keeper, divided by the
    // speed. The same 50 sections are used as the tolerance is very tight.
    const float expectedFly = path->ApproximateLength(0.0f, keeper.normT, 50) / c.ballSpeed;
    EXPECT_NEAR(keeper.flyTime, expectedFly, 1e-5f);
    EXPECT_NEAR(keeper.interractionPoint.z, 29.6f, 0.3f) << "the path's point nearest the keeper";
    EXPECT_EQ(keeper.GetClosestArea(), 3);
    // The ball comes in low and to the side, so the low side dive is chosen, with its own lead
    // time.
    EXPECT_FLOAT_EQ(keeper.animTime, keeper.shortDown);
    if (!c.waits) {
      // When the ball arrives within the lead time there is nothing to wait for, and the dive must
      // be set during the call, before any frame.
      EXPECT_LE(keeper.flyTime, 0.56f);
      EXPECT_EQ(Area(keeper), 3) << "at once";
    } else {
      ASSERT_GT(keeper.flyTime, 0.56f);
      // The dive is held back so that both meet: a flight of 2.5 s, for example, would start it
      // after 2.5 - 0.56 = 1.94 s.
      const double waited = TimeUntil([&] { return Area(keeper) == 3; }, 5.0);
      EXPECT_NEAR(waited, keeper.flyTime - 0.56, kFrame + 1e-6);
    }
    // The same pitch serves both cases, so this keeper has to go, or he would answer the next shot
    // as well.
    platform::Destroy(keeper.GetGameObject());
    Step();
  }
}

TEST_F(KeeperTest, AreasAtTheSameDistanceGoToTheLowerNumberAndNoAreaGivesZero) {
  struct Case {
    std::vector<float> areaXs;
    // The number counts from 1 in list order. Two areas at x = -2 and 2 give 1 whichever is listed
    // first, so the order breaks the tie and not the side; 0 means there is no area.
    int expected;
  };
  // A shot straight down the middle, between two areas as far from it on either side.
  const std::vector<Case> cases = {{{-2.0f, 2.0f}, 1}, {{2.0f, -2.0f}, 1}, {{-2.0f, 0.0f, 2.0f}, 2}, {{}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.areaXs.size());
    GoalKeeperBehavior& keeper = MakeKeeper(c.areaXs);
    SetPath(kBallSpot, {0, 1.5f, 15.0f}, {0, 1.2f, 35.0f});
    // Called directly instead of through the start of a shot, so that the choice can be checked
    // without a dive, even for a keeper with no areas.
    keeper.CalculateFlyTime();
    EXPECT_EQ(keeper.GetClosestArea(), c.expected);
    platform::Destroy(keeper.GetGameObject());
    Step();
  }
}

TEST_F(KeeperTest, TheMiddleLeapTakesLongerAndTheClipBringsHimBackToIdle) {
  GoalKeeperBehavior& keeper = MakeKeeper();
  ballBehavior->speed = 12.0f;
  SetPath(kBallSpot, {0, 1.5f, 15.0f}, {0, 2.0f, 35.0f});
  BallBehavior::ShootingStarted.Invoke();
  // A ball in the middle and higher up selects the leap, whose lead time is 0.9 s instead of 0.56
  // s.
  EXPECT_FLOAT_EQ(keeper.animTime, keeper.middleHigh);
  const double waited = TimeUntil([&] { return Area(keeper) == 2; }, 5.0);
  EXPECT_NEAR(waited, keeper.flyTime - 0.9, kFrame + 1e-6);
  // The area number is set at once, but the animator needs a few frames to move on to the leap.
  RunFor(0.1);
  EXPECT_EQ(keeper.anim->CurrentStateName(), "Leap");
  // Any result of 0 or more means the area number went back to idle within 3 s; the helper gives a
  // negative number otherwise.
  EXPECT_GE(TimeUntil([&] { return Area(keeper) == GoalKeeperBehavior::kIdleArea; }, 3.0), 0.0)
      << "SetAnimToIdle from the clip";
  // The number is reset while the clip still plays, so the animator gets time to blend back before
  // its state is read.
  RunFor(0.6);
  EXPECT_EQ(keeper.anim->CurrentStateName(), "Idle");
}

// --- defenders -------------------------------------------------------------------------------------

class DefenderTest : public LevelActorsTest {
 protected:
  // A defender as the levels build him: a kinematic root with the trigger that feels the borders,
  // and the solid body that the clips move.
  BarrageBehavior& MakeDefender(Vec3 at, Motion motion, bool random,
                                WalkingDirection direction = WalkingDirection::Right) {
    GameObject& root = GameObject::Create("Defender");
    root.GetTransform().SetPosition(at);
    root.SetLayer(kIgnoreRaycastLayer);
    auto& body = root.AddComponent<platform::Rigidbody>();
    // A kinematic body is not pushed by contacts or gravity, so the defender is moved by his
    // animation and script alone.
    body.isKinematic = true;
    body.useGravity = false;
    auto& feeler = root.AddComponent<platform::BoxCollider>();
    // As a trigger the feeler reports the borders without being held up by them.
    feeler.isTrigger = true;
    feeler.center = {0, 1, 0};
    feeler.size = {0.5f, 1.6f, 0.3f};
    // The solid part is a child with its own tag, which is what the ball reads to tell that it
    // struck an obstacle. The root keeps the layer that rays ignore.
    GameObject& solid = GameObject::Create("Body", &root.GetTransform());
    solid.SetTag("PhysicalObject");
    auto& box = solid.AddComponent<platform::BoxCollider>();
    box.center = {0, 1.05f, 0};
    box.size = {0.8f, 2.1f, 0.45f};
    root.AddComponent<Animator>().controller = "Animations/Defender";
    BarrageBehavior& defender = root.AddComponent<BarrageBehavior>();
    // No frame runs in this helper, so these settings are in place before the caller's first step
    // starts the defender.
    defender.idleMotion = motion;
    defender.isRandom = random;
    defender.walkingDir = direction;
    return defender;
  }
};

TEST_F(DefenderTest, ARandomDefenderDancesOrStandsButNeverWalks) {
  // A fixed seed makes the draw the same on each run.
  platform::Random::SetSeed(7);
  std::vector<BarrageBehavior*> wall;
  // Side walking is asked for on purpose, to show that the random choice overrides it. With 120
  // defenders, each of the four motions is practically certain to turn up at least once.
  for (int i = 0; i < 120; ++i) wall.push_back(&MakeDefender({i * 1.0f, 0, 60}, Motion::SideWalking, true));
  Step();
  std::set<int> shown;
  for (BarrageBehavior* defender : wall) shown.insert(defender->anim->GetInteger("Motion"));
  // The set must match exactly: a missing motion fails the test just as an extra number would.
  EXPECT_EQ(shown, (std::set<int>{0, 1, 2, 3}));
  RunFor(1.0);
  for (BarrageBehavior* defender : wall) {
    EXPECT_NE(defender->anim->CurrentStateName(), "WalkRight");
    EXPECT_NEAR(defender->GetTransform().Position().z, 60.0f, 1e-4f);
  }
}

TEST_F(DefenderTest, AWalkerTurnsAtEachBorderAndStaysBetweenThem) {
  for (float x : {-2.0f, 2.0f})
    AddBox("WalkerBorder", {x, 1, 8}, {0.3f, 2, 1.2f}, "WalkerBorder", kIgnoreRaycastLayer, true);
  // It stands on his way, so if he turned at it too, he would never get beyond x = 1 and the check
  // on the highest position would fail.
  AddBox("Marker", {0, 1, 8}, {0.2f, 2, 1.2f}, "Untagged", kIgnoreRaycastLayer, true);  // not a border
  BarrageBehavior& walker = MakeDefender({-1.0f, 0, 8}, Motion::SideWalking, false);
  std::vector<int> directions;
  float lowest = 0, highest = 0;
  for (int frame = 0; frame < 60 * 15; ++frame) {
    Step();
    const int direction = walker.anim->GetInteger("WalkingDirection");
    // Only changes are kept: 0, 0, 0, 1, 1, 0 over six frames is stored as 0, 1, 0.
    if (directions.empty() || directions.back() != direction) directions.push_back(direction);
    lowest = std::min(lowest, walker.GetTransform().Position().x);
    highest = std::max(highest, walker.GetTransform().Position().x);
  }
  // Five entries mean at least four turns within the 15 s.
  ASSERT_GE(directions.size(), 5u) << "he walks, reaches a border, turns, and so on";
  // He sets out to the right, so the even entries are 0 and the odd ones 1.
  for (size_t i = 0; i < directions.size(); ++i) EXPECT_EQ(directions[i], i % 2 == 0 ? 0 : 1);
  EXPECT_EQ(static_cast<int>(walker.walkingDir), directions.back());
  EXPECT_GT(highest, 1.0f);
  EXPECT_LT(lowest, -1.0f);
  // The borders stand at -2 and 2. Going past 1 on either side shows that he really crosses the
  // space, and 2.6 leaves a little room for the turn itself.
  EXPECT_LT(highest, 2.6f);
  EXPECT_GT(lowest, -2.6f);
}

TEST_F(DefenderTest, TheKickMakesTheWallJumpAndTheClipLandsIt) {
  BarrageBehavior& dancer = MakeDefender({0, 0, 8}, Motion::ChickenDance, false);
  BarrageBehavior& walker = MakeDefender({2, 0, 8}, Motion::SideWalking, false);
  RunFor(1.0);
  EXPECT_EQ(dancer.anim->CurrentStateName(), "ChickenDance");
  EXPECT_TRUE(walker.anim->GetBool("IsWalking"));
  // The clips lift the body and not the root, so the height of the jump has to be read from this
  // child.
  platform::Transform& body = dancer.GetTransform().Child(0);

  BallBehavior::ShootingStarted.Invoke();
  // Checked without a step in between: the start of the shot must stop the dance and the walk and
  // begin the jump within the call.
  for (BarrageBehavior* defender : {&dancer, &walker}) {
    EXPECT_TRUE(defender->anim->GetBool("IsJumping"));
    EXPECT_FALSE(defender->anim->GetBool("IsWalking"));
    EXPECT_EQ(defender->anim->GetInteger("Motion"), 0);
  }
  float highest = 0;
  const double landed = TimeUntil(
      [&] {
        // The condition runs once per frame, so it also serves to record the highest point of the
        // jump on the way.
        highest = std::max(highest, body.LocalPosition().y);
        return !dancer.anim->GetBool("IsJumping");
      },
      3.0);
  EXPECT_GT(landed, 0.5);
  EXPECT_GT(highest, 0.6f) << "the body, and its collider, leave the ground";
  // The jump flag drops before the animator is back in its idle state, so it gets half a second to
  // settle.
  RunFor(0.5);
  EXPECT_EQ(dancer.anim->CurrentStateName(), "Idle");
  EXPECT_EQ(walker.anim->CurrentStateName(), "Idle");
}

// --- the kicker ------------------------------------------------------------------------------------

TEST_F(LevelActorsTest, TheKickerWindsUpWhileDrawingKicksWithTheBallAndSparklesOnUpgrades) {
  GameObject& object = GameObject::Create("Kicker");
  object.AddComponent<Animator>().controller = "Animations/Kicker";
  GameObject& sparkle = GameObject::Create("LevelUp", &object.GetTransform());
  sparkle.SetActive(false);  // wakes once it is configured, as a loaded one does
  auto& particles = sparkle.AddComponent<platform::ParticleSystem>();
  particles.playOnAwake = false;
  sparkle.SetActive(true);
  KickerBehavior& kicker = object.AddComponent<KickerBehavior>();
  kicker.levelUpParticle = &particles;
  Step();

  // Opened before drawing starts, so that the message sent when the preparation clip ends is
  // caught.
  platform::LogCapture log;
  ShootingController::drawingStarted.Invoke();
  EXPECT_TRUE(kicker.anim->GetBool("isPreparing"));
  // Long enough for the preparation to end, yet the kicker must stay in that state until the ball
  // is shot.
  RunFor(0.8);
  EXPECT_EQ(kicker.anim->CurrentStateName(), "Prepare");
  EXPECT_TRUE(log.Contains(platform::LogChannel::Info, "preparation finished!"));

  BallBehavior::ShootingStarted.Invoke();
  EXPECT_FALSE(kicker.anim->GetBool("isPreparing"));
  EXPECT_TRUE(kicker.anim->GetBool("isKicking"));
  RunFor(0.2);
  EXPECT_EQ(kicker.anim->CurrentStateName(), "Kick");

  // Silent up to here, so the sparkle that follows can only come from the upgrade.
  EXPECT_FALSE(particles.IsPlaying());
  UpgradeController::BallSpeedUpgraded.Invoke();
  EXPECT_TRUE(particles.IsPlaying());
  // Stopped and emptied again, so that the second kind of upgrade has to start the particles by
  // itself.
  particles.Stop();
  particles.Clear();
  UpgradeController::IncomeUpgraded.Invoke();
  EXPECT_TRUE(particles.IsPlaying());
}

// --- the turret and its pool -----------------------------------------------------------------------

TEST_F(LevelActorsTest, ATurretReusesItsFiveBulletsAndShootsAlongItsMuzzle) {
  GameObject& group = GameObject::Create("SubLevel");
  GameObject& object = GameObject::Create("Turret", &group.GetTransform());
  object.SetActive(false);  // configured before it wakes, as a loaded one is
  object.GetTransform().SetPosition({7, 0, 40});
  GameObject& muzzle = GameObject::Create("Muzzle", &object.GetTransform());
  muzzle.GetTransform().SetPosition({7, 1.2f, 40});
  muzzle.GetTransform().SetEulerAngles({0, -90, 0});  // across the pitch, toward -x
  GunBehavior& gun = object.AddComponent<GunBehavior>();
  gun.bullet = "Actors/Bullet";
  // A shot each 2 s with a life of 5 s lets bullets overlap, which is what makes the turret draw
  // on several of its five.
  gun.spawnTime = 2.0f;
  gun.bulletLifeTime = 5.0f;
  gun.spawnPoint = &muzzle;
  object.SetActive(true);
  Step();
  ASSERT_EQ(gun.bulletPool->Size(), 5u);
  // Remembers which bullets the pool was filled with, so that later checks can tell them from any
  // made afterwards.
  std::set<GameObject*> made;
  for (platform::Ref<GameObject>& bullet : gun.bulletPool->pool) {
    EXPECT_FALSE(bullet->ActiveSelf());
    EXPECT_TRUE(bullet->GetTransform().IsChildOf(group.GetTransform())) << "it goes with the sub-level";
    made.insert(bullet.Get());
  }

  // The first shot comes after one full spawn interval and not at the start; two frames are
  // allowed for starting up.
  const double first = TimeUntil([&] { return gun.BulletsOut() > 0; }, 3.0);
  EXPECT_NEAR(first, 2.0, 2 * kFrame);
  GameObject* shot = nullptr;
  for (GameObject* bullet : made) {
    // Looks only among the five first bullets, so a shot made outside the pool would leave this
    // null.
    if (bullet->ActiveSelf()) shot = bullet;
  }
  ASSERT_NE(shot, nullptr) << "the first shot comes from the pool";
  const Vec3 leftAt = shot->GetTransform().Position();
  RunFor(0.5);
  // The muzzle is turned to face -x, so the bullet's x must fall while its z stays at that of the
  // turret.
  EXPECT_LT(shot->GetTransform().Position().x, leftAt.x - 2.0f) << "along the muzzle's forward";
  EXPECT_NEAR(shot->GetTransform().Position().z, 40.0f, 0.05f);

  int mostOut = 0;
  std::set<GameObject*> seen;
  for (int frame = 0; frame < 60 * 20; ++frame) {
    Step();
    mostOut = std::max(mostOut, gun.BulletsOut());
    for (GameObject* bullet : made) {
      if (bullet->ActiveSelf()) seen.insert(bullet);
    }
  }
  // Shots at 2, 4 and 6 s are out together until the first one ends at 7 s, so three is the most
  // at any time.
  EXPECT_EQ(mostOut, 3);
  // Bullets waiting plus bullets out must still be five; one made on the side would bring the sum
  // to six.
  EXPECT_EQ(gun.bulletPool->Size() + static_cast<size_t>(gun.BulletsOut()), 5u) << "no bullet was made";
  EXPECT_LE(seen.size(), 5u);
}

TEST_F(LevelActorsTest, ABulletThatMeetsTheBallKnocksItOffItsPath) {
  ballBehavior->forceCoefficient = 1.0f;  // the shipped ball's: its body keeps the path's pace
  Step();
  ObjectPool pool("Actors/Bullet");
  // The pool was never filled, so this takes the path that makes a new, still hidden copy.
  GameObject* bullet = pool.GetObjectFromPool();
  ASSERT_NE(bullet, nullptr);
  DragThrough({{0, 0, 3}, {0, 0, 12}, {0, 1.5f, 35.5f}});
  // Fired from the right across the path, so as to cross it as the ball gets there.
  ASSERT_GE(TimeUntil([&] { return ball->GetTransform().Position().z > 12.0f; }, 3.0), 0.0);
  // The ball is 0.2 s from `ahead` (2.4 units at 12 a second), and so is the bullet (1.4 at 7 a second).
  float t = ballBehavior->NormalizedT();
  // Measured along the curve from the ball's present parameter, so the meeting point is on the
  // path even where it bends.
  const Vec3 ahead = path->MoveAlong(t, 2.4f);
  bullet->GetTransform().SetPosition(ahead + Vec3(1.4f, 0, 0));
  bullet->GetTransform().SetEulerAngles({0, -90, 0});
  // Shown only after it has been placed and turned, so that it begins its flight from there.
  bullet->SetActive(true);
  ASSERT_GE(TimeUntil([&] { return ballBehavior->isHit; }, 1.0), 0.0);
  EXPECT_EQ(ballBehavior->currentState, BallState::Missed);
  RunFor(0.2);
  // The bullet faces -x, so after the hit the ball's sideways speed must be negative. The 0.2 s
  // since then also show that it no longer follows the path.
  EXPECT_LT(ball->GetComponent<platform::Rigidbody>()->Velocity().x, -0.5f)
      << "pushed the way the bullet flew";
}

TEST_F(LevelActorsTest, ThePoolHandsOutTheLastReturnedCopyAndMakesAHiddenOneWhenEmpty) {
  GameObject& group = GameObject::Create("Owner");
  ObjectPool pool("Actors/Bullet", &group.GetTransform());
  pool.FillThePool(2);
  ASSERT_EQ(pool.Size(), 2u);
  // Copies are taken from the back of the list, so the one returned last is the next to go out.
  GameObject* second = pool.pool.back().Get();
  EXPECT_EQ(pool.GetObjectFromPool(), second);
  GameObject* first = pool.GetObjectFromPool();
  EXPECT_NE(first, second);
  EXPECT_FALSE(first->ActiveSelf()) << "still hidden";

  // Both copies have been handed out, so the pool is empty and has to make a third.
  GameObject* extra = pool.GetObjectFromPool();
  ASSERT_NE(extra, nullptr);
  EXPECT_FALSE(extra->ActiveSelf());
  EXPECT_EQ(pool.Size(), 0u) << "a new copy joins the pool only when returned";
  // Made visible first, so that the check below shows it was the return that hid it.
  extra->SetActive(true);
  pool.AddObjectToPool(*extra);
  EXPECT_FALSE(extra->ActiveSelf());
  EXPECT_EQ(pool.GetObjectFromPool(), extra);

  platform::LogCapture log;
  // When the template cannot be loaded, filling adds nothing and asking gives null, so a caller
  // has to expect null. The failure is reported as an error in the log.
  ObjectPool broken("Actors/NoSuchBullet");
  broken.FillThePool(1);
  EXPECT_EQ(broken.Size(), 0u);
  EXPECT_EQ(broken.GetObjectFromPool(), nullptr);
  EXPECT_GE(log.Count(platform::LogChannel::Error), 1u);
}

// --- the moving obstacle ---------------------------------------------------------------------------

TEST_F(LevelActorsTest, AnObstacleAtSpeedFourTakesFiveSecondsEachWay) {
  GameObject& start = GameObject::Create("Start");
  start.GetTransform().SetPosition({-3, 1, 20});
  GameObject& end = GameObject::Create("End");
  end.GetTransform().SetPosition({3, 1, 20});
  GameObject& barrier = GameObject::Create("Barrier");
  GameObject& object = GameObject::Create("Slider");
  MovingObstacleBehavior& slider = object.AddComponent<MovingObstacleBehavior>();
  slider.startPoint = &start;
  slider.endPoint = &end;
  slider.movingObject = &barrier;
  slider.speed = 4.0f;
  // The first frame reads the two points, puts the barrier at the start and begins the movement.
  Step();
  // The speed is not in units a second: 6 units at 4 would take 1.5 s, but the trip takes 5 s.
  EXPECT_FLOAT_EQ(slider.duration, 5.0f);
  EXPECT_LT(glm::distance(barrier.GetTransform().Position(), Vec3(-3, 1, 20)), 0.01f)
      << "placed at the start";
  end.GetTransform().SetPosition({100, 1, 20});  // read once: moving it later changes nothing
  const platform::Transform& moving = barrier.GetTransform();
  RunFor(1.0);
  // At an even pace the barrier would have reached -3 + 6 / 5 = -1.8 after one second; being still
  // below -2.5 shows the slow start.
  EXPECT_LT(moving.Position().x, -2.5f) << "it eases out of the start";
  // Now 2.5 s in, half of the trip, where easing in and out alike puts the barrier in the middle.
  RunFor(1.5);
  EXPECT_NEAR(moving.Position().x, 0.0f, 0.1f);
  RunFor(2.5);
  EXPECT_NEAR(moving.Position().x, 3.0f, 0.02f);
  // The second trip ends 10 s after the start, which shows that the movement turns round instead
  // of jumping back.
  RunFor(5.0);
  EXPECT_NEAR(moving.Position().x, -3.0f, 0.02f) << "and back";
}

// --- the breakable prop ----------------------------------------------------------------------------

TEST_F(LevelActorsTest, TheBallBreaksAPropOnItsWayAndFliesOn) {
  Step();
  // The prop is a trigger across the middle of the path, so it can notice the ball without
  // stopping it.
  GameObject& prop = AddBox("Crate", {0, 1.5f, 12}, {1.5f, 3, 1}, "Untagged", kIgnoreRaycastLayer, true);
  GameObject& whole = GameObject::Create("Whole", &prop.GetTransform());
  GameObject& broken = GameObject::Create("Broken", &prop.GetTransform());
  broken.SetActive(false);
  BreakableObject& breakable = prop.AddComponent<BreakableObject>();
  breakable.fullObject = &whole;
  breakable.brokenObject = &broken;
  Step();
  // An object that is not the ball enters first and must leave the prop whole.
  prop.SendTriggerEnter(GameObject::Create("Stranger"));
  EXPECT_TRUE(whole.ActiveSelf());

  DragThrough({{0, 0, 3}, {0, 0, 12}, {0, 1.5f, 35.5f}});
  ASSERT_GE(TimeUntil([&] { return !whole.ActiveSelf(); }, 3.0), 0.0);
  EXPECT_TRUE(broken.ActiveSelf());
  EXPECT_FALSE(ballBehavior->isHit) << "a prop does not stop the ball";
  // Breaking happens near z = 12, so reaching z = 25 proves that the ball kept flying afterwards.
  EXPECT_GT(TimeUntil([&] { return ball->GetTransform().Position().z > 25.0f; }, 3.0), 0.0);
  EXPECT_FALSE(ballBehavior->isHit);
}

// --- the pickup ------------------------------------------------------------------------------------

TEST_F(LevelActorsTest, APickupBobsEvenlyAboutItsPlaceSpinsPulsesAndBurstsWhenCollected) {
  GameObject& group = GameObject::Create("SubLevel");
  GameObject& coin = GameObject::Create("Coin", &group.GetTransform());
  coin.GetTransform().SetPosition({0, 1, 10});
  GameObject& burst = GameObject::Create("CoinBurst", &group.GetTransform());
  burst.SetActive(false);
  auto& particles = burst.AddComponent<platform::ParticleSystem>();
  particles.playOnAwake = false;
  burst.SetActive(true);
  CollectableAnimation& pickup = coin.AddComponent<CollectableAnimation>();
  // Spinning and pulsing are off at first, so that the bobbing is measured alone.
  pickup.isRotating = false;
  pickup.isScaling = false;
  pickup.floatSpeed = 0.01f;
  pickup.floatRate = 1.0f;
  pickup.explosionParticle = &particles;
  // Frames of 1/64 s add up to whole seconds exactly, so every phase is 64 frames long.
  constexpr double kExactFrame = 1.0 / 64;
  const float start = coin.GetTransform().Position().z;
  // The float speed is a step per frame and not per second, so one phase of 64 frames moves the
  // pickup by 0.64.
  const float a = 0.01f * 64;
  // The first phase goes up by a, the next two come down by 2a, and the two after that rise again.
  // The pickup thus swings evenly about its place instead of drifting away from it.
  for (const float expected : {a, 0.0f, -a, 0.0f, a}) {
    Step(64, kExactFrame);  // the first of them starts the pickup, and bobs too
    EXPECT_NEAR(coin.GetTransform().Position().z - start, expected, 1e-4f);
  }

  pickup.isFloating = false;
  pickup.isRotating = true;
  pickup.rotationAngle = {0, 90, 0};
  pickup.rotationSpeed = 2.0f;
  pickup.isScaling = true;
  pickup.startScale = Vec3(1.0f);
  pickup.endScale = Vec3(2.0f);
  pickup.scaleSpeed = 5.0f;
  pickup.scaleRate = 1.0f;
  const float yawBefore = coin.GetTransform().EulerAngles().y;
  RunFor(0.5);
  // The yaw may wrap past 360, so the difference is brought back into one turn: from 300 to 30
  // gives 30 - 300 + 360 = 90. Expected are 90 degrees * 2 * 0.5 s = 90.
  EXPECT_NEAR(std::fmod(coin.GetTransform().EulerAngles().y - yawBefore + 360.0f, 360.0f), 90.0f, 0.5f);
  RunFor(0.5);
  // The half second above and this one make a whole phase of 1 s, which brings the scale close to
  // its upper end of 2.
  EXPECT_GT(coin.GetTransform().LocalScale().x, 1.9f) << "near the upper limit after one phase";
  RunFor(1.0);
  EXPECT_LT(coin.GetTransform().LocalScale().x, 1.1f) << "and back";

  // Hiding the parent also switches the coin off, so the pickup has to tell this apart from being
  // hidden itself.
  group.SetActive(false);  // the sub-level going away is no collection
  EXPECT_FALSE(particles.IsPlaying());
  // The parent comes back first, so that the coin is showing again when it is collected.
  group.SetActive(true);
  Step();
  coin.SetActive(false);  // collected: the ball hides it
  EXPECT_TRUE(particles.IsPlaying());
}

}  // namespace
}  // namespace play_test
