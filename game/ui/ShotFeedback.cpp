/*
 * Answers the events of a shot with words, sounds, confetti, a net bulge and a camera shake. Awake
 * subscribes the handlers, and Start hides the word label and builds the confetti that later goals
 * replay. Two things outlast their event and are carried on by Update: the shake, and the keeper's
 * celebration, which waits for his animation. _savedThisShot links a save to the end of the same
 * shot, so the save has to be reported before the shot finishes.
 */
#include "game/ui/ShotFeedback.h"

#include <cmath>

#include "game/flow/LevelController.h"
#include "game/play/BallBehavior.h"
#include "game/play/GoalKeeperBehavior.h"
#include "game/play/VirtualCamera.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/time/Time.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tweens.h"

using platform::Color;
using platform::Vec3;

namespace {

constexpr const char* kBallTag = "Ball";
constexpr float kCheerVolume = 0.9f;
constexpr float kNetVolume = 0.8f;
constexpr float kWhistleVolume = 0.8f;

const Color kConfettiColours[] = {
    {0.96f, 0.22f, 0.28f, 1.0f},
    {1.0f, 0.84f, 0.16f, 1.0f},
    {0.22f, 0.56f, 1.0f, 1.0f},
    {0.3f, 0.9f, 0.45f, 1.0f},
};
const Color kSavedColour{1.0f, 0.78f, 0.2f, 1.0f};
const Color kMissColour{1.0f, 0.36f, 0.32f, 1.0f};

// Prepares one colour's system as a single burst of 24 pieces and leaves it stopped and empty. An
// emission rate of 0 means that pieces come from the burst alone.
void SetUpConfetti(platform::ParticleSystem& confetti, Color colour, std::uint32_t seed) {
  confetti.Stop();
  confetti.Clear();
  confetti.looping = false;
  confetti.burstCount = ShotFeedback::kConfettiPerColour;
  confetti.emissionRate = 0.0f;
  confetti.startLifetime = 1.7f;
  confetti.startSpeed = 7.0f;
  confetti.speedVariation = 0.55f;
  confetti.spreadAngle = 40.0f;
  confetti.startSize = 0.16f;
  confetti.endSize = 0.1f;
  confetti.startColor = colour;
  // The same colour with alpha 0, so the pieces fade out instead of vanishing.
  confetti.endColor = Color(colour.r, colour.g, colour.b, 0.0f);
  confetti.gravityModifier = 0.35f;
  // Room for the skip below: the seeds 0 to 3 emit 0, 24, 48 and 72 pieces, all under 24 * 8 =
  // 192. Afterwards the limit drops to 48, enough for two bursts at once.
  confetti.maxParticles = ShotFeedback::kConfettiPerColour * 8;
  // Every system draws from the same fixed sequence: each colour skips ahead by its own count, so the
  // colours fly their own ways (and the same ways on every run).
  confetti.Emit(static_cast<int>(seed) * ShotFeedback::kConfettiPerColour);
  confetti.Clear();
  confetti.maxParticles = ShotFeedback::kConfettiPerColour * 2;
}

}  // namespace

void ShotFeedback::Awake() {
  KeepSubscription(BallBehavior::HitScoreDeterminator.SubscribeScoped([this] { OnGoal(); }));
  // A new shot forgets the last save, which would otherwise silence this shot's miss.
  KeepSubscription(BallBehavior::ShootingStarted.SubscribeScoped([this] { _savedThisShot = false; }));
  KeepSubscription(
      BallBehavior::ShootingFinished.SubscribeScoped([this](bool goal) { OnShotFinished(goal); }));
  KeepSubscription(LevelController::SubLevelLoaded.SubscribeScoped([this] { EndSubLevelWords(); }));
  KeepSubscription(GoalKeeperBehavior::BallSaved.SubscribeScoped([this] { OnKeeperSaved(); }));
}

