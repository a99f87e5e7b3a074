/*
 * Shows the price of the next income and ball speed level and passes button taps on to the
 * UpgradeController, which decides whether the purchase goes through. Both skills share
 * UpdateButton, which picks between the price at the current level and the MAX label. A price is
 * rewritten when the panel opens and after a successful purchase, not every frame.
 */
#include "game/ui/UpgradePanel.h"

#include <string>

#include "game/flow/PlayerData.h"
#include "game/flow/UpgradeController.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"

void UpgradePanel::Open() {
  GetGameObject().SetActive(true);
  UpdateSpeedButton();
  UpdateIncomeButton();
}

void UpgradePanel::Close() {
  GetGameObject().SetActive(false);
}

void UpgradePanel::UpdateIncomeButton() {
  UpgradeController* upgrades = UpgradeController::instance();
  if (!upgrades) return;
  UpdateButton(upgrades->IsIncomeLevelMax(), upgrades->income, PlayerData::Instance().IncomeLevel,
               upgradeIncomeButton.Get(), incomeButtonPriceText.Get());
}

void UpgradePanel::UpdateSpeedButton() {
  UpgradeController* upgrades = UpgradeController::instance();
  if (!upgrades) return;
  UpdateButton(upgrades->IsBallSpeedLevelMax(), upgrades->ballSpeed, PlayerData::Instance().BallSpeedLevel,
               upgradeSpeedButton.Get(), speedButtonPriceText.Get());
}

// The entry at the current level's index is the price of the next purchase.
void UpgradePanel::UpdateButton(bool isMax, const std::vector<UpgradableSkill>& table, std::int32_t level,
                                platform::ui::Button* button, platform::ui::Text* priceText) {
  // Tested before the range check, so a skill at its top level shows MAX and does not look for a
  // price or log an error.
  if (isMax) {
    if (priceText) priceText->SetText(kMaxLabel);
    if (button) button->SetInteractable(false);
    return;
  }
  if (level < 0 || level >= static_cast<std::int32_t>(table.size())) {
    // Only a damaged store gets here (a level below the table); the label keeps what it showed.
    platform::Log::Error("Upgrade level " + std::to_string(level) + " has no price in its table");
    return;
  }
  // With prices 10, 25 and 60, level 1 shows 25, what the move to level 2 costs.
  if (priceText) priceText->SetText(std::to_string(table[static_cast<size_t>(level)].price));
}

void UpgradePanel::OnIncomeButtonClicked() {
  UpgradeController* upgrades = UpgradeController::instance();
  // A refused purchase changes no level, so the price on show still holds and is left alone.
  if (upgrades && upgrades->TryAndIncreaseIncomeLevel()) UpdateIncomeButton();
}

void UpgradePanel::OnspeedButtonClicked() {
  UpgradeController* upgrades = UpgradeController::instance();
  if (upgrades && upgrades->TryAndIncreaseBallSpeedLevel()) UpdateSpeedButton();
}
