/*
 * Steps a caller's routine inside a wrapper that runs on CoroutineWorker, then reports through
 * Callback and Finished whether it was stopped. Start and Stop share two flags with the wrapper,
 * which tests them between steps.
 */
#include "gm/routines/VelCoroutine.h"

#include <cassert>

#include "gm/routines/CoroutineWorker.h"
#include "platform/routine/Waits.h"

namespace ZintarCoroutine {

VelCoroutine::VelCoroutine(std::string key, platform::Routine routine, std::function<void(bool)> callback)
    : Callback(std::move(callback)), Key(std::move(key)), _iEnumerator(std::move(routine)) {}

void VelCoroutine::Start() {
  assert(!_running && !_stopped && "a VelCoroutine is started once");
  _running = true;
  _wrapper = CoroutineWorker::Instance().StartRoutine(Wrapper(shared_from_this()));
}

// Takes effect when the wrapper next resumes, so the callback comes later. Stopped before its
// first frame, the routine never steps, yet Callback gets true.
void VelCoroutine::Stop() {
  _stopped = true;
  _running = false;
}

platform::Routine VelCoroutine::Wrapper(std::shared_ptr<VelCoroutine> self) {
  // The caller's routine never advances in the frame it was started in.
  co_await platform::NextFrame{};
  while (self->_running) {
    if (!self->_iEnumerator || !self->_iEnumerator.Step()) {
      self->_running = false;
      break;
    }
    const platform::Wait wait = self->_iEnumerator.CurrentWait();
    co_await wait;
  }
  if (self->Callback) self->Callback(self->_stopped);
  self->Finished.Invoke(self, self->_stopped);
}

}  // namespace ZintarCoroutine
