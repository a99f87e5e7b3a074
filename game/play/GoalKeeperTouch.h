// On each solid part of the goalkeeper (body, gloves): tells the keeper above it when the ball
// touches the part, so a save can be seen and celebrated.
#pragma once

#include "platform/core/Component.h"

class GoalKeeperTouch : public platform::Component {
 protected:
  void OnCollisionEnter(const platform::Collision& collision) override;
};
