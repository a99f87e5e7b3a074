/*
 * Runs coroutines in steps: a Routine owns the coroutine's frame, and its promise records what the
 * body is waiting for. Each await stores a wait with the frame, phase or deadline it is measured
 * against, and the driver is expected to call IsWaitOver before Step, since Step resumes without
 * checking. An awaited child lives inside its parent's promise and is advanced when the parent is
 * polled. Exceptions from a body or a wait condition are logged and end that routine alone.
 */
#include "platform/routine/Routine.h"

#include <cassert>
#include <stdexcept>
#include <utility>

#include "platform/log/Log.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

// Scaled and real time are sums of float-rounded frame deltas; a wait that is due within this much
// counts as due, so it does not slip a whole frame on rounding.
constexpr double kDueSlack = 1e-6;

const Wait& NoWait() {
  static const Wait none;
  return none;
}

const RoutineKind& NoKind() {
  static const RoutineKind none;
  return none;
}

// Rethrows the exception being handled to learn its type, so it may only be called from within a
// handler.
void LogEscapedException() {
  try {
    throw;
  } catch (const std::exception& error) {
    Log::Exception(error);
  } catch (...) {
    Log::Exception(std::runtime_error("routine ended by an exception that is not a std::exception"));
  }
}

}  // namespace

// ---- Routine

Routine::Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}

Routine& Routine::operator=(Routine&& other) noexcept {
  // Without this check, self-assignment would destroy the frame and then keep nothing.
  if (this != &other) {
    Release();
    _handle = std::exchange(other._handle, {});
  }
  return *this;
}

Routine::~Routine() {
  Release();
}

void Routine::Release() {
  if (!_handle) return;
  assert(!_handle.promise()._running && "a routine's frame destroyed while its body runs");
  // Detach first: destroying the frame runs destructors that may reach back here.
  std::exchange(_handle, {}).destroy();
}

// The fault flag is needed because a throwing wait condition ends the routine while its coroutine
// is still suspended. An empty routine counts as done.
bool Routine::Done() const {
  return !_handle || _handle.done() || _handle.promise()._faulted;
}

bool Routine::Started() const {
  return _handle && _handle.promise()._started;
}

bool Routine::Step() {
  if (Done()) return false;
  RoutinePromise& promise = _handle.promise();
  assert(!promise._running && "a routine stepped from inside its own body");
  // The old wait and any finished child go before resuming, because the body records its next wait
  // during resume().
  promise.ClearWait();
  promise._started = true;
  promise._running = true;
  _handle.resume();
  promise._running = false;
  return !Done();
}

const Wait& Routine::CurrentWait() const {
  return _handle ? _handle.promise()._wait : NoWait();
}

// Follows the chain of awaited children to the wait that really blocks it: if A awaits B and B
// awaits EndOfFrame, the result is EndOfFrame. The scheduler picks the phase by this.
const Wait& Routine::InnermostWait() const {
  const Wait* wait = &CurrentWait();
  while (const auto* child = std::get_if<WaitForRoutine>(wait)) {
    if (!child->routine || !*child->routine) break;
    wait = &child->routine->CurrentWait();
  }
  return *wait;
}

bool Routine::IsWaitOver() const {
  if (!_handle || _handle.done()) return false;
  RoutinePromise& promise = _handle.promise();
  if (promise._faulted) return false;
  // A routine that has not started has no wait yet and is due at once.
  if (!promise._started) return true;
  return promise.IsWaitOver();
}

Routine&& Routine::Named(std::string owner, std::string name) && {
  SetKind(RoutineKind{std::move(owner), std::move(name)});
  return std::move(*this);
}

void Routine::SetKind(RoutineKind kind) {
  if (_handle) _handle.promise()._kind = std::move(kind);
}

const RoutineKind& Routine::Kind() const {
  return _handle ? _handle.promise()._kind : NoKind();
}

// ---- RoutinePromise

void RoutinePromise::unhandled_exception() noexcept {
  // The exception stops here, so a parent awaiting this routine sees it as done and carries on.
  LogEscapedException();
  _faulted = true;
}

RoutinePromise::Awaiter RoutinePromise::Suspend(Wait wait) {
  _wait = std::move(wait);
  _frame = Time::FrameCount();
  _endOfFramePhase = RoutineScheduler::EndOfFramePhaseCount();
  // Times become absolute deadlines: half a second requested at 10.0 is due at 10.5.
  if (const auto* seconds = std::get_if<WaitSeconds>(&_wait)) {
    _deadline = Time::ScaledTime() + seconds->seconds;
  } else if (const auto* realSeconds = std::get_if<WaitRealSeconds>(&_wait)) {
    _deadline = Time::RealTime() + realSeconds->seconds;
  } else if (std::holds_alternative<std::monostate>(_wait)) {
    // An empty wait would count as over immediately, so it is turned into a wait for the next
    // frame.
    _wait = NextFrame{};
  }
  return Awaiter{false};
}

RoutinePromise::Awaiter RoutinePromise::await_transform(Routine child) {
  // The child's first step runs within the parent's current step; a child that finishes there
  // costs no suspension.
  if (!child.Started()) child.Step();
  if (child.Done()) return Awaiter{true};
  // Moved into the promise first, so that the wait points at the child's lasting place.
  _child = std::move(child);
  return Suspend(WaitForRoutine{&_child});
}

RoutinePromise::Awaiter RoutinePromise::await_transform(const Wait& wait) {
  // A forwarded child stays owned by the routine that awaited it; it has already started there.
  if (const auto* child = std::get_if<WaitForRoutine>(&wait)) {
    if (!child->routine || child->routine->Done()) return Awaiter{true};
  }
  return Suspend(wait);
}

void RoutinePromise::ClearWait() {
  // Reset before the child goes, because the wait may point at it.
  _wait = std::monostate{};
  _child = Routine{};
}

// Polling is not passive: it can step a child, and through it a whole chain.
bool RoutinePromise::IsWaitOver() {
  struct Check {
    RoutinePromise& self;
    bool operator()(std::monostate) const { return true; }
    bool operator()(NextFrame) const { return Time::FrameCount() > self._frame; }
    bool operator()(EndOfFrame) const {
      // The counter rises before the phase walks its routines, so a wait recorded during a phase
      // holds until the next one.
      return RoutineScheduler::EndOfFramePhaseCount() > self._endOfFramePhase;
    }
    bool operator()(const WaitSeconds&) const { return Time::ScaledTime() + kDueSlack >= self._deadline; }
    bool operator()(const WaitRealSeconds&) const { return Time::RealTime() + kDueSlack >= self._deadline; }
    bool operator()(const WaitUntil& wait) const { return !wait.condition || wait.condition(); }
    bool operator()(const WaitWhile& wait) const { return !wait.condition || !wait.condition(); }
    bool operator()(const WaitAsync& wait) const { return !wait.operation || wait.operation->IsDone(); }
    bool operator()(const WaitForRoutine& wait) const {
      Routine* child = wait.routine;
      if (!child || child->Done()) return true;
      // When this step ends the child, the parent is due in the same poll and loses no frame.
      if (child->IsWaitOver()) child->Step();
      return child->Done();
    }
  };
  try {
    return std::visit(Check{*this}, _wait);
  } catch (...) {
    // A throwing condition ends this routine like a throwing body would.
    LogEscapedException();
    _faulted = true;
    // Not due, yet Done() is now true, so callers have to check both.
    return false;
  }
}

}  // namespace platform
