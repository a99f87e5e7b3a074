/*
 * Flies a burst of coins to a target and reports the first and last landings. Move resets the
 * coins, stores the two callbacks and scatters the coins with growing delays; each coin's tween
 * then calls Spread, which starts its flight, and the flight's end calls Land. The steps are
 * chained by completion callbacks that carry the coin's index and do nothing once the animator is
 * gone.
 */
#include "game/ui/MovingCoinAnimator.h"

#include <utility>

#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tweens.h"

namespace {

int RandomSpread() {
  // The spread's upper end is included.
  return platform::Random::RangeInt(MovingCoinAnimator::kSpreadMin, MovingCoinAnimator::kSpreadMax + 1);
}

// Runs a member of the animator later, only while it is alive.
template <class F>
std::function<void()> WhileAlive(MovingCoinAnimator& animator, F action) {
  platform::Ref<MovingCoinAnimator> self(&animator);
  return [self, action = std::move(action)] {
    if (self) action(*self.Get());
  };
}

}  // namespace

void MovingCoinAnimator::Start() {
  for (const auto& coin : _coins) {
    if (coin) coin->SetActive(false);
  }
}

// Gives null for an index past the list, so the delayed steps can look their coin up again instead
// of holding a pointer to it.
platform::GameObject* MovingCoinAnimator::Coin(size_t index) const {
  return index < _coins.size() ? _coins[index].Get() : nullptr;
}

void MovingCoinAnimator::ResetCoins() {
  for (const auto& coin : _coins) {
    if (!coin) continue;
    coin->GetTransform().SetLocalPosition(platform::Vec3(0.0f));
    coin->GetTransform().SetLocalScale(platform::Vec3(1.0f));
  }
}

void MovingCoinAnimator::SetTargetPosition(platform::ui::UiRect& target) {
  // Copies the position once, so a target that moves afterwards is not followed. Call it before
  // the coins start their flight, which is when the marker is read.
  if (_targetPosition) _targetPosition->GetTransform().SetPosition(target.GetTransform().Position());
}

void MovingCoinAnimator::Move(std::function<void()> onFirstCoinCollected,
                              std::function<void()> onLastCoinCollected) {
  ResetCoins();
  if (_initialTransform) GetTransform().SetPosition(_initialTransform->GetTransform().Position());
  // Cleared before subscribing, or the callbacks of earlier bursts would run again with this
  // one's.
  _firstCoinCollected.Clear();
  _firstCoinCollected.Subscribe([onFirst = std::move(onFirstCoinCollected)] {
    if (onFirst) onFirst();
  });
  _lastCoinCollected.Clear();
  _lastCoinCollected.Subscribe([onLast = std::move(onLastCoinCollected)] {
    if (onLast) onLast();
  });
  if (_coins.empty()) {
    // Nothing to fly: report both landings at once so that whoever waits on them goes on.
    _firstCoinCollected.Invoke();
    _lastCoinCollected.Invoke();
    return;
  }
  for (size_t i = 0; i < _coins.size(); ++i) {
    platform::GameObject* coin = Coin(i);
    if (!coin) continue;
    // A burst still in the air is dropped: its landings would report to this burst's callbacks.
    platform::Tweens::Kill(&coin->GetTransform());
    platform::Vec3 spreadTo(static_cast<float>(RandomSpread()), static_cast<float>(RandomSpread()), 0.0f);
    coin->SetActive(true);
    // Each coin waits one stagger longer than the one before: three coins start after 1, 2 and 3
    // staggers. Later steps take the same time for each, so coins are due to land in index order,
    // which Land relies on.
    platform::TransformTweens::MoveLocal(coin->GetTransform(), spreadTo, kSpreadSeconds)
        .SetDelay(kStagger * static_cast<float>(i + 1))
        .SetEase(platform::Ease::OutQuad)
        .OnComplete(WhileAlive(*this, [i](MovingCoinAnimator& self) { self.Spread(i); }));
  }
}

void MovingCoinAnimator::Spread(size_t index) {
  duration = kFlightSeconds;
  Fly(index);
}

void MovingCoinAnimator::Fly(size_t index) {
  platform::GameObject* coin = Coin(index);
  if (!coin) return;
  // Without a target marker the coin flies to the animator's own position; the offset is added
  // either way.
  platform::Vec3 landing =
      _targetPosition ? _targetPosition->GetTransform().Position() : GetTransform().Position();
  platform::TransformTweens::Move(coin->GetTransform(), landing + _targetPositionOffset, kFlightSeconds)
      .SetDelay(kPauseSeconds)
      .SetEase(platform::Ease::InSine)
      .OnComplete(WhileAlive(*this, [index](MovingCoinAnimator& self) { self.Land(index); }));
}

void MovingCoinAnimator::Land(size_t index) {
  if (platform::GameObject* coin = Coin(index)) {
    coin->SetActive(false);
    platform::Tweens::Kill(&coin->GetTransform());
  }
  // First and last go by index, not by counting landings. With a single coin both conditions hold,
  // and the first callback runs before the last.
  if (index == 0) _firstCoinCollected.Invoke();
  if (index + 1 == _coins.size()) _lastCoinCollected.Invoke();
}
