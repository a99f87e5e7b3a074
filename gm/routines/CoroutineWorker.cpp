/*
 * Hosts started routines on one component, created on first use and kept across scene loads, and
 * mirrors the controller's started and finished events into a list of active keys.
 */
#include "gm/routines/CoroutineWorker.h"

#include <algorithm>

#include "gm/routines/CoroutineController.h"
#include "gm/routines/VelCoroutine.h"
#include "platform/core/GameObject.h"

namespace ZintarCoroutine {

CoroutineWorker& CoroutineWorker::Instance() {
  if (!_instance) {
    platform::GameObject& object = platform::GameObject::Create("_CoroutineWorker");
    object.DontDestroyOnLoad();
    _instance = &object.AddComponent<CoroutineWorker>();
  }
  return *_instance;
}

void CoroutineWorker::Awake() {
  KeepSubscription(CoroutineController::CoroutineStarted.SubscribeScoped(
      [this](const std::shared_ptr<VelCoroutine>& handle) { ActiveCoroutines.push_back(handle->Key); }));
  KeepSubscription(CoroutineController::CoroutineFinished.SubscribeScoped(
      [this](const std::shared_ptr<VelCoroutine>& handle, bool) {
        // Removes one entry per finish, so a key listed twice needs two finishes; an unlisted key
        // is ignored.
        auto it = std::find(ActiveCoroutines.begin(), ActiveCoroutines.end(), handle->Key);
        if (it != ActiveCoroutines.end()) ActiveCoroutines.erase(it);
      }));
}

// A component that is not the current instance leaves the controller's routines alone.
void CoroutineWorker::OnDestroy() {
  // Every wrapper ran on this component and ended with it.
  if (_instance.Get() == this) CoroutineController::ForgetRoutinesOfDestroyedWorker();
}

}  // namespace ZintarCoroutine
