/*
 * Polls the device's reachability from a routine and turns it into a connected flag, raising
 * StatusChanged when that flag flips. All state sits in one struct that a registered process-state
 * hook resets. Until Initialize has run, the flag stays false, so deferred actions wait.
 */
#include "gm/utils/InternetConnectionController.h"
#include "gm/state/ClientStateOrder.h"
#include "platform/state/ProcessState.h"

#include <memory>
#include <utility>

#include "gm/routines/CoroutineController.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/routine/Waits.h"

namespace ZintarUtils {
namespace {

constexpr float kPollSeconds = 1.0f;

struct WatcherState {
  bool hasConnection = false;
  platform::Reachability reachability = platform::Reachability::NotReachable;
  bool isInitialized = false;
};

WatcherState& State() {
  static WatcherState state;
  return state;
}

}  // namespace

void InternetConnectionController::Initialize() {
  EnsureResetHook();
  if (State().isInitialized) return;
  State().isInitialized = true;
  // Reads once right away, so HasConnection is already current when this returns; handlers
  // subscribed earlier may run inside this call.
  UpdateReachability(platform::Device::InternetReachability());
  // Unkeyed: the key comes from the routine's kind, so a second checking routine is refused.
  ZintarCoroutine::CoroutineController::StartCoroutine(CheckConnectionRoutine());
}

bool InternetConnectionController::IsInitialized() {
  return State().isInitialized;
}

bool InternetConnectionController::HasConnection() {
  EnsureResetHook();
  return State().hasConnection;
}

platform::Reachability InternetConnectionController::InternetReachability() {
  return State().reachability;
}

// Runs the action at once when connected, otherwise once on the next change to connected. A state
// reset clears StatusChanged and drops actions still waiting.
void InternetConnectionController::DoAfterConnectionAvailable(std::function<void()> action) {
  EnsureResetHook();
  if (HasConnection()) {
    if (action) action();
    return;
  }
  // The handler needs its own id to unsubscribe, but Subscribe returns it only after the lambda
  // exists, hence the shared slot.
  auto id = std::make_shared<platform::Event<bool>::HandlerId>(0);
  *id = StatusChanged.Subscribe([id, action = std::move(action)](bool connected) {
    if (!connected) return;  // stays subscribed until the connection comes
    if (action) action();
    StatusChanged.Unsubscribe(*id);
  });
}

platform::Routine InternetConnectionController::CheckConnectionRoutine() {
  return CheckConnectionBody().Named("InternetConnectionController", "CheckConnectionRoutine");
}

platform::Routine InternetConnectionController::CheckConnectionBody() {
  for (;;) {
    UpdateReachability(platform::Device::InternetReachability());
    co_await platform::WaitRealSeconds{kPollSeconds};
  }
}

// A move between two reachable kinds updates the stored kind but raises no event, as the flag
// stays true.
void InternetConnectionController::UpdateReachability(platform::Reachability reachability) {
  if (reachability == State().reachability) return;
  State().reachability = reachability;
  SetHasConnection(reachability != platform::Reachability::NotReachable);
}

void InternetConnectionController::SetHasConnection(bool hasConnection) {
  if (hasConnection == State().hasConnection) return;
  // Stored before the event, so handlers that ask HasConnection see the new value.
  State().hasConnection = hasConnection;
  StatusChanged.Invoke(hasConnection);
}

void InternetConnectionController::EnsureResetHook() {
  // The static initialiser runs once per process, so repeated calls register a single hook.
  static const bool registered = [] {
    platform::ProcessState::Register({"velgm.connectivity", ZintarGM::kConnectivityStateOrder, [] {
                                        State() = WatcherState{};
                                        StatusChanged.Clear();
                                      }});
    return true;
  }();
  (void)registered;
}

}  // namespace ZintarUtils
