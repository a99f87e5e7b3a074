// The client library's routine manager: runs routines on the worker component and keeps a registry
// of keyed routines, so that a service can ask whether its routine runs, stop it by key, replace it,
// or be refused a second copy. Also runs actions after a delay or after one physics step.
//
// A routine started without a key is keyed by its kind: the owning class's name followed by the
// routine's name (see platform::Routine::Named), or the empty string when it has no owner. So a
// second start of one kind while the first is registered is refused, or replaces it with override.
//
// Frame-loop thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "gm/log/VelLog.h"
#include "gm/routines/VelCoroutine.h"
#include "platform/core/Event.h"
#include "platform/routine/Routine.h"

namespace ZintarCoroutine {

class CoroutineController {
 public:
  using Handle = std::shared_ptr<VelCoroutine>;
  using OnFinished = std::function<void(bool)>;

  static inline platform::Event<Handle> CoroutineStarted;
  static inline platform::Event<Handle, bool> CoroutineFinished;  // (handle, isStopped)
  static inline std::map<std::string, Handle> Coroutines;
  static inline ZintarLog::VelLog Log{"CoroutineController", ZintarLog::DebugLevels::Warning};

  static void StartCoroutine(platform::Routine routine, bool overrideIfExists = false,
                             OnFinished onFinished = {});
  static void StartCoroutine(platform::Routine routine, std::string key, bool overrideIfExists = false,
                             OnFinished onFinished = {});
  // A null key is generated from the routine. (Without this overload a literal key would pick the
  // boolean overload above.)
  static void StartCoroutine(platform::Routine routine, const char* key, bool overrideIfExists = false,
                             OnFinished onFinished = {});

  static void StopCoroutine(const platform::Routine& routine);  // a null routine is ignored
  static void StopCoroutine(const std::string& key);
  static void StopCoroutine(const char* key) { StopCoroutine(std::string(key ? key : "")); }

  static bool IsCoroutineRunning(const platform::Routine& routine);
  static bool IsCoroutineRunning(const std::string& key);
  static bool IsCoroutineRunning(const char* key) { return IsCoroutineRunning(std::string(key ? key : "")); }

  // Runs `action` after `time` seconds of real time (ignoreTimeScale) or of scaled game time. With a
  // key it is a registered routine (refused or replacing as above); without one it cannot be stopped.
  static void DoAfterGivenTime(float time, std::function<void()> action,
                               std::optional<std::string> key = std::nullopt, bool overrideIfExists = false,
                               bool ignoreTimeScale = true);
  // Runs `action` after one physics step length, read now. A key that is already registered is
  // stopped first and replaced.
  static void DoAfterFixedUpdate(std::function<void()> action, std::optional<std::string> key = std::nullopt,
                                 bool ignoreTimeScale = true);

  static std::string GenerateKey(const platform::Routine& routine);

  // Called by the worker when it is destroyed: the routines that ran on it have ended with it.
  static void ForgetRoutinesOfDestroyedWorker();

 private:
  static void StartKeyed(platform::Routine routine, const std::string& key, OnFinished onFinished);
  static void HandleFinished(const Handle& handle, bool isStopped);
  static platform::Routine DelayedAction(float time, bool realTime, std::function<void()> action);
  static void EnsureResetHook();
};

}  // namespace ZintarCoroutine