// The event does not say which keeper saved, so the active keepers are searched for one with
// HasSaved. If several have it, the last one visited celebrates.
void ShotFeedback::OnKeeperSaved() {
  ShowKeeperSave();
  platform::ForEachLiveObject([this](platform::GameObject& object) {
    if (!object.ActiveInHierarchy()) return;
    for (GoalKeeperBehavior* keeper : object.GetComponents<GoalKeeperBehavior>()) {
      if (keeper->HasSaved()) _celebrant = platform::Ref<GoalKeeperBehavior>(keeper);
    }
  });
}

// The keeper celebrates once his dive has brought him back on his feet.
void ShotFeedback::CelebrateWhenStanding() {
  GoalKeeperBehavior* keeper = _celebrant.Get();
  platform::Animator* anim = keeper ? keeper->anim.Get() : nullptr;
  // Without a keeper or an animator there is nothing to wait for, so the celebration is given up.
  if (!anim) {
    _celebrant.Reset();
    return;
  }
  // Still diving or blending: _celebrant stays set and Update asks again on the next frame.
  if (anim->IsInTransition() || anim->CurrentStateName() != kKeeperStandingState) return;
  anim->Play(kKeeperCelebrationState);
  _celebrant.Reset();
}

void ShotFeedback::Start() {
  if (feedbackWord) feedbackWord->GetGameObject().SetActive(false);
  platform::GameObject& object = platform::GameObject::Create("GoalConfetti");
  _confettiObject = platform::Ref<platform::GameObject>(&object);
  // The burst leans back, away from the camera behind the ball, so the pieces fly over the net.
  object.GetTransform().SetRotation(glm::quat(glm::radians(Vec3(kConfettiLeanDegrees, 0.0f, 0.0f))));
  std::uint32_t seed = 0;
  // One system per colour, all on the same object, so moving that object places the whole burst.
  for (const Color& colour : kConfettiColours) {
    SetUpConfetti(object.AddComponent<platform::ParticleSystem>(), colour, seed++);
  }
}

std::vector<platform::ParticleSystem*> ShotFeedback::Confetti() const {
  if (!_confettiObject) return {};
  return _confettiObject->GetComponents<platform::ParticleSystem>();
}

void ShotFeedback::OnDestroy() {
  // The camera is another object, so its resting offset is put back before this component goes;
  // the confetti object was created in Start and is destroyed here as well.
  StopShake();
  if (_confettiObject) platform::Destroy(*_confettiObject);
}

void ShotFeedback::ShowKeeperSave() {
  _savedThisShot = true;
  PopWord(kSavedWord, kSavedColour);
}

void ShotFeedback::OnGoal() {
  platform::Audio::Play(kNetSound, kNetVolume);
  platform::Audio::Play(kCheerSound, kCheerVolume);
  BulgeNet();
  if (platform::GameObject* ball = platform::FindWithTag(kBallTag)) {
    BurstConfetti(ball->GetTransform().Position());
  }
  StartShake();
}

void ShotFeedback::OnShotFinished(bool goal) {
  // A goal has its own feedback from OnGoal, and a save has already shown its word.
  if (goal || _savedThisShot) return;
  PopWord(kMissWord, kMissColour);
  platform::Audio::Play(kWhistleSound, kWhistleVolume);
}

void ShotFeedback::EndSubLevelWords() {
  for (platform::ui::Text* label : {complimentWord.Get(), feedbackWord.Get()}) {
    if (!label) continue;
    platform::Tweens::Kill(&label->GetTransform());
    label->GetGameObject().SetActive(false);
  }
  _savedThisShot = false;
  _celebrant.Reset();
}

