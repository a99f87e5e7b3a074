/*
 * Turns a parsed JSON document into an AnimatorController, checking members and types as it goes
 * and stopping at the first fault with a text that names its path. Read takes parameters, clips,
 * states, the default state and transitions in that order, because later sections name entries of
 * earlier ones and those names are stored as list positions. One Reading object is passed down
 * through the helpers and writes the caller's error string. The result is built in a local
 * controller and replaces the output only when the whole document has passed.
 */
#include "platform/anim/AnimatorControllerReader.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "platform/core/Transform.h"

namespace platform {

namespace {

using nlohmann::json;

// Walks a document keeping the path of the member being read, for the error text.
class Reading {
 public:
  // Keeps a reference to the caller's string, which has to outlive this object. The string is
  // written only by Fail, so a successful read leaves its old text in place.
  explicit Reading(std::string& error) : _error(error) {}

  // Returns false so that a check can report and give up in one return statement. With an empty
  // path, as for the document itself, the text is the reason alone.
  bool Fail(const std::string& where, const std::string& reason) {
    _error = where.empty() ? reason : where + ": " + reason;
    return false;
  }

  // Run this on an object before the other readers: it proves that the value is an object, which
  // their member lookups rely on. Refusing unknown names means that a misspelled optional member
  // is reported instead of silently leaving its default.
  bool OnlyMembers(const json& value, const std::string& where,
                   std::initializer_list<std::string_view> allowed) {
    if (!value.is_object()) return Fail(where, "expected an object");
    for (const auto& [key, member] : value.items()) {
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
        return Fail(Join(where, key), "unknown member");
      }
    }
    return true;
  }

  // An absent optional member leaves out as it was, so callers put the default there first. A
  // member that is present must be a non-empty string even when it is optional.
  bool String(const json& object, const std::string& where, const char* key, std::string& out,
              bool required) {
    // The lookup below works on a const object, where operator[] requires the key to exist, so
    // absence has to be settled first.
    if (!object.contains(key)) return required ? Fail(Join(where, key), "missing") : true;
    const json& value = object[key];
    if (!value.is_string() || value.get<std::string>().empty())
      return Fail(Join(where, key), "expected a non-empty string");
    out = value.get<std::string>();
    return true;
  }

  // Absence counts as success and leaves out unchanged. Whole numbers are accepted too, so 1 and
  // 1.0 both read as 1.0f.
  bool Number(const json& object, const std::string& where, const char* key, float& out) {
    if (!object.contains(key)) return true;
    const json& value = object[key];
    if (!value.is_number()) return Fail(Join(where, key), "expected a number");
    out = value.get<float>();
    return true;
  }

  bool Bool(const json& object, const std::string& where, const char* key, bool& out) {
    if (!object.contains(key)) return true;
    const json& value = object[key];
    if (!value.is_boolean()) return Fail(Join(where, key), "expected true or false");
    out = value.get<bool>();
    return true;
  }

  // Takes the value itself, not an object and a key, because vectors also occur as array elements
  // inside a track key. The size is tested before the elements are indexed, and out is written
  // only when all three are numbers.
  bool Vector(const json& value, const std::string& where, Vec3& out) {
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
        !value[2].is_number()) {
      return Fail(where, "expected [x, y, z]");
    }
    out = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
    return true;
  }

  // Hands back a pointer into the document instead of a copy, so it is valid only while the
  // document lives. An absent member yields a shared empty array, which lets callers loop without
  // a null check; those that need entries test for emptiness themselves.
  bool Array(const json& object, const std::string& where, const char* key, const json*& out) {
    static const json empty = json::array();
    out = &empty;
    if (!object.contains(key)) return true;
    if (!object[key].is_array()) return Fail(Join(where, key), "expected an array");
    out = &object[key];
    return true;
  }

  // Builds the path shown in errors: "clips[0]" and "name" give "clips[0].name", while an empty
  // path gives just "name".
  static std::string Join(const std::string& where, std::string_view key) {
    return where.empty() ? std::string(key) : where + "." + std::string(key);
  }
  static std::string Index(const std::string& where, size_t i) {
    return where + "[" + std::to_string(i) + "]";
  }

 private:
  std::string& _error;
};

// Takes the text already read by the caller; where is the path of that member and serves only for
// the error.
bool ReadProperty(Reading& r, const std::string& where, const std::string& name, AnimatedProperty& out) {
  if (name == "position") {
    out = AnimatedProperty::Position;
  } else if (name == "rotation") {
    out = AnimatedProperty::Rotation;
  } else if (name == "scale") {
    out = AnimatedProperty::Scale;
  } else {
    return r.Fail(where, "expected \"position\", \"rotation\" or \"scale\"");
  }
  return true;
}

