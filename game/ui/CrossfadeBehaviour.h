// The full-screen fader: an interface image stretched over the screen on a canvas drawn above every
// panel (it should not be a raycast target, or its transparent cover would take the pointers). Whatever its
// callbacks do runs while the cover is fully opaque: levels, sub-levels and the reward panel are built there.
// Fades change only the cover's alpha; they run in real time except the fade-out of a full transition, which
// runs in scaled game time. A new transition first completes a fade still running on the cover, so every
// callback runs exactly once.
#pragma once

#include <functional>

#include "game/flow/ScreenFader.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Image.h"

class CrossfadeBehaviour : public platform::Component, public ScreenFader {
 public:
  using Callback = ScreenFader::Callback;

  // The one live fader (nullptr when none).
  static CrossfadeBehaviour* Instance() { return _instance.Get(); }

  float CrossfadeIn = 0.35f;   // seconds to fade the cover to transparent
  float CrossfadeOut = 0.35f;  // seconds to fade the cover to opaque

  // The cover image, looked up on the fader's own object on first use (and again once destroyed).
  platform::ui::Image* Image();

  void BeginTransition(Callback transitionActiveCallback) override;
  void EndTransition(Callback transitionCompleteCallback) override;
  void FullTransition(Callback transitionCompleteCallback) override;
  void TransitionPartTwo();

  // The cover's alpha now (0 when there is no cover).
  float CoverAlpha();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void CompleteRunningFade();
  void SetAlpha(float alpha);
  void FadeOutInGameTime();
  void StartFade(float endAlpha, float seconds, platform::Ease ease, bool realTime, Callback onComplete);

  static inline platform::Ref<CrossfadeBehaviour> _instance;

  platform::Ref<platform::ui::Image> _image;
  platform::Color _openColor{0.0f, 0.0f, 0.0f, 1.0f};
  platform::Color _closeColor{0.0f, 0.0f, 0.0f, 0.0f};
};
