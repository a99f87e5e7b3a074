// Tween handles and their fluent set-up.
//
//   Tween::To([&] { return alpha; }, [&](float a) { alpha = a; }, 1.0f, 0.3f)
//       .SetEase(Ease::OutBack).SetDelay(0.2f).SetLoops(-1, LoopType::Yoyo)
//       .SetTarget(&image).SetRealTime().OnComplete([] { ... });
//
// A tween reads its start value from the getter when it starts (after its delay, in the first
// update that reaches it), then writes eased values through the setter every update until its end
// value has been written. A handle is a weak name for a pooled record: once the tween has completed
// or was killed, every call on the handle does nothing and IsActive() is false, even after the pool
// has given the record to another tween.
//
// Supported values: float, int (rounded, half away from zero), Vec2, Vec3, Vec4/Color and Quat
// (spherical interpolation along the shorter arc).
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenId.h"

namespace platform {

namespace tween_detail {

// Values other than int travel through the manager as four float lanes.
template <class T>
struct Lanes;
template <>
struct Lanes<float> {
  static constexpr ValueKind kKind = ValueKind::Float;
  static Vec4 Pack(float v) { return {v, 0.0f, 0.0f, 0.0f}; }
  static float Unpack(const Vec4& l) { return l.x; }
};
template <>
struct Lanes<Vec2> {
  static constexpr ValueKind kKind = ValueKind::Vec2;
  static Vec4 Pack(Vec2 v) { return {v.x, v.y, 0.0f, 0.0f}; }
  static Vec2 Unpack(const Vec4& l) { return {l.x, l.y}; }
};
template <>
struct Lanes<Vec3> {
  static constexpr ValueKind kKind = ValueKind::Vec3;
  static Vec4 Pack(Vec3 v) { return {v, 0.0f}; }
  static Vec3 Unpack(const Vec4& l) { return {l.x, l.y, l.z}; }
};
template <>
struct Lanes<Vec4> {
  static constexpr ValueKind kKind = ValueKind::Vec4;
  static Vec4 Pack(Vec4 v) { return v; }
  static Vec4 Unpack(const Vec4& l) { return l; }
};
template <>
struct Lanes<Quat> {
  static constexpr ValueKind kKind = ValueKind::Quat;
  static Vec4 Pack(Quat q) { return {q.x, q.y, q.z, q.w}; }
  static Quat Unpack(const Vec4& l) { return Quat(l.w, l.x, l.y, l.z); }
};

template <class T>
concept LaneValue = requires {
  Lanes<T>::kKind;
};
template <class T>
concept TweenValue = LaneValue<T> || std::is_same_v<T, int>;

using LaneGetter = std::function<Vec4()>;
using LaneSetter = std::function<void(const Vec4&)>;

TweenId NewLaneTween(ValueKind kind, LaneGetter getter, LaneSetter setter, const Vec4* start, Vec4 end,
                     float duration);
TweenId NewIntTween(std::function<int()> getter, std::function<void(int)> setter, const int* start, int end,
                    float duration);
TweenId NewPathTween(LaneGetter getter, LaneSetter setter, std::vector<Vec3> points, float duration);
TweenId NewShakeTween(LaneGetter getter, LaneSetter setter, float duration, Vec3 strength, int vibrato,
                      float randomness, bool fadeOut);
TweenId NewDelayedCall(float seconds, std::function<void()> callback);

bool IsActive(TweenId id);
bool Kill(TweenId id, bool complete);
bool Complete(TweenId id);
float Elapsed(TweenId id);
const void* Target(TweenId id);
void SetEase(TweenId id, Ease ease);
void SetDelay(TweenId id, float seconds);
void SetLoops(TweenId id, int loops, LoopType type);
void SetTarget(TweenId id, const void* target);
void SetRealTime(TweenId id, bool realTime);
void SetLink(TweenId id, std::weak_ptr<void> link);
void SetOnStart(TweenId id, std::function<void()> callback);
void SetOnUpdate(TweenId id, std::function<void()> callback);
void SetOnComplete(TweenId id, std::function<void()> callback);

template <class T, class Getter>
LaneGetter WrapGetter(Getter getter) {
  return [g = std::move(getter)]() mutable { return Lanes<T>::Pack(static_cast<T>(g())); };
}
template <class T, class Setter>
LaneSetter WrapSetter(Setter setter) {
  return [s = std::move(setter)](const Vec4& lanes) mutable { s(Lanes<T>::Unpack(lanes)); };
}

}  // namespace tween_detail

// What every handle can do; a default-constructed handle names no tween.
class TweenRef {
 public:
  TweenRef() = default;
  explicit TweenRef(tween_detail::TweenId id) : _id(id) {}

  // True from creation until the tween has completed or was killed.
  bool IsActive() const { return tween_detail::IsActive(_id); }
  // Stops the tween. With complete, a tween that ends (finite loops) first jumps to its end value and
  // calls OnComplete; one that loops forever is simply stopped. Tweens inside a sequence live and
  // die with their sequence: killing them alone is refused (logged).
  bool Kill(bool complete = false) const { return tween_detail::Kill(_id, complete); }
  // Jumps to the end value, calls OnComplete and stops. False (and nothing done) when the tween is
  // not active or loops forever.
  bool Complete() const { return tween_detail::Complete(_id); }
  // Seconds played so far, delay included (0 when not active).
  float Elapsed() const { return tween_detail::Elapsed(_id); }
  const void* Target() const { return tween_detail::Target(_id); }
  tween_detail::TweenId Id() const { return _id; }
  bool operator==(const TweenRef&) const = default;

