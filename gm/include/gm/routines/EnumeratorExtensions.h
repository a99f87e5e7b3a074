// Entry points on a routine that forward to the routine manager.
#pragma once

#include <string>

#include "gm/routines/CoroutineController.h"

namespace ZintarCoroutine {

class EnumeratorExtensions {
 public:
  // With no key given, the manager goes by the routine's own name: VelGmFpsSampler starts its
  // routine this way and later asks for "VelGmFpsSamplerFpsSampler", its owner and name joined.
  static void StartCoroutine(platform::Routine routine, bool overrideIfExists = false,
                             CoroutineController::OnFinished onFinished = {}) {
    CoroutineController::StartCoroutine(std::move(routine), overrideIfExists, std::move(onFinished));
  }
  static void StartCoroutine(platform::Routine routine, std::string key, bool overrideIfExists = false,
                             CoroutineController::OnFinished onFinished = {}) {
    CoroutineController::StartCoroutine(std::move(routine), std::move(key), overrideIfExists,
                                        std::move(onFinished));
  }
  // Needed for string literals: a pointer converts to bool in preference to std::string, so
  // without this overload StartCoroutine(routine, "key") would pick the keyless one with
  // overrideIfExists true.
  static void StartCoroutine(platform::Routine routine, const char* key, bool overrideIfExists = false,
                             CoroutineController::OnFinished onFinished = {}) {
    CoroutineController::StartCoroutine(std::move(routine), key, overrideIfExists, std::move(onFinished));
  }
  // Borrows the routine by reference, whereas a start takes it by value and moves it on to the
  // manager.
  static void StopCoroutine(const platform::Routine& routine) { CoroutineController::StopCoroutine(routine); }
  // The routine is not looked at: the key decides.
  static void StopCoroutine(const platform::Routine& /*routine*/, const std::string& key) {
    CoroutineController::StopCoroutine(key);
  }
};

}  // namespace ZintarCoroutine
