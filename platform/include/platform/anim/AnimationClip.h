// A keyframed clip: tracks that move the local position, rotation or scale of objects under the
// animated one (found by a path of child names, "" for the animated object itself), events that name
// an operation to call at a time of the clip, and an optional root motion that carries the animated
// object along while the clip plays.
//
// Keys are sampled linearly between neighbours (rotations by spherical interpolation), or with an ease
// in and out of every key when the track asks for it. Before its first key a track holds that key's
// value, after its last the last one's.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

enum class AnimatedProperty { Position, Rotation, Scale };

struct AnimationTrack {
  std::string path;  // child names joined by '/', from the animated object
  AnimatedProperty property = AnimatedProperty::Position;
  bool smooth = false;
  std::vector<float> times;  // ascending
  std::vector<Vec4> values;  // xyz for position and scale; a quaternion (x, y, z, w) for rotation

  // The track's value at `time` seconds: xyz, or the quaternion's lanes.
  Vec4 Sample(float time) const;
};

struct AnimationEvent {
  float time = 0.0f;
  std::string function;
};

struct AnimationClip {
  std::string name;
  float length = 0.0f;  // seconds; a clip of length 0 holds its first pose
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;  // ascending by time
  // Units per second along the animated object's own axes, applied while the clip plays.
  Vec3 rootVelocity{0.0f};

  // The time within the clip after `elapsed` seconds of play: wrapped when looping, else held at the end.
  float LocalTime(float elapsed) const;
};

inline Quat QuatFromLanes(const Vec4& lanes) {
  return Quat(lanes.w, lanes.x, lanes.y, lanes.z);
}
inline Vec4 LanesFromQuat(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}

}  // namespace platform
