// The game's debug options page, used through the panel's own inputs (what its steppers and buttons
// ask for, and what a replay file asks for) on the real scene.
#include "game/debug/DebugOptions.h"

#include <gtest/gtest.h>

#include "game/ui/GameOverPanel.h"
#include "platform/debugui/DebugPanel.h"
#include "tests/support/GameHarness.h"

namespace {

using ck::test::GameHarness;
using platform::DebugInput;
using platform::DebugPanel;
using platform::Preferences;

// Drives the options page by queued requests, then checks where a change can show: the live player
// record, the stored preferences, the current level and the events fired. Each test calls
// BootWithOptions before its first request, as that registers the page. Set and Press each queue
// one request and run one frame, so its direct effect can be checked right after; a level change
// or the won panel is waited for separately. Preferences written before the boot become the live
// player's starting values.
class DebugOptionsTest : public ::testing::Test {
 protected:
  void BootWithOptions() {
    ASSERT_TRUE(game.Boot());
    DebugOptions::OnStartup();
    ASSERT_TRUE(game.WaitForClearScreen());
  }
  // As the panel's widgets do: asked now, applied in the next frame's input step.
  void Set(const std::string& property, int value) {
    DebugPanel::Request({DebugInput::Kind::Set, property, value});
    game.Step();
  }
  void Press(const std::string& action) {
    DebugPanel::Request({DebugInput::Kind::Press, action, 0});
    game.Step();
  }
  static LevelController& Controller() { return *LevelController::instance(); }
  static int LiveLevels() {
    int count = 0;
    platform::ForEachLiveObject([&](platform::GameObject& object) {
      // An object already being destroyed can still be visited, so a level on its way out is not
      // counted.
      if (object.GetComponent<LevelBehaviour>() && !object.DestroyBegun()) ++count;
    });
    return count;
  }
  static std::string LevelName() {
    return Controller().CurrentLevel ? Controller().CurrentLevel->GetGameObject().Name() : "";
  }

  GameHarness game;
};

TEST_F(DebugOptionsTest, ThePageShowsItsTwoSteppersAndFourButtonsByCategory) {
  BootWithOptions();
  ASSERT_NE(DebugOptions::Current, nullptr);
  const auto containers = DebugPanel::Containers();
  ASSERT_EQ(containers.size(), 1u);
  const platform::DebugOptionsContainer& page = *containers[0];
  ASSERT_EQ(page.properties.size(), 2u);
  EXPECT_EQ(page.properties[0].name, "TargetLevelNo");
  EXPECT_EQ(page.properties[0].step, 1);
  EXPECT_EQ(page.properties[1].name, "coinAmount");
  EXPECT_EQ(page.properties[1].step, 10);
  for (const auto& property : page.properties) EXPECT_EQ(property.category, "Properties");
  std::vector<std::string> actions;
  for (const auto& action : page.actions) {
    EXPECT_EQ(action.category, "Utilities");
    actions.push_back(action.name);
  }
  EXPECT_EQ(actions, (std::vector<std::string>{"LoadLevel", "ScoreGoal", "AddCoin", "ResetPlayerPrefs"}));
  EXPECT_EQ(DebugPanel::Get("TargetLevelNo"), 0);
  EXPECT_EQ(DebugPanel::Get("coinAmount"), 0);

  DebugOptions* first = DebugOptions::Current;
  DebugOptions::OnStartup();
  EXPECT_EQ(DebugOptions::Current, first) << "start-up registration runs once";
  EXPECT_EQ(DebugPanel::Containers().size(), 1u);
}

// LoadLevel goes through the level controller's change of level: below 2 is level 1, and a level past
// the list's end takes its template by the looping rule (index (level - 1 + 4) mod N once looping).
TEST_F(DebugOptionsTest, LoadLevelJumpsToTheTargetLevelThroughTheLoopingRule) {
  BootWithOptions();
  const std::vector<std::string> levels = Controller().Levels();
  const int n = static_cast<int>(levels.size());
  ASSERT_GT(n, 0);
  // Works out the expected name independently of the controller. With ten levels in the list,
  // level 10 takes index 9, level 11 is the first to loop and takes (10 + 4) % 10 = 4, and level
  // 25 takes (24 + 4) % 10 = 8.
  auto templateOf = [&](int level) {
    const bool looping = level - 1 >= n;
    return "Level_" + levels[static_cast<size_t>((level - 1 + (looping ? 4 : 0)) % n)];
  };
  struct Case {
    int target, level;
  };
  // Run in this order in one session, so each load also has to replace the level left by the case
  // before, even where both are level 1. The last case is the first level past the end, whatever
  // the list's length, with index 4 % n.
  for (const Case c : {Case{25, 25}, Case{0, 1}, Case{1, 1}, Case{-3, 1}, Case{n + 1, n + 1}}) {
    Set("TargetLevelNo", c.target);
    // The option keeps the number as entered, -3 included; raising it to 1 is left to LoadLevel.
    EXPECT_EQ(DebugOptions::Current->TargetLevelNo(), c.target);
    Press("LoadLevel");
    ASSERT_TRUE(game.WaitForClearScreen()) << "target " << c.target;
    EXPECT_EQ(PlayerData::Instance().PlayerLevel, c.level) << "target " << c.target;
    EXPECT_EQ(PlayerData::Instance().PlayerSubLevel, 1);
    EXPECT_EQ(LevelName(), templateOf(c.level)) << "target " << c.target;
    EXPECT_EQ(LiveLevels(), 1) << "the level before was removed";
  }
}

TEST_F(DebugOptionsTest, ScoreGoalOnTheLastSubLevelRaisesTheStoredLevelAndOpensTheWonPanel) {
  BootWithOptions();  // level 1: two sub-levels
  std::vector<bool> completed;
  auto watch = LevelController::MainLevelCompleted.SubscribeScoped([&](bool ok) { completed.push_back(ok); });
  Press("ScoreGoal");
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(PlayerData::Instance().PlayerSubLevel, 2) << "a goal before the last sub-level shows the next";
  EXPECT_TRUE(completed.empty());
  EXPECT_EQ(Preferences::GetInt("playerLevel"), 1);

  // The sub-level is now the last, so this goal completes the level. The stored level moves to 2
  // while the live one stays at 1, so the store is one ahead until the panel acts.
  Press("ScoreGoal");
  EXPECT_EQ(completed, (std::vector<bool>{true}));
  EXPECT_EQ(Preferences::GetInt("playerLevel"), 2);
  EXPECT_EQ(PlayerData::Instance().PlayerLevel, 1) << "the panel advances the level, not the goal";
  GameOverPanel* panel = nullptr;
  ASSERT_TRUE(game.RunUntil([&] {
    panel = platform::FindFirst<GameOverPanel>();
    return panel != nullptr;
  }));
  EXPECT_EQ(panel->_levelCompleteMessage->GetText(), "LEVEL 1\nCOMPLETED!");
  EXPECT_EQ(panel->ResultEarnedAmount(), 40);
}

TEST_F(DebugOptionsTest, AddCoinAddsTheAmountAndFiresCoinChangedEvenForNothing) {
  BootWithOptions();
  int changed = 0, set = 0;
  auto watchChange = PlayerData::CoinChanged.SubscribeScoped([&] { ++changed; });
  auto watchSet = PlayerData::CoinSet.SubscribeScoped([&] { ++set; });
  struct Case {
    int amount, balance;
  };
  // The balance carries over from case to case: 0, then 0 + 120 = 120, then 120 - 30 = 90. A
  // negative amount takes coins away.
  for (const Case c : {Case{0, 0}, Case{120, 120}, Case{-30, 90}}) {
    Set("coinAmount", c.amount);
    // Read after Set, so only what the press fires is counted.
    const int before = changed;
    Press("AddCoin");
    EXPECT_EQ(changed, before + 1) << "amount " << c.amount;
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount, c.balance) << "amount " << c.amount;
  }
  EXPECT_EQ(set, 0);
}

