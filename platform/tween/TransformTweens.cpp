/*
 * Makes tweens that move, turn, scale or shake a Transform, by giving Tween closures that reach it
 * through a raw pointer. Each tween passes through Bound, which links it to the game object's
 * alive token; the manager checks that link before it plays the tween. Making a tween does not
 * stop an earlier one on the same property: while both run, the later-made one writes last.
 */
#include "platform/tween/TransformTweens.h"

#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace platform {
namespace {

Tween Bound(Tween tween, Transform& transform) {
  // The target is the Transform's address, so KillTarget and CompleteTarget need that pointer, not
  // the GameObject's. Without the link the closures would go on using the Transform after it is
  // destroyed.
  return tween.SetTarget(&transform).SetLink(transform.GetGameObject().AliveToken());
}

}  // namespace

// No start value is passed, so the starting position is captured when the tween begins, after any
// delay, not when this is called.
Tween TransformTweens::Move(Transform& transform, Vec3 worldEnd, float duration) {
  Transform* t = &transform;
  return Bound(
      Tween::To([t] { return t->Position(); }, [t](Vec3 p) { t->SetPosition(p); }, worldEnd, duration),
      transform);
}

Tween TransformTweens::MoveLocal(Transform& transform, Vec3 localEnd, float duration) {
  Transform* t = &transform;
  return Bound(Tween::To([t] { return t->LocalPosition(); }, [t](Vec3 p) { t->SetLocalPosition(p); },
                         localEnd, duration),
               transform);
}

Tween TransformTweens::Path(Transform& transform, std::vector<Vec3> worldPoints, float duration) {
  Transform* t = &transform;
  return Bound(Tween::Path([t] { return t->Position(); }, [t](Vec3 p) { t->SetPosition(p); },
                           std::move(worldPoints), duration),
               transform);
}

Tween TransformTweens::Scale(Transform& transform, Vec3 localEnd, float duration) {
  Transform* t = &transform;
  return Bound(
      Tween::To([t] { return t->LocalScale(); }, [t](Vec3 s) { t->SetLocalScale(s); }, localEnd, duration),
      transform);
}

Tween TransformTweens::Scale(Transform& transform, float uniformEnd, float duration) {
  return Scale(transform, Vec3(uniformEnd), duration);
}

Tween TransformTweens::Rotate(Transform& transform, Quat worldEnd, float duration) {
  Transform* t = &transform;
  return Bound(
      Tween::To([t] { return t->Rotation(); }, [t](Quat q) { t->SetRotation(q); }, worldEnd, duration),
      transform);
}

Tween TransformTweens::RotateLocal(Transform& transform, Quat localEnd, float duration) {
  Transform* t = &transform;
  return Bound(Tween::To([t] { return t->LocalRotation(); }, [t](Quat q) { t->SetLocalRotation(q); },
                         localEnd, duration),
               transform);
}

// Works on degrees instead of a quaternion: 0 and 360 are one orientation as quaternions but stay
// different end values here.
Tween TransformTweens::RotateEuler(Transform& transform, Vec3 worldEndDegrees, float duration) {
  Transform* t = &transform;
  return Bound(Tween::To([t] { return t->EulerAngles(); }, [t](Vec3 e) { t->SetEulerAngles(e); },
                         worldEndDegrees, duration),
               transform);
}

Tween TransformTweens::RotateLocalEuler(Transform& transform, Vec3 localEndDegrees, float duration) {
  Transform* t = &transform;
  return Bound(Tween::To([t] { return t->LocalEulerAngles(); }, [t](Vec3 e) { t->SetLocalEulerAngles(e); },
                         localEndDegrees, duration),
               transform);
}

// Both ends are given, so there is no getter and the pose at the start does not matter. Several
// Euler triples can describe one orientation, so a fixed start also avoids depending on which of
// them a reading returns.
Tween TransformTweens::RotateLocalEuler(Transform& transform, Vec3 localStartDegrees, Vec3 localEndDegrees,
                                        float duration) {
  Transform* t = &transform;
  return Bound(
      Tween::FromTo([t](Vec3 e) { t->SetLocalEulerAngles(e); }, localStartDegrees, localEndDegrees, duration),
      transform);
}

// The single strength is spread over all three axes.
Tween TransformTweens::ShakeScale(Transform& transform, float duration, float strength, int vibrato,
                                  float randomness, bool fadeOut) {
  Transform* t = &transform;
  return Bound(Tween::Shake([t] { return t->LocalScale(); }, [t](Vec3 s) { t->SetLocalScale(s); }, duration,
                            Vec3(strength), vibrato, randomness, fadeOut),
               transform);
}

// Works on the local position, where Move uses the world one, so the shake is relative to the
// parent.
Tween TransformTweens::ShakePosition(Transform& transform, float duration, float strength, int vibrato,
                                     float randomness, bool fadeOut) {
  Transform* t = &transform;
  return Bound(Tween::Shake([t] { return t->LocalPosition(); }, [t](Vec3 p) { t->SetLocalPosition(p); },
                            duration, Vec3(strength), vibrato, randomness, fadeOut),
               transform);
}

}  // namespace platform