// Appends to times and values in step, so both have the same length and index i describes one key.
// On success there is at least one key, and the times are non-negative and strictly increasing.
bool ReadTrack(Reading& r, const json& value, const std::string& where, AnimationTrack& track) {
  if (!r.OnlyMembers(value, where, {"path", "property", "smooth", "keys"})) return false;
  // Read by hand because String refuses empty text, while an empty path is accepted here.
  if (value.contains("path")) {
    if (!value["path"].is_string()) return r.Fail(Reading::Join(where, "path"), "expected a string");
    track.path = value["path"].get<std::string>();
  }
  std::string property;
  if (!r.String(value, where, "property", property, true)) return false;
  // The property has to be known before the keys are read, since it decides how their three
  // numbers are stored.
  if (!ReadProperty(r, Reading::Join(where, "property"), property, track.property)) return false;
  if (!r.Bool(value, where, "smooth", track.smooth)) return false;
  const json* keys = nullptr;
  if (!r.Array(value, where, "keys", keys)) return false;
  if (keys->empty()) return r.Fail(Reading::Join(where, "keys"), "a track needs at least one key");
  for (size_t i = 0; i < keys->size(); ++i) {
    const std::string at = Reading::Index(Reading::Join(where, "keys"), i);
    const json& key = (*keys)[i];
    if (!key.is_array() || key.size() != 2 || !key[0].is_number())
      return r.Fail(at, "expected [time, [x, y, z]]");
    const float time = key[0].get<float>();
    if (time < 0.0f) return r.Fail(at, "a key time is never negative");
    // The first key has no predecessor to compare with. Times 0, 0.5, 0.5 fail at keys[2], because
    // an equal time is refused as well. The comparison uses the converted floats, so two times
    // that round to the same float also count as equal.
    if (!track.times.empty() && time <= track.times.back()) return r.Fail(at, "key times must increase");
    Vec3 v;
    if (!r.Vector(key[1], at, v)) return false;
    track.times.push_back(time);
    // A rotation key is written as Euler angles in degrees and stored as the lanes of a
    // quaternion. Position and scale keep x, y and z, with 0 in the fourth lane.
    track.values.push_back(track.property == AnimatedProperty::Rotation
                               ? LanesFromQuat(QuatFromEulerDegrees(v))
                               : Vec4(v, 0.0f));
  }
  return true;
}

bool ReadEvent(Reading& r, const json& value, const std::string& where, AnimationEvent& event) {
  if (!r.OnlyMembers(value, where, {"time", "function"})) return false;
  // Number treats absence as success, so a required number needs this test of its own.
  if (!value.contains("time")) return r.Fail(Reading::Join(where, "time"), "missing");
  if (!r.Number(value, where, "time", event.time)) return false;
  if (event.time < 0.0f) return r.Fail(Reading::Join(where, "time"), "an event time is never negative");
  return r.String(value, where, "function", event.function, true);
}

