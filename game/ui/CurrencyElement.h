// The coin counter: it follows the player's balance, counting to each new balance, and shakes when a
// purchase is refused.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace Game::Scripts::Views::Elements {

class CurrencyElement : public platform::Component {
 public:
  static constexpr float kCountSeconds = 1.0f;
  static constexpr float kShakeDegrees = 5.0f;
  static constexpr float kShakeSwingSeconds = 0.1f;
  static constexpr int kShakeSwings = 3;

  platform::Ref<platform::ui::Text> _currencyText;
  platform::Ref<platform::ui::UiRect> _coinContainer;
  // The balance the counter last settled on: where the next count starts.
  std::int32_t _currentCoin = 0;

  void OnCoinChanged();
  void UpdateCoin();
  void UpdateCoinWithNoAnimation();
  void SetCurrentCoin();
  void ShakeElement();

 protected:
  void Start() override;

 private:
  void ShowShort(std::int32_t amount);
};

}  // namespace Game::Scripts::Views::Elements
