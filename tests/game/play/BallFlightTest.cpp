// The ball's flight along a drawn path, the hits that end it and the verdict 1.5 s after the first
// hit, played in the real frame loop with real physics.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/play/TargetScoreDeterminator.h"
#include "platform/physics/SphereCollider.h"
#include "platform/time/Time.h"
#include "tests/game/play/PitchFixture.h"

namespace play_test {
namespace {

using platform::Time;

constexpr double kFrame = 1.0 / 60;
constexpr double kJudgingDelay = 1.5;

// Every class-wide list of the ball, with the scaled time of each call.
struct BallLog {
  // Each call adds one entry, so the size of a list tells how often something was reported and its
  // first element when.
  std::vector<double> started, hits, scores, collectables;
  std::vector<std::pair<double, bool>> verdicts;
  // Declared last and therefore destroyed first, so the handlers are let go before the lists they
  // write to. The handlers hold this log's address, so a log must stay where it was built.
  std::vector<platform::Subscription> subscriptions;

  BallLog() {
    auto now = [] { return Time::ScaledTime(); };
    subscriptions.push_back(
        BallBehavior::ShootingStarted.SubscribeScoped([=, this] { started.push_back(now()); }));
    subscriptions.push_back(BallBehavior::HitSomething.SubscribeScoped([=, this] { hits.push_back(now()); }));
    subscriptions.push_back(
        BallBehavior::HitScoreDeterminator.SubscribeScoped([=, this] { scores.push_back(now()); }));
    subscriptions.push_back(
        BallBehavior::CollectableHit.SubscribeScoped([=, this] { collectables.push_back(now()); }));
    subscriptions.push_back(BallBehavior::ShootingFinished.SubscribeScoped([=, this](bool goal) {
      verdicts.push_back({now(), goal});
    }));
  }
  // Drops the times, so that a test can compare the whole sequence of verdicts, including an empty
  // one, in a single check.
  std::vector<bool> Verdicts() const {
    std::vector<bool> result;
    for (const auto& verdict : verdicts) result.push_back(verdict.second);
    return result;
  }
};

class BallFlightTest : public PitchFixture {
 protected:
  void SetUp() override {
    PitchFixture::SetUp();
    Step();  // every Start
  }

  // A shot down the middle: start at the ball, curve point (0, 1.5, 12), target on the backdrop at
  // (0, 1.5, 35.5), through the goal mouth at about y = 1.5.
  void ShootDownTheMiddle() { DragThrough({{0, 0, 3}, {0, 0, 12}, {0, 1.5f, 35.5f}}); }

  // Runs frames until the condition holds (at most `seconds`).
  bool RunUntil(const std::function<bool()>& condition, double seconds = 6.0) {
    // The condition is tested before each step, so one that already holds costs no frame and
    // returns true at once.
    for (double t = 0; t < seconds; t += kFrame) {
      if (condition()) return true;
      Step();
    }
    // The last step of the loop has not been tested yet, so its outcome is read here.
    return condition();
  }

