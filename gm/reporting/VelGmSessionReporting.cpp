/*
 * Measures foreground seconds, collects ad impressions and reports both. Pause, focus, quit and an
 * interval loop feed seconds into a stored duration, and ad watches update the stored impressions.
 * With legacy marketing a single form is posted and its outcome ignored. Otherwise both become a
 * keyed entry in a stored outbox, which is sent whole, one pass at a time; accepted entries leave
 * it, and their keys wait for a second, confirming request. On that path data is written to its
 * next place before it is removed from the last, so an interruption leaves it in at least one.
 */
#include "VelGmSessionReporting.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <limits>

#include "DecimalText.h"
#include "FrameStopwatch.h"
#include "Guarded.h"
#include "gm/core/VelGm.h"
#include "gm/core/VelGmControllerBase.h"
#include "gm/core/VelGmIDFAController.h"
#include "gm/reporting/ImpressionDataContainer.h"
#include "gm/reporting/PlayerProgress.h"
#include "gm/reporting/SentSessionDataContainer.h"
#include "gm/routines/CoroutineController.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/serial/JsonRecord.h"

namespace ZintarGM {
namespace {

using Models::UpdateSession::ImpressionDataContainer;
using Models::UpdateSession::SentSessionDataContainer;
using ZintarCoroutine::CoroutineController;
using Prefs = platform::Preferences;
using AdFormat = ZintarUtils::Models::AdFormat;

constexpr const char* kOwner = "VelGmSessionReporting";

// Empty pieces are skipped: "a,,b" gives a and b, and a trailing comma adds nothing. Empty text
// gives an empty list.
std::vector<std::string> SplitKeys(const std::string& text) {
  std::vector<std::string> keys;
  std::size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > start) keys.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return keys;
}

std::string JoinKeys(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) {
    if (!text.empty()) text += ",";
    text += key;
  }
  return text;
}

SentSessionDataContainer ReadOutbox(const std::string& text) {
  SentSessionDataContainer outbox;
  // A failed parse may have filled part of the list already, so it is emptied and the outbox
  // counts as having no entries.
  if (!platform::FromJson(text, outbox)) outbox.impressionDataList.clear();
  return outbox;
}

// The seconds part of an entry key ("42_1700000000"), or 0.
std::int64_t KeySeconds(const std::string& key) {
  // The last underscore marks the start, so "42_1700000000" gives 1700000000. A key without an
  // underscore or with a character other than a digit after it gives 0, which cannot win the
  // maximum taken in NewEntryKey.
  const std::size_t underscore = key.rfind('_');
  if (underscore == std::string::npos) return 0;
  std::int64_t seconds = 0;
  for (std::size_t i = underscore + 1; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return 0;
    // Checked before multiplying, as signed overflow is undefined: the bound lies far enough below
    // a tenth of the maximum that ten times the value plus a digit of 9 still fits.
    if (seconds > std::numeric_limits<std::int64_t>::max() / 10 - 10) return 0;
    seconds = seconds * 10 + (key[i] - '0');
  }
  return seconds;
}

