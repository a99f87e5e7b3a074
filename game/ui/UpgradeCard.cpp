/*
 * Keeps one upgrade card in step with the player's coins and level by polling: each late update in
 * which the card's image is active reads PlayerData and the UpgradeController's tables afresh, so
 * a purchase or a coin change does not have to notify it.
 */
#include "game/ui/UpgradeCard.h"

#include "game/flow/PlayerData.h"
#include "game/flow/UpgradeController.h"

std::string UpgradeCard::LevelLabel(int level) {
  return "LV " + std::to_string(level);
}

void UpgradeCard::LateUpdate() {
  if (cardImage && cardImage->GetGameObject().ActiveInHierarchy()) Refresh();
}

void UpgradeCard::Refresh() {
  const UpgradeController* upgrades = UpgradeController::instance();
  if (!upgrades) return;
  const PlayerData& player = PlayerData::Instance();
  const bool income = skill == kIncome;
  const int level = income ? player.IncomeLevel : player.BallSpeedLevel;
  const auto& table = income ? upgrades->income : upgrades->ballSpeed;
  const bool isMax = income ? upgrades->IsIncomeLevelMax() : upgrades->IsBallSpeedLevelMax();
  // _shownLevel starts at -1, so level 0 is still written the first time; after that the text is
  // rebuilt on a change of level alone.
  if (level != _shownLevel && levelText) {
    levelText->SetText(LevelLabel(level));
    _shownLevel = level;
  }
  // At the top level nothing is for sale; the panel dims the card's button itself.
  bool affordable = true;
  // At level 2 the coins are compared with table[2].price, and having exactly that many is enough.
  if (!isMax && level >= 0 && level < static_cast<int>(table.size())) {
    affordable = player.CurrencyAmount >= table[static_cast<size_t>(level)].price;
  }
  _affordable = affordable;
  if (cardImage) cardImage->SetColor(affordable ? affordableColor : unaffordableColor);
  if (priceText) priceText->SetColor(affordable ? affordablePriceColor : unaffordablePriceColor);
}
