// The upgrade cards' faces on the real scene: the level reached, and grey while the next level costs
// more than the player has, without taking away the refusal.
#include "game/ui/UpgradeCard.h"

#include <gtest/gtest.h>

#include "tests/game/ui/InterfaceHarness.h"

namespace {

using ck::test::InterfaceHarness;

// The cards all sit on one object, so they are told apart by their skill and not by an object
// name.
UpgradeCard& Card(const std::string& skill) {
  for (UpgradeCard* card : InterfaceHarness::Object("GameFeel").GetComponents<UpgradeCard>()) {
    if (card->skill == skill) return *card;
  }
  ADD_FAILURE() << "no card for " << skill;
  return *static_cast<UpgradeCard*>(nullptr);
}

TEST(UpgradeCard, ShowsTheLevelAndGreysOutUntilTheNextLevelIsAffordable) {
  InterfaceHarness game;
  game.BootAndSettle();
  UpgradeCard& income = Card(UpgradeCard::kIncome);
  UpgradeCard& speed = Card(UpgradeCard::kBallSpeed);
  // At level 1 the entry with index 1 holds the price of level 2, which is the price the card
  // compares with the coins.
  const int incomePrice = game.Upgrades().income[1].price;
  const int speedPrice = game.Upgrades().ballSpeed[1].price;
  // If speed were the cheaper one, the middle case below, with income affordable and speed not,
  // could not hold.
  ASSERT_LT(incomePrice, speedPrice) << "the cases below need the income level to be the cheaper one";
  EXPECT_EQ(income.levelText->GetText(), "LV 1");
  EXPECT_FALSE(income.ShowsAffordable());
  EXPECT_EQ(income.cardImage->GetColor(), income.unaffordableColor);

  int refusals = 0;
  auto watch = UpgradeController::InsufficientFundOccured.SubscribeScoped([&] { ++refusals; });
  EXPECT_TRUE(game.Press(game.Object("IncomeButton").GetComponent<platform::ui::Button>()));
  EXPECT_EQ(refusals, 1) << "a grey card still takes the tap, and the purchase is refused";

  struct Case {
    int coins;
    bool incomeAffordable, speedAffordable;
  };
  // One coin short is still grey and the exact price is enough. With an income price of 50, for
  // example, 49 coins leave the card grey and 50 light it up.
  for (const Case c :
       {Case{incomePrice - 1, false, false}, Case{incomePrice, true, false}, Case{speedPrice, true, true}}) {
    game.Data().SetCoin(c.coins);
    // The cards are given a frame to take up the new amount before their faces are read.
    game.Step();
    EXPECT_EQ(income.ShowsAffordable(), c.incomeAffordable) << c.coins << " coins";
    EXPECT_EQ(speed.ShowsAffordable(), c.speedAffordable) << c.coins << " coins";
    EXPECT_EQ(speed.cardImage->GetColor(),
              c.speedAffordable ? speed.affordableColor : speed.unaffordableColor);
  }
  // The last case left the player with the speed price, which is above the income price, so this
  // time the same tap buys.
  EXPECT_TRUE(game.Press(game.Object("IncomeButton").GetComponent<platform::ui::Button>()));
  EXPECT_EQ(income.levelText->GetText(), "LV 2");
}

}  // namespace