// A revenue sum as the legacy form sends it: cut toward zero to a 32-bit integer.
std::int32_t TruncatedRevenue(double sum) {
  // Converting a double outside the integer's range is undefined, so such sums are clamped and
  // infinity or NaN becomes 0. Ordinary values lose their fraction: 12.9 gives 12 and -3.7 gives
  // -3.
  if (!std::isfinite(sum)) return 0;
  const double cut = std::trunc(sum);
  if (cut >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (cut <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(cut);
}

}  // namespace

VelGmSessionReporting::VelGmSessionReporting() : _stopwatch(NewFrameStopwatch()) {
  // Impressions a previous run collected but did not report yet stay in the map, so the next ones
  // merge with them instead of replacing them in the store.
  ImpressionDataContainer leftover;
  const std::string raw = RawImpressionData();
  if (raw != kEmptyJson && platform::FromJson(raw, leftover)) {
    for (ImpressionData& impression : leftover.impressionDataList) {
      const std::string key = impression.MergeKey();
      _impressionDataCollection.emplace_back(key, std::move(impression));
    }
  }

  _subscriptions.push_back(VelGmIDFAController::IDFANativeUiAuthorizationInitiated.SubscribeScoped(
      [this](bool atStart, bool isInitial, int count) {
        OnIDFANativeUiAuthorizationInitiated(atStart, isInitial, count);
      }));
  _subscriptions.push_back(VelGmIDFAController::AuthorizationStatusChanged.SubscribeScoped(
      [this](Models::IDFAAuthorizationStatus status) { OnAuthorizationStatusChanged(status); }));
  // Two separate events: the host's initialization starts the clock and the pause and focus
  // handling, while the client's initialization allows the first report and the interval loop.
  VelGmControllerBase::DoAfterInitialized(Guarded(_alive, [this] { OnHostInitialized(); }));
  VelGm::DoAfterInitialized(std::function<void()>(Guarded(_alive, [this] { OnClientInitialized(); })));
}

// The interval loop uses this object without an _alive guard, so it has to be stopped before the
// members go away.
VelGmSessionReporting::~VelGmSessionReporting() {
  _subscriptions.clear();
  StopIntervalRoutine();
}

// --- stored entries ---

int VelGmSessionReporting::Duration() {
  return Prefs::GetInt(_durationKey, 0);
}
void VelGmSessionReporting::SetDuration(int seconds) {
  Prefs::SetInt(_durationKey, seconds);
}
std::string VelGmSessionReporting::RawImpressionData() {
  return Prefs::GetString(_rawImpressionDataKey, kEmptyJson);
}
void VelGmSessionReporting::SetRawImpressionData(const std::string& text) {
  Prefs::SetString(_rawImpressionDataKey, text);
}
std::string VelGmSessionReporting::SentSessionData() {
  return Prefs::GetString(_sentImpressionDataKey, kEmptyJson);
}
void VelGmSessionReporting::SetSentSessionData(const std::string& text) {
  Prefs::SetString(_sentImpressionDataKey, text);
}
std::string VelGmSessionReporting::UpdatedSessionDataKeyString() {
  return Prefs::GetString(_updatedSessionDataKeys, "");
}
void VelGmSessionReporting::SetUpdatedSessionDataKeyString(const std::string& text) {
  Prefs::SetString(_updatedSessionDataKeys, text);
}

// --- ads ---

void VelGmSessionReporting::SaveAdWatched(AdFormat adFormat) {
  switch (adFormat) {
    case AdFormat::Banner:
      ++_bannerCountInCurrentSession;
      break;
    case AdFormat::Interstitial:
      ++_interstitialCountInCurrentSession;
      break;
    case AdFormat::RewardedVideo:
      ++_rewardedCountInCurrentSession;
      break;
    default:
      _log.Error("Enter a valid AdFormat! Current AdFormat: " + ZintarUtils::Models::AdFormatName(adFormat));
      return;
  }
  // Built from the same arguments for each format, so these watches merge into one stored
  // impression, and only the counters above tell the formats apart.
  SaveAdWatched(ImpressionData("", "NaN", "", 1, 0.0));
  _log.Debug("Ad Watch is count");
}

// Impressions with equal merge keys become one entry whose c and r are added up: two watches with
// c 1 leave one entry with c 2. The whole collection is then written to preferences, so what was
// collected survives if the process ends before the next report.
void VelGmSessionReporting::SaveAdWatched(const ImpressionData& impressionData) {
  const std::string key = impressionData.MergeKey();
  auto found = std::find_if(_impressionDataCollection.begin(), _impressionDataCollection.end(),
                            [&key](const auto& entry) { return entry.first == key; });
  if (found != _impressionDataCollection.end()) {
    found->second.c += impressionData.c;
    found->second.r += impressionData.r;
  } else {
    _impressionDataCollection.emplace_back(key, impressionData);
  }
  ImpressionDataContainer container;
  container.impressionDataList.reserve(_impressionDataCollection.size());
  for (const auto& entry : _impressionDataCollection) container.impressionDataList.push_back(entry.second);
  SetRawImpressionData(platform::ToJson(container));
}

void VelGmSessionReporting::UpdateEstimatedAdRevenue(double revenue, AdFormat adFormat) {
  // The estimates go out only in the legacy form. They are kept in memory until LegacyReport sends
  // and zeroes them.
  if (!VelGm::GameSettings().LegacyMarketingEnabled()) {
    _log.Debug("Can not update estimated ad revenues because legacy marketing is not enabled!");
    return;
  }
  switch (adFormat) {
    case AdFormat::RewardedVideo:
      _estimatedRewardedRevenue += revenue;
      break;
    case AdFormat::Interstitial:
      _estimatedInterstitialRevenue += revenue;
      break;
    case AdFormat::Banner:
      _estimatedBannerRevenue += revenue;
      break;
    default:
      break;
  }
  _log.Debug("Updated estimated ad revenue for " + ZintarUtils::Models::AdFormatName(adFormat) + " by " +
             DecimalText(revenue));
}

// --- lifecycle ---

void VelGmSessionReporting::OnHostInitialized() {
  _subscriptions.push_back(VelGmControllerBase::PauseStateChanged.SubscribeScoped(
      [this](bool paused) { OnPauseStateChanged(paused); }));
  _subscriptions.push_back(VelGmControllerBase::FocusStateChanged.SubscribeScoped(
      [this](bool focused) { OnFocusStateChanged(focused); }));
  // A desktop application quits without a pause first: bank the seconds a pause would have banked.
  _subscriptions.push_back(
      VelGmControllerBase::ApplicationQuit.SubscribeScoped([this] { HandleTimerAndReportSession(true); }));
  _stopwatch.Start();
}

void VelGmSessionReporting::OnClientInitialized() {
  if (VelGm::GameSettings().LegacyMarketingEnabled()) return;
  // Adds no seconds and passes false, so it may run without any counted time: it sends what an
  // earlier run left in the outbox, the stored duration or the stored impressions.
  ReportSession(0, false);
  StartIntervalRoutine();
}

void VelGmSessionReporting::OnPauseStateChanged(bool paused) {
  _paused = paused;
  HandleTimerAndReportSession(paused);
}

void VelGmSessionReporting::OnFocusStateChanged(bool focused) {
  _focused = focused;
  HandleTimerAndReportSession(!focused);
}

void VelGmSessionReporting::OnAuthorizationStatusChanged(Models::IDFAAuthorizationStatus /*status*/) {
  HandleTimerAndReportSession(false);
}

void VelGmSessionReporting::OnIDFANativeUiAuthorizationInitiated(bool atStart, bool /*isInitial*/,
                                                                 int /*count*/) {
  // The system's dialog is showing: the clock stops, and what it counted stays for the next report.
  if (atStart) _stopwatch.Stop();
}

// Pause and loss of focus can both arrive for one interruption. The first stops the clock and
// reports; the second finds it stopped and returns, so the seconds are counted once. In the other
// direction a clock that is already running is left alone and keeps its count.
void VelGmSessionReporting::HandleTimerAndReportSession(bool shouldStop) {
  if (shouldStop) {
    if (!_stopwatch.IsRunning()) return;
    _stopwatch.Stop();
    ReportSession(TakeElapsedSeconds(), true);
    return;
  }
  if (_stopwatch.IsRunning()) return;
  _stopwatch.Reset();
  _stopwatch.Start();
}

// Reads and resets in one step, so seconds already taken are not counted again by the next caller.
// The clock keeps its state: a running one starts again from zero, a stopped one stays stopped.
int VelGmSessionReporting::TakeElapsedSeconds() {
  const int seconds = Models::PlayerProgress::RoundSeconds(_stopwatch.ElapsedSeconds());
  const bool running = _stopwatch.IsRunning();
  _stopwatch.Reset();
  if (running) _stopwatch.Start();
  return seconds;
}

// --- the interval report ---

bool VelGmSessionReporting::IsIntervalRoutineRunning() const {
  // The name must match the parts given to Named in SendSessionDataInInterval, or the loop could
  // be neither found nor stopped.
  return _hasIntervalRoutine &&
         CoroutineController::IsCoroutineRunning(std::string(kOwner) + "SendSessionDataInInterval");
}

void VelGmSessionReporting::StartIntervalRoutine() {
  StopIntervalRoutine();
  CoroutineController::StartCoroutine(SendSessionDataInInterval());
  _hasIntervalRoutine = true;
}

void VelGmSessionReporting::StopIntervalRoutine() {
  if (!IsIntervalRoutineRunning()) {
    _hasIntervalRoutine = false;
    return;
  }
  CoroutineController::StopCoroutine(std::string(kOwner) + "SendSessionDataInInterval");
  _hasIntervalRoutine = false;
}

platform::Routine VelGmSessionReporting::SendSessionDataInInterval() {
  return IntervalBody().Named(kOwner, "SendSessionDataInInterval");
}

// Each round banks the seconds counted since the last report. A report that is sent stops this
// loop through StopIntervalRoutine, and a 200 answer starts a new one, so the next interval is
// measured from that answer.
platform::Routine VelGmSessionReporting::IntervalBody() {
  while (true) {
    co_await platform::WaitSeconds{_sendSessionDataInterval};
    _log.Debug("Interval arrived. Send Session Data!");
    _stopwatch.Stop();
    ReportSession(TakeElapsedSeconds(), true);
    // Time in the background is not foreground time: the clock waits for the pause to end or the
    // focus to come back.
    _stopwatch.Reset();
    if (!_paused && _focused) _stopwatch.Start();
  }
}

// --- reports ---

void VelGmSessionReporting::ReportSession(int duration, bool updateDuration) {
  // Banked before any check that can return, so no early exit loses the seconds: with 20 stored
  // and 15 new ones, 35 are stored and wait for the next report, even if the client is not
  // initialized or a pass is still running.
  if (updateDuration) SetDuration(Duration() + duration);
  if (!VelGm::IsInitialized()) return;
  if (VelGm::GameSettings().LegacyMarketingEnabled()) {
    LegacyReport();
    return;
  }
  if (_isSessionDataUpdateInProgress) {
    _log.Error("Task Is Already Running!");
    return;
  }
  // From here on each way out of the pass has to lower this flag, or no later report could start.
  _isSessionDataUpdateInProgress = true;
  ReportSessionForNewMarketing(updateDuration);
}

// With less than one stored second nothing is sent and the counters keep growing. Otherwise
// counters, estimates, impressions and duration are zeroed as soon as the form is posted, whatever
// its outcome.
void VelGmSessionReporting::LegacyReport() {
  if (Duration() < 1) {
    _log.Error("Duration can NOT be lower than 1!");
    return;
  }
  platform::HttpForm form = VelGm::CreateRequest();
  form.Add("playerId", std::to_string(VelGm::PlayerId()));
  form.Add("duration", std::to_string(Duration()));
  form.Add("rewardedWatched", std::to_string(_rewardedCountInCurrentSession));
  form.Add("interstitialWatched", std::to_string(_interstitialCountInCurrentSession));
  form.Add("bannerWatched", std::to_string(_bannerCountInCurrentSession));
  form.Add("estBannerRevenue", std::to_string(TruncatedRevenue(_estimatedBannerRevenue)));
  form.Add("estInterstitialRevenue", std::to_string(TruncatedRevenue(_estimatedInterstitialRevenue)));
  form.Add("estRewardedRevenue", std::to_string(TruncatedRevenue(_estimatedRewardedRevenue)));
  // Not awaited: the legacy form's outcome is not observed.
  platform::HttpClient::PostForm(VelGm::EndpointUrl("updateSession"), form);
  _rewardedCountInCurrentSession = 0;
  _interstitialCountInCurrentSession = 0;
  _bannerCountInCurrentSession = 0;
  _estimatedBannerRevenue = 0;
  _estimatedInterstitialRevenue = 0;
  _estimatedRewardedRevenue = 0;
  ClearImpressionData();
}

// True marks a report driven by counted time, which needs at least one second. False is used at
// start and on retry, where sending the waiting outbox is reason enough. The interval loop is
// stopped for the pass and restarted by a 200 answer.
void VelGmSessionReporting::ReportSessionForNewMarketing(bool updateDuration) {
  const int duration = Duration();
  if (updateDuration && duration < 1) {
    _log.Error("Duration can NOT be lower than 1!");
    _isSessionDataUpdateInProgress = false;
    return;
  }
  StopIntervalRoutine();

  std::string outboxText;
  SentSessionDataContainer& outbox = ReadStoredOutbox(outboxText);
  const std::string impressionText = RawImpressionData();

  // Entries the tracker has taken already (their keys wait for confirmation) are not sent again; they
  // are still here only when the process ended between storing the keys and rewriting the outbox.
  const std::vector<std::string> accepted = SplitKeys(UpdatedSessionDataKeyString());
  auto& entries = outbox.SentImpressionDataList();
  const auto taken = std::remove_if(entries.begin(), entries.end(), [&accepted](const auto& entry) {
    return std::find(accepted.begin(), accepted.end(), entry.k) != accepted.end();
  });
  // Has to be read before the erase, which invalidates the iterator.
  const bool dropped = taken != entries.end();
  entries.erase(taken, entries.end());

  if (duration > 0 || impressionText != kEmptyJson) {
    Models::UpdateSession::SentSessionData entry(NewEntryKey(entries, accepted), duration, impressionText);
    _log.Debug("NewSessionData: Duration: " + std::to_string(duration) +
               ", ImpressionData: " + impressionText + " ");
    // Splicing avoids serializing the whole outbox again, but needs text that WriteOutbox stored,
    // that still matches the entries and that holds at least one of them, because the new text
    // begins with a comma. Text ending in A]} then becomes A,B]}.
    const bool appendable = _outboxCanonical && !dropped && !entries.empty();
    std::string entryText = appendable ? platform::ToJson(entry) : std::string();
    entries.push_back(std::move(entry));
    if (appendable) {
      // The stored text is this writer's own: the entry goes in front of its closing "]}".
      outboxText.erase(outboxText.size() - 2);
      outboxText += ",";
      outboxText += entryText;
      outboxText += "]}";
    } else {
      outboxText = platform::ToJson(outbox);
    }
    // The outbox is stored before the collected data is cleared: an interruption in between would
    // leave the data in both places, the reverse order in neither.
    WriteOutbox(outboxText);
    ClearImpressionData();
  } else if (dropped) {
    outboxText = entries.empty() ? std::string(kEmptyJson) : platform::ToJson(outbox);
    WriteOutbox(outboxText);
  }

  // The keys are copied now because the answer comes later and must remove exactly the entries
  // this request carried, including those left from earlier failed passes.
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  for (const auto& entry : entries) keys.push_back(entry.k);
  if (keys.empty()) {
    _isSessionDataUpdateInProgress = false;
    return;
  }

  _log.Debug("Sending Session Data:\n" + outboxText);
  platform::HttpForm form = VelGm::CreateRequest();
  form.Add("playerId", std::to_string(VelGm::PlayerId()));
  form.Add("sessionData", outboxText);
  platform::HttpRequestOptions options;
  options.timeoutSeconds = kRequestTimeoutSeconds;
  auto request = platform::HttpClient::PostForm(VelGm::EndpointUrl("updateSessionData"), form, options);
  CoroutineController::StartCoroutine(SessionDataAnswerRoutine(std::move(request), std::move(keys)), false,
                                      [this, alive = std::weak_ptr<int>(_alive)](bool stopped) {
                                        // A pass ended from outside (its worker went away) must not
                                        // block every later one.
                                        if (stopped && alive.lock()) _isSessionDataUpdateInProgress = false;
                                      });
}

platform::Routine VelGmSessionReporting::SessionDataAnswerRoutine(
    std::shared_ptr<platform::HttpRequest> request, std::vector<std::string> sentKeys) {
  return SessionDataAnswerBody(std::move(request), std::move(sentKeys))
      .Named(kOwner, "ReportSessionForNewMarketing");
}

// On 200 the order matters: the keys are stored first, and the confirmation then reads them from
// the store. On any other status the outbox is untouched, and the retry sends it again together
// with whatever was collected meanwhile.
platform::Routine VelGmSessionReporting::SessionDataAnswerBody(std::shared_ptr<platform::HttpRequest> request,
                                                               std::vector<std::string> sentKeys) {
  co_await request;
  if (request->Status() == 200) {
    AcceptSentEntries(sentKeys);
    NotifyServerWithKeys();
    StartIntervalRoutine();
  } else {
    _log.Error("ReportSessionForNewMarketing FAILED!\nresponseCode: " + std::to_string(request->Status()) +
               "\nerror: " + request->Error() + "\ntext: " + request->Body());
    CoroutineController::DoAfterGivenTime(_retryInterval,
                                          Guarded(_alive, [this] { ReportSession(0, false); }),
                                          std::string(_retrySessionDataKey), false, true);
  }
  _isSessionDataUpdateInProgress = false;
}

void VelGmSessionReporting::AcceptSentEntries(const std::vector<std::string>& sentKeys) {
  // The keys are stored before the entries leave the outbox, so a crash in between leaves them to be
  // confirmed (and the entries to be dropped, not resent, at the next pass).
  const std::string stored = UpdatedSessionDataKeyString();
  const std::string joined = JoinKeys(sentKeys);
  SetUpdatedSessionDataKeyString(stored.empty() ? joined : stored + "," + joined);

  std::string text;
  SentSessionDataContainer& outbox = ReadStoredOutbox(text);
  auto& entries = outbox.SentImpressionDataList();
  for (const std::string& key : sentKeys) {
    // Searches from the back and removes one entry for each key. std::next(it).base() is the
    // forward iterator to the element that it refers to, and the loop must end after the erase
    // because its iterators are no longer valid.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (it->k != key) continue;
      entries.erase(std::next(it).base());
      break;
    }
  }
  WriteOutbox(entries.empty() ? std::string(kEmptyJson) : platform::ToJson(outbox));
}

