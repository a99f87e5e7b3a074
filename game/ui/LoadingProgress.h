// The loading screen's progress mark: a bar that fills while the screen shows. Loading the first
// level takes a few frames, so the bar runs ahead on its own and is full by the time it would matter.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Image.h"

class LoadingProgress : public platform::Component {
 public:
  static constexpr float kStartFill = 0.12f;
  static constexpr float kFillSeconds = 1.2f;

  platform::Ref<platform::ui::Image> fill;

 protected:
  void OnEnable() override;
};
