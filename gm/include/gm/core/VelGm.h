// The client facade: class-wide for the process. It owns the client's services, registers the
// installation with the tracker (the initialize exchange, retried every 10 s of real time until it
// succeeds), keeps the player id and everything the tracker answered, tracks the initialization
// status, lets every other service wait for initialization, and makes the request envelope all
// exchanges begin with.
//
// Status machine:
//   NotStarted -> (Initialize while offline) WaitingToConnectInternet -> (connection) Initializing
//   -> (after an earlier failure) RetryingToSolveConnectionProblems -> Initialized, or Failed;
//   10 s after Failed, Initialize runs again. Initialized is final; the retries have no limit.
//   Initialized subscribers run while the status is still Initializing (or Retrying...), with
//   IsInitialized already true.
//
// An answer is used only when all of it can be: a 200 status, a "ServerReturnCode" of 0, a non-zero
// integer "playerId", a "gameSettings" text holding a JSON object, and an "abTestGroup" number
// wherever an "abTestId" is. Anything less is a failed initialization (logged, retried), so the
// client is never initialized with half an answer.
//
// Frame-loop thread only; the exchange is awaited inside a routine, so the frame never waits.
// Engine reset returns all of it to its start (tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gm/core/InitializationStatus.h"
#include "gm/core/VelGmConfig.h"
#include "gm/core/VelGmGameSettings.h"
#include "gm/log/VelLog.h"
#include "gm/utils/DateTimeExtensions.h"
#include "gm/utils/JsonValue.h"
#include "platform/core/Event.h"
#include "platform/net/HttpForm.h"
#include "platform/routine/Routine.h"
#include "platform/routine/Waits.h"

namespace ZintarGM {

namespace RemoteSettings {
class VelGmRemoteSettings;
}
class VelGmReporting;
class VelGmPlayerProgress;

class VelGm {
 public:
  using Parameters = ZintarUtils::JsonObject;
  using InitializedHandler = std::function<void(const Parameters&, const VelGmGameSettings&)>;

  static constexpr const char* kClientApiVersion = "1.2";
  static constexpr int RetryIntervalInSeconds = 10;
  static constexpr const char* GameSettingsKey = "gameSettings";
  static constexpr const char* ServerTimeKey = "serverTime";
  // Request time limits of the initialize exchange: the first tries, and every try after a failure.
  static constexpr double kInitializeTimeoutSeconds = 5;
  static constexpr double kRetryTimeoutSeconds = 10;
  // How long an iOS start waits for the advertising identifier before registering without it.
  static constexpr float kAdvertisingIdWaitSeconds = 5;

  // Base URL of the tracker, "https://HOST/tracker"; an endpoint's URL is the base, "/" and its name.
  static inline std::string VelGmTrackerUrl;
  // The platform id reported on platforms other than iOS and Android.
  static inline std::int32_t SimulatePlatform = 0;

  // Fired once, when initialization succeeds, with the whole answer and the merged game settings.
  static inline platform::Event<const Parameters&, const VelGmGameSettings&> Initialized;
  // Fired on every change of the status.
  static inline platform::Event<InitializationStatus> StatusChanged;
  static inline ZintarLog::VelLog Log{"VelGm", ZintarLog::DebugLevels::Debug};

  // Stores the local game settings and creates the registered services in their order (see
  // VelGmServices). Touches class-wide state only; the host component makes one when it is created.
  explicit VelGm(VelGmGameSettings gameSettings);

  // Starts initialization with `config` (kept as Config): at once when online, else once a
  // connection is there. Logged and ignored after success or without a game id.
  static void Initialize(std::shared_ptr<VelGmConfig> config);

  static bool IsInitialized() { return PlayerId() != 0; }
  static InitializationStatus Status();
  static std::int64_t PlayerId();
  // Null until Initialize has been called.
  static const std::shared_ptr<VelGmConfig>& Config();
  static VelGmGameSettings& GameSettings();
  // The whole initialize answer (empty before success).
  static const Parameters& InitializeParameters();
  // The reporting service and the player progress the constructor made; null before it, or when the
  // reporting module did not register them (defined in the reporting module, velgm_reporting).
  static VelGmReporting* Reporting();
  static VelGmPlayerProgress* PlayerProgress();
  // The remote-settings provider, created on first use.
  static ::ZintarGM::RemoteSettings::VelGmRemoteSettings& RemoteSettings();

  // The tracker's current time: device UTC time less the difference measured at initialization;
  // the device's UTC time before that.
  static ZintarUtils::CalendarTime ServerTimeNow();

  // A new form holding the envelope: "clientApiVersion", "secretKey", "gameId", in this order.
  static platform::HttpForm CreateRequest();
  // The endpoint's URL: the base, "/" and `endpoint` ("initialize", "updatePlayerProgress", ...).
  static std::string EndpointUrl(std::string_view endpoint);

  // Runs `action` now when initialized, else once at initialization (in subscription order).
  static void DoAfterInitialized(InitializedHandler action);
  static void DoAfterInitialized(std::function<void()> action);

  // Opens the store page of the game (GameSettings().AppStoreId()): Google Play on Android, the App
  // Store elsewhere, through UrlOpener (a Warning line when the host installed none). Nothing in the
  // client calls it; it is there for the game's interface.
  static void OpenStorePage();
  // How the host application opens a web page; empty where it cannot.
  static inline std::function<void(const std::string& url)> UrlOpener;
  // The page OpenStorePage opens.
  static std::string StorePageUrl();

  // A wait for routines: over when `condition` holds or once `timeoutSeconds` of scaled frame time
  // have been counted off, one frame's delta per check.
  static platform::WaitUntil WaitUntilWithTimeout(float timeoutSeconds, std::function<bool()> condition);

 private:
  static platform::Routine InitializeRoutine();
  static platform::Routine InitializeBody();
  static void StartInitializing();
  static platform::HttpForm BuildInitializeForm(const VelGmConfig& config, bool& advertiserIdAdded);
  // Takes a successful answer; false (with an Error line naming the problem) when it cannot be used.
  static bool TakeAnswer(Parameters parameters, bool advertiserIdAdded);
  static void SetServerTime(ZintarUtils::CalendarTime serverTime);
  static void Fail(int httpStatus, const std::string& error, const std::string& text);
  static void SetStatus(InitializationStatus status);
  static void EnsureResetHook();
};

}  // namespace ZintarGM
