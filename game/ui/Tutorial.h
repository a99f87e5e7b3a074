// Base of the animated hints: a hand image over the game that shows a gesture until the player makes
// it. Showing and finishing go through the TutorialController, which plays one hint at a time.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

class Tutorial : public platform::Component {
 public:
  platform::Ref<platform::ui::UiRect> HandImage;
  platform::Ref<platform::ui::Text> Text;
  float SpeedMultiplier = 1.0f;
  bool IsClicked = false;

  // Shows the hint; a non-empty text replaces the label's own.
  virtual void Animate(std::string text, float speedMultiplier);
  // Hides the hint and frees the controller for the next one.
  virtual void OnFinish(std::function<void()> onComplete);

 protected:
  void OnDestroy() override;

  platform::Transform* HandTransform() const;
  // The gesture that ends the hint; dropped when it fires, the hint finishes or is destroyed.
  platform::Subscription _gesture;
};