 protected:
  tween_detail::TweenId _id;
};

// The fluent set-up shared by tweens and sequences. Calls on an inactive handle do nothing. Delay and
// loops are fixed once the tween has started or was placed in a sequence: set them in the creating
// statement.
template <class Self>
class TweenSettings : public TweenRef {
 public:
  using TweenRef::TweenRef;

  Self& SetEase(Ease ease) { return Apply(tween_detail::SetEase, ease); }
  // Seconds to wait before the tween starts (its start value is read then).
  Self& SetDelay(float seconds) { return Apply(tween_detail::SetDelay, seconds); }
  // loops: how many times to play (1 = once, 0 counts as 1); -1 plays forever.
  Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
    tween_detail::SetLoops(_id, loops, type);
    return This();
  }
  // The key that Tweens::Kill/Complete(target) find the tween by.
  Self& SetTarget(const void* target) { return Apply(tween_detail::SetTarget, target); }
  // Real time: advanced by the unscaled frame time, so the game's time scale does not affect it.
  Self& SetRealTime(bool realTime = true) { return Apply(tween_detail::SetRealTime, realTime); }
  // Once the token has expired (the object it stands for was destroyed), the tween stops silently.
  Self& SetLink(std::weak_ptr<void> token) { return Apply(tween_detail::SetLink, std::move(token)); }
  // Called when the tween starts, after its delay, once.
  Self& OnStart(std::function<void()> callback) {
    return Apply(tween_detail::SetOnStart, std::move(callback));
  }
  // Called after every update that wrote a value.
  Self& OnUpdate(std::function<void()> callback) {
    return Apply(tween_detail::SetOnUpdate, std::move(callback));
  }
  // Called once the last loop has ended (not when killed without completing).
  Self& OnComplete(std::function<void()> callback) {
    return Apply(tween_detail::SetOnComplete, std::move(callback));
  }

 private:
  Self& This() { return static_cast<Self&>(*this); }
  template <class Setter, class Value>
  Self& Apply(Setter setter, Value&& value) {
    setter(_id, std::forward<Value>(value));
    return This();
  }
};

class Tween : public TweenSettings<Tween> {
 public:
  using TweenSettings<Tween>::TweenSettings;

  // Moves the value read from getter (at start) to end over duration seconds.
  template <class Getter, class Setter>
  static Tween To(Getter getter, Setter setter, std::decay_t<std::invoke_result_t<Getter&>> end,
                  float duration) {
    using T = std::decay_t<std::invoke_result_t<Getter&>>;
    static_assert(tween_detail::TweenValue<T>,
                  "tweened values are float, int, Vec2, Vec3, Vec4/Color or Quat");
    if constexpr (std::is_same_v<T, int>) {
      return Tween(tween_detail::NewIntTween(std::move(getter), std::move(setter), nullptr, end, duration));
    } else {
      return Tween(tween_detail::NewLaneTween(tween_detail::Lanes<T>::kKind,
                                              tween_detail::WrapGetter<T>(std::move(getter)),
                                              tween_detail::WrapSetter<T>(std::move(setter)), nullptr,
                                              tween_detail::Lanes<T>::Pack(end), duration));
    }
  }

  // Moves from a given start value to end; no getter is read.
  template <class T, class Setter>
  static Tween FromTo(Setter setter, T start, std::type_identity_t<T> end, float duration) {
    static_assert(tween_detail::TweenValue<T>,
                  "tweened values are float, int, Vec2, Vec3, Vec4/Color or Quat");
    if constexpr (std::is_same_v<T, int>) {
      return Tween(tween_detail::NewIntTween({}, std::move(setter), &start, end, duration));
    } else {
      const Vec4 startLanes = tween_detail::Lanes<T>::Pack(start);
      return Tween(tween_detail::NewLaneTween(tween_detail::Lanes<T>::kKind, {},
                                              tween_detail::WrapSetter<T>(std::move(setter)), &startLanes,
                                              tween_detail::Lanes<T>::Pack(end), duration));
    }
  }

  // Moves a point from its value at start through every point in turn, along straight segments, at
  // an even speed over the whole length; the easing applies to the whole path.
  template <class Getter, class Setter>
  static Tween Path(Getter getter, Setter setter, std::vector<Vec3> points, float duration) {
    return Tween(tween_detail::NewPathTween(tween_detail::WrapGetter<Vec3>(std::move(getter)),
                                            tween_detail::WrapSetter<Vec3>(std::move(setter)),
                                            std::move(points), duration));
  }

  // Shakes a vector around its value at start and returns it there at the end. vibrato: shakes per
  // second; randomness: 0..180 degrees by which each shake may turn away from the previous one's
  // opposite direction (0 pulses straight back and forth along +strength and -strength); fadeOut:
  // the shakes weaken toward the end. Linear easing unless set otherwise.
  template <class Getter, class Setter>
  static Tween Shake(Getter getter, Setter setter, float duration, Vec3 strength, int vibrato = 10,
                     float randomness = 90.0f, bool fadeOut = true) {
    return Tween(tween_detail::NewShakeTween(tween_detail::WrapGetter<Vec3>(std::move(getter)),
                                             tween_detail::WrapSetter<Vec3>(std::move(setter)), duration,
                                             strength, vibrato, randomness, fadeOut));
  }

  // Calls the callback once, seconds from now (as OnComplete).
  static Tween DelayedCall(float seconds, std::function<void()> callback) {
    return Tween(tween_detail::NewDelayedCall(seconds, std::move(callback)));
  }
};

}  // namespace platform
