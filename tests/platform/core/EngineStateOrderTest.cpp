// The engine's own holders sit in their fixed places, and an engine reset goes through the one list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"
#include "platform/time/Time.h"

namespace {

// Checks the order of the process-wide state holders, first by their positions in the list of
// names and then by letting callbacks record when a reset reaches them. The holders are touched
// before the names are read, in the order scenes, time, routines, while the expected places are
// time, routines, scenes.
TEST(EngineStateOrderTest, TheEnginesHoldersAreListedInTheirFixedOrder) {
  // Used in an order unlike their places.
  (void)platform::SceneManager::ActiveSceneName();
  (void)platform::Time::FrameCount();
  platform::RoutineScheduler::Reset();
  const auto names = platform::ProcessState::Names();
  auto at = [&names](const char* name) {
    auto found = std::find(names.begin(), names.end(), name);
    EXPECT_NE(found, names.end()) << name;
    // A missing name is reported above but does not stop the lambda, which then returns the size
    // of the list.
    return found - names.begin();
  };
  EXPECT_LT(at("platform.time"), at("platform.routines"));
  EXPECT_LT(at("platform.routines"), at("platform.scenes"));
}

TEST(EngineStateOrderTest, AnEngineResetResetsEveryHolderInOrder) {
  // Static because the callbacks are not removed here: a later reset may run them after this test
  // has returned, when a local vector would be gone.
  static std::vector<int> seen;
  seen.clear();
  platform::ProcessState::Register({"test.application", platform::kApplicationStateOrderBase + 1,
                                    [] { seen.push_back(platform::kApplicationStateOrderBase); }});
  platform::ProcessState::Register({"test.library", platform::kLibraryStateOrderBase + 1,
                                    [] { seen.push_back(platform::kLibraryStateOrderBase); }});
  platform::Engine::Reset();
  EXPECT_EQ(seen, (std::vector<int>{platform::kApplicationStateOrderBase, platform::kLibraryStateOrderBase}));
}

}  // namespace
