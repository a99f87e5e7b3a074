// Session and ad-impression reporting: how long the application is in the foreground and which
// advertisements the player saw.
//
// Two modes, chosen by the game setting legacyMarketingEnabled at each report:
//   legacy      at every loss of foreground, one fire-and-forget post to updateSession with the
//               seconds, three watch counters and three estimated revenue sums;
//   impressions every report turns the banked seconds and the collected impressions into one session
//               entry with a unique key, appends it to an outbox kept in the preference store and
//               sends the whole outbox to updateSessionData. Entries leave the outbox only after an
//               HTTP 200; their keys are then confirmed through updateSessionDataSuccess, itself
//               retried until it gets a 200. A report is also made every 30 s of game time.
//
// Each step of an entry is stored before the next request leaves: seconds in "gmSessionDuration",
// impressions in "gmRawImpressionData", the entry in the outbox "gmSentImpressionData", and once the
// tracker has taken it, its key in "gmUpdatedSessionDataKeys" (written before the entry leaves the
// outbox). So a process killed at any moment loses nothing it has banked, and an entry the tracker
// has taken is never sent again as new data: at every pass, outbox entries whose keys already wait
// for confirmation are dropped instead of resent. Keys are unique: a second entry within the same
// second of server time takes the next free second ("gmLastSessionKeySeconds" remembers the last
// one across restarts). A confirmation that succeeds clears only the keys it carried; keys added
// while it was in flight wait for the next one.
//
// The foreground clock runs from the host's initialization on, stops while the application is paused
// or unfocused (and while the system's tracking dialog shows). The seconds a report takes from it are
// taken once: the clock is emptied when they are banked. The interval report restarts the clock only
// while the application is in the foreground, so background time is never counted.
//
// Internal to the client; VelGmReporting makes the one instance and forwards its ad operations.
// Frame-loop thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gm/core/IDFAAuthorizationStatus.h"
#include "gm/log/VelLog.h"
#include "gm/reporting/AdFormat.h"
#include "gm/reporting/ImpressionData.h"
#include "gm/reporting/SentSessionDataContainer.h"
#include "platform/core/Event.h"
#include "platform/device/Stopwatch.h"
#include "platform/net/HttpRequest.h"
#include "platform/routine/Routine.h"

namespace ZintarGM {

class VelGmSessionReporting {
 public:
  using AdFormat = ZintarUtils::Models::AdFormat;
  using ImpressionData = Models::UpdateSession::ImpressionData;

  static constexpr float _retryInterval = 10;
  static constexpr float _sendSessionDataInterval = 30;
  static constexpr const char* _rawImpressionDataKey = "gmRawImpressionData";
  static constexpr const char* _sentImpressionDataKey = "gmSentImpressionData";
  static constexpr const char* _updatedSessionDataKeys = "gmUpdatedSessionDataKeys";
  static constexpr const char* _durationKey = "gmSessionDuration";
  static constexpr const char* _lastKeySecondsKey = "gmLastSessionKeySeconds";
  static constexpr const char* _retrySessionDataKey = "RetrySessionData";
  static constexpr const char* _retrySessionSuccessDataKey = "RetrySessionSuccess";
  static constexpr double kRequestTimeoutSeconds = 10;
  static constexpr const char* kEmptyJson = "{}";

  VelGmSessionReporting();
  ~VelGmSessionReporting();
  VelGmSessionReporting(const VelGmSessionReporting&) = delete;
  VelGmSessionReporting& operator=(const VelGmSessionReporting&) = delete;

  void SaveAdWatched(AdFormat adFormat);
  void SaveAdWatched(const ImpressionData& impressionData);
  void UpdateEstimatedAdRevenue(double revenue, AdFormat adFormat);

  // The stored entries, read and written on every access.
  static int Duration();
  static void SetDuration(int seconds);
  static std::string RawImpressionData();
  static void SetRawImpressionData(const std::string& text);
  static std::string SentSessionData();
  static void SetSentSessionData(const std::string& text);
  static std::string UpdatedSessionDataKeyString();
  static void SetUpdatedSessionDataKeyString(const std::string& text);