// Parses only when the stored text differs from the text last seen and otherwise returns the
// parsed copy. Text from elsewhere may be formatted differently, so it is not canonical until
// WriteOutbox has stored it once. The result refers to the member itself, so a caller that changes
// entries must follow with WriteOutbox.
Models::UpdateSession::SentSessionDataContainer& VelGmSessionReporting::ReadStoredOutbox(std::string& text) {
  text = SentSessionData();
  if (!_outboxRead || text != _outboxText) {
    _outbox = ReadOutbox(text);
    _outboxText = text;
    _outboxCanonical = false;
    _outboxRead = true;
  }
  return _outbox;
}

void VelGmSessionReporting::WriteOutbox(const std::string& text) {
  // The text has to be exactly what serializing the current entries gives, because later passes
  // append to it without parsing.
  assert(text == (_outbox.impressionDataList.empty() ? std::string(kEmptyJson) : platform::ToJson(_outbox)));
  SetSentSessionData(text);
  _outboxText = text;
  _outboxCanonical = true;
}

void VelGmSessionReporting::NotifyServerWithKeys() {
  if (UpdatedSessionDataKeyString().empty()) {
    _log.Error("No keys to notify server!", "NotifyServer");
    return;
  }
  CoroutineController::StartCoroutine(NotifyServerRoutine());
}

