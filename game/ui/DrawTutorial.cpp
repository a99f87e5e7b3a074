/*
 * Plays a drawing hint: it collects the world positions of the path points, then sends the hand
 * along them and fills the curve image in parallel, both restarting without end. The first drag
 * releases the subscription and finishes the hint.
 */
#include "game/ui/DrawTutorial.h"

#include <utility>

#include "game/play/InputController.h"
#include "platform/core/Transform.h"
#include "platform/tween/ImageTweens.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UiRect.h"

namespace tutorial_detail {

void AnimateAlongPath(Tutorial& tutorial, const std::vector<platform::Ref<platform::GameObject>>& path,
                      platform::ui::Image* curve, std::function<void()> onDragBegin,
                      platform::Subscription& gesture) {
  std::vector<platform::Vec3> points;
  for (const auto& point : path) {
    // Empty slots are skipped; when no point is left, the hand stays where it is and only the
    // curve animates.
    if (!point) continue;
    // A hint that was hidden has not been laid out: place interface points before reading them.
    if (auto* rect = point->GetComponent<platform::ui::UiRect>()) rect->Layout();
    points.push_back(point->GetTransform().Position());
  }
  platform::Transform* hand = tutorial.HandImage ? &tutorial.HandImage->GetTransform() : nullptr;
  if (hand && !points.empty()) hand->SetPosition(points.front());
  if (InputController::HasInstance()) {
    gesture = InputController::DragBegin.SubscribeScoped(
        [onDragBegin = std::move(onDragBegin)](platform::Vec3) { onDragBegin(); });
  }
  if (hand && !points.empty()) {
    platform::TransformTweens::Path(*hand, std::move(points), kDrawSeconds)
        .SetEase(platform::Ease::OutQuad)
        .SetLoops(-1, platform::LoopType::Restart);
  }
  // Duration and ease match those of the hand, so both start each loop together.
  if (curve) {
    platform::ImageTweens::Fill(*curve, 1.0f, kDrawSeconds)
        .SetEase(platform::Ease::OutQuad)
        .SetLoops(-1, platform::LoopType::Restart);
  }
}

}  // namespace tutorial_detail

void DrawTutorial::Animate(std::string text, float /*speedMultiplier*/) {
  Tutorial::Animate(std::move(text), 1.0f);
  tutorial_detail::AnimateAlongPath(*this, _pathTransforms, curveImage.Get(),
                                    tutorial_detail::OnDragOf(*this), _gesture);
}

void DrawTutorial::OnFinish(std::function<void()> onComplete) {
  Tutorial::OnFinish(std::move(onComplete));
  // The endless fill never completes by itself, so it is stopped through its target image.
  if (curveImage) platform::Tweens::Kill(curveImage.Get(), false);
}

void DrawTutorial::OnDrag() {
  // Releasing the subscription first makes this a one-time reaction: later drags no longer reach
  // the hint.
  _gesture.Release();
  OnFinish({});
}
