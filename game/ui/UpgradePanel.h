// The two upgrade purchases (income per pickup, ball speed), open from each main-level load until
// the player starts drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "game/flow/UpgradableSkill.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

class UpgradePanel : public platform::Component {
 public:
  static constexpr const char* kMaxLabel = "MAX";

  platform::Ref<platform::ui::Button> upgradeIncomeButton;
  platform::Ref<platform::ui::Button> upgradeSpeedButton;
  platform::Ref<platform::ui::Text> incomeButtonPriceText;
  platform::Ref<platform::ui::Text> speedButtonPriceText;

  void Open();
  void Close();
  void UpdateIncomeButton();
  void UpdateSpeedButton();
  void OnIncomeButtonClicked();
  void OnspeedButtonClicked();

 private:
  static void UpdateButton(bool isMax, const std::vector<UpgradableSkill>& table, std::int32_t level,
                           platform::ui::Button* button, platform::ui::Text* priceText);
};
