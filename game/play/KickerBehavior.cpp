/*
 * Translates game events into the kicker's animation flags and a level-up effect. Drawing a path
 * sets the preparing flag, and the shot's start swaps it for the kicking flag. The four
 * subscriptions are made even without an animator, since the upgrade effect does not need one.
 */
#include "game/play/KickerBehavior.h"

#include "game/flow/UpgradeController.h"
#include "game/play/BallBehavior.h"
#include "game/play/ShootingController.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/scene3d/ParticleSystem.h"

void KickerBehavior::Start() {
  anim = GetComponent<platform::Animator>();
  if (!anim) platform::Log::Error("The kicker " + GetGameObject().Name() + " has no animator");
  _drawingStarted = ShootingController::drawingStarted.SubscribeScoped([this] { Prepare(); });
  _shootingStarted = BallBehavior::ShootingStarted.SubscribeScoped([this] { Kick(); });
  _ballSpeedUpgraded = UpgradeController::BallSpeedUpgraded.SubscribeScoped([this] { PlayLevelUp(); });
  _incomeUpgraded = UpgradeController::IncomeUpgraded.SubscribeScoped([this] { PlayLevelUp(); });
}

// Dropping the subscriptions here keeps the events from calling into a hidden or destroyed kicker.
void KickerBehavior::OnDisable() {
  _drawingStarted.Release();
  _shootingStarted.Release();
  _ballSpeedUpgraded.Release();
  _incomeUpgraded.Release();
}

void KickerBehavior::Prepare() {
  if (anim) anim->SetBool(kIsPreparingParameter, true);
}

// Preparing is cleared along with the kick so that both flags are not set together.
void KickerBehavior::Kick() {
  if (!anim) return;
  anim->SetBool(kIsPreparingParameter, false);
  anim->SetBool(kIsKickingParameter, true);
}

void KickerBehavior::PlayLevelUp() {
  if (levelUpParticle) levelUpParticle->Play();
}

void KickerBehavior::OnPreparationFinish() {
  platform::Log::Info("preparation finished!");
}
