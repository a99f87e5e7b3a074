// A prop that breaks when the ball passes through it: the whole model is hidden and the broken one
// shown (its effects play as it wakes). It does not stop the ball.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

class BreakableObject : public platform::Component {
 public:
  platform::Ref<platform::GameObject> brokenObject;
  platform::Ref<platform::GameObject> fullObject;

 protected:
  void OnTriggerEnter(platform::GameObject& other) override;
};
