// The client's gate for the advertising-tracking authorization the operating system may ask the user
// for. Only iOS asks; on this platform, as on Android, authorization is never needed: every request is
// logged and completes at once, and the status stays NotNecessary.
//
// Class-wide; frame-loop thread only. Initialize creates the four remote settings that the request
// reads, so it runs before TriggerRequestAuthorization or RequestAuthorization.
#pragma once

#include <functional>
#include <memory>

#include "gm/core/IDFAAuthorizationStatus.h"
#include "gm/core/RemoteBool.h"
#include "gm/core/RemoteInt.h"
#include "gm/log/VelLog.h"
#include "platform/core/Event.h"

namespace ZintarGM {

class VelGmIDFAController {
 public:
  static constexpr const char* kRequestedKey = "idfaAuthorizationRequested";
  static constexpr const char* kInGameInitialShownKey = "idfaAuthorizationInGameInitialShown";
  static constexpr const char* kTotalTryCountKey = "idfaAuthorizationTotalTryCount";

  static inline Models::IDFAAuthorizationStatus IDFAAuthorizationStatus =
      Models::IDFAAuthorizationStatus::NotNecessary;
  // Status changes (never on this platform).
  static inline platform::Event<Models::IDFAAuthorizationStatus> AuthorizationStatusChanged;
  // (at start, is initial): the game should show its own explanation before the system's prompt.
  static inline platform::Event<bool, bool> IDFACustomUiAuthorizationInitiated;
  // The system prompt was started (never on this platform).
  static inline platform::Event<bool, bool, int> IDFANativeUiAuthorizationInitiated;

  // Runs `callback` exactly once when the flow is over: here at once, after the Debug line of
  // IsAuthorizationNeeded. The other two arguments matter only where a prompt exists.
  static void TryToInitiateAuthorization(bool overrideInterval = false, bool atStart = false,
                                         std::function<void()> callback = {});
  // Whether the user has yet to decide: never here (with a Debug line saying so).
  static bool IsAuthorizationNeeded();
  // With the remote setting "idfaAuthorizationWithCustomUi" on, hands over to the game's interface
  // (IDFACustomUiAuthorizationInitiated); otherwise requests at once.
  static void TriggerRequestAuthorization(bool atStart, bool isInitial);
  // Requests authorization at most once per installation, when "idfaAuthorizationEnabled" is on.
  static void RequestAuthorization(bool atStart = false, bool isInitial = false);
  static void ExecuteCallback();
  // Creates the four remote settings.
  static void Initialize();

  static bool IDFAAuthorizationRequested();
  static void SetIDFAAuthorizationRequested(bool requested);
  static bool IDFAAuthorizationInGameInitialShown();
  static void SetIDFAAuthorizationInGameInitialShown(bool shown);
  static int IDFAAuthorizationTotalTryCount();
  static void SetIDFAAuthorizationTotalTryCount(int count);

 private:
  static void EnsureResetHook();

  static inline std::function<void()> _callback;
  static inline std::unique_ptr<RemoteSettings::RemoteInt> _idfaAuthorizationInterval;
  static inline std::unique_ptr<RemoteSettings::RemoteInt> _idfaAuthorizationInitialThreshold;
  static inline std::unique_ptr<RemoteSettings::RemoteBool> _idfaAuthorizationEnabled;
  static inline std::unique_ptr<RemoteSettings::RemoteBool> _idfaAuthorizationWithCustomUi;
  static inline ZintarLog::VelLog _log{"VelGmIDFAController", ZintarLog::DebugLevels::Debug};
};

}  // namespace ZintarGM
