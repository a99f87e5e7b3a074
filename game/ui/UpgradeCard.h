// The face of one upgrade card: the level the player has reached, and a grey card while the next
// level costs more coins than the player has. The card's button and price stay the upgrade panel's:
// a grey card still takes the tap, so a refused purchase still shakes the coin counter. It need not
// sit on the card (it looks after the card's image and labels while the card shows).
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class UpgradeCard : public platform::Component {
 public:
  static constexpr const char* kIncome = "income";
  static constexpr const char* kBallSpeed = "ballSpeed";

  std::string skill = kIncome;  // which table the card sells: "income" or "ballSpeed"
  platform::Ref<platform::ui::Text> levelText;
  platform::Ref<platform::ui::Image> cardImage;
  platform::Ref<platform::ui::Text> priceText;
  platform::Color affordableColor{1.0f};
  platform::Color unaffordableColor{0.55f, 0.56f, 0.62f, 1.0f};
  platform::Color affordablePriceColor{1.0f};
  platform::Color unaffordablePriceColor{1.0f, 0.62f, 0.58f, 1.0f};

  // "LV 3" for level 3.
  static std::string LevelLabel(int level);
  // The card as it should look now (also run every frame while the card shows).
  void Refresh();
  bool ShowsAffordable() const { return _affordable; }

 protected:
  void LateUpdate() override;

 private:
  int _shownLevel = -1;
  bool _affordable = true;
};
