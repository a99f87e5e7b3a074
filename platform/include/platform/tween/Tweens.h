// The class-wide tween manager: every tween and sequence is pooled and advanced here, once per frame
// (frame step 8), in creation order. Tweens created during an update start in the next one. Every
// callback may start, kill or complete tweens, its own included.
//
// Kill and Complete by target only find tweens and sequences that play on their own, not the
// tweens placed inside a sequence (those follow their sequence). A null target finds nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class Tweens {
 public:
  // Advances every playing tween: real-time ones by unscaledDeltaTime, the others by deltaTime. The
  // frame loop calls it with the frame's times; tests may call it directly.
  static void Update(float deltaTime, float unscaledDeltaTime);

  // Stops every tween with this target; with complete, those that end are completed first (end
  // value, OnComplete). Returns how many were stopped.
  static int Kill(const void* target, bool complete = false);
  // Completes every tween with this target that ends; those that loop forever keep playing.
  // Returns how many were completed.
  static int Complete(const void* target);
  // Stops every tween (not completed unless asked). Returns how many were stopped.
  static int KillAll(bool complete = false);

  static bool IsTweening(const void* target);
  // Tweens and sequences that play on their own.
  static std::size_t Count();
  // Records the pool holds, in use or free.
  static std::size_t PoolSize();

  // Seeds the random source of shakes (tests; it is seeded from the system otherwise).
  static void SetRandomSeed(std::uint32_t seed);
  // Drops every tween without calling anything (tests, engine reset).
  static void Reset();
};

}  // namespace platform