// Grows the word from nothing in 0.3 s, holds it for 0.9 s and shrinks it in 0.25 s, so it is gone
// after 1.45 s. The callbacks hold a Ref because the label may be destroyed in between.
void ShotFeedback::PopWord(const char* word, Color color) {
  if (!feedbackWord) return;
  platform::ui::Text& label = *feedbackWord;
  platform::Transform& transform = label.GetTransform();
  // A word still on show uses the same label: its old tweens would fight the new ones over the
  // scale and could hide the new word early.
  platform::Tweens::Kill(&transform);
  label.SetText(word);
  label.color = color;
  transform.SetLocalScale(Vec3(0.0f));
  label.GetGameObject().SetActive(true);
  platform::Ref<platform::ui::Text> ref(&label);
  platform::TransformTweens::Scale(transform, 1.0f, kWordGrowSeconds)
      .SetEase(platform::Ease::OutBack)
      .OnComplete([ref] {
        if (!ref) return;
        platform::TransformTweens::Scale(ref->GetTransform(), 0.0f, kWordShrinkSeconds)
            .SetDelay(kWordStaySeconds)
            .SetEase(platform::Ease::InBack)
            .OnComplete([ref] {
              if (ref) ref->GetGameObject().SetActive(false);
            });
      });
}

void ShotFeedback::BulgeNet() {
  platform::GameObject* net = platform::FindByName(kNetObjectName);
  if (!net) return;
  platform::Transform& transform = net->GetTransform();
  // A second goal during the bulge starts again from the net's normal scale, not from a stretched
  // one.
  platform::Tweens::Kill(&transform);
  transform.SetLocalScale(Vec3(1.0f));
  platform::Ref<platform::GameObject> ref(net);
  // Only z is stretched, to 1.35 times in 0.12 s; the completion then lets it spring back to 1 in
  // 0.6 s.
  platform::TransformTweens::Scale(transform, Vec3(1.0f, 1.0f, kNetBulge), kNetBulgeSeconds)
      .SetEase(platform::Ease::OutQuad)
      .OnComplete([ref] {
        if (!ref) return;
        platform::TransformTweens::Scale(ref->GetTransform(), Vec3(1.0f), kNetSettleSeconds)
            .SetEase(platform::Ease::OutElastic);
      });
}

void ShotFeedback::BurstConfetti(Vec3 at) {
  if (!_confettiObject) return;
  _confettiObject->GetTransform().SetPosition(at + Vec3(0.0f, 0.4f, 0.0f));
  for (platform::ParticleSystem* confetti : Confetti()) confetti->Play();
}

void ShotFeedback::StartShake() {
  VirtualCamera* camera = platform::FindFirst<VirtualCamera>();
  if (!camera) return;
  // During a running shake followOffset already contains the jolt. Saving it again would make a
  // displaced position the resting one, so a restarted shake keeps the first saved offset.
  if (!_shaking) {
    _shakenCamera = platform::Ref<VirtualCamera>(camera);
    _restingOffset = camera->followOffset;
  }
  _shake.Kill(false);
  _shaking = true;
  platform::Ref<ShotFeedback> self(this);
  // The tween only fades _shakeAmount from 1 to 0, and Update turns that into camera movement. The
  // link ties the tween to this component's life.
  _shake = platform::Tween::FromTo<float>(
               [self](float amount) {
                 if (self) self->_shakeAmount = amount;
               },
               1.0f, 0.0f, kShakeSeconds)
               .SetEase(platform::Ease::OutQuad)
               .SetLink(AliveToken());
}

void ShotFeedback::StopShake() {
  // Without a shake _restingOffset is unset or out of date and must not be written to the camera.
  if (!_shaking) return;
  _shaking = false;
  _shake.Kill(false);
  if (_shakenCamera) _shakenCamera->followOffset = _restingOffset;
}

void ShotFeedback::Update() {
  // Comes before the early return below, as a save starts no shake.
  if (_celebrant) CelebrateWhenStanding();
  if (!_shaking) return;
  if (!_shake.IsActive() || !_shakenCamera) {
    StopShake();
    return;
  }
  // Two sines of unrelated rates: a jolt that looks random and is the same on every replay.
  const auto t = static_cast<float>(platform::Time::ScaledTime());
  // The jolt shrinks with the tween: at an amount of 0.5 each axis moves by at most 0.18 * 0.5 =
  // 0.09 units.
  const float strength = kShakeStrength * _shakeAmount;
  _shakenCamera->followOffset =
      _restingOffset + Vec3(std::sin(t * 53.0f), std::sin(t * 71.0f + 1.3f), 0.0f) * strength;
}
