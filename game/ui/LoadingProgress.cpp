/*
 * Restarts the bar whenever it is enabled, easing it from 0.12 to full over 1.2 seconds of real
 * time.
 */
#include "game/ui/LoadingProgress.h"

#include "platform/tween/Tween.h"
#include "platform/tween/Tweens.h"

void LoadingProgress::OnEnable() {
  if (!fill) return;
  platform::ui::Image* image = fill.Get();
  // Stops a fill left from an earlier enable, found by its target, so two tweens never set the
  // same bar.
  platform::Tweens::Kill(image);
  image->SetFillAmount(kStartFill);
  platform::Ref<platform::ui::Image> ref = fill;
  platform::Tween::FromTo<float>(
      [ref](float amount) {
        if (ref) ref->SetFillAmount(amount);
      },
      kStartFill, 1.0f, kFillSeconds)
      .SetEase(platform::Ease::OutCubic)
      .SetRealTime()
      .SetTarget(image);
}
