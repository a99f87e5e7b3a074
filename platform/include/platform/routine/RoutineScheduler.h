// Runs started routines from the frame loop: the update phase resumes every routine whose wait is
// over, the end-of-frame phase those waiting for the end of the frame. Each phase visits only the
// routines that existed when it began, in start order, so a routine started or suspended during a
// phase waits at least until the next one.
//
// A routine may be tied to an owner token (a component's alive token): once the token has expired the
// routine is dropped silently, never resumed, its frame destroyed. Stopping a routine destroys its
// frame at once, or right after its current step when it stops itself from inside.
// Frame-loop thread only.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/routine/Routine.h"

namespace platform {

namespace detail {
struct ScheduledRoutine;
}

// A weak, cheap-to-copy reference to a started routine. Default: refers to none.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsRunning() const;
  // The kind of the routine while it runs; empty otherwise.
  RoutineKind Kind() const;

 private:
  friend class RoutineScheduler;
  explicit RoutineHandle(std::weak_ptr<detail::ScheduledRoutine> slot) : _slot(std::move(slot)) {}
  std::weak_ptr<detail::ScheduledRoutine> _slot;
};

class RoutineScheduler {
 public:
  // Runs the routine AT ONCE up to its first wait (inside this call), then resumes it whenever its
  // wait is over. A routine already suspended at a wait (stepped by hand before) is not stepped here,
  // only scheduled. With an owner token, the routine ends silently once the token has expired (an
  // already expired token: the routine never runs). The null routine gives an empty handle.
  static RoutineHandle Start(Routine routine, std::weak_ptr<void> owner = {});

  // Never resumed again; frame destroyed. Unknown or finished handles are ignored.
  static void Stop(const RoutineHandle& handle);
  // Stops every routine whose owner token pointed at `ownerTokenTarget` (owner.lock().get() at Start).
  static void StopAllOwnedBy(const void* ownerTokenTarget);

  static void RunUpdatePhase();      // frame step 7: resume every routine whose wait is over
  static void RunEndOfFramePhase();  // frame step 9 (last): resume the EndOfFrame waiters

  // End-of-frame phases begun since the last Reset (EndOfFrame waits compare against it).
  static unsigned long EndOfFramePhaseCount();

  static size_t Count();  // routines started and not yet ended or stopped
  static void Reset();    // stops all (tests, engine reset)
};

}  // namespace platform
