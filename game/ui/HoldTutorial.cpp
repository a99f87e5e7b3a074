/*
 * Loops a press-and-release hint on the hand and the hold point until the first pointer press.
 * Animate hands the text to the base tutorial, subscribes to the press and starts the endless
 * cycle; PointerDown ends the hint and restores both scales.
 */
#include "game/ui/HoldTutorial.h"

#include <utility>

#include "game/play/InputController.h"
#include "platform/core/Transform.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/TransformTweens.h"

namespace {

constexpr float kPressSeconds = 0.9f;
constexpr float kReleaseSeconds = 0.6f;
constexpr float kHandPressed = 0.9f;
constexpr float kPointSwollen = 1.5f;

}  // namespace

void HoldTutorial::Animate(std::string text, float speedMultiplier) {
  // The base gets a fixed speed of 1; the multiplier acts only on the cycle below.
  Tutorial::Animate(std::move(text), 1.0f);
  platform::Transform* hand = HandTransform();
  if (hand) hand->SetLocalScale(_initialScale);
  if (InputController::HasInstance()) {
    platform::Ref<HoldTutorial> self(this);
    // Subscribed before the check for a hand and a hold point, so a press ends the hint even when
    // there is nothing to animate.
    _gesture = InputController::PointerDown.SubscribeScoped([self] {
      if (self) self->PointerDown();
    });
  }
  if (!hand || !holdPoint) return;
  platform::Transform& point = holdPoint->GetTransform();
  // Divides each step's time, so it must be above zero. At 1 a cycle takes 0.9 + 0.9 + 0.6 = 2.4
  // seconds, the two releases running together; at 2 it takes 1.2.
  const float s = speedMultiplier;
  using platform::Ease;
  using platform::TransformTweens;
  // Targeted at the hand so that the finish, which stops the hand's tweens, stops the cycle as well.
  platform::Sequence::Create()
      .Append(TransformTweens::Scale(*hand, _initialScale * kHandPressed, kPressSeconds / s)
                  .SetEase(Ease::Linear))
      .Append(TransformTweens::Scale(point, _initialScale * kPointSwollen, kPressSeconds / s)
                  .SetEase(Ease::Linear))
      .Append(TransformTweens::Scale(*hand, _initialScale, kReleaseSeconds / s).SetEase(Ease::Linear))
      .Join(TransformTweens::Scale(point, _initialScale, kReleaseSeconds / s).SetEase(Ease::Linear))
      .SetLoops(-1, platform::LoopType::Restart)
      .SetTarget(hand)
      .SetLink(AliveToken());
}

void HoldTutorial::PointerDown() {
  // Released first so that later presses no longer reach this hint.
  _gesture.Release();
  OnFinish({});
  // The cycle can be stopped at any point, so both scales are put back by hand, after the finish
  // has stopped the tweens that would overwrite them.
  if (platform::Transform* hand = HandTransform()) hand->SetLocalScale(_initialScale);
  if (holdPoint) holdPoint->GetTransform().SetLocalScale(_initialScale);
}
