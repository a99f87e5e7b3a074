// The second drawing hint; it behaves as DrawTutorial does, with its own path and curve.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/ui/Tutorial.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"

class DragTutorial : public Tutorial {
 public:
  std::vector<platform::Ref<platform::GameObject>> _leftPathTransforms;
  platform::Ref<platform::ui::Image> leftCurveImage;

  void Animate(std::string text, float speedMultiplier) override;
  void OnFinish(std::function<void()> onComplete) override;
  void OnDrag();
};
