// One defender of a wall: before the shot he stands, dances, or walks sideways between two
// "WalkerBorder" volumes (turning back at each); when the ball is kicked, the whole wall jumps.
//
// A random defender picks one of the standing motions (never the walk); the walk and its turns follow
// `idleMotion`, which the scene sets, whatever motion is shown. The walking clip carries the defender
// along by root motion; its turn clip calls HandleNextAnimationState to walk on, the jump clip
// SetJumpToFalse once he has landed.
#pragma once

#include "game/play/Motion.h"
#include "game/play/WalkingDirection.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"

namespace platform {
class Animator;
}

class BarrageBehavior : public platform::Component {
 public:
  static constexpr const char* kMotionParameter = "Motion";
  static constexpr const char* kWalkingDirectionParameter = "WalkingDirection";
  static constexpr const char* kIsWalkingParameter = "IsWalking";
  static constexpr const char* kIsJumpingParameter = "IsJumping";
  static constexpr const char* kWalkerBorderTag = "WalkerBorder";
  // The random motions: Idle up to ChickenDance (the upper end is excluded).
  static constexpr int kRandomMotionEnd = static_cast<int>(Motion::SideWalking);

  platform::Ref<platform::Animator> anim;
  Motion idleMotion = Motion::Idle;
  WalkingDirection walkingDir = WalkingDirection::Right;
  bool isRandom = true;

  // Animation events.
  void HandleNextAnimationState();
  void SetJumpToFalse();

  void Jump();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnTriggerEnter(platform::GameObject& other) override;

 private:
  platform::Subscription _shootingStarted;
};
