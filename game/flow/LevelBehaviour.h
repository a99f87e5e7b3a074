// The root component of every level template: the level's sub-levels, in play order.
#pragma once

#include <functional>
#include <vector>

#include "game/flow/SubLevel.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

class LevelBehaviour : public platform::Component {
 public:
  std::vector<SubLevel> subLevels;

  // At the start of a level instance's initialization.
  static inline platform::Event<> Started;

  // Initializes a freshly instantiated level, calls onInitialized, then turns touch input on.
  virtual void Initialize(std::function<void()> onInitialized);
};
