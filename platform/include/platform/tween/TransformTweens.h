// Tweens of a Transform: position, local position, scale, rotation, path and scale shake. Each
// targets the Transform (Tweens::Kill(&transform) stops them) and stops silently once its object is
// destroyed.
#pragma once

#include <vector>

#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

namespace platform {

class Transform;

class TransformTweens {
 public:
  static Tween Move(Transform& transform, Vec3 worldEnd, float duration);
  static Tween MoveLocal(Transform& transform, Vec3 localEnd, float duration);
  // Through the world points in turn, along straight segments, from where the object is at start.
  static Tween Path(Transform& transform, std::vector<Vec3> worldPoints, float duration);
  static Tween Scale(Transform& transform, Vec3 localEnd, float duration);
  static Tween Scale(Transform& transform, float uniformEnd, float duration);

  // Rotation by quaternion: the shorter way round.
  static Tween Rotate(Transform& transform, Quat worldEnd, float duration);
  static Tween RotateLocal(Transform& transform, Quat localEnd, float duration);
  // Rotation by Euler angles in degrees, taken literally: (0,0,0) to (0,0,360) is one full turn.
  static Tween RotateEuler(Transform& transform, Vec3 worldEndDegrees, float duration);
  static Tween RotateLocalEuler(Transform& transform, Vec3 localEndDegrees, float duration);
  static Tween RotateLocalEuler(Transform& transform, Vec3 localStartDegrees, Vec3 localEndDegrees,
                                float duration);

  // See Tween::Shake; strength applies to every axis.
  static Tween ShakeScale(Transform& transform, float duration, float strength, int vibrato = 10,
                          float randomness = 90.0f, bool fadeOut = true);
  static Tween ShakePosition(Transform& transform, float duration, float strength, int vibrato = 10,
                             float randomness = 90.0f, bool fadeOut = true);
};

}  // namespace platform
