// The player who takes the shot: he winds up while the path is drawn and kicks when the ball leaves,
// and sparkles when an upgrade is bought.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"

namespace platform {
class Animator;
class ParticleSystem;
}  // namespace platform

class KickerBehavior : public platform::Component {
 public:
  static constexpr const char* kIsPreparingParameter = "isPreparing";
  static constexpr const char* kIsKickingParameter = "isKicking";

  platform::Ref<platform::Animator> anim;
  platform::Ref<platform::ParticleSystem> levelUpParticle;

  // Animation event: the wind-up is over.
  void OnPreparationFinish();

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  void Prepare();
  void Kick();
  void PlayLevelUp();

  platform::Subscription _drawingStarted;
  platform::Subscription _shootingStarted;
  platform::Subscription _ballSpeedUpgraded;
  platform::Subscription _incomeUpgraded;
};
