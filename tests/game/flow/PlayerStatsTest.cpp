// The live and persisted player records and the upgrade purchases, on a real preference store.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "game/flow/GmClientBridge.h"
#include "game/flow/PlayerData.h"
#include "game/flow/PlayerStat.h"
#include "game/flow/UpgradeController.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace {

using platform::Preferences;

// Exercises the two player records together: PlayerStat reads and writes the preference store, and
// PlayerData holds the live values that play and purchases change. Loading goes from the store
// through InitiliazeStats to PlayerStat and then through SetStats to PlayerData, so those two
// calls have to come in that order. SaveStats goes the other way. SetUp collects the level-reached
// reports in a list, and the upgrade tests further down build on the same fixture with small price
// tables.
class PlayerStatsTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Letting go of the store here and again in TearDown keeps one test's preferences out of the
    // next.
    Preferences::SetStore(nullptr);
    GmClientBridge::SetSendLevelReachedEvent([this](int level) { levelReached.push_back(level); });
  }
  void TearDown() override {
    // The handler from SetUp captures this fixture, so it has to go before the fixture does. The
    // steps run in reverse order of SetUp.
    GmClientBridge::Clear();
    Preferences::SetStore(nullptr);
    EngineFixture::TearDown();
  }

  std::vector<int> levelReached;
};

TEST_F(PlayerStatsTest, FreshStoreGetsTheDefaultsWrittenAndLoaded) {
  PlayerStat& stat = PlayerStat::Instance();
  stat.InitiliazeStats();
  // A fallback of -1, which is none of the defaults, shows that the keys were really written.
  EXPECT_EQ(Preferences::GetInt("playerLevel", -1), 1);
  EXPECT_EQ(Preferences::GetInt("playerSubLevel", -1), 1);
  EXPECT_EQ(Preferences::GetInt("currencyAmount", -1), 0);
  EXPECT_EQ(Preferences::GetInt("incomeLevel", -1), 1);
  EXPECT_EQ(Preferences::GetInt("ballSpeedLevel", -1), 1);
  PlayerData::Instance().SetStats();
  const PlayerData& data = PlayerData::Instance();
  EXPECT_EQ(std::vector<int>({data.PlayerLevel, data.PlayerSubLevel, data.CurrencyAmount, data.IncomeLevel,
                              data.BallSpeedLevel}),
            std::vector<int>({1, 1, 0, 1, 1}));
}

TEST_F(PlayerStatsTest, SavedStatsSurviveReopeningTheStoreFile) {
  ck::test::TempDir dir;
  Preferences::OpenInDirectory(dir.Path());
  PlayerStat::Instance().InitiliazeStats();
  PlayerData& data = PlayerData::Instance();
  data.SetStats();
  data.PlayerLevel = 4;
  data.PlayerSubLevel = 2;
  data.CurrencyAmount = 321;
  data.IncomeLevel = 3;
  data.BallSpeedLevel = 5;
  data.SaveStats();

  Preferences::SetStore(nullptr);  // closes the file
  // With the file closed and both records reset, the values can come back only from the file
  // opened again below.
  PlayerData::ResetInstance();
  PlayerStat::ResetInstance();
  Preferences::OpenInDirectory(dir.Path());
  PlayerStat::Instance().InitiliazeStats();
  PlayerData::Instance().SetStats();
  EXPECT_EQ(std::vector<int>({data.PlayerLevel, data.PlayerSubLevel, data.CurrencyAmount, data.IncomeLevel,
                              data.BallSpeedLevel}),
            std::vector<int>({4, 2, 321, 3, 5}));
}

