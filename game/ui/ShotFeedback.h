// What the player sees and hears when a shot is decided.
//
// - A goal (the ball enters a scoring target): the net bulges back, confetti bursts from the goal
//   mouth, the camera gives a short shake and the crowd cheers.
// - A keeper's save (GoalKeeperBehavior::BallSaved): "SAVED!" pops up at once, and the keeper
//   celebrates as soon as his dive has brought him back on his feet.
// - Any other miss (judged a miss, not saved): "MISS!" pops up and the referee whistles.
// - When a sub-level ends (the next one is shown, or a main level starts) the praise word and the
//   feedback word end with it, so neither is carried into the next shot.
//
// Everything is tween-driven; the camera's shake is an offset on the virtual camera that is put back
// as soon as the shake's tween is over or was killed (the in-game restart kills every tween).
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Text.h"

namespace platform {
class ParticleSystem;
}
class GoalKeeperBehavior;
class VirtualCamera;

class ShotFeedback : public platform::Component {
 public:
  static constexpr const char* kSavedWord = "SAVED!";
  static constexpr const char* kMissWord = "MISS!";
  static constexpr const char* kNetSound = "net";
  static constexpr const char* kCheerSound = "cheer";
  static constexpr const char* kWhistleSound = "whistle";
  static constexpr const char* kNetObjectName = "Net";
  static constexpr const char* kKeeperStandingState = "Idle";
  static constexpr const char* kKeeperCelebrationState = "Celebrate";

  static constexpr float kWordGrowSeconds = 0.3f;
  static constexpr float kWordStaySeconds = 0.9f;
  static constexpr float kWordShrinkSeconds = 0.25f;
  static constexpr float kNetBulge = 1.35f;  // the net's depth, times, at the height of the bulge
  static constexpr float kNetBulgeSeconds = 0.12f;
  static constexpr float kNetSettleSeconds = 0.6f;
  static constexpr float kShakeSeconds = 0.35f;
  static constexpr float kShakeStrength = 0.18f;  // world units at the start of the shake
  static constexpr int kConfettiPerColour = 24;
  static constexpr float kConfettiLeanDegrees = 30.0f;

  // The label that shows "SAVED!" and "MISS!"; the praise word's label, ended with the sub-level.
  platform::Ref<platform::ui::Text> feedbackWord;
  platform::Ref<platform::ui::Text> complimentWord;

  // A keeper stopped the ball of the shot in flight: the word (the keeper's own celebration follows
  // from OnKeeperSaved).
  void ShowKeeperSave();
  // The keeper waiting to celebrate, if any.
  GoalKeeperBehavior* Celebrant() const { return _celebrant.Get(); }

  bool IsShaking() const { return _shaking; }
  // The confetti's systems, one per colour (held through their object: a Ref to a particle system
  // reads empty while the system has no particles, its IsAlive() hiding the object's).
  std::vector<platform::ParticleSystem*> Confetti() const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnGoal();
  void OnKeeperSaved();
  void CelebrateWhenStanding();
  void OnShotFinished(bool goal);
  void EndSubLevelWords();
  void PopWord(const char* word, platform::Color color);
  void BulgeNet();
  void BurstConfetti(platform::Vec3 at);
  void StartShake();
  void StopShake();

  platform::Ref<platform::GameObject> _confettiObject;
  platform::Tween _shake;
  float _shakeAmount = 0.0f;
  bool _shaking = false;
  platform::Ref<VirtualCamera> _shakenCamera;
  platform::Vec3 _restingOffset{0.0f};
  bool _savedThisShot = false;
  platform::Ref<GoalKeeperBehavior> _celebrant;
};
