// The handle of one registered routine. Start hands a wrapper routine to the worker; the wrapper
// waits one frame, then steps the caller's routine and forwards each of its waits, until the routine
// ends or a stop request arrives. Only then, at the wrapper's next resumption, does it call the
// caller's callback and fire Finished, both with the stopped flag.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"

namespace ZintarCoroutine {

class VelCoroutine : public std::enable_shared_from_this<VelCoroutine> {
 public:
  using FinishedEvent = platform::Event<std::shared_ptr<VelCoroutine>, bool>;

  VelCoroutine(std::string key, platform::Routine routine, std::function<void(bool)> callback = {});
  VelCoroutine(const VelCoroutine&) = delete;
  VelCoroutine& operator=(const VelCoroutine&) = delete;

  // Once per handle: marks it running and starts the wrapper on the worker.
  void Start();
  // Only raises the flags; the wrapper notices at its next resumption.
  void Stop();
  bool Running() const { return _running; }
  bool Stopped() const { return _stopped; }

  FinishedEvent Finished;
  std::function<void(bool)> Callback;
  std::string Key;

 private:
  friend class CoroutineController;
  static platform::Routine Wrapper(std::shared_ptr<VelCoroutine> self);

  platform::Routine _iEnumerator;
  platform::RoutineHandle _wrapper;
  FinishedEvent::HandlerId _controllerHandler = 0;
  bool _running = false;
  bool _stopped = false;
};

}  // namespace ZintarCoroutine