TEST_F(DebugOptionsTest, ResetPlayerPrefsWipesTheStoreButNotTheLivePlayerWhomTheNextSaveWritesBack) {
  // Written before the boot, so that the player record is loaded with 3 and 75 and differs from
  // the fresh-start values of 1 and 0.
  Preferences::SetInt("playerLevel", 3);
  Preferences::SetInt("currencyAmount", 75);
  BootWithOptions();
  Press("ResetPlayerPrefs");
  for (const char* key :
       {"playerLevel", "playerSubLevel", "currencyAmount", "incomeLevel", "ballSpeedLevel"}) {
    EXPECT_FALSE(Preferences::HasKey(key)) << key;
  }
  EXPECT_EQ(PlayerData::Instance().PlayerLevel, 3) << "the live record is untouched";
  EXPECT_EQ(PlayerData::Instance().CurrencyAmount, 75);

  game.RaisePause(true);  // the next save writes all five back from memory
  EXPECT_EQ(Preferences::GetInt("playerLevel"), 3);
  EXPECT_EQ(Preferences::GetInt("currencyAmount"), 75);
  // This test never sets these three, so the save writes out the live record's starting values.
  EXPECT_EQ(Preferences::GetInt("playerSubLevel"), 1);
  EXPECT_EQ(Preferences::GetInt("incomeLevel"), 1);
  EXPECT_EQ(Preferences::GetInt("ballSpeedLevel"), 1);

  // Wiped again and the process killed before any save: a fresh start is level 1 with no coins.
  Press("ResetPlayerPrefs");
  // If Kill saved on the way out, the live 3 and 75 would be written back and the checks below
  // would fail.
  game.Kill();
  ASSERT_TRUE(game.Boot());
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(PlayerData::Instance().PlayerLevel, 1);
  EXPECT_EQ(PlayerData::Instance().CurrencyAmount, 0);
}

TEST_F(DebugOptionsTest, ChangeNotificationReachesTheClassListThenTheStandardOneOnlyWhenAsked) {
  BootWithOptions();
  DebugOptions& options = *DebugOptions::Current;
  Set("coinAmount", 50);
  EXPECT_EQ(DebugPanel::ChangeReports(), 0) << "the setters do not notify";

  // Both listeners write to one list, so the comparison below checks their order as well as that
  // each ran once.
  std::vector<std::string> heard;
  auto own = options.PropertyChanged.SubscribeScoped([&](DebugOptions* sender, std::string_view name) {
    EXPECT_EQ(sender, &options);
    heard.push_back("own " + std::string(name));
  });
  auto standard = options.NotifyPropertyChanged.SubscribeScoped(
      [&](const PropertyChangedEventArgs& args) { heard.push_back("standard " + args.PropertyName); });
  options.OnPropertyChanged("coinAmount");
  EXPECT_EQ(heard, (std::vector<std::string>{"own coinAmount", "standard coinAmount"}));
  EXPECT_EQ(DebugPanel::LastChanged(), "coinAmount") << "the panel listens to the class's list";
  // One call, one report: the panel would count two if it listened to both lists.
  EXPECT_EQ(DebugPanel::ChangeReports(), 1);
}

}  // namespace
