/*
 * Keeps a registry of running routines by key, so that a routine can be found, replaced or stopped
 * by name. Keyed starts end in StartKeyed, which wraps the routine in a handle, starts it, records
 * it and announces it. An entry leaves in one of two ways: StopCoroutine removes it itself, while
 * a natural end comes back through HandleFinished. Delayed actions use the same path when they
 * have a key and otherwise go straight to the worker, outside the registry.
 */
#include "gm/routines/CoroutineController.h"
#include "gm/state/ClientStateOrder.h"
#include "platform/state/ProcessState.h"

#include "gm/routines/CoroutineWorker.h"
#include "platform/core/Engine.h"
#include "platform/routine/Waits.h"
#include "platform/time/Time.h"

namespace ZintarCoroutine {
namespace {

// "{0}" replaced by the key, the way the messages are written.
std::string WithKey(std::string_view format, const std::string& key) {
  // Only the first "{0}" is replaced: "Key: {0}" with key "AB" gives "Key: AB". A format without
  // the mark is returned unchanged.
  std::string text(format);
  if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, key);
  return text;
}

constexpr std::string_view kAlreadyExists =
    "Coroutine ALREADY exists! Key: {0}\nHint: You can override it or if you want multiple instances then "
    "give this "
    "coroutine a key!";
constexpr std::string_view kWillBeOverriden = "Coroutine already exists! It will be OVERRIDEN! Key: {0}";

}  // namespace

void CoroutineController::StartCoroutine(platform::Routine routine, bool overrideIfExists,
                                         OnFinished onFinished) {
  StartCoroutine(std::move(routine), nullptr, overrideIfExists, std::move(onFinished));
}

void CoroutineController::StartCoroutine(platform::Routine routine, const char* key, bool overrideIfExists,
                                         OnFinished onFinished) {
  // The key must be taken before the routine is moved from on the next line. A null key means one
  // derived from the routine's kind.
  std::string resolved = key ? std::string(key) : GenerateKey(routine);
  StartCoroutine(std::move(routine), std::move(resolved), overrideIfExists, std::move(onFinished));
}

void CoroutineController::StartCoroutine(platform::Routine routine, std::string key, bool overrideIfExists,
                                         OnFinished onFinished) {
  EnsureResetHook();
  if (Coroutines.contains(key)) {
    // Without override the running routine stays, and the new one is dropped along with its
    // onFinished.
    if (!overrideIfExists) {
      Log.Error(WithKey(kAlreadyExists, key));
      return;
    }
    Log.Info(WithKey(kWillBeOverriden, key));
    StopCoroutine(key);
  }
  StartKeyed(std::move(routine), key, std::move(onFinished));
}

// The caller must have freed the key first: the assignment into the registry would replace an
// older handle without stopping it.
void CoroutineController::StartKeyed(platform::Routine routine, const std::string& key,
                                     OnFinished onFinished) {
  EnsureResetHook();
  Log.Debug("Coroutine will be started. Key: " + key);
  auto handle = std::make_shared<VelCoroutine>(key, std::move(routine), std::move(onFinished));
  // Subscribed before Start so that no finish is missed; the token is kept on the handle for
  // HandleFinished to unsubscribe.
  handle->_controllerHandler = handle->Finished.Subscribe(
      [](Handle finished, bool isStopped) { HandleFinished(finished, isStopped); });
  handle->Start();
  Coroutines[key] = handle;
  CoroutineStarted.Invoke(handle);
}

// Matches by kind, not by instance: it stops whichever routine is registered under the generated
// key.
void CoroutineController::StopCoroutine(const platform::Routine& routine) {
  if (!routine) return;
  StopCoroutine(GenerateKey(routine));
}

void CoroutineController::StopCoroutine(const std::string& key) {
  auto it = Coroutines.find(key);
  if (it == Coroutines.end()) {
    Log.Error("Coroutine does NOT exist! Key: " + key);
    return;
  }
  // This copy keeps the handle alive past the erase, for the event below.
  Handle handle = it->second;
  handle->Stop();
  Coroutines.erase(it);
  CoroutineFinished.Invoke(handle, true);
  Log.Debug("Coroutine is STOPPED! Key: " + key);
}