TEST_F(PlayerStatsTest, SavePlayerLevelReportsLevelOneWhileTheStatsShowItAndTheMilestones) {
  struct Case {
    int statLevel;
    int toSet;
    std::vector<int> reported;
  };
  // Two independent reports. Level 1 is reported when the stats field still shows 1, whatever is
  // being saved; the saved value is reported when it is 2, 3 or 5. So {1, 2} gives both with the 1
  // first, {1, 7} just the 1, {9, 2} just the 2, and {3, 4} nothing.
  const std::vector<Case> cases = {
      {1, 1, {1}}, {1, 2, {1, 2}}, {2, 3, {3}}, {3, 4, {}},  {4, 5, {5}},
      {5, 6, {}},  {1, 7, {1}},    {9, 2, {2}}, {3, 50, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stat " << c.statLevel << " toSet " << c.toSet);
    levelReached.clear();
    PlayerStat::Instance().playerLevel = c.statLevel;
    PlayerStat::Instance().SavePlayerLevel(c.toSet);
    EXPECT_EQ(levelReached, c.reported);
    EXPECT_EQ(Preferences::GetInt("playerLevel"), c.toSet);
    EXPECT_EQ(PlayerStat::Instance().playerLevel, c.statLevel) << "saving does not change the field";
  }
}

TEST_F(PlayerStatsTest, SaveStatsNeverStoresALevelBelowTheOneReached) {
  PlayerStat::Instance().playerLevel = 6;  // raised at the win of level 5
  PlayerData::Instance().PlayerLevel = 5;  // still shows the level just won
  // Stores the higher of the two levels, here 6 and not 5, so a save made from the won-level panel
  // cannot lose the win.
  PlayerData::Instance().SaveStats();
  EXPECT_EQ(Preferences::GetInt("playerLevel"), 6);
}

TEST_F(PlayerStatsTest, CoinListsFireOnlyTheirOwnKindEvenForNoChange) {
  int changed = 0, set = 0;
  auto a = PlayerData::CoinChanged.SubscribeScoped([&] { ++changed; });
  auto b = PlayerData::CoinSet.SubscribeScoped([&] { ++set; });
  PlayerData& data = PlayerData::Instance();
  // A change of 0 still fires CoinChanged, which is why the count after the second call is 2.
  data.ChangeCurrencyAmount(0);
  data.ChangeCurrencyAmount(-30);
  EXPECT_EQ(data.CurrencyAmount, -30) << "no lower bound";
  EXPECT_EQ(std::make_pair(changed, set), std::make_pair(2, 0));
  // Sets the value the wallet already has: CoinSet fires all the same and CoinChanged stays at 2.
  data.SetCoin(-30);
  EXPECT_EQ(std::make_pair(changed, set), std::make_pair(2, 1));
}

TEST_F(PlayerStatsTest, CoinsAndLevelsStopAtTheEndsOfThe32BitRange) {
  constexpr int kTop = std::numeric_limits<int>::max();
  constexpr int kBottom = std::numeric_limits<int>::min();
  PlayerData& data = PlayerData::Instance();
  // The sum is clamped, not wrapped: 10 below the top plus 39 would pass it by 29 and stops at the
  // top, and 5 above the bottom minus 10 stops at the bottom. The largest plus the smallest int is
  // -1, which fits and stays as it is.
  const struct {
    int wallet, change, expected;
  } cases[] = {
      {kTop, 39, kTop},  // a claim on a full wallet used to store -2147483609
      {kTop - 10, 39, kTop},
      {kBottom + 5, -10, kBottom},
      {kTop, kBottom, -1},
  };
  for (const auto& c : cases) {
    data.CurrencyAmount = c.wallet;
    data.ChangeCurrencyAmount(c.change);
    EXPECT_EQ(data.CurrencyAmount, c.expected) << c.wallet << " + " << c.change;
  }
  data.PlayerLevel = kTop;
  EXPECT_EQ(data.NextMainLevel(), kTop);
  data.PlayerLevel = 41;
  EXPECT_EQ(data.NextMainLevel(), 42);
}

TEST_F(PlayerStatsTest, StoredLevelsBelowOneLoadAsOneWithAWarningNamingTheKey) {
  Preferences::SetInt("playerLevel", -4);
  Preferences::SetInt("playerSubLevel", 0);
  Preferences::SetInt("currencyAmount", -50);  // coins have no lower bound
  Preferences::SetInt("incomeLevel", std::numeric_limits<int>::min());
  Preferences::SetInt("ballSpeedLevel", 3);
  platform::LogCapture capture;
  PlayerStat& stat = PlayerStat::Instance();
  stat.InitiliazeStats();
  EXPECT_EQ(std::vector<int>({stat.playerLevel, stat.playerSubLevel, stat.currencyAmount, stat.incomeLevel,
                              stat.ballSpeedLevel}),
            std::vector<int>({1, 1, -50, 1, 3}));
  const auto warnings = capture.Texts(platform::LogChannel::Warning);
  // Three of the five values are levels below 1. The negative coins are accepted as stored and the
  // ball speed of 3 is valid, so neither gives a warning; the warnings follow the order of the
  // keys.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("\"playerLevel\" is -4"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("\"playerSubLevel\""), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[2].find("\"incomeLevel\""), std::string::npos) << warnings[2];
}

class UpgradeTest : public PlayerStatsTest {
 protected:
  void SetUp() override {
    PlayerStatsTest::SetUp();
    upgrades = &platform::GameObject::Create("Upgrades").AddComponent<UpgradeController>();
    // Each entry is a price and a coefficient, with index 0 for level 1. Going from level n to n +
    // 1 costs the price at index n, so the first entry's price of 0 is not charged.
    upgrades->income = {{0, 25}, {100, 30}, {250, 40}};
    upgrades->ballSpeed = {{0, 10}, {80, 12}};
  }

  struct Fired {
    int income = 0, ballSpeed = 0, insufficient = 0, coinChanged = 0;
  };
  // Counts only what fires during the action, because the subscriptions last no longer than this
  // call. Coins set up beforehand therefore do not show in the result.
  Fired Watch(const std::function<void()>& action) {
    Fired fired;
    auto a = UpgradeController::IncomeUpgraded.SubscribeScoped([&] { ++fired.income; });
    auto b = UpgradeController::BallSpeedUpgraded.SubscribeScoped([&] { ++fired.ballSpeed; });
    auto c = UpgradeController::InsufficientFundOccured.SubscribeScoped([&] { ++fired.insufficient; });
    auto d = PlayerData::CoinChanged.SubscribeScoped([&] { ++fired.coinChanged; });
    action();
    return fired;
  }

  UpgradeController* upgrades = nullptr;
};

TEST_F(UpgradeTest, EachLevelCostsThePriceOfTheNextEntryUpToTheTableEnd) {
  PlayerData& data = PlayerData::Instance();
  // The first purchase costs 100 and leaves 250, the second costs 250 and leaves 0, so a wallet
  // that exactly equals the price is enough.
  data.CurrencyAmount = 350;  // exactly both prices
  Fired fired = Watch([&] {
    EXPECT_TRUE(upgrades->TryAndIncreaseIncomeLevel());
    EXPECT_EQ(data.CurrencyAmount, 250);
    EXPECT_TRUE(upgrades->TryAndIncreaseIncomeLevel());
  });
  EXPECT_EQ(data.CurrencyAmount, 0);
  EXPECT_EQ(data.IncomeLevel, 3);
  EXPECT_TRUE(upgrades->IsIncomeLevelMax());
  EXPECT_EQ(fired.income, 2);
  EXPECT_EQ(fired.coinChanged, 2);

  // Plenty of coins, so the refusal can come only from the end of the table and not from the
  // price.
  data.CurrencyAmount = 10000;
  Fired atMax = Watch([&] { EXPECT_FALSE(upgrades->TryAndIncreaseIncomeLevel()); });
  EXPECT_EQ(atMax.income + atMax.insufficient + atMax.coinChanged, 0) << "nothing fires at the maximum";
  EXPECT_EQ(data.CurrencyAmount, 10000);
}

TEST_F(UpgradeTest, OneCoinTooFewRefusesOnceAndChangesNothing) {
  PlayerData& data = PlayerData::Instance();
  // The next ball speed level costs 80. The refusal raises the insufficient-fund event once and
  // leaves the wallet and level alone.
  data.CurrencyAmount = 79;
  Fired fired = Watch([&] { EXPECT_FALSE(upgrades->TryAndIncreaseBallSpeedLevel()); });
  EXPECT_EQ(fired.insufficient, 1);
  EXPECT_EQ(fired.ballSpeed + fired.coinChanged, 0);
  EXPECT_EQ(data.CurrencyAmount, 79);
  EXPECT_EQ(data.BallSpeedLevel, 1);
  EXPECT_FALSE(upgrades->IsBallSpeedLevelMax());
}

TEST_F(UpgradeTest, ALevelOutsideTheTableFromADamagedStoreIsRefusedNotRead) {
  // A level of -3 would index before the start of the table, so the purchase is refused even
  // though 1000 coins would pay for any entry.
  PlayerData::Instance().IncomeLevel = -3;
  PlayerData::Instance().CurrencyAmount = 1000;
  EXPECT_FALSE(upgrades->TryAndIncreaseIncomeLevel());
  EXPECT_EQ(PlayerData::Instance().CurrencyAmount, 1000);
  // Reading a coefficient is more lenient than buying: level 99 falls back to the last entry's 40,
  // and an empty table gives 0.
  EXPECT_FLOAT_EQ(UpgradeController::CoefForLevel(upgrades->income, 99, "income"), 40.0f);
  EXPECT_FLOAT_EQ(UpgradeController::CoefForLevel({}, 1, "income"), 0.0f);
}

}  // namespace