// Reads tracks and events before the length, because the length defaults to the latest time found
// in them.
bool ReadClip(Reading& r, const json& value, const std::string& where, AnimationClip& clip) {
  if (!r.OnlyMembers(value, where, {"name", "length", "loop", "rootVelocity", "tracks", "events"}))
    return false;
  if (!r.String(value, where, "name", clip.name, true)) return false;
  if (!r.Bool(value, where, "loop", clip.loop)) return false;
  if (value.contains("rootVelocity") &&
      !r.Vector(value["rootVelocity"], Reading::Join(where, "rootVelocity"), clip.rootVelocity)) {
    return false;
  }
  const json* tracks = nullptr;
  const json* events = nullptr;
  if (!r.Array(value, where, "tracks", tracks) || !r.Array(value, where, "events", events)) return false;
  float last = 0.0f;
  for (size_t i = 0; i < tracks->size(); ++i) {
    AnimationTrack track;
    if (!ReadTrack(r, (*tracks)[i], Reading::Index(Reading::Join(where, "tracks"), i), track)) return false;
    // back() has an element here because ReadTrack refuses a track without keys.
    last = std::max(last, track.times.back());
    clip.tracks.push_back(std::move(track));
  }
  for (size_t i = 0; i < events->size(); ++i) {
    AnimationEvent event;
    if (!ReadEvent(r, (*events)[i], Reading::Index(Reading::Join(where, "events"), i), event)) return false;
    last = std::max(last, event.time);
    clip.events.push_back(std::move(event));
  }
  // Events may be listed in any order and end up in ascending time. The stable sort keeps events
  // with equal times in document order.
  std::stable_sort(clip.events.begin(), clip.events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  // The computed end is set first, and Number overwrites it only if "length" is present. With a
  // last key at 1.2 and a last event at 1.5 the length is 1.5; an explicit 2.0 replaces it, and so
  // does an explicit 1.0, even though it is shorter.
  clip.length = last;
  if (!r.Number(value, where, "length", clip.length)) return false;
  if (clip.length < 0.0f) return r.Fail(Reading::Join(where, "length"), "a length is never negative");
  // A looping clip of length 0 has no period to repeat. This catches an explicit zero as well as a
  // clip whose latest key or event lies at time 0.
  if (clip.loop && clip.length <= 0.0f)
    return r.Fail(Reading::Join(where, "length"), "a looping clip needs a length");
  return true;
}

// Both types end up as an int in defaultValue, with true as 1 and false as 0, so conditions can
// compare parameters of either type in the same way.
bool ReadParameter(Reading& r, const json& value, const std::string& where, AnimatorParameter& parameter) {
  if (!r.OnlyMembers(value, where, {"name", "type", "default"})) return false;
  if (!r.String(value, where, "name", parameter.name, true)) return false;
  // Preset because "type" is optional: a parameter without one is an Int.
  std::string type = "Int";
  if (!r.String(value, where, "type", type, false)) return false;
  if (type == "Int") {
    parameter.type = AnimatorParameterType::Int;
    if (value.contains("default")) {
      if (!value["default"].is_number_integer())
        return r.Fail(Reading::Join(where, "default"), "expected an integer");
      parameter.defaultValue = value["default"].get<int>();
    }
  } else if (type == "Bool") {
    parameter.type = AnimatorParameterType::Bool;
    bool initial = false;
    if (!r.Bool(value, where, "default", initial)) return false;
    parameter.defaultValue = initial ? 1 : 0;
  } else {
    return r.Fail(Reading::Join(where, "type"), "expected \"Int\" or \"Bool\"");
  }
  return true;
}

// Needs the controller's parameters to be complete, since the name is resolved to a position here
// and the type found there decides which values are accepted.
bool ReadCondition(Reading& r, const json& value, const std::string& where,
                   const AnimatorController& controller, AnimatorCondition& condition) {
  if (!r.OnlyMembers(value, where, {"parameter", "mode", "value"})) return false;
  std::string name;
  if (!r.String(value, where, "parameter", name, true)) return false;
  const auto parameter = controller.FindParameter(name);
  if (!parameter) return r.Fail(Reading::Join(where, "parameter"), "no parameter \"" + name + "\"");
  condition.parameter = *parameter;
  std::string mode = "Equals";
  if (!r.String(value, where, "mode", mode, false)) return false;
  if (mode == "Equals") {
    condition.mode = ConditionMode::Equals;
  } else if (mode == "NotEqual") {
    condition.mode = ConditionMode::NotEqual;
  } else if (mode == "Greater") {
    condition.mode = ConditionMode::Greater;
  } else if (mode == "Less") {
    condition.mode = ConditionMode::Less;
  } else {
    return r.Fail(Reading::Join(where, "mode"), "expected Equals, NotEqual, Greater or Less");
  }
  if (!value.contains("value")) return r.Fail(Reading::Join(where, "value"), "missing");
  const json& compared = value["value"];
  // The value must have the parameter's own type: 1 is refused for a Bool, and true for an Int. A
  // Bool is stored as 1 or 0, matching ReadParameter, so "Equals" with true holds when the current
  // value is 1.
  if (controller.parameters[*parameter].type == AnimatorParameterType::Bool) {
    if (!compared.is_boolean()) return r.Fail(Reading::Join(where, "value"), "expected true or false");
    condition.value = compared.get<bool>() ? 1 : 0;
  } else {
    if (!compared.is_number_integer()) return r.Fail(Reading::Join(where, "value"), "expected an integer");
    condition.value = compared.get<int>();
  }
  return true;
}

// Reads a required state name and gives its position, so the states must already be in the
// controller. The default state and both ends of a transition come through here.
bool ReadStateName(Reading& r, const json& value, const std::string& where, const char* key,
                   const AnimatorController& controller, size_t& out) {
  std::string name;
  if (!r.String(value, where, key, name, true)) return false;
  const auto state = controller.FindState(name);
  if (!state) return r.Fail(Reading::Join(where, key), "no state \"" + name + "\"");
  out = *state;
  return true;
}

bool ReadTransition(Reading& r, const json& value, const std::string& where,
                    const AnimatorController& controller, AnimatorTransition& transition) {
  if (!r.OnlyMembers(value, where, {"from", "to", "conditions", "exitTime", "duration", "toSelf"}))
    return false;
  std::string from;
  if (!r.String(value, where, "from", from, true)) return false;
  // "Any" is reserved in this member and leaves from unset, even if a state has that name. A named
  // source sets from, so position 0 is still a real source and differs from no source.
  if (from != "Any") {
    size_t state = 0;
    if (!ReadStateName(r, value, where, "from", controller, state)) return false;
    transition.from = state;
  }
  if (!ReadStateName(r, value, where, "to", controller, transition.to)) return false;
  const json* conditions = nullptr;
  if (!r.Array(value, where, "conditions", conditions)) return false;
  for (size_t i = 0; i < conditions->size(); ++i) {
    AnimatorCondition condition;
    if (!ReadCondition(r, (*conditions)[i], Reading::Index(Reading::Join(where, "conditions"), i), controller,
                       condition)) {
      return false;
    }
    transition.conditions.push_back(condition);
  }
  // exitTime is set only if the member is present, so an exit time of 0 differs from having none.
  if (value.contains("exitTime")) {
    float exitTime = 0.0f;
    if (!r.Number(value, where, "exitTime", exitTime)) return false;
    if (exitTime < 0.0f) return r.Fail(Reading::Join(where, "exitTime"), "an exit time is never negative");
    transition.exitTime = exitTime;
  }
  if (!r.Number(value, where, "duration", transition.duration)) return false;
  if (transition.duration < 0.0f)
    return r.Fail(Reading::Join(where, "duration"), "a duration is never negative");
  if (!r.Bool(value, where, "toSelf", transition.toSelf)) return false;
  // An exit time alone does not satisfy this rule: without a source state there must be at least
  // one condition.
  if (!transition.from && transition.conditions.empty()) {
    return r.Fail(where, "a transition from any state needs a condition");
  }
  return true;
}

}  // namespace

