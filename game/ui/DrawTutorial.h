// A drawing hint: the hand traces the path to draw while the curve image fills in, over and over,
// until the player begins a drag.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/ui/Tutorial.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/ui/Image.h"

namespace tutorial_detail {

// The shared behaviour of the two drawing hints, which differ only in their scene fields: puts the
// hand on the first point, listens for the first drag begin and starts the looping hand and curve.
void AnimateAlongPath(Tutorial& tutorial, const std::vector<platform::Ref<platform::GameObject>>& path,
                      platform::ui::Image* curve, std::function<void()> onDragBegin,
                      platform::Subscription& gesture);
constexpr float kDrawSeconds = 1.5f;

// The drag handler of a drawing hint, safe to call after the hint was destroyed.
template <class T>
std::function<void()> OnDragOf(T& tutorial) {
  platform::Ref<T> self(&tutorial);
  return [self] {
    if (self) self->OnDrag();
  };
}

}  // namespace tutorial_detail

class DrawTutorial : public Tutorial {
 public:
  std::vector<platform::Ref<platform::GameObject>> _pathTransforms;
  platform::Ref<platform::ui::Image> curveImage;

  void Animate(std::string text, float speedMultiplier) override;
  void OnFinish(std::function<void()> onComplete) override;
  void OnDrag();
};