bool CoroutineController::IsCoroutineRunning(const platform::Routine& routine) {
  return IsCoroutineRunning(GenerateKey(routine));
}

bool CoroutineController::IsCoroutineRunning(const std::string& key) {
  auto it = Coroutines.find(key);
  return it != Coroutines.end() && it->second->Running();
}

void CoroutineController::HandleFinished(const Handle& handle, bool isStopped) {
  handle->Finished.Unsubscribe(handle->_controllerHandler);
  // A stopped handle left the registry when it was stopped; its key may belong to a newer routine.
  if (isStopped) return;
  auto it = Coroutines.find(handle->Key);
  if (it == Coroutines.end()) {
    Log.Error("Coroutine does NOT exist! Key: " + handle->Key);
    return;
  }
  // Erased before the event, so a listener already finds the key free.
  Coroutines.erase(it);
  CoroutineFinished.Invoke(handle, false);
}

platform::Routine CoroutineController::DelayedAction(float time, bool realTime,
                                                     std::function<void()> action) {
  if (realTime) {
    co_await platform::WaitRealSeconds{time};
  } else {
    co_await platform::WaitSeconds{time};
  }
  if (action) action();
}

// Without a key the action has no handle, so it cannot be stopped by key and raises no registry
// events. With a key in use and no override, the action never runs.
void CoroutineController::DoAfterGivenTime(float time, std::function<void()> action,
                                           std::optional<std::string> key, bool overrideIfExists,
                                           bool ignoreTimeScale) {
  platform::Routine routine = DelayedAction(time, ignoreTimeScale, std::move(action));
  if (key) {
    StartCoroutine(std::move(routine), std::move(*key), overrideIfExists);
  } else {
    CoroutineWorker::Instance().StartRoutine(std::move(routine));
  }
}

void CoroutineController::DoAfterFixedUpdate(std::function<void()> action, std::optional<std::string> key,
                                             bool ignoreTimeScale) {
  platform::Routine routine =
      DelayedAction(platform::Time::FixedDeltaTime(), ignoreTimeScale, std::move(action));
  if (!key) {
    CoroutineWorker::Instance().StartRoutine(std::move(routine));
    return;
  }
  // The registry keeps keys unique: a routine already under this key gives way to the new one.
  if (Coroutines.contains(*key)) {
    Log.Info(WithKey(kWillBeOverriden, *key));
    StopCoroutine(*key);
  }
  StartKeyed(std::move(routine), *key, {});
}

// Routines of the same kind share a key: owner "A" and name "B" give "AB". A null or ownerless
// routine gives the empty key.
std::string CoroutineController::GenerateKey(const platform::Routine& routine) {
  if (!routine) return {};
  const platform::RoutineKind& kind = routine.Kind();
  if (kind.owner.empty()) return {};
  return kind.owner + kind.name;
}

void CoroutineController::ForgetRoutinesOfDestroyedWorker() {
  if (Coroutines.empty()) return;
  Log.Warning("Coroutine worker destroyed; its routines ended with it. Count: " +
              std::to_string(Coroutines.size()));
  // The registry is emptied before any handle stops, so code run by a stop sees no old entries and
  // cannot disturb this loop. The clear is needed because a moved-from map has unspecified
  // content.
  auto forgotten = std::move(Coroutines);
  Coroutines.clear();
  for (auto& [key, handle] : forgotten) handle->Stop();
}

void CoroutineController::EnsureResetHook() {
  // The static's initializer runs once per process, so repeated calls from the start methods
  // register a single hook.
  static const bool registered = [] {
    platform::ProcessState::Register({"velgm.routines", ZintarGM::kClientRoutineStateOrder, [] {
                                        auto stopping = std::move(Coroutines);
                                        Coroutines.clear();
                                        for (auto& [key, handle] : stopping) handle->Stop();
                                      }});
    return true;
  }();
  (void)registered;
}

}  // namespace ZintarCoroutine
