/*
 * Works out the values a tween writes to its target. CaptureStartValue must run first and fills
 * the record: it reads the start value through the getter, or lays out the key points of a path or
 * shake. ApplyValue then eases the progress, blends what was captured according to the record's
 * kind and hands the result to the setter. Float, vector and quaternion values travel as lanes of
 * a Vec4, integers through their own getter and setter. The record carries all state between the
 * two steps.
 */
#include "TweenValues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform::tween_detail {
namespace {

// Lanes hold x, y, z, w, while the constructor takes w first.
Quat ToQuat(const Vec4& lanes) {
  return Quat(lanes.w, lanes.x, lanes.y, lanes.z);
}
Vec4 FromQuat(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
Vec3 Xyz(const Vec4& lanes) {
  return {lanes.x, lanes.y, lanes.z};
}

// Exact at both ends (a*(1-t) + b*t), which a + (b-a)*t is not.
Vec4 Mix(const Vec4& a, const Vec4& b, float t) {
  return a * (1.0f - t) + b * t;
}

// Works in double, which holds every 32-bit integer and their differences exactly. Halves round
// away from zero: 0 to 5 at 0.5 gives 2.5, written as 3.
int MixInt(std::int32_t from, std::int32_t to, float t) {
  const double value = static_cast<double>(from) + (static_cast<double>(to) - from) * static_cast<double>(t);
  // Overshooting curves may leave the int range; a plain cast would be undefined there.
  const double clamped = std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                    static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(std::llround(clamped));
}

// Puts the start in front of the waypoints, so each call adds one more point. distances[i] is the
// length travelled up to points[i]: (0,0,0), (3,0,0), (3,4,0) give 0, 3, 7.
void BuildPath(TweenRecord& record) {
  const Vec3 start = Xyz(record.hasStartValue || !record.getLanes ? record.from : record.getLanes());
  record.points.insert(record.points.begin(), start);
  record.distances.assign(1, 0.0f);
  for (std::size_t i = 1; i < record.points.size(); ++i) {
    record.distances.push_back(record.distances.back() +
                               glm::length(record.points[i] - record.points[i - 1]));
  }
}

// Progress is measured by length, not by waypoint. With distances 0, 3, 7 a fraction of 0.5 is
// 3.5, which lies 0.125 into the second segment.
Vec3 PointAlongPath(const TweenRecord& record, float fraction) {
  const float total = record.distances.back();
  if (!(total > 0.0f)) return record.points.back();
  const float distance = std::clamp(fraction, 0.0f, 1.0f) * total;
  // Finds the first distance strictly beyond the wanted one. As the list starts at 0, the index is
  // at least 1, so i - 1 is valid, and repeated waypoints are stepped over.
  auto next = std::upper_bound(record.distances.begin(), record.distances.end(), distance);
  if (next == record.distances.end()) return record.points.back();
  const auto i = static_cast<std::size_t>(next - record.distances.begin());
  const float segment = record.distances[i] - record.distances[i - 1];
  const float along = segment > 0.0f ? (distance - record.distances[i - 1]) / segment : 1.0f;
  return glm::mix(record.points[i - 1], record.points[i], along);
}

// Three independent normal values favour no direction once normalised; a nearly zero vector is
// drawn again, since it cannot be divided by its length reliably.
Vec3 RandomUnitVector(std::mt19937& random) {
  std::normal_distribution<float> normal(0.0f, 1.0f);
  for (;;) {
    const Vec3 v(normal(random), normal(random), normal(random));
    const float length = glm::length(v);
    if (length > 1e-4f) return v / length;
  }
}

// Turns a direction by up to maxDegrees about a random axis; its length is kept.
Vec3 TurnRandomly(Vec3 direction, float maxDegrees, std::mt19937& random) {
  if (!(maxDegrees > 0.0f)) return direction;
  std::uniform_real_distribution<float> angle(-maxDegrees, maxDegrees);
  const Quat turn = glm::angleAxis(glm::radians(angle(random)), RandomUnitVector(random));
  return turn * direction;
}

// Key frames evenly spaced over the shake: zero, then vibrato x duration shakes (at least two), each
// roughly opposite the one before, then zero again.
void BuildShake(TweenRecord& record, std::mt19937& random) {
  if (!record.hasStartValue && record.getLanes) record.from = record.getLanes();
  const ShakeSettings& shake = record.shake;
  // Capped: a shake of absurd length or vibrato must not allocate without bound.
  constexpr float kMostShakes = 10000.0f;
  const float shakes = std::min(static_cast<float>(shake.vibrato) * record.duration, kMostShakes);
  const int count = std::max(2, static_cast<int>(std::lround(shakes)));
  const float randomness = std::clamp(shake.randomness, 0.0f, 180.0f);
  record.points.assign(1, Vec3(0.0f));
  Vec3 direction = TurnRandomly(Vec3(1.0f), randomness, random);
  for (int k = 0; k < count; ++k) {
    if (k > 0) direction = TurnRandomly(-direction, randomness, random);
    // With fadeOut and five shakes the strengths are 1, 0.8, 0.6, 0.4 and 0.2.
    const float strength = shake.fadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(count) : 1.0f;
    record.points.push_back(direction * shake.strength * strength);
  }
  record.points.push_back(Vec3(0.0f));
}

Vec3 ShakeOffset(const TweenRecord& record, float fraction) {
  const auto segments = static_cast<float>(record.points.size() - 1);
  const float x = std::clamp(fraction, 0.0f, 1.0f) * segments;
  // At fraction 1, x equals the segment count; holding i one lower keeps i + 1 in range, and the
  // blend lands on the last point.
  const auto i = std::min(static_cast<std::size_t>(x), record.points.size() - 2);
  return glm::mix(record.points[i], record.points[i + 1], x - static_cast<float>(i));
}

}  // namespace

void CaptureStartValue(TweenRecord& record, std::mt19937& random) {
  switch (record.kind) {
    case ValueKind::Int:
      if (!record.hasStartValue && record.getInt) record.intFrom = record.getInt();
      break;
    case ValueKind::Float:
    case ValueKind::Vec2:
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Quat:
      if (!record.hasStartValue && record.getLanes) record.from = record.getLanes();
      break;
    case ValueKind::Path:
      BuildPath(record);
      break;
    case ValueKind::Shake:
      BuildShake(record, random);
      break;
    case ValueKind::None:
    case ValueKind::Sequence:
      break;
  }
}

void ApplyValue(TweenRecord& record, float fraction) {
  const float eased = EaseValue(record.ease, fraction);
  switch (record.kind) {
    case ValueKind::Float:
    case ValueKind::Vec2:
    case ValueKind::Vec3:
    case ValueKind::Vec4:
      if (record.setLanes) record.setLanes(Mix(record.from, record.to, eased));
      break;
    case ValueKind::Quat:
      if (record.setLanes) {
        // slerp may negate one end to take the shorter way, so at exactly 1 the target is written
        // as given, sign included.
        const Quat q =
            eased == 1.0f ? ToQuat(record.to) : glm::slerp(ToQuat(record.from), ToQuat(record.to), eased);
        record.setLanes(FromQuat(q));
      }
      break;
    case ValueKind::Int:
      if (record.setInt) record.setInt(MixInt(record.intFrom, record.intTo, eased));
      break;
    case ValueKind::Path:
      if (record.setLanes) record.setLanes(Vec4(PointAlongPath(record, eased), 0.0f));
      break;
    case ValueKind::Shake:
      if (record.setLanes) record.setLanes(Vec4(Xyz(record.from) + ShakeOffset(record, eased), 0.0f));
      break;
    case ValueKind::None:
    case ValueKind::Sequence:
      break;
  }
}

}  // namespace platform::tween_detail
