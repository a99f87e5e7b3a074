/*
 * Samples keyframe tracks at a given time and maps the time a clip has played onto its length.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace platform {

Vec4 AnimationTrack::Sample(float time) const {
  if (times.empty()) return Vec4(0.0f);
  if (time <= times.front()) return values.front();
  if (time >= times.back()) return values.back();
  // The times must ascend. After the two returns above, next has a key on either side: with keys
  // at 0, 1 and 3, time 2 gives next = 2 and a fraction of 0.5.
  const auto after = std::upper_bound(times.begin(), times.end(), time);
  const size_t next = static_cast<size_t>(after - times.begin());
  const size_t previous = next - 1;
  const float span = times[next] - times[previous];
  float fraction = span > 0.0f ? (time - times[previous]) / span : 1.0f;
  if (smooth) fraction = fraction * fraction * (3.0f - 2.0f * fraction);
  if (property == AnimatedProperty::Rotation) {
    return LanesFromQuat(glm::slerp(QuatFromLanes(values[previous]), QuatFromLanes(values[next]), fraction));
  }
  return glm::mix(values[previous], values[next], fraction);
}

float AnimationClip::LocalTime(float elapsed) const {
  if (length <= 0.0f) return 0.0f;
  if (!loop) return std::clamp(elapsed, 0.0f, length);
  // With length 2, an elapsed 5 gives 1.
  const float wrapped = std::fmod(std::max(elapsed, 0.0f), length);
  return wrapped;
}

}  // namespace platform
