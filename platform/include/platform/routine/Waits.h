// What a routine body can co_await. Each wait is a small value; the routine records when it began
// waiting (frame, scaled and real time) so the wait itself stays copyable and can be forwarded.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "platform/routine/AsyncOperation.h"

namespace platform {

class Routine;

struct NextFrame {};   // the routine step of the next frame
struct EndOfFrame {};  // the end of this frame (after late update and render)
// Scaled time: never over while the time scale is 0.
struct WaitSeconds {
  float seconds;
};
// Real time, whatever the time scale.
struct WaitRealSeconds {
  float seconds;
};

// The next three have constructors on purpose: g++ 12 destroys an aggregate temporary with a
// non-trivial member twice when it is built inside a co_await expression (`co_await WaitAsync{op}`).
// A capturing lambda written inside the co_await expression is still unsafe: name the wait first.
struct WaitUntil {  // checked once per frame
  WaitUntil() = default;
  WaitUntil(std::function<bool()> untilTrue) : condition(std::move(untilTrue)) {}
  std::function<bool()> condition;
};
struct WaitWhile {  // checked once per frame
  WaitWhile() = default;
  WaitWhile(std::function<bool()> whileTrue) : condition(std::move(whileTrue)) {}
  std::function<bool()> condition;
};
struct WaitAsync {  // over once IsDone() (or when there is no operation)
  WaitAsync() = default;
  WaitAsync(std::shared_ptr<AsyncOperation> awaited) : operation(std::move(awaited)) {}
  std::shared_ptr<AsyncOperation> operation;
};
// A child routine the waiting routine runs to its end. The child is owned by the routine that
// co_awaited it; this only points at it.
struct WaitForRoutine {
  Routine* routine;
};

// Any of the waits above; monostate = no wait (not started, running, or ended). Copyable, so a
// routine that steps another by hand can forward its wait: `co_await inner.CurrentWait();`
// (awaiting a monostate waits one frame, like NextFrame).
using Wait = std::variant<std::monostate, NextFrame, EndOfFrame, WaitSeconds, WaitRealSeconds, WaitUntil,
                          WaitWhile, WaitAsync, WaitForRoutine>;

}  // namespace platform
