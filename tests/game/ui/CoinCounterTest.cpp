// The coin counter of the real scene following the balance.
#include <gtest/gtest.h>

#include <string>

#include "game/ui/CurrencyElement.h"
#include "game/ui/KiloFormatter.h"
#include "platform/core/Transform.h"
#include "platform/prefs/Preferences.h"
#include "platform/tween/Tweens.h"
#include "tests/game/ui/InterfaceHarness.h"

namespace {

using ck::test::InterfaceHarness;
using Game::Scripts::Views::Elements::CurrencyElement;

// Drives the coin counter from the stored balance and from changes to the player data, then
// compares its label with _currentCoin, the balance it has settled on. A change starts a count of
// about a second: the label moves through it while _currentCoin keeps the old balance until the
// end. Boot has to come first in a test, because counter is null before it.
class CoinCounterTest : public ::testing::Test {
 protected:
  void Boot(int coins) {
    // The balance goes into the store before the scene boots, so the label can start from it.
    platform::Preferences::SetInt("currencyAmount", coins);
    game.BootAndSettle();
    counter = &InterfaceHarness::Find<CurrencyElement>();
  }
  std::string Label() { return InterfaceHarness::TextOf(counter->_currencyText); }

  InterfaceHarness game;
  CurrencyElement* counter = nullptr;
};

TEST_F(CoinCounterTest, StartsAtTheStoredBalanceAndCountsToEachNewOne) {
  Boot(12500);
  EXPECT_EQ(Label(), "12.5K");
  EXPECT_EQ(counter->_currentCoin, 12500);
  game.Data().ChangeCurrencyAmount(-3000);
  // At 0.3 s the count is under way, so the label shows neither end; 1.1 s after the change it has
  // settled.
  game.RunSeconds(0.3);
  EXPECT_NE(Label(), "12.5K");
  EXPECT_NE(Label(), "9.500");
  game.RunSeconds(0.8);
  EXPECT_EQ(Label(), "9.500");
  EXPECT_EQ(counter->_currentCoin, 9500);
}

TEST_F(CoinCounterTest, TwoChangesWithinASecondBothCountFromTheBalanceBeforeTheFirst) {
  Boot(1000);
  game.Data().ChangeCurrencyAmount(500);
  game.RunSeconds(0.5);
  ASSERT_EQ(counter->_currentCoin, 1000) << "not settled yet";
  game.Data().ChangeCurrencyAmount(500);
  game.Step();
  // The second count restarts from 1000, so the label drops back below what the first had reached.
  const int shownAfterSecondStart = std::stoi(Label().erase(1, 1));
  // Erasing the character at index 1 removes the dot, so a label such as "1.250" is compared as
  // 1250.
  EXPECT_LT(shownAfterSecondStart, 1300);
  game.RunSeconds(1.1);
  EXPECT_EQ(Label(), "2.000") << "the count started last ends last";
  EXPECT_EQ(counter->_currentCoin, 2000);
}

TEST_F(CoinCounterTest, ABalanceSetWithoutAnimationShowsPlainDigitsUntilTheNextChange) {
  Boot(0);
  game.Data().SetCoin(12500);
  EXPECT_EQ(Label(), "12500");
  EXPECT_EQ(counter->_currentCoin, 0) << "the settled balance is not moved";
  // The change builds on the balance that was set, not on the settled 0: 12500 + 100 = 12600,
  // shown as "12.6K".
  game.Data().ChangeCurrencyAmount(100);
  game.RunSeconds(1.1);
  EXPECT_EQ(Label(), "12.6K");
}

TEST_F(CoinCounterTest, ASecondShakeCompletesTheFirstAndRunsItsFullLength) {
  Boot(0);
  platform::Transform& container = counter->_coinContainer->GetTransform();
  counter->ShakeElement();
  game.RunSeconds(0.2);
  counter->ShakeElement();
  game.RunSeconds(0.2);
  EXPECT_TRUE(platform::Tweens::IsTweening(&container)) << "0.4 s after the first, 0.2 s into the second";
  game.RunSeconds(0.15);
  EXPECT_FALSE(platform::Tweens::IsTweening(&container));
  // A w of 1 is the identity rotation, so the shake that was cut short leaves no tilt behind.
  EXPECT_NEAR(container.LocalRotation().w, 1.0f, 1e-5f);
}

}  // namespace
