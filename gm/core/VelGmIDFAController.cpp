/*
 * Carries out the tracking authorization flow without a system prompt: IsAuthorizationNeeded
 * answers false, and the caller's callback runs straight away. Initialize creates the remote
 * settings that the request methods consult, so it has to run before them. The requested flag, the
 * shown flag and the try count live in Preferences, while the callback, events and remote settings
 * last only until the process state is reset.
 */
#include "gm/core/VelGmIDFAController.h"

#include <cassert>

#include "gm/state/ClientStateOrder.h"
#include "platform/prefs/Preferences.h"
#include "platform/state/ProcessState.h"

namespace ZintarGM {

using platform::Preferences;

// The callback runs before this returns, so the caller must be ready for it. An empty callback is
// accepted.
void VelGmIDFAController::TryToInitiateAuthorization(bool /*overrideInterval*/, bool /*atStart*/,
                                                     std::function<void()> callback) {
  EnsureResetHook();
  _callback = std::move(callback);
  IsAuthorizationNeeded();
  ExecuteCallback();
}

bool VelGmIDFAController::IsAuthorizationNeeded() {
  _log.Debug("Request Authorization is ONLY avaliable in iOS");
  return false;
}

// With the custom UI switched on, this only raises the event and leaves the next step to its
// handlers; otherwise it goes directly to RequestAuthorization.
void VelGmIDFAController::TriggerRequestAuthorization(bool atStart, bool isInitial) {
  EnsureResetHook();
  assert(_idfaAuthorizationWithCustomUi && "VelGmIDFAController::Initialize has not run");
  // Where assert is compiled out, an uncreated setting falls back to the default that Initialize
  // uses: false here, true for the enabled switch in RequestAuthorization.
  const bool withCustomUi = _idfaAuthorizationWithCustomUi ? _idfaAuthorizationWithCustomUi->Value : false;
  if (!withCustomUi) {
    RequestAuthorization(false, false);
    return;
  }
  IDFACustomUiAuthorizationInitiated.Invoke(atStart, isInitial);
}

void VelGmIDFAController::RequestAuthorization(bool /*atStart*/, bool /*isInitial*/) {
  EnsureResetHook();
  assert(_idfaAuthorizationEnabled && "VelGmIDFAController::Initialize has not run");
  const bool enabled = _idfaAuthorizationEnabled ? _idfaAuthorizationEnabled->Value : true;
  // The stored flag makes this a one-time step: the first enabled call sets it, and later calls
  // stop here, in later runs too.
  if (!enabled || IDFAAuthorizationRequested()) return;
  SetIDFAAuthorizationRequested(true);
  IsAuthorizationNeeded();
}

void VelGmIDFAController::ExecuteCallback() {
  // Cleared before it runs, so a callback that starts a new flow keeps its own.
  std::function<void()> callback = std::move(_callback);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly.
  _callback = nullptr;
  if (callback) callback();
}

// The second argument of each setting is its local default. Another call replaces the objects, so
// pointers to the old ones must not be kept.
void VelGmIDFAController::Initialize() {
  EnsureResetHook();
  _idfaAuthorizationInterval = std::make_unique<RemoteSettings::RemoteInt>("idfaAuthorizationInterval", 3);
  _idfaAuthorizationInitialThreshold =
      std::make_unique<RemoteSettings::RemoteInt>("idfaAuthorizationInitialThreshold", 1);
  _idfaAuthorizationEnabled = std::make_unique<RemoteSettings::RemoteBool>("idfaAuthorizationEnabled", true);
  _idfaAuthorizationWithCustomUi =
      std::make_unique<RemoteSettings::RemoteBool>("idfaAuthorizationWithCustomUi", false);
}

bool VelGmIDFAController::IDFAAuthorizationRequested() {
  return Preferences::GetInt(kRequestedKey, 0) == 1;
}
void VelGmIDFAController::SetIDFAAuthorizationRequested(bool requested) {
  Preferences::SetInt(kRequestedKey, requested ? 1 : 0);
}

bool VelGmIDFAController::IDFAAuthorizationInGameInitialShown() {
  return Preferences::GetInt(kInGameInitialShownKey, 0) == 1;
}
void VelGmIDFAController::SetIDFAAuthorizationInGameInitialShown(bool shown) {
  Preferences::SetInt(kInGameInitialShownKey, shown ? 1 : 0);
}

// Counts from 0 when nothing is stored; the caller does the incrementing, as the setter takes the
// new total.
int VelGmIDFAController::IDFAAuthorizationTotalTryCount() {
  return Preferences::GetInt(kTotalTryCountKey, 0);
}
void VelGmIDFAController::SetIDFAAuthorizationTotalTryCount(int count) {
  Preferences::SetInt(kTotalTryCountKey, count);
}

void VelGmIDFAController::EnsureResetHook() {
  static const bool subscribed = [] {
    platform::ProcessState::Register(
        {"velgm.trackingauthorization", ZintarGM::kTrackingAuthorizationStateOrder, [] {
           IDFAAuthorizationStatus = Models::IDFAAuthorizationStatus::NotNecessary;
           AuthorizationStatusChanged.Clear();
           IDFACustomUiAuthorizationInitiated.Clear();
           IDFANativeUiAuthorizationInitiated.Clear();
           _callback = nullptr;
           // After a reset the settings are gone, and Initialize has to run again before a
           // request. The values in Preferences are not touched.
           _idfaAuthorizationInterval.reset();
           _idfaAuthorizationInitialThreshold.reset();
           _idfaAuthorizationEnabled.reset();
           _idfaAuthorizationWithCustomUi.reset();
         }});
    return true;
  }();
  (void)subscribed;
}

}  // namespace ZintarGM
