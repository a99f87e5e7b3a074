// The upgrade panel in the real scene, through taps on its buttons.
#include <gtest/gtest.h>

#include <string>

#include "game/play/ShootingController.h"
#include "game/ui/CurrencyElement.h"
#include "platform/core/Transform.h"
#include "platform/prefs/Preferences.h"
#include "platform/tween/Tweens.h"
#include "tests/game/ui/InterfaceHarness.h"

namespace {

using ck::test::InterfaceHarness;
using Game::Scripts::Views::Elements::CurrencyElement;

class UpgradePanelTest : public ::testing::Test {
 protected:
  // Goes through the manager's reference, so the panel can be reached even while it is closed. It
  // needs a booted scene.
  UpgradePanel& Panel() { return *platform::FindFirst<PanelManager>()->upgradePanel; }
  std::string IncomePrice() { return InterfaceHarness::TextOf(Panel().incomeButtonPriceText); }
  std::string SpeedPrice() { return InterfaceHarness::TextOf(Panel().speedButtonPriceText); }

  InterfaceHarness game;
};

TEST_F(UpgradePanelTest, OpensOnTheLevelLoadWithTheNextPricesAndClosesOnTheFirstDrawing) {
  game.BootAndSettle();
  EXPECT_TRUE(Panel().GetGameObject().ActiveSelf());
  // The entry at the current level's index is the next purchase: levels 1 -> 2.
  EXPECT_EQ(IncomePrice(), std::to_string(game.Upgrades().income[1].price));
  EXPECT_EQ(SpeedPrice(), std::to_string(game.Upgrades().ballSpeed[1].price));
  // The event stands in for a real drag, since the panel closes on the start of a drawing and not
  // on a shot.
  ShootingController::drawingStarted.Invoke();
  EXPECT_FALSE(Panel().GetGameObject().ActiveSelf());
}

TEST_F(UpgradePanelTest, ABuyRaisesTheLevelChargesThePriceAndShowsTheNextPrice) {
  // The stored amount has to cover both purchases below, as the second is paid from what the first
  // leaves.
  platform::Preferences::SetInt("currencyAmount", 500);
  game.BootAndSettle();
  const int price = game.Upgrades().income[1].price;
  ASSERT_TRUE(game.Press(Panel().upgradeIncomeButton.Get()));
  EXPECT_EQ(game.Data().IncomeLevel, 2);
  EXPECT_EQ(game.Data().CurrencyAmount, 500 - price);
  // After the purchase the level is 2, so the label has moved on to the entry with index 2.
  EXPECT_EQ(IncomePrice(), std::to_string(game.Upgrades().income[2].price));

  const int speedPrice = game.Upgrades().ballSpeed[1].price;
  ASSERT_TRUE(game.Press(Panel().upgradeSpeedButton.Get()));
  EXPECT_EQ(game.Data().BallSpeedLevel, 2);
  EXPECT_EQ(game.Data().CurrencyAmount, 500 - price - speedPrice);
  EXPECT_EQ(SpeedPrice(), std::to_string(game.Upgrades().ballSpeed[2].price));
}

TEST_F(UpgradePanelTest, PricesAreShownInPlainDigitsAndTheCapShowsMaxAndTakesNoTaps) {
  game.BootAndSettle();
  UpgradeController& upgrades = game.Upgrades();
  ASSERT_GT(upgrades.income.size(), 8u);
  // The level is set behind the panel's back, so Open is called again to make it refresh its
  // prices.
  game.Data().IncomeLevel = 7;
  Panel().Open();
  EXPECT_EQ(IncomePrice(), std::to_string(upgrades.income[7].price)) << "no thousands grouping";
  // Makes the check above meaningful: only from four digits on would grouping show, as in 1,000
  // against 1000.
  ASSERT_GE(upgrades.income[7].price, 1000) << "the table should hold a price of four digits here";

  // A level equal to the table's size is the cap: with ten entries the last index is 9, so level
  // 10 has no next price to look up.
  game.Data().IncomeLevel = static_cast<int>(upgrades.income.size());
  game.Data().BallSpeedLevel = static_cast<int>(upgrades.ballSpeed.size());
  // With this many coins, a refusal below can come only from the cap and not from a lack of money.
  game.Data().CurrencyAmount = 1000000;
  Panel().Open();
  EXPECT_EQ(IncomePrice(), "MAX");
  EXPECT_EQ(SpeedPrice(), "MAX");
  EXPECT_FALSE(Panel().upgradeIncomeButton->IsInteractable());
  // False means the button did not take the tap at all, unlike a purchase without enough coins,
  // where the tap is taken and then refused.
  EXPECT_FALSE(game.Press(Panel().upgradeIncomeButton.Get()));
  EXPECT_FALSE(game.Press(Panel().upgradeSpeedButton.Get()));
  EXPECT_EQ(game.Data().IncomeLevel, static_cast<int>(upgrades.income.size()));
  EXPECT_EQ(game.Data().CurrencyAmount, 1000000);
}

TEST_F(UpgradePanelTest, APurchaseWithoutEnoughCoinsIsRefusedWhileTheCounterShakes) {
  platform::Preferences::SetInt("currencyAmount", 10);
  game.BootAndSettle();
  CurrencyElement& counter = InterfaceHarness::Find<CurrencyElement>();
  platform::Transform& container = counter._coinContainer->GetTransform();
  // Kept to show that a refused purchase leaves the price label alone.
  const std::string labelBefore = IncomePrice();

  ASSERT_TRUE(game.Press(Panel().upgradeIncomeButton.Get())) << "the button still takes the tap";
  EXPECT_EQ(game.Data().IncomeLevel, 1);
  EXPECT_EQ(game.Data().CurrencyAmount, 10);
  EXPECT_EQ(IncomePrice(), labelBefore);
  EXPECT_TRUE(Panel().upgradeIncomeButton->IsInteractable());
  EXPECT_EQ(InterfaceHarness::TextOf(counter._currencyText), "10");

  // Tweens are looked up by the object they move, here the transform of the coin container.
  EXPECT_TRUE(platform::Tweens::IsTweening(&container));
  game.Step(3);
  EXPECT_GT(std::abs(container.LocalEulerAngles().z - 0.0f), 0.5f) << "turned off its rest";
  // Together with the three frames before, this outlasts the 0.3 s shake.
  game.RunSeconds(0.35);
  EXPECT_FALSE(platform::Tweens::IsTweening(&container));
  // In a unit quaternion w is the cosine of half the angle, so w near 1 means no turn about any
  // axis. The tolerance of 1e-5 allows about half a degree.
  EXPECT_NEAR(container.LocalRotation().w, 1.0f, 1e-5f) << "back at rest after 0.3 s";
}

}  // namespace
