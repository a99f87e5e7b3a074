/*
 * Runs the tap hint: Animate starts an endless pulse of the hand and listens for a pointer down,
 * which ends the hint and restores the hand's size.
 */
#include "game/ui/TapTutorial.h"

#include <utility>

#include "game/play/InputController.h"
#include "platform/core/Transform.h"
#include "platform/tween/TransformTweens.h"

namespace {

constexpr float kPulseSeconds = 0.6f;
constexpr float kPulseScale = 0.8f;

}  // namespace

void TapTutorial::Animate(std::string text, float speedMultiplier) {
  Tutorial::Animate(std::move(text), 1.0f);
  platform::Transform* hand = HandTransform();
  // The pulse is relative to the current scale, so a replay has to start from full size.
  if (hand) hand->SetLocalScale(_initialScale);
  if (InputController::HasInstance()) {
    platform::Ref<TapTutorial> self(this);
    _gesture = InputController::PointerDown.SubscribeScoped([self] {
      if (self) self->PointerDown();
    });
  }
  if (!hand) return;
  // Each half of the pulse takes 0.6 s divided by the speed: at speed 2 the hand goes from 1 to
  // 0.8 in 0.3 s and back in another 0.3 s.
  platform::TransformTweens::Scale(*hand, hand->LocalScale() * kPulseScale, kPulseSeconds / speedMultiplier)
      .SetEase(platform::Ease::Linear)
      .SetLoops(-1, platform::LoopType::Yoyo);
}

void TapTutorial::PointerDown() {
  _gesture.Release();
  OnFinish({});
  if (platform::Transform* hand = HandTransform()) hand->SetLocalScale(_initialScale);
}
