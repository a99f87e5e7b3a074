// Routines: C++20 coroutines advanced by the frame loop.
//
//   Routine Blink(Ref<Image> image) {            // by value: a body keeps what it uses
//     while (image) { Toggle(*image); co_await WaitSeconds{0.5f}; }
//   }
//
// A Routine owns its coroutine frame (move-only). The body does not start when created; Step()
// resumes it up to its next wait or its end. RoutineScheduler steps a started routine whenever its
// wait is over; a routine may also be stepped by hand and its wait forwarded by the stepping routine:
//
//   inner.Step(); co_await inner.CurrentWait();
//
// A forwarded child wait points into `inner`, so the stepping routine keeps `inner` alive (owns it,
// or holds its owner) while it waits. A forwarded timed wait counts from the moment it is forwarded,
// which is the same step in which `inner` began it.
//
// A child routine is run with `co_await Child(...)`: it starts at once, runs to its end (stepped
// whenever its own wait is over), and the parent resumes in the same routine step as the child ends.
//
// An exception that escapes a body (or a wait condition) is logged on the exception channel and ends
// that routine only; a parent waiting on it resumes as if the child had ended.
//
// Toolchain care: write bodies as free or member functions taking what they keep by value. A lambda
// coroutine's captures die at its first suspension, and a reference parameter can dangle. Do not put a
// capturing lambda and a co_await in one full expression (g++ 12 miscompiles it): build the wait first.
#pragma once

#include <concepts>
#include <coroutine>
#include <memory>
#include <string>

#include "platform/routine/AsyncOperation.h"
#include "platform/routine/Waits.h"

namespace platform {

// Names a routine's kind: its owning class and the routine's own name ("VelGmSessionReporting",
// "IntervalRoutine"). Empty when never named.
struct RoutineKind {
  std::string owner;
  std::string name;
};

class RoutinePromise;

class Routine {
 public:
  using promise_type = RoutinePromise;

  Routine() = default;  // the null routine
  Routine(Routine&& other) noexcept;
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  explicit operator bool() const { return static_cast<bool>(_handle); }
  // True when there is nothing left to run: the body ended (or threw), or this is the null routine.
  bool Done() const;
  bool Started() const;

  // Resumes the body until its next wait or its end, whether or not the wait is over (asking is the
  // caller's business). Returns false when the routine has ended.
  bool Step();

  // The wait the body is suspended on; monostate before the first step and after the end.
  const Wait& CurrentWait() const;
  // Follows child routines down to the wait that is really pending.
  const Wait& InnermostWait() const;
  // The current wait is satisfied now. A child being waited on is stepped here whenever its own wait
  // is over, so a whole chain advances by polling its top. Not started: true; ended: false.
  bool IsWaitOver() const;

  // Sets the kind; used where the routine is created:
  //   Routine VelGmX::PaymentRoutine(...) { return PaymentBody(...).Named("VelGmX", "PaymentRoutine"); }
  Routine&& Named(std::string owner, std::string name) &&;
  void SetKind(RoutineKind kind);
  const RoutineKind& Kind() const;

 private:
  friend class RoutinePromise;
  explicit Routine(std::coroutine_handle<RoutinePromise> handle) : _handle(handle) {}
  void Release();

  std::coroutine_handle<RoutinePromise> _handle;
};

// The coroutine side of Routine. Every co_await in a body goes through await_transform, so only the
// waits of Waits.h (plus Routine and shared pointers to asynchronous operations) can be awaited.
class RoutinePromise {
 public:
  // Suspends unless the wait is already settled (a child that ended during its first step).
  struct Awaiter {
    bool ready;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
  };

  Routine get_return_object() { return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept;

  Awaiter await_transform(NextFrame wait) { return Suspend(wait); }
  Awaiter await_transform(EndOfFrame wait) { return Suspend(wait); }
  Awaiter await_transform(WaitSeconds wait) { return Suspend(wait); }
  Awaiter await_transform(WaitRealSeconds wait) { return Suspend(wait); }
  Awaiter await_transform(WaitUntil wait) { return Suspend(std::move(wait)); }
  Awaiter await_transform(WaitWhile wait) { return Suspend(std::move(wait)); }
  Awaiter await_transform(WaitAsync wait) { return Suspend(std::move(wait)); }
  template <class T>
  requires std::derived_from<T, AsyncOperation> Awaiter await_transform(std::shared_ptr<T> operation) {
    return Suspend(WaitAsync{std::move(operation)});
  }
  // Runs `child` at once up to its first wait; the parent suspends only if the child is still going.
  Awaiter await_transform(Routine child);
  // Forwarding the wait of a routine stepped by hand.
  Awaiter await_transform(const Wait& wait);

 private:
  friend class Routine;
  Awaiter Suspend(Wait wait);
  void ClearWait();
  bool IsWaitOver();

  Wait _wait;
  Routine _child;  // the child being awaited, if any
  RoutineKind _kind;
  double _deadline = 0.0;  // WaitSeconds: scaled time; WaitRealSeconds: real time
  long _frame = 0;         // frame in which the wait began
  unsigned long _endOfFramePhase = 0;
  bool _started = false;
  bool _running = false;
  bool _faulted = false;
};

}  // namespace platform
