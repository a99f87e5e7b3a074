// The praise word that pops up when the ball hits a scoring target: it grows in, stays a second and
// shrinks away.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Text.h"

class Compliment : public platform::Component {
 public:
  static constexpr float kGrowSeconds = 0.5f;
  static constexpr float kStaySeconds = 1.0f;
  static constexpr float kShrinkSeconds = 0.5f;

  platform::Ref<platform::ui::Text> _successWord;
  const std::vector<std::string> _successWords{"Great!!",   "Excellent!!", "Perfect!!", "Amazing!!",
                                               "VeryGood!", "Waouh!!",     "Success!",  "Awesome!!"};
  // The pending shrink of the word on screen.
  platform::Tween _successWordTween;

  void ShootRandomWord(std::function<void()> onStartAction, std::function<void()> onCompleteAction);

 protected:
  void Start() override;

 private:
  void ScheduleShrink(std::function<void()> onCompleteAction);
};