  // Gives the object no collider of its own: the tests hand it to the ball as the other side of a
  // contact they send themselves.
  GameObject& TaggedObject(const char* name, const char* tag) {
    GameObject& object = GameObject::Create(name);
    object.SetTag(tag);
    return object;
  }
};

TEST_F(BallFlightTest, TheBallFliesAlongThePathAtTheBallSpeedOfTheUpgradeTable) {
  BallLog log;
  EXPECT_FLOAT_EQ(ballBehavior->speed, kBallSpeedLevel1);
  ShootDownTheMiddle();
  ASSERT_EQ(log.started.size(), 1u);  // in the first frame of flight
  EXPECT_FALSE(levelManager->canDraw);
  // The start is logged in a frame that already moves the ball, so the flight began one frame
  // before the logged time.
  const double flightBegan = log.started[0] - kFrame;

  Step(40);
  const double flown = Time::ScaledTime() - flightBegan;
  const float t = ballBehavior->NormalizedT();
  // Past the end of the path the parameter no longer grows, and the distance check below would
  // compare a stopped ball with a running clock.
  ASSERT_LT(t, 1.0f);
  // Distance covered must equal speed times time within 2 percent. The length is summed over 400
  // short sections, because the curve parameter does not itself measure distance.
  EXPECT_NEAR(path->ApproximateLength(0.0f, t, 400), kBallSpeedLevel1 * flown,
              0.02 * kBallSpeedLevel1 * flown);
  const Vec3 onPath = path->PointAt(t);
  EXPECT_NEAR(glm::distance(ball->GetTransform().Position(), onPath), 0.0f, 1e-3f);
  // The ball faces the way it travels.
  EXPECT_GT(glm::dot(ball->GetTransform().Forward(), path->TangentAt(t)), 0.9f);
  // The body's velocity is the travel along the path scaled by forceCoefficient, wherever the pitch
  // lies in the world.
  const Vec3 velocity = ballBehavior->rb->Velocity();
  // Length and direction are checked apart: the length is the speed times the coefficient, and the
  // direction is the tangent at the ball's present place.
  EXPECT_NEAR(glm::length(velocity), kBallSpeedLevel1 * ballBehavior->forceCoefficient, 1e-3f);
  EXPECT_GT(glm::dot(glm::normalize(velocity), path->TangentAt(t)), 0.999f);
  EXPECT_EQ(log.started.size(), 1u);
}

TEST_F(BallFlightTest, BuyingBallSpeedChangesTheSpeedOfEveryBallThatExists) {
  GameObject& other = GameObject::Create("Ball of another sub-level");
  other.AddComponent<platform::SphereCollider>();
  // Without gravity the second ball stays where it is while it waits for the purchase.
  other.AddComponent<platform::Rigidbody>().useGravity = false;
  BallBehavior& otherBall = other.AddComponent<BallBehavior>();
  Step();
  // Enough currency for one level; the purchase below must report success, or the speeds would
  // prove nothing.
  PlayerData::Instance().CurrencyAmount = 100;
  ASSERT_TRUE(upgrades->TryAndIncreaseBallSpeedLevel());
  // No frame runs between the purchase and these checks, so both balls must receive the new speed
  // during the call.
  EXPECT_FLOAT_EQ(ballBehavior->speed, kBallSpeedLevel2);
  EXPECT_FLOAT_EQ(otherBall.speed, kBallSpeedLevel2);
}

TEST_F(BallFlightTest, WhatLiesOnThePathDecidesTheShotAndTheVerdictComesOneAndAHalfSecondsAfterTheFirstHit) {
  struct Case {
    const char* name;
    // A function rather than a finished object, because the object has to be built on the pitch
    // that the loop sets up anew for each case. It may return null when nothing lies on the path.
    std::function<GameObject*(BallFlightTest&)> build;  // places what lies on the path
    BallState expectedState;
    // True for the wall and the limit, which stop the ball at some t below 1. A score target lets
    // it fly on to t = 1, as does an empty path.
    bool flightAlongThePathEnds;  // before the path's end
  };
  const std::vector<Case> cases = {
      {"a score target in the goal mouth",
       [](BallFlightTest& f) {
         GameObject& target = f.AddBox("ScoreTarget", {0, 1.5f, 30}, {6, 2.8f, 1}, "ScoreDeterminator",
                                       platform::Layers::kIgnoreAtEnd, true);
         target.AddComponent<TargetScoreDeterminator>();
         return &target;
       },
       BallState::Scored, false},
      {"nothing: the path's end is the first hit", [](BallFlightTest&) -> GameObject* { return nullptr; },
       BallState::Missed, false},
      {"a solid obstacle",
       [](BallFlightTest& f) {
         return &f.AddBox("Wall", {0, 1.5f, 20}, {4, 3, 0.5f}, "PhysicalObject");
       },
       BallState::Missed, true},
      {"a background limit",
       [](BallFlightTest& f) {
         return &f.AddBox("Limit", {0, 1.5f, 25}, {10, 6, 0.5f}, "BackgroundRayLimit",
                          platform::Layers::kIgnoreAtEnd, true);
       },
       BallState::Missed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework sets up once per test, not per case, so the pitch is taken down and rebuilt by
    // hand. The last rebuild is matched by the framework's own TearDown.
    TearDown();
    SetUp();
    GameObject* onThePath = c.build(*this);
    // Made after the rebuild and gone at the end of the pass, so it hears one case only.
    BallLog log;
    ShootDownTheMiddle();
    ASSERT_TRUE(RunUntil([&] { return !log.verdicts.empty(); }));
    // 120 frames are 2 s, longer than the 1.5 s delay, so a second countdown wrongly started by a
    // later hit would show up as a second verdict.
    Step(120);  // nothing more is judged later

    EXPECT_EQ(ballBehavior->currentState, c.expectedState);
    ASSERT_EQ(log.verdicts.size(), 1u);
    EXPECT_EQ(log.verdicts[0].second, c.expectedState == BallState::Scored);
    ASSERT_FALSE(log.hits.empty());
    // The countdown is only looked at once per frame, so the verdict may come up to one frame away
    // from the exact 1.5 s.
    EXPECT_NEAR(log.verdicts[0].first - log.hits[0], kJudgingDelay, kFrame + 1e-6);
    EXPECT_FALSE(ballBehavior->isPathReady);
    EXPECT_TRUE(ballBehavior->isHit);
    EXPECT_EQ(ballBehavior->NormalizedT() < 1.0f, c.flightAlongThePathEnds);
    if (c.expectedState == BallState::Scored) {
      ASSERT_EQ(log.scores.size(), 1u);
      // Equal times mean that the score and the first hit were reported in the same frame, so the
      // countdown began with the goal.
      EXPECT_DOUBLE_EQ(log.scores[0], log.hits[0]);
      EXPECT_FALSE(onThePath->ActiveSelf());  // the target played its end and disappeared
    }
  }
}

TEST_F(BallFlightTest, AtThePathsEndTheBallReportsAHitEveryFrameAndCompletesItsPathOnce) {
  BallLog log;
  int completed = 0;
  platform::Subscription onCompleted = ballBehavior->onPathCompleted.SubscribeScoped([&] { ++completed; });
  ShootDownTheMiddle();
  ASSERT_TRUE(RunUntil([&] { return !log.hits.empty(); }));
  // The count at arrival is kept as a base, so the check below measures only the ten frames that
  // follow.
  const size_t hitsAtArrival = log.hits.size();
  Step(10);
  EXPECT_EQ(log.hits.size(), hitsAtArrival + 10);
  // Unlike the hit, which repeats each frame, completion must be reported a single time.
  EXPECT_EQ(completed, 1);
  EXPECT_FLOAT_EQ(ballBehavior->NormalizedT(), 1.0f);
}

TEST_F(BallFlightTest, PickupsOnThePathAreCollectedAndHidden) {
  BallLog log;
  ShootDownTheMiddle();
  std::vector<GameObject*> pickups;
  // The pickups can be placed only after the drag, since their positions are read from the drawn
  // path; at 0.3 and 0.6 they still lie ahead of the ball.
  for (float t : {0.3f, 0.6f}) {
    GameObject& pickup = GameObject::Create("Coin");
    pickup.SetTag("Collectable");
    pickup.SetLayer(platform::Layers::kIgnoreAtEnd);
    pickup.GetTransform().SetPosition(path->PointAt(t));
    pickup.AddComponent<platform::SphereCollider>().isTrigger = true;
    pickups.push_back(&pickup);
  }
  ASSERT_TRUE(RunUntil([&] { return !log.verdicts.empty(); }));
  EXPECT_EQ(log.collectables.size(), 2u);
  for (GameObject* pickup : pickups) EXPECT_FALSE(pickup->ActiveSelf());
  EXPECT_EQ(levelManager->earnedCoin, 2 * levelManager->collectableCoef);
  // The single verdict comes from the path's end, which counts as a miss when no score target was
  // met.
  EXPECT_EQ(log.Verdicts(), std::vector<bool>({false}));  // coins are no goal
}

TEST_F(BallFlightTest, TheVerdictIsTheStateOneAndAHalfSecondsAfterTheFirstHit) {
  enum class Hit { Obstacle, ScoreTarget, BackgroundLimit, UntaggedContact, UntaggedTrigger };
  struct Event {
    // Seconds since the case began. Events must be listed in rising order, because the loop can
    // only step forward to the next one.
    double at;
    Hit hit;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<bool> expectedVerdicts;
    size_t expectedScores;
  };
  // In the first case the ball is missed at 0 and scored at 1.0, so the verdict at 1.5 s is a
  // goal. In the third the score target comes at 2.0, after the verdict: the score is still
  // reported once, but the miss stands.
  const std::vector<Case> cases = {
      {"a miss turned into a goal within the window",
       {{0, Hit::Obstacle}, {1.0, Hit::ScoreTarget}},
       {true},
       1},
      {"a goal stays a goal after an obstacle", {{0, Hit::ScoreTarget}, {0.5, Hit::Obstacle}}, {true}, 1},
      {"a goal after the verdict changes nothing", {{0, Hit::Obstacle}, {2.0, Hit::ScoreTarget}}, {false}, 1},
      {"a background limit is a miss", {{0, Hit::BackgroundLimit}}, {false}, 0},
      {"a second score target is ignored", {{0, Hit::ScoreTarget}, {0.2, Hit::ScoreTarget}}, {true}, 1},
      {"other tags decide nothing", {{0, Hit::UntaggedContact}, {0.1, Hit::UntaggedTrigger}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    GameObject& wall = TaggedObject("Wall", "PhysicalObject");
    GameObject& target = TaggedObject("ScoreTarget", "ScoreDeterminator");
    GameObject& limit = TaggedObject("Limit", "BackgroundRayLimit");
    GameObject& plain = TaggedObject("Plain", "Untagged");
    BallLog log;
    const double begin = Time::ScaledTime();
    // Frames run until the event's time is reached. The small margin of 1e-9 keeps rounding in the
    // summed time from costing an extra frame, and an event at 0 is sent without any step.
    for (const Event& event : c.events) {
      while (Time::ScaledTime() - begin < event.at - 1e-9) Step();
      switch (event.hit) {
        case Hit::Obstacle:
          ball->SendCollisionEnter({&wall, wall.Tag()});
          break;
        case Hit::ScoreTarget:
          ball->SendTriggerEnter(target);
          break;
        case Hit::BackgroundLimit:
          ball->SendTriggerEnter(limit);
          break;
        case Hit::UntaggedContact:
          ball->SendCollisionEnter({&plain, plain.Tag()});
          break;
        case Hit::UntaggedTrigger:
          ball->SendTriggerEnter(plain);
          break;
      }
    }
    // Counted from the last event, so even a hit at 2.0 s is followed by twice the countdown and a
    // second verdict could not slip by.
    Step(static_cast<int>(3.0 / kFrame));
    EXPECT_EQ(log.Verdicts(), c.expectedVerdicts);
    EXPECT_EQ(log.scores.size(), c.expectedScores);
    if (!log.verdicts.empty()) {
      // In each case with a verdict the first deciding hit comes at 0, so the delay can be
      // measured from the beginning of the case.
      EXPECT_NEAR(log.verdicts[0].first - begin, kJudgingDelay, kFrame + 1e-6);
    } else {
      // Contacts with other tags must not even be reported as hits, which is why no countdown
      // starts.
      EXPECT_TRUE(log.hits.empty());
    }
  }
}

TEST_F(BallFlightTest, HiddenBallsStaySilentAndABallHiddenByItsOwnVerdictIsJudgedOnce) {
  GameObject& earlier = GameObject::Create("Ball of sub-level 1");
  earlier.AddComponent<platform::SphereCollider>();
  earlier.AddComponent<platform::Rigidbody>().useGravity = false;
  BallBehavior& earlierBall = earlier.AddComponent<BallBehavior>();
  Step();
  // Hidden after its first frame: the ball exists and has started, but must take no part in what
  // the visible ball reports.
  earlier.SetActive(false);
  GameObject& target = TaggedObject("ScoreTarget", "ScoreDeterminator");

  BallLog log;
  ball->SendTriggerEnter(target);
  Step(static_cast<int>(2.0 / kFrame));
  EXPECT_EQ(log.Verdicts(), std::vector<bool>({true}));
  // The hit was announced through lists shared by the whole class, so this checks that the hidden
  // ball did not start a countdown from it.
  EXPECT_FALSE(earlierBall.isDelayStarted);

  // A ball hidden during its countdown gives no verdict.
  TearDown();
  SetUp();
  GameObject& wall = TaggedObject("Wall", "PhysicalObject");
  BallLog quiet;
  ball->SendCollisionEnter({&wall, wall.Tag()});
  // 30 frames are 0.5 s, well inside the 1.5 s countdown.
  Step(30);
  ball->SetActive(false);
  // Together with the 0.5 s before, this passes the moment at which the verdict would have come.
  Step(static_cast<int>(2.0 / kFrame));
  EXPECT_TRUE(quiet.verdicts.empty());

  // The level flow may hide the ball from inside the verdict (the next sub-level is shown).
  TearDown();
  SetUp();
  GameObject& post = TaggedObject("Post", "PhysicalObject");
  BallLog judged;
  platform::Subscription hideOnVerdict =
      BallBehavior::ShootingFinished.SubscribeScoped([&](bool) { ball->SetActive(false); });
  ball->SendCollisionEnter({&post, post.Tag()});
  Step(static_cast<int>(2.0 / kFrame));
  // Exactly one miss: being switched off in the middle of its own report neither loses the verdict
  // nor repeats it.
  EXPECT_EQ(judged.Verdicts(), std::vector<bool>({false}));
  EXPECT_FALSE(ball->ActiveSelf());
}

}  // namespace
}  // namespace play_test
