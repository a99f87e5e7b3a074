/*
 * Drives the connection watcher through the frame loop while the tests switch the device's
 * reachability by hand. Initialize takes a first reading at once and starts a routine that polls
 * once a second; each change between online and offline fires StatusChanged, which also releases
 * the actions waiting for a connection. The fixture records those events in `changes`. An override
 * becomes visible only at the next poll, so a test has to step frames before it can expect a
 * reaction.
 */
#include "gm/utils/InternetConnectionController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gm/routines/CoroutineController.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "tests/support/EngineFixture.h"

using platform::Device;
using platform::Reachability;
using ZintarUtils::InternetConnectionController;

namespace {

// The key the routine manager derives from the owner and name of the polling routine; a rename
// there has to be followed here.
constexpr const char* kCheckingKey = "InternetConnectionControllerCheckConnectionRoutine";

class InternetConnectionControllerTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    ZintarLog::VelLog::IsDebugModeOn = true;  // so that any error line of the routine manager shows
    // Each test begins offline, before Initialize is called, so a test that wants to start online
    // overrides this first.
    Device::OverrideReachability(Reachability::NotReachable);
    subscription = InternetConnectionController::StatusChanged.SubscribeScoped(
        [this](bool connected) { changes.push_back(connected); });
  }
  void TearDown() override {
    subscription.Release();
    Device::ResetOverrides();
    ZintarLog::VelLog::IsDebugModeOn = false;
    EngineFixture::TearDown();
  }

  // Steps 1/60 s frames until `done` holds; returns the real time that took, or -1 after `limit` s.
  template <class Condition>
  double StepUntil(Condition done, double limit = 3.0) {
    // The condition is checked before the first step, so one that already holds gives 0. Callers
    // compare the result with 0 to tell success from the -1 of a timeout.
    const double start = platform::Time::RealTime();
    while (!done()) {
      if (platform::Time::RealTime() - start > limit) return -1;
      Step();
    }
    return platform::Time::RealTime() - start;
  }

  std::vector<bool> changes;
  platform::Subscription subscription;
};

}  // namespace

TEST_F(InternetConnectionControllerTest, BeforeInitializeNothingIsWatched) {
  Device::OverrideReachability(Reachability::ReachableViaLocalAreaNetwork);
  bool ran = false;
  InternetConnectionController::DoAfterConnectionAvailable([&] { ran = true; });
  EXPECT_FALSE(InternetConnectionController::HasConnection());
  // One subscriber is the fixture's own and the other is the waiting action.
  EXPECT_EQ(InternetConnectionController::StatusChanged.Count(), 2u) << "the action only subscribed";
  // Two seconds, enough for at least one poll if a watcher were running.
  Step(120);
  EXPECT_FALSE(ran) << "nothing polls before Initialize";
  EXPECT_TRUE(changes.empty());
}

TEST_F(InternetConnectionControllerTest, InitializeOnlineFiresOnceInsideInitializeAndOnlyOnce) {
  Device::OverrideReachability(Reachability::ReachableViaLocalAreaNetwork);
  platform::LogCapture capture;
  InternetConnectionController::Initialize();
  // The change to online is reported before Initialize returns; no frame has been stepped yet.
  EXPECT_EQ(changes, std::vector<bool>{true});
  EXPECT_TRUE(InternetConnectionController::HasConnection());
  EXPECT_TRUE(ZintarCoroutine::CoroutineController::IsCoroutineRunning(kCheckingKey));

  InternetConnectionController::Initialize();
  // The 2.5 s span several polls, none of which may repeat an unchanged state. A second start of
  // the polling routine would be refused under its key and leave an error line in the capture.
  Step(150);
  EXPECT_EQ(changes, std::vector<bool>{true});
  EXPECT_EQ(capture.Count(platform::LogChannel::Error), 0u) << "no second checking routine was tried";

  bool ran = false;
  InternetConnectionController::DoAfterConnectionAvailable([&] { ran = true; });
  EXPECT_TRUE(ran) << "connected: the action runs at once";
}