platform::Routine VelGmSessionReporting::NotifyServerRoutine() {
  return NotifyServerBody().Named(kOwner, "NotifyServerRoutine");
}

platform::Routine VelGmSessionReporting::NotifyServerBody() {
  if (!VelGm::IsInitialized()) {
    _log.Error("Zintar GM is NOT initialized yet!");
    co_return;
  }
  // A copy of the keys as sent, needed again after the wait, because further passes may append to
  // the stored keys in the meantime.
  const std::string keys = UpdatedSessionDataKeyString();
  _log.Debug("Sending UpdateSessionDataSuccess with: " + keys);
  platform::HttpForm form = VelGm::CreateRequest();
  form.Add("keys", keys);
  platform::HttpRequestOptions options;
  options.timeoutSeconds = kRequestTimeoutSeconds;
  auto request =
      platform::HttpClient::PostForm(VelGm::EndpointUrl("updateSessionDataSuccess"), form, options);
  co_await request;
  if (request->Status() == 200) {
    _log.Debug("UpdateSessionDataSuccess successful");
    // Only what this confirmation carried: keys stored while it was in flight wait for the next one.
    std::vector<std::string> remaining = SplitKeys(UpdatedSessionDataKeyString());
    // If "42_100,42_105" was sent and "42_100,42_105,42_160" is stored by now, "42_160" remains.
    // When none remain, the stored text is empty and NotifyServerWithKeys has nothing to send.
    for (const std::string& sent : SplitKeys(keys)) {
      auto found = std::find(remaining.begin(), remaining.end(), sent);
      if (found != remaining.end()) remaining.erase(found);
    }
    SetUpdatedSessionDataKeyString(JoinKeys(remaining));
  } else {
    _log.Error("NotifyServer FAILED!\nresponseCode: " + std::to_string(request->Status()) +
               "\nerror: " + request->Error() + "\ntext: " + request->Body());
    // The retry reads the stored keys again, so it also confirms those added since this attempt.
    CoroutineController::DoAfterGivenTime(_retryInterval, Guarded(_alive, [this] { NotifyServerWithKeys(); }),
                                          std::string(_retrySessionSuccessDataKey), false, true);
  }
}

