#include "platform/state/ProcessState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Holders made in an order unlike their places: the list must not care which came first.
TEST(ProcessStateTest, ResetsFromTheHighestPlaceDownWhateverOrderTheHoldersWereMadeIn) {
  Calls().clear();
  platform::ProcessState::Register({"test.b-middle", 500, [] { Calls().push_back("middle"); }});
  platform::ProcessState::Register({"test.c-high", 900, [] { Calls().push_back("high"); }});
  platform::ProcessState::Register({"test.a-low", 100, [] { Calls().push_back("low"); }});
  // Same place: the name decides.
  platform::ProcessState::Register({"test.b-middle-too", 500, [] { Calls().push_back("middle too"); }});

  platform::ProcessState::ResetAll();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"high", "middle too", "middle", "low"}));

  const auto names = platform::ProcessState::Names();
  auto at = [&names](const char* name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_LT(at("test.a-low"), at("test.b-middle"));
  EXPECT_LT(at("test.b-middle"), at("test.b-middle-too"));
  EXPECT_LT(at("test.b-middle-too"), at("test.c-high"));
}

TEST(ProcessStateTest, RegisteringAgainKeepsOneHolderAndShutdownRunsOnce) {
  static int resets = 0, shutdowns = 0;
  const platform::StateHolderDef def{"test.twice", 700, [] { ++resets; }, [] { ++shutdowns; }};
  platform::ProcessState::Register(def);
  platform::ProcessState::Register(def);
  const auto names = platform::ProcessState::Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "test.twice"), 1);

  platform::ProcessState::ResetAll();
  EXPECT_EQ(resets, 1);
  platform::ProcessState::ShutdownAll();
  platform::ProcessState::ShutdownAll();
  EXPECT_EQ(shutdowns, 1) << "a holder is shut down once per process";
}

// A reset may make another holder (a routine stopped by a reset starts a new one, say): it is kept,
// and the running reset goes on over the list it started with.
TEST(ProcessStateTest, AHolderMadeDuringAResetJoinsTheList) {
  static bool madeLate = false;
  platform::ProcessState::Register(
      {"test.maker", 600, [] {
         platform::ProcessState::Register({"test.made-late", 650, [] { madeLate = true; }});
       }});
  platform::ProcessState::ResetAll();
  EXPECT_FALSE(madeLate);
  platform::ProcessState::ResetAll();
  EXPECT_TRUE(madeLate);
}

}  // namespace