  // What is held now (tests, benchmarks).
  bool IsSessionDataUpdateInProgress() const { return _isSessionDataUpdateInProgress; }
  bool IsClockRunning() const { return _stopwatch.IsRunning(); }
  double ClockElapsedSeconds() const { return _stopwatch.ElapsedSeconds(); }
  bool IsIntervalRoutineRunning() const;
  int RewardedCount() const { return _rewardedCountInCurrentSession; }
  int InterstitialCount() const { return _interstitialCountInCurrentSession; }
  int BannerCount() const { return _bannerCountInCurrentSession; }
  double EstimatedBannerRevenue() const { return _estimatedBannerRevenue; }
  double EstimatedInterstitialRevenue() const { return _estimatedInterstitialRevenue; }
  double EstimatedRewardedRevenue() const { return _estimatedRewardedRevenue; }

 private:
  void OnIDFANativeUiAuthorizationInitiated(bool atStart, bool isInitial, int count);
  void OnAuthorizationStatusChanged(Models::IDFAAuthorizationStatus status);
  void OnPauseStateChanged(bool paused);
  void OnFocusStateChanged(bool focused);
  void OnHostInitialized();
  void OnClientInitialized();

  void HandleTimerAndReportSession(bool shouldStop);
  // The clock's seconds, rounded half to even; the clock is then emptied so they are taken once.
  int TakeElapsedSeconds();
  void StartIntervalRoutine();
  void StopIntervalRoutine();
  platform::Routine SendSessionDataInInterval();
  platform::Routine IntervalBody();

  void ReportSession(int duration, bool updateDuration);
  void LegacyReport();
  void ReportSessionForNewMarketing(bool updateDuration);
  platform::Routine SessionDataAnswerRoutine(std::shared_ptr<platform::HttpRequest> request,
                                             std::vector<std::string> sentKeys);
  platform::Routine SessionDataAnswerBody(std::shared_ptr<platform::HttpRequest> request,
                                          std::vector<std::string> sentKeys);
  void AcceptSentEntries(const std::vector<std::string>& sentKeys);
  void NotifyServerWithKeys();
  platform::Routine NotifyServerRoutine();
  platform::Routine NotifyServerBody();
  // The stored outbox, parsed again only when its text is not the one this service last read or wrote.
  Models::UpdateSession::SentSessionDataContainer& ReadStoredOutbox(std::string& text);
  void WriteOutbox(const std::string& text);
  void ClearImpressionData();
  std::string NewEntryKey(const std::vector<Models::UpdateSession::SentSessionData>& outbox,
                          const std::vector<std::string>& acceptedKeys);

  std::shared_ptr<int> _alive = std::make_shared<int>(0);
  bool _isSessionDataUpdateInProgress = false;
  std::int32_t _rewardedCountInCurrentSession = 0;
  std::int32_t _interstitialCountInCurrentSession = 0;
  std::int32_t _bannerCountInCurrentSession = 0;
  double _estimatedBannerRevenue = 0;
  double _estimatedInterstitialRevenue = 0;
  double _estimatedRewardedRevenue = 0;
  bool _hasIntervalRoutine = false;
  platform::Stopwatch _stopwatch;
  // In insertion order; keyed by network, "_", unit format.
  std::vector<std::pair<std::string, ImpressionData>> _impressionDataCollection;
  bool _paused = false;
  bool _focused = true;
  std::int64_t _lastKeySeconds = 0;
  // The outbox as last read or written here, so a pass neither parses nor writes 500 entries again.
  Models::UpdateSession::SentSessionDataContainer _outbox;
  std::string _outboxText;
  bool _outboxRead = false;
  bool _outboxCanonical = false;  // _outboxText is this writer's own form of _outbox

  std::vector<platform::Subscription> _subscriptions;
  ZintarLog::VelLog _log{"VelGmSessionReporting", ZintarLog::DebugLevels::Debug};
};

}  // namespace ZintarGM
