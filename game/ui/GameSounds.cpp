/*
 * Turns game events into sound. Waking applies the stored sound settings and subscribes a sound to
 * each event; starting adds a tap sound to the buttons found then and begins the ambience. Ball
 * knocks go another way: each sub-level load makes sure the tagged ball carries a component that
 * hears its own collisions.
 */
#include "game/ui/GameSounds.h"

#include <algorithm>

#include "game/flow/LevelController.h"
#include "game/flow/UpgradeController.h"
#include "game/play/BallBehavior.h"
#include "game/ui/SoundSettings.h"
#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"

namespace {

constexpr const char* kBallTag = "Ball";
constexpr const char* kPhysicalObjectTag = "PhysicalObject";

// Rides on a ball and sounds its knocks against solid things: louder the faster it hits.
class BallImpactSound : public platform::Component {
 protected:
  void OnCollisionEnter(const platform::Collision& collision) override {
    if (collision.otherTag != kPhysicalObjectTag) return;
    const float speed = glm::length(collision.relativeVelocity);
    // Volume grows with the relative speed, between a floor of 0.3 and full: with 12 as the
    // loudest speed, a hit at 6 plays at 0.5, one at 3 (0.25) is raised to 0.3, and one at 20 is
    // held at 1.
    const float volume = std::clamp(speed / GameSounds::kLoudestHitSpeed, 0.3f, 1.0f);
    platform::Audio::Play(GameSounds::kHit, volume, GameSounds::kHitRepeatSeconds);
  }
};

}  // namespace

void GameSounds::Awake() {
  SoundSettings::Apply();
  KeepSubscription(BallBehavior::ShootingStarted.SubscribeScoped([] { platform::Audio::Play(kKick); }));
  KeepSubscription(BallBehavior::CollectableHit.SubscribeScoped([] { platform::Audio::Play(kCoin, 0.7f); }));
  KeepSubscription(
      UpgradeController::IncomeUpgraded.SubscribeScoped([] { platform::Audio::Play(kBuy, 0.8f); }));
  KeepSubscription(
      UpgradeController::BallSpeedUpgraded.SubscribeScoped([] { platform::Audio::Play(kBuy, 0.8f); }));
  KeepSubscription(UpgradeController::InsufficientFundOccured.SubscribeScoped(
      [] { platform::Audio::Play(kRefuse, 0.8f); }));
  KeepSubscription(LevelController::SubLevelLoaded.SubscribeScoped([this] { ListenToTheBall(); }));
}

void GameSounds::Start() {
  // One pass over the objects alive now; a button created later gets no tap sound from here.
  platform::ForEachLiveObject([](platform::GameObject& object) {
    for (platform::ui::Button* button : object.GetComponents<platform::ui::Button>()) {
      button->onClick.AddPersistentCall([] { platform::Audio::Play(kTap, 0.6f); });
    }
  });
  platform::Audio::PlayMusic(kAmbience, kAmbienceVolume);
}

void GameSounds::ListenToTheBall() {
  platform::GameObject* ball = platform::FindWithTag(kBallTag);
  // Sub-levels load repeatedly and may keep the same ball, so one that already has the component
  // is left alone; a second would sound every knock twice.
  if (ball && !ball->GetComponent<BallImpactSound>()) ball->AddComponent<BallImpactSound>();
}
