// Plays an animator controller (a content file, see AnimatorControllerReader.h) on the object it sits
// on: integer and bool parameters set by the game, states that play keyframed clips on the object's
// children, transitions taken on parameter conditions and exit times, cross-fades, animation events
// that call operations of the object's components (AnimationEvents), and root motion.
//
// It advances in the late update by the frame's scaled time, so what the game's routines set during
// a frame shows in that same frame, and the physics world sees the new pose at the next fixed step.
// Only what some clip of the controller animates is written; everything else stays the game's. A
// transition that has begun runs to its end before the next one is tried.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {

class Animator : public Component {
 public:
  std::string controller;  // resource path of the controller file, without ".json"
  float speed = 1.0f;
  bool applyRootMotion = true;

  // Unknown names are reported once each (Warning line) and change nothing; reading one gives 0.
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // False while no controller could be read.
  bool IsReady() const;
  std::string_view CurrentStateName() const;
  std::string_view NextStateName() const;  // "" unless a transition runs
  bool IsInTransition() const { return _next.has_value(); }
  float CurrentStateTime() const { return _current.elapsed; }  // seconds played in the current state

  // Starts a state from its beginning at once, ending any transition. False for an unknown state.
  bool Play(std::string_view state);
  // Advances by `seconds` of game time: transitions, clip times, events, pose and root motion.
  void Advance(float seconds);

  const AnimatorController* Controller() const;

 protected:
  void LateUpdate() override;

 private:
  struct Playing {
    size_t state = 0;
    float elapsed = 0.0f;
    float lastEventTime = -1.0f;  // events up to this time of play have been sent; below 0 none
  };
  struct Pose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
  };
  // One animated object: what the clips move of it, and its pose before any clip moved it.
  struct Slot {
    Ref<GameObject> object;
    unsigned animated = 0;  // bits of AnimatedProperty
    Pose rest;
  };

  // Reads the controller on first use (parameters may be set before the first frame).
  bool EnsureController();
  bool EnsureController() const { return const_cast<Animator*>(this)->EnsureController(); }
  bool EnsureBound();
  int* Parameter(std::string_view name, AnimatorParameterType type, const char* operation);
  const int* Parameter(std::string_view name) const;
  void Warn(std::string_view name, const std::string& message) const;
  void TryTransitions();
  bool Holds(const AnimatorTransition& transition) const;
  void Begin(const AnimatorTransition& transition);
  void Enter(Playing& playing, size_t state);
  // False when the animator was destroyed by an event's receiver.
  bool SendEvents(Playing& playing);
  void SamplePose(const Playing& playing, std::vector<Pose>& out) const;
  // The current pose moves toward the next state's by `weight` (0..1).
  void Blend(float weight);
  void WritePose();
  void ApplyRootMotion(float seconds);
  const AnimationClip& ClipOf(const Playing& playing) const;

  std::shared_ptr<const AnimatorController> _controller;
  bool _loadTried = false;
  std::vector<int> _values;
  mutable std::vector<std::string> _warned;
  Playing _current;
  std::optional<Playing> _next;
  float _transitionElapsed = 0.0f;
  float _transitionDuration = 0.0f;
  bool _bound = false;
  std::vector<Slot> _slots;
  std::vector<std::vector<int>> _trackSlots;  // per clip, per track: its slot, or -1
  std::vector<Pose> _poseA, _poseB;           // reused every frame
};

}  // namespace platform
