#include "game/ui/CurrencyElement.h"

#include <string>

#include "game/flow/PlayerData.h"
#include "game/flow/UpgradeController.h"
#include "game/ui/KiloFormatter.h"
#include "platform/core/Transform.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweens.h"

namespace Game::Scripts::Views::Elements {

void CurrencyElement::Start() {
  _currentCoin = PlayerData::Instance().CurrencyAmount;
  ShowShort(_currentCoin);
  // Kept subscriptions are released when the counter is destroyed, so `this` never outlives them.
  KeepSubscription(PlayerData::CoinChanged.SubscribeScoped([this] { OnCoinChanged(); }));
  KeepSubscription(PlayerData::CoinSet.SubscribeScoped([this] { UpdateCoinWithNoAnimation(); }));
  KeepSubscription(UpgradeController::InsufficientFundOccured.SubscribeScoped([this] { ShakeElement(); }));
}

void CurrencyElement::OnCoinChanged() {
  UpdateCoin();
}

void CurrencyElement::UpdateCoin() {
  platform::Ref<CurrencyElement> self(this);
  // The count starts from the last settled balance, which the delayed call below moves on only once
  // this count is over: two changes within a second both count from the balance before the first.
  platform::Tween::FromTo<int>(
      [self](int shown) {
        if (self) self->ShowShort(shown);
      },
      _currentCoin, PlayerData::Instance().CurrencyAmount, kCountSeconds)
      .SetEase(platform::Ease::OutQuad)
      .SetLink(AliveToken());
  platform::Tween::DelayedCall(kCountSeconds, [self] {
    if (self) self->SetCurrentCoin();
  }).SetLink(AliveToken());
}

void CurrencyElement::UpdateCoinWithNoAnimation() {
  if (_currencyText) _currencyText->SetText(std::to_string(PlayerData::Instance().CurrencyAmount));
}

void CurrencyElement::SetCurrentCoin() {
  _currentCoin = PlayerData::Instance().CurrencyAmount;
}

void CurrencyElement::ShakeElement() {
  if (!_coinContainer) return;
  platform::Transform& container = _coinContainer->GetTransform();
  platform::Tweens::Kill(&container, true);
  container.SetLocalRotation(platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  platform::Ref<platform::ui::UiRect> target = _coinContainer;
  platform::TransformTweens::RotateLocalEuler(container, {0.0f, 0.0f, kShakeDegrees},
                                              {0.0f, 0.0f, -kShakeDegrees}, kShakeSwingSeconds)
      .SetEase(platform::Ease::OutQuad)
      .SetLoops(kShakeSwings, platform::LoopType::Restart)
      .OnComplete([target] {
        if (target) target->GetTransform().SetLocalRotation(platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
      });
}

void CurrencyElement::ShowShort(std::int32_t amount) {
  if (_currencyText) _currencyText->SetText(KiloFormatter::KiloFormat(amount));
}

}  // namespace Game::Scripts::Views::Elements
