/*
 * Plays an animator controller on a tree of objects: picks states by parameters, sends clip events
 * and writes sampled poses to the transforms. The controller loads on first use, and tracks are
 * bound to objects on the first advance. Each frame LateUpdate calls Advance, which tries
 * transitions, moves time on, sends events, samples and blends poses, writes them and adds root
 * motion. The playing state is _current; _next exists only during a transition and takes its place
 * at the end.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationEvents.h"
#include "platform/anim/AnimationLibrary.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace platform {

namespace {

// One bit per property, combined in the mask of a slot.
constexpr unsigned Bit(AnimatedProperty property) {
  return 1u << static_cast<unsigned>(property);
}

// The object at a path of child names below `root` ("" is root itself), or nullptr.
GameObject* FindByPath(GameObject& root, std::string_view path) {
  Transform* at = &root.GetTransform();
  while (!path.empty() && at) {
    // For "A/B" the first pass takes A and leaves "B"; the last name has no slash and empties the
    // path. A missing child ends the walk.
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    at = at->Find(name);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at ? &at->GetGameObject() : nullptr;
}

}  // namespace

const AnimatorController* Animator::Controller() const {
  return EnsureController() ? _controller.get() : nullptr;
}

bool Animator::IsReady() const {
  return EnsureController();
}

bool Animator::EnsureController() {
  if (_controller) return true;
  if (_loadTried) return false;
  // Set before the attempt, so a failure is neither retried nor logged again on later calls.
  _loadTried = true;
  if (controller.empty()) {
    Log::Error("The animator on " + GetGameObject().Name() + " names no controller");
    return false;
  }
  _controller = AnimationLibrary::Load(controller);
  if (!_controller) return false;
  // The values run parallel to the controller's parameters and share their indices.
  _values.clear();
  for (const AnimatorParameter& parameter : _controller->parameters)
    _values.push_back(parameter.defaultValue);
  Enter(_current, _controller->defaultState);
  return true;
}

// Warns once per name, not per message: a parameter and a state of the same name share one
// warning.
void Animator::Warn(std::string_view name, const std::string& message) const {
  if (std::find(_warned.begin(), _warned.end(), name) != _warned.end()) return;
  _warned.emplace_back(name);
  Log::Warning(message);
}

// Finds the value a setter may write to, or warns and returns nullptr if the name is unknown or
// the type differs. Values are kept as int, with bools as 0 or 1.
int* Animator::Parameter(std::string_view name, AnimatorParameterType type, const char* operation) {
  if (!EnsureController()) return nullptr;
  const auto index = _controller->FindParameter(name);
  if (!index) {
    Warn(name, std::string(operation) + ": the animator of " + GetGameObject().Name() + " (" + controller +
                   ") has no parameter \"" + std::string(name) + "\"");
    return nullptr;
  }
  if (_controller->parameters[*index].type != type) {
    Warn(name, std::string(operation) + ": the parameter \"" + std::string(name) + "\" of " + controller +
                   " is of another type");
    return nullptr;
  }
  return &_values[*index];
}

// The lookup for reading gives no warning and ignores the type, so GetInteger on a bool parameter
// returns 0 or 1.
const int* Animator::Parameter(std::string_view name) const {
  if (!EnsureController()) return nullptr;
  const auto index = _controller->FindParameter(name);
  return index ? &_values[*index] : nullptr;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (int* slot = Parameter(name, AnimatorParameterType::Int, "SetInteger")) *slot = value;
}

int Animator::GetInteger(std::string_view name) const {
  const int* value = Parameter(name);
  return value ? *value : 0;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (int* slot = Parameter(name, AnimatorParameterType::Bool, "SetBool")) *slot = value ? 1 : 0;
}

bool Animator::GetBool(std::string_view name) const {
  const int* value = Parameter(name);
  return value && *value != 0;
}

bool Animator::HasParameter(std::string_view name) const {
  return Parameter(name) != nullptr;
}

std::string_view Animator::CurrentStateName() const {
  if (!EnsureController()) return {};
  return _controller->states[_current.state].name;
}

std::string_view Animator::NextStateName() const {
  // Does not load the controller: a transition can only run once there is one.
  if (!_next || !_controller) return {};
  return _controller->states[_next->state].name;
}

// Drops a running transition and starts the state from the beginning, even if it is the current
// one.
bool Animator::Play(std::string_view state) {
  if (!EnsureController()) return false;
  const auto index = _controller->FindState(state);
  if (!index) {
    Warn(state, "Play: the animator of " + GetGameObject().Name() + " (" + controller + ") has no state \"" +
                    std::string(state) + "\"");
    return false;
  }
  _next.reset();
  Enter(_current, *index);
  return true;
}

void Animator::Enter(Playing& playing, size_t state) {
  playing.state = state;
  playing.elapsed = 0.0f;
  // Below zero means that no events were sent yet, so one at time 0 still counts as new.
  playing.lastEventTime = -1.0f;
}

const AnimationClip& Animator::ClipOf(const Playing& playing) const {
  return _controller->clips[_controller->states[playing.state].clip];
}

// Resolves the track paths once. Rest poses are taken from the transforms as they stand at this
// moment, before the animator has written to them.
bool Animator::EnsureBound() {
  if (_bound) return true;
  if (!EnsureController()) return false;
  _bound = true;
  GameObject& root = GetGameObject();
  _trackSlots.assign(_controller->clips.size(), {});
  std::vector<std::string> paths;
  for (size_t c = 0; c < _controller->clips.size(); ++c) {
    const AnimationClip& clip = _controller->clips[c];
    for (const AnimationTrack& track : clip.tracks) {
      // Stays -1 when the object is missing. It is still pushed below, so that the slot list keeps
      // the same indices as the clip's tracks.
      int slot = -1;
      const auto known = std::find(paths.begin(), paths.end(), track.path);
      if (known != paths.end()) {
        // A path and its slot are added together, so the position in one list is valid in the
        // other.
        slot = static_cast<int>(known - paths.begin());
      } else if (GameObject* object = FindByPath(root, track.path)) {
        Slot created;
        created.object = object;
        const Transform& transform = object->GetTransform();
        created.rest = {transform.LocalPosition(), transform.LocalRotation(), transform.LocalScale()};
        slot = static_cast<int>(_slots.size());
        _slots.push_back(created);
        paths.push_back(track.path);
      } else {
        Warn(track.path, "The animator of " + root.Name() + " (" + controller + ", clip " + clip.name +
                             ") animates \"" + track.path + "\", which it does not have");
      }
      // Collects what any clip animates. A property moved by just one clip is thus written in the
      // others too, and returns to rest there.
      if (slot >= 0) _slots[static_cast<size_t>(slot)].animated |= Bit(track.property);
      _trackSlots[c].push_back(slot);
    }
  }
  return true;
}

void Animator::LateUpdate() {
  Advance(Time::DeltaTime() * speed);
}

// Every condition must hold, and so must the exit time if there is one.
bool Animator::Holds(const AnimatorTransition& transition) const {
  for (const AnimatorCondition& condition : transition.conditions) {
    if (!condition.Holds(_values[condition.parameter])) return false;
  }
  if (transition.exitTime) {
    const AnimationClip& clip = ClipOf(_current);
    // Elapsed time is not wrapped, so a looping clip can pass 1: with length 2, an exit time of
    // 1.5 is reached after 3 seconds of clip time. A clip without length counts as played.
    const float played = clip.length > 0.0f ? _current.elapsed / clip.length : 1.0f;
    if (played < *transition.exitTime) return false;
  }
  return true;
}

// The first match wins, in the order of the controller's list, but transitions without a source
// state go before those of the current one. While a transition runs no other can start.
void Animator::TryTransitions() {
  if (_next) return;
  for (const AnimatorTransition& transition : _controller->transitions) {
    if (transition.from) continue;
    // Without this a transition whose condition stays true would restart its own target every
    // frame.
    if (transition.to == _current.state && !transition.toSelf) continue;
    if (Holds(transition)) return Begin(transition);
  }
  for (const AnimatorTransition& transition : _controller->transitions) {
    if (transition.from != _current.state) continue;
    if (Holds(transition)) return Begin(transition);
  }
}

void Animator::Begin(const AnimatorTransition& transition) {
  // An instant switch needs no blend. It also means that _transitionDuration is above zero
  // whenever _next is set, and two places divide by it.
  if (transition.duration <= 0.0f) {
    Enter(_current, transition.to);
    return;
  }
  _next.emplace(Playing{});
  Enter(*_next, transition.to);
  _transitionElapsed = 0.0f;
  _transitionDuration = transition.duration;
}

// Sends the events since the last call. False means a receiver destroyed or disabled this
// animator, and the caller must return without touching its members.
bool Animator::SendEvents(Playing& playing) {
  const AnimationClip& clip = ClipOf(playing);
  const float from = playing.lastEventTime;
  const float to = playing.elapsed;
  // Stored before any receiver runs: if one calls Play, the fresh start that Enter sets must not
  // be overwritten.
  playing.lastEventTime = to;
  if (clip.events.empty() || to <= from) return true;
  const Ref<Animator> self = this;
  auto sendBetween = [&](float offset) {
    for (const AnimationEvent& event : clip.events) {
      const float at = event.time + offset;
      // After the first call the start is excluded and the end included, so an event right on the
      // border of two frames is sent once.
      const bool reached = from < 0.0f ? at <= to : (at > from && at <= to);
      if (!reached) continue;
      if (AnimationEvents::Send(GetGameObject(), event.function) == 0) {
        Warn(event.function, "The animation event \"" + event.function + "\" of " + controller + " (clip " +
                                 clip.name + ") reaches no component of " + GetGameObject().Name());
      }
      // A receiver may have destroyed the animator, so self is tested before any member is used.
      if (!self || !IsActiveAndEnabled()) return false;
    }
    return true;
  };
  if (!clip.loop || clip.length <= 0.0f) return sendBetween(0.0f);
  // Every pass of a looping clip between the two times.
  const float first = std::floor(std::max(from, 0.0f) / clip.length);
  const float last = std::floor(to / clip.length);
  for (float cycle = first; cycle <= last; cycle += 1.0f) {
    if (!sendBetween(cycle * clip.length)) return false;
  }
  return true;
}

void Animator::Advance(float seconds) {
  if (!EnsureBound()) return;
  TryTransitions();
  // Read after TryTransitions, which may have switched the current state.
  const float currentSpeed = _controller->states[_current.state].speed;
  _current.elapsed += seconds * currentSpeed;
  if (!SendEvents(_current)) return;
  float weight = 0.0f;
  // Tested after the events, as a receiver that calls Play clears the transition.
  if (_next) {
    _next->elapsed += seconds * _controller->states[_next->state].speed;
    if (!SendEvents(*_next)) return;
    // The blend runs on the animator's time, without the speed of either state.
    _transitionElapsed += seconds;
    weight = std::clamp(_transitionElapsed / _transitionDuration, 0.0f, 1.0f);
  }
  SamplePose(_current, _poseA);
  if (_next) {
    SamplePose(*_next, _poseB);
    Blend(weight);
  }
  WritePose();
  // Must come before the switch below, so that the last frame of a transition still uses its
  // blended velocity.
  ApplyRootMotion(seconds);
  if (_next && weight >= 1.0f) {
    // The times are carried over: the new state plays on from where the blend left it and repeats
    // no events.
    _current = *_next;
    _next.reset();
  }
}

void Animator::SamplePose(const Playing& playing, std::vector<Pose>& out) const {
  const size_t clipIndex = _controller->states[playing.state].clip;
  const AnimationClip& clip = _controller->clips[clipIndex];
  const float time = clip.LocalTime(playing.elapsed);
  out.resize(_slots.size());
  // What the clip leaves alone stays at rest.
  for (size_t i = 0; i < _slots.size(); ++i) out[i] = _slots[i].rest;
  const std::vector<int>& trackSlots = _trackSlots[clipIndex];
  for (size_t t = 0; t < clip.tracks.size(); ++t) {
    // The track's object was not found when binding.
    if (trackSlots[t] < 0) continue;
    Pose& pose = out[static_cast<size_t>(trackSlots[t])];
    const AnimationTrack& track = clip.tracks[t];
    const Vec4 value = track.Sample(time);
    switch (track.property) {
      case AnimatedProperty::Position:
        pose.position = Vec3(value);
        break;
      case AnimatedProperty::Rotation:
        pose.rotation = QuatFromLanes(value);
        break;
      case AnimatedProperty::Scale:
        pose.scale = Vec3(value);
        break;
    }
  }
}

// The result replaces _poseA, which WritePose then reads. Weight 0 keeps the current state's pose,
// 1 gives the next one's.
void Animator::Blend(float weight) {
  for (size_t i = 0; i < _poseA.size(); ++i) {
    Pose& a = _poseA[i];
    const Pose& b = _poseB[i];
    a.position = glm::mix(a.position, b.position, weight);
    a.rotation = glm::slerp(a.rotation, b.rotation, weight);
    a.scale = glm::mix(a.scale, b.scale, weight);
  }
}

void Animator::WritePose() {
  for (size_t i = 0; i < _slots.size(); ++i) {
    const Slot& slot = _slots[i];
    GameObject* object = slot.object.Get();
    // The object was destroyed after binding.
    if (!object) continue;
    Transform& transform = object->GetTransform();
    const Pose& pose = _poseA[i];
    // Properties that no clip animates are left alone, so other code may set them.
    if (slot.animated & Bit(AnimatedProperty::Position)) transform.SetLocalPosition(pose.position);
    if (slot.animated & Bit(AnimatedProperty::Rotation)) transform.SetLocalRotation(pose.rotation);
    if (slot.animated & Bit(AnimatedProperty::Scale)) transform.SetLocalScale(pose.scale);
  }
}

void Animator::ApplyRootMotion(float seconds) {
  if (!applyRootMotion) return;
  Vec3 velocity = ClipOf(_current).rootVelocity;
  if (_next) {
    const float weight = std::clamp(_transitionElapsed / _transitionDuration, 0.0f, 1.0f);
    velocity = glm::mix(velocity, ClipOf(*_next).rootVelocity, weight);
  }
  if (velocity == Vec3(0.0f)) return;
  Transform& transform = GetTransform();
  // The velocity is per second and in the object's own axes: (0, 0, 2) for 0.5 seconds moves it 1
  // along its local z, whichever way it is turned.
  transform.SetLocalPosition(transform.LocalPosition() + transform.LocalRotation() * (velocity * seconds));
}

}  // namespace platform
