// What an animator plays: its parameters, its clips, its states (each plays one clip) and the
// transitions between them. Read from a content file (see AnimatorControllerReader.h), shared by
// every animator that names the file.
//
// Transitions are tried in file order each frame while no transition runs: first those from any
// state (never into the state already playing unless `toSelf`), then those from the current state.
// One is taken when all its conditions hold and, with an exit time, once the state has played that
// many lengths of its clip (a transition with neither waits for nothing: it is taken at once).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"

namespace platform {

enum class AnimatorParameterType { Int, Bool };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Int;
  int defaultValue = 0;  // bools: 0 or 1
};

enum class ConditionMode { Equals, NotEqual, Greater, Less };

struct AnimatorCondition {
  size_t parameter = 0;  // index into the controller's parameters
  ConditionMode mode = ConditionMode::Equals;
  int value = 0;

  bool Holds(int current) const;
};

struct AnimatorState {
  std::string name;
  size_t clip = 0;  // index into the controller's clips
  float speed = 1.0f;
};

struct AnimatorTransition {
  std::optional<size_t> from;  // none: from any state
  size_t to = 0;
  std::vector<AnimatorCondition> conditions;
  std::optional<float> exitTime;  // in lengths of the source state's clip
  float duration = 0.0f;          // seconds of cross-fade
  bool toSelf = false;            // an any-state transition that may restart the state playing
};

struct AnimatorController {
  std::string source;  // the resource path it was read from, for messages
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimationClip> clips;
  std::vector<AnimatorState> states;
  size_t defaultState = 0;
  std::vector<AnimatorTransition> transitions;

  std::optional<size_t> FindParameter(std::string_view name) const;
  std::optional<size_t> FindState(std::string_view name) const;
  std::optional<size_t> FindClip(std::string_view name) const;
};

}  // namespace platform