TEST_F(InternetConnectionControllerTest, SwitchingNetworksWhileOnlineFiresNothing) {
  Device::OverrideReachability(Reachability::ReachableViaLocalAreaNetwork);
  InternetConnectionController::Initialize();
  Device::OverrideReachability(Reachability::ReachableViaCarrierDataNetwork);
  // The stored reachability does follow the new network, which proves that a poll took place. The
  // event stays silent because only the step between connected and not connected counts as a
  // change.
  EXPECT_GE(StepUntil([] {
              return InternetConnectionController::InternetReachability() ==
                     Reachability::ReachableViaCarrierDataNetwork;
            }),
            0.0);
  EXPECT_TRUE(InternetConnectionController::HasConnection());
  EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(InternetConnectionControllerTest, GoingOfflineIsSeenWithinAPollAndPendingActionsWaitForOnline) {
  Device::OverrideReachability(Reachability::ReachableViaLocalAreaNetwork);
  InternetConnectionController::Initialize();
  // Half a second moves the clock off the moment of Initialize, so the network drops between two
  // polls.
  Step(30);

  Device::OverrideReachability(Reachability::NotReachable);
  // The first entry is the true from Initialize and the second is the loss of connection.
  const double took = StepUntil([&] { return changes.size() == 2; });
  ASSERT_GE(took, 0.0) << "offline never noticed";
  // One poll interval plus two frames for the rounding of the wait to whole frames.
  EXPECT_LE(took, 1.0 + 2.0 / 60) << "the watcher polls once a second";
  EXPECT_EQ(changes.back(), false);

  std::vector<std::string> ran;
  InternetConnectionController::DoAfterConnectionAvailable([&] { ran.push_back("first"); });
  InternetConnectionController::DoAfterConnectionAvailable([&] { ran.push_back("second"); });
  Device::OverrideReachability(Reachability::ReachableViaCarrierDataNetwork);
  Device::OverrideReachability(Reachability::NotReachable);  // a flap between polls is never seen
  // At least one poll falls into these 1.5 s, and it finds the device offline just as before.
  Step(90);
  EXPECT_TRUE(ran.empty());

  Device::OverrideReachability(Reachability::ReachableViaCarrierDataNetwork);
  ASSERT_GE(StepUntil([&] { return !ran.empty(); }), 0.0);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"})) << "in call order, at the change to online";
  // What remains is the fixture's subscription. The actions leave the event while it is being
  // fired, and this must not make the second one miss its turn.
  EXPECT_EQ(InternetConnectionController::StatusChanged.Count(), 1u) << "each ran action unsubscribed itself";

  // Offline again and back: the actions already run stay done.
  Device::OverrideReachability(Reachability::NotReachable);
  ASSERT_GE(StepUntil([&] { return !InternetConnectionController::HasConnection(); }), 0.0);
  Device::OverrideReachability(Reachability::ReachableViaLocalAreaNetwork);
  ASSERT_GE(StepUntil([&] { return InternetConnectionController::HasConnection(); }), 0.0);
  EXPECT_EQ(ran.size(), 2u);
  // Each change was recorded once, so the short flap left no trace.
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(InternetConnectionControllerTest, StartingOfflineThenConnectingRunsThePendingAction) {
  InternetConnectionController::Initialize();  // offline: nothing fires
  // Nothing fires because the state before Initialize already counts as not connected.
  EXPECT_TRUE(changes.empty());
  bool ran = false;
  InternetConnectionController::DoAfterConnectionAvailable([&] { ran = true; });
  Step(90);
  EXPECT_FALSE(ran);
  Device::OverrideReachability(Reachability::ReachableViaLocalAreaNetwork);
  ASSERT_GE(StepUntil([&] { return InternetConnectionController::HasConnection(); }), 0.0);
  // The action runs as part of the same change that makes HasConnection true, so no further frame
  // is needed.
  EXPECT_TRUE(ran);
}
