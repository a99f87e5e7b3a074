/*
 * Loops the hand along the left path while the left curve fills, using the helper shared with
 * DrawTutorial, until a drag begins.
 */
#include "game/ui/DragTutorial.h"

#include <utility>

#include "game/ui/DrawTutorial.h"
#include "platform/tween/Tweens.h"

void DragTutorial::Animate(std::string text, float /*speedMultiplier*/) {
  Tutorial::Animate(std::move(text), 1.0f);
  tutorial_detail::AnimateAlongPath(*this, _leftPathTransforms, leftCurveImage.Get(),
                                    tutorial_detail::OnDragOf(*this), _gesture);
}

void DragTutorial::OnFinish(std::function<void()> onComplete) {
  Tutorial::OnFinish(std::move(onComplete));
  // The fill loops without end, so it has to be killed here.
  if (leftCurveImage) platform::Tweens::Kill(leftCurveImage.Get(), false);
}

void DragTutorial::OnDrag() {
  _gesture.Release();
  OnFinish({});
}
