/*
 * Raises Started, lets the caller finish its setup, and only then enables touch input.
 */
#include "game/flow/LevelBehaviour.h"

#include "game/flow/TouchInputSwitch.h"

void LevelBehaviour::Initialize(std::function<void()> onInitialized) {
  Started.Invoke();
  if (onInitialized) onInitialized();
  TouchInputSwitch::Activate();  // the input controller's isActive
}