// Empties the collection, its stored text and the stored duration together. Call it only after an
// entry or a form has taken them over, since no other copy remains here.
void VelGmSessionReporting::ClearImpressionData() {
  _impressionDataCollection.clear();
  SetRawImpressionData(kEmptyJson);
  SetDuration(0);
}

// Joins the player id with a second that is later than any used before. If the clock gives
// 1700000000 while the latest known key has 1700000005, the new one gets 1700000006, so a clock
// set back or two entries within one second still give different keys.
std::string VelGmSessionReporting::NewEntryKey(
    const std::vector<Models::UpdateSession::SentSessionData>& outbox,
    const std::vector<std::string>& acceptedKeys) {
  using namespace std::chrono;
  std::int64_t seconds = floor<std::chrono::seconds>(VelGm::ServerTimeNow()).time_since_epoch().count();
  // A key is never issued twice: not within this run, nor after a restart, nor while an earlier
  // entry of the same second is still waiting in the outbox or for its confirmation.
  std::int64_t last = _lastKeySeconds;
  const std::string stored = Prefs::GetString(_lastKeySecondsKey, "");
  // The store holds only the number, so an underscore is put in front to give KeySeconds the form
  // it reads; unreadable text counts as 0.
  if (!stored.empty()) last = std::max(last, KeySeconds("_" + stored));
  for (const std::string& key : acceptedKeys) last = std::max(last, KeySeconds(key));
  for (const auto& entry : outbox) last = std::max(last, KeySeconds(entry.k));
  if (seconds <= last) seconds = last + 1;
  _lastKeySeconds = seconds;
  // Stored before the key is used, so a restart right afterwards continues above it.
  Prefs::SetString(_lastKeySecondsKey, std::to_string(seconds));
  return std::to_string(VelGm::PlayerId()) + "_" + std::to_string(seconds);
}

}  // namespace ZintarGM
