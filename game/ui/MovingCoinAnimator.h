// The coin burst of the level-end panel: the coin images spread out from a start point, then fly one
// after another to the coin counter. The first and the last landing are reported; with one coin the
// same landing reports first, then last.
//
// Coin i spreads after 0.05 * (i + 1) s for 0.5 s, waits 0.2 s and flies for 1 s: it lands
// 1.7 + 0.05 * (i + 1) s after Move.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/ui/UiRect.h"

class MovingCoinAnimator : public platform::Component {
 public:
  static constexpr float kStagger = 0.05f;
  static constexpr float kSpreadSeconds = 0.5f;
  static constexpr float kPauseSeconds = 0.2f;
  static constexpr float kFlightSeconds = 1.0f;
  static constexpr int kSpreadMin = -150;
  static constexpr int kSpreadMax = 149;

  std::vector<platform::Ref<platform::GameObject>> _coins;
  platform::Ref<platform::ui::UiRect> _targetPosition;
  platform::Ref<platform::ui::UiRect> _initialTransform;
  platform::Event<> _firstCoinCollected;
  platform::Event<> _lastCoinCollected;

  void Move(std::function<void()> onFirstCoinCollected, std::function<void()> onLastCoinCollected);
  void ResetCoins();
  void SetTargetPosition(platform::ui::UiRect& target);
  void SetInitialTransform(platform::ui::UiRect* element) { _initialTransform = element; }
  float GetDuration() const { return duration; }
  bool hasTarget() const { return static_cast<bool>(_targetPosition); }

 protected:
  void Start() override;

 private:
  void Spread(size_t index);
  void Fly(size_t index);
  void Land(size_t index);
  platform::GameObject* Coin(size_t index) const;

  float duration = 0.0f;
  const platform::Vec3 _targetPositionOffset{0.0f};
};
