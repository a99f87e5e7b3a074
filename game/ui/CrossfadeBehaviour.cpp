/*
 * Drives the alpha of a cover image through tweens. Each transition first forces a running fade to
 * its end, callbacks included, and then calls StartFade, which moves the alpha from its present
 * value to the requested one. FullTransition and TransitionPartTwo chain a second fade from the
 * completion of the first. Awake and OnDestroy keep the single instance and the ScreenFader
 * registration in step.
 */
#include "game/ui/CrossfadeBehaviour.h"

#include <utility>

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweens.h"

namespace {

// A callback of a completed fade may start another fade on the cover (the fade-out of a full
// transition); completing is repeated until the cover is still, a few rounds at most.
constexpr int kMaxCompletionRounds = 8;

}  // namespace

void CrossfadeBehaviour::Awake() {
  GetGameObject().SetActive(true);
  // A second fader destroys its own object and leaves the registered one in place.
  CrossfadeBehaviour* current = _instance.Get();
  if (current && current != this) {
    platform::Destroy(GetGameObject());
    return;
  }
  _instance = this;
  ScreenFader::Register(this);
}

void CrossfadeBehaviour::OnDestroy() {
  if (_image) platform::Tweens::Kill(_image.Get());
  // A duplicate discarded in Awake also ends up here; comparing with `this` keeps it from clearing
  // the fader that is still live.
  if (_instance.Get() == this || !_instance) _instance.Reset();
  ScreenFader::Unregister(this);
}

platform::ui::Image* CrossfadeBehaviour::Image() {
  if (!_image) {
    _image = GetComponent<platform::ui::Image>();
    if (!_image) {
      platform::Log::Error("The fader " + GetGameObject().Name() + " has no cover image");
      return nullptr;
    }
    // The colour found on the image becomes the cover's colour. The transparent variant keeps its
    // red, green and blue, so a fade changes only the opacity.
    _openColor = _image->GetColor();
    _closeColor = _openColor;
    _closeColor.a = 0.0f;
  }
  return _image.Get();
}

float CrossfadeBehaviour::CoverAlpha() {
  platform::ui::Image* cover = Image();
  return cover ? cover->GetColor().a : 0.0f;
}

void CrossfadeBehaviour::BeginTransition(Callback transitionActiveCallback) {
  CompleteRunningFade();
  // Without this reset, a cover that is already opaque would have nothing to fade in from.
  if (platform::ui::Image* cover = Image()) cover->SetColor(_closeColor);
  GetGameObject().SetActive(true);
  StartFade(1.0f, CrossfadeOut, platform::Ease::OutQuad, true, std::move(transitionActiveCallback));
}

void CrossfadeBehaviour::EndTransition(Callback transitionCompleteCallback) {
  CompleteRunningFade();
  StartFade(0.0f, CrossfadeIn, platform::Ease::InOutExpo, true, std::move(transitionCompleteCallback));
}

void CrossfadeBehaviour::FullTransition(Callback transitionCompleteCallback) {
  CompleteRunningFade();
  GetGameObject().SetActive(true);
  platform::Ref<CrossfadeBehaviour> self(this);
  StartFade(1.0f, CrossfadeOut, platform::Ease::OutQuad, true,
            [self, callback = std::move(transitionCompleteCallback)] {
              // The callback runs before the fade-out starts, while the cover still hides the
              // screen. It may destroy the fader, hence the check after it.
              if (callback) callback();
              if (self) self->FadeOutInGameTime();
            });
}

void CrossfadeBehaviour::TransitionPartTwo() {
  CompleteRunningFade();
  if (platform::ui::Image* cover = Image()) cover->SetColor(_closeColor);
  GetGameObject().SetActive(true);
  platform::Ref<CrossfadeBehaviour> self(this);
  StartFade(1.0f, 0.0f, platform::Ease::OutQuad, true, [self] {
    if (self) self->FadeOutInGameTime();
  });
}

void CrossfadeBehaviour::FadeOutInGameTime() {
  StartFade(0.0f, CrossfadeIn, platform::Ease::OutQuad, false, {});
}

void CrossfadeBehaviour::CompleteRunningFade() {
  platform::ui::Image* cover = Image();
  if (!cover) return;
  // Completing the fade-in of a full transition starts its fade-out, so that case takes two
  // rounds: one for each fade.
  for (int round = 0; round < kMaxCompletionRounds && platform::Tweens::IsTweening(cover); ++round) {
    platform::Tweens::Kill(cover, true);
  }
}

void CrossfadeBehaviour::SetAlpha(float alpha) {
  if (platform::ui::Image* cover = Image()) {
    platform::Color colour = _openColor;
    colour.a = alpha;
    cover->SetColor(colour);
  }
}

void CrossfadeBehaviour::StartFade(float endAlpha, float seconds, platform::Ease ease, bool realTime,
                                   Callback onComplete) {
  platform::ui::Image* cover = Image();
  if (!cover) {
    // Without a cover there is nothing to fade; the flow still goes on.
    if (onComplete) onComplete();
    return;
  }
  platform::Ref<CrossfadeBehaviour> self(this);
  platform::Ref<platform::ui::Image> target(cover);
  // The cover is set as the tween's target, which is how CompleteRunningFade and OnDestroy find
  // the fade again.
  platform::Tween::To([target] { return target ? target->GetColor().a : 0.0f; },
                      [self](float alpha) {
                        if (self) self->SetAlpha(alpha);
                      },
                      endAlpha, seconds)
      .SetEase(ease)
      .SetRealTime(realTime)
      .SetTarget(cover)
      .SetLink(cover->AliveToken())
      .OnComplete(std::move(onComplete));
}