// Returns false with error set at the first fault, and out is then unchanged.
bool AnimatorControllerReader::Read(const json& document, AnimatorController& out, std::string& error) {
  Reading r(error);
  if (!r.OnlyMembers(document, "", {"parameters", "clips", "states", "defaultState", "transitions"}))
    return false;
  AnimatorController controller;
  // The final move replaces all of out, so its source is carried over first; the document has no
  // member for it.
  controller.source = out.source;
  const json* parameters = nullptr;
  const json* clips = nullptr;
  const json* states = nullptr;
  const json* transitions = nullptr;
  if (!r.Array(document, "", "parameters", parameters) || !r.Array(document, "", "clips", clips) ||
      !r.Array(document, "", "states", states) || !r.Array(document, "", "transitions", transitions)) {
    return false;
  }
  for (size_t i = 0; i < parameters->size(); ++i) {
    AnimatorParameter parameter;
    const std::string where = Reading::Index("parameters", i);
    if (!ReadParameter(r, (*parameters)[i], where, parameter)) return false;
    // Checked before the push, or the entry would find itself. A name lookup returns the first
    // match, so a second entry of the same name could never be referred to.
    if (controller.FindParameter(parameter.name))
      return r.Fail(where, "duplicate parameter \"" + parameter.name + "\"");
    controller.parameters.push_back(std::move(parameter));
  }
  for (size_t i = 0; i < clips->size(); ++i) {
    AnimationClip clip;
    const std::string where = Reading::Index("clips", i);
    if (!ReadClip(r, (*clips)[i], where, clip)) return false;
    if (controller.FindClip(clip.name)) return r.Fail(where, "duplicate clip \"" + clip.name + "\"");
    controller.clips.push_back(std::move(clip));
  }
  // Stops here because a controller without states would leave the default state with nothing to
  // point at.
  if (states->empty()) return r.Fail("states", "a controller needs at least one state");
  for (size_t i = 0; i < states->size(); ++i) {
    const std::string where = Reading::Index("states", i);
    const json& value = (*states)[i];
    if (!r.OnlyMembers(value, where, {"name", "clip", "speed"})) return false;
    AnimatorState state;
    std::string clipName;
    if (!r.String(value, where, "name", state.name, true) ||
        !r.String(value, where, "clip", clipName, true) || !r.Number(value, where, "speed", state.speed)) {
      return false;
    }
    const auto clip = controller.FindClip(clipName);
    if (!clip) return r.Fail(Reading::Join(where, "clip"), "no clip \"" + clipName + "\"");
    state.clip = *clip;
    if (controller.FindState(state.name)) return r.Fail(where, "duplicate state \"" + state.name + "\"");
    controller.states.push_back(std::move(state));
  }
  // When the member is absent, defaultState keeps the value the controller was constructed with.
  if (document.contains("defaultState")) {
    if (!ReadStateName(r, document, "", "defaultState", controller, controller.defaultState)) return false;
  }
  for (size_t i = 0; i < transitions->size(); ++i) {
    AnimatorTransition transition;
    if (!ReadTransition(r, (*transitions)[i], Reading::Index("transitions", i), controller, transition))
      return false;
    controller.transitions.push_back(std::move(transition));
  }
  out = std::move(controller);
  return true;
}

}  // namespace platform
