/*
 * Times named progress steps and reports the finished ones to the tracker. A step runs in the
 * non-finalized dictionary until a stop moves it to the finalized one, which is written to
 * preferences before a request carries it and cleared once an answer confirms delivery. Steps
 * finished while a send is running wait in a separate list and join the finalized ones after the
 * answer. Calls by level are turned into step names, and the calls by name do the work.
 * Preferences also hold the stored level and whether the game-start step has been closed.
 */
#include "gm/reporting/VelGmPlayerProgress.h"

#include <cstdio>
#include <utility>

#include "Guarded.h"
#include "gm/core/VelGm.h"
#include "gm/core/VelGmControllerBase.h"
#include "gm/core/VelGmHelper.h"
#include "gm/routines/CoroutineController.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/serial/JsonRecord.h"

namespace ZintarGM {
namespace {

using ZintarCoroutine::CoroutineController;
using Prefs = platform::Preferences;

constexpr const char* kLevelTooLow = "Level can NOT be lower than 1!";
constexpr const char* kInvalidStatus =
    "Stop progress could not be initiated. Please send one of the following options as status parameter:\n"
    "- 0: Player failed the level.\n"
    "- 1: Player succeeded the level.\n"
    "- 2: Player failed the level, but still increase the player's level in GM.";

std::string NotFound(const std::string& stepName) {
  return "Player progress with key " + stepName + " does NOT exist!";
}

// The tracker takes the list itself: the collection's text without its one member name and the
// braces around it.
std::string ProgressListText(const std::string& collectionJson) {
  // The text {"ProgressList":[A,B]} first becomes {[A,B]} and then [A,B], as the return line drops
  // one character at each end.
  static const std::string kMember = "\"ProgressList\":";
  std::string text = collectionJson;
  for (std::size_t at = text.find(kMember); at != std::string::npos; at = text.find(kMember, at))
    text.erase(at, kMember.size());
  if (text.size() < 2) return {};
  return text.substr(1, text.size() - 2);
}

// A "ServerReturnCode" whose text form is the integer -1.
bool IsRejectionCode(const ZintarUtils::JsonValue& result) {
  const ZintarUtils::JsonValue* code = result.Find("ServerReturnCode");
  if (code == nullptr) return false;
  const std::string text = code->TextForm();
  int value = 0;
  int consumed = 0;
  // %n records how many characters the number took, and comparing that with the full length
  // rejects trailing text: "-1" uses 2 of 2 characters and matches, while "-1.5" uses 2 of 4 and
  // does not.
  return std::sscanf(text.c_str(), "%d%n", &value, &consumed) == 1 &&
         static_cast<std::size_t>(consumed) == text.size() && value == -1;
}

}  // namespace

VelGmPlayerProgress::VelGmPlayerProgress(bool persistentProgressEnabled)
    : _isPersistent(persistentProgressEnabled) {
  // Registered before any send can be queued, so it always runs before a queued send.
  VelGm::DoAfterInitialized(VelGm::InitializedHandler(
      Guarded(_alive, [this](const VelGm::Parameters&, const VelGmGameSettings& settings) {
        _isTrackProgressActive = settings.TrackProgress();
      })));

  _subscriptions.push_back(VelGmControllerBase::PauseStateChanged.SubscribeScoped(
      [this](bool paused) { OnPauseStateChanged(paused); }));
  _subscriptions.push_back(VelGmControllerBase::FocusStateChanged.SubscribeScoped(
      [this](bool focused) { OnFocusStateChanged(focused); }));
  // A desktop application quits without being paused first: bank what a pause would have banked.
  _subscriptions.push_back(
      VelGmControllerBase::ApplicationQuit.SubscribeScoped([this] { OnPauseStateChanged(true); }));

  // Until a first level is started, each launch opens this step; StartProgress(int) closes it and
  // sets the flag that ends the repetition.
  if (!GameStartTracked()) StartProgress(std::string(kGameStartStep));

  if (Prefs::HasKey(PlayerProgressKey)) {
    ProgressDictionary stored;
    if (platform::FromJson(Prefs::GetString(PlayerProgressKey), stored)) {
      _finalizedPlayerProgressDictionary = std::move(stored);
    } else {
      Log.Error("Stored player progress can NOT be read; it is kept as it is: " +
                Prefs::GetString(PlayerProgressKey));
    }
    // Runs even when the stored text could not be read: the dictionary is still empty then, so the
    // call logs an error and returns without touching the stored text.
    SendProgress();
  }

  if (_isPersistent && Prefs::HasKey(NonFinalizedPlayerProgressKey)) {
    ProgressDictionary stored;
    if (platform::FromJson(Prefs::GetString(NonFinalizedPlayerProgressKey), stored)) {
      _nonFinalizedProgressDictionary = std::move(stored);
    }
  }
}

VelGmPlayerProgress::~VelGmPlayerProgress() = default;

// Pads to three digits, so 7 gives "L007"; longer numbers are kept whole, so 1234 gives "L1234".
// StopProgress looks for the leading L to decide whether a finished step may raise the level.
std::string VelGmPlayerProgress::StepName(int level) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%03d", level);
  return std::string("L") + digits;
}

// --- public operations ---

void VelGmPlayerProgress::StartProgress() {
  StartProgress(StoredProgressLevel());
}

// Levels count from 1, and a lower one is logged and changes nothing. The first level started also
// closes the game-start step with status 1.
void VelGmPlayerProgress::StartProgress(int level) {
  if (level < 1) {
    Log.Error(kLevelTooLow);
    return;
  }
  if (!GameStartTracked()) {
    // The finished step is stored before the flag: a crash in between repeats "GameStart" rather
    // than losing it.
    StopProgress(std::string(kGameStartStep), 1);
    SetGameStartTracked(true);
  }
  StartProgress(StepName(level));
}

void VelGmPlayerProgress::PauseProgress() {
  PauseProgress(StoredProgressLevel());
}

void VelGmPlayerProgress::PauseProgress(int level) {
  if (level < 1) {
    Log.Error(kLevelTooLow);
    return;
  }
  PauseProgress(StepName(level));
}

void VelGmPlayerProgress::ResumeProgress() {
  ResumeProgress(StoredProgressLevel());
}

void VelGmPlayerProgress::ResumeProgress(int level) {
  if (level < 1) {
    Log.Error(kLevelTooLow);
    return;
  }
  ResumeProgress(StepName(level));
}

void VelGmPlayerProgress::StopProgress(int status) {
  StopProgress(StoredProgressLevel(), status);
}

void VelGmPlayerProgress::StopProgress(int level, int status) {
  if (status < 0 || status > 2) {
    Log.Error(kInvalidStatus);
    return;
  }
  if (level < 1) {
    Log.Error(kLevelTooLow);
    return;
  }
  StopProgress(StepName(level), status);
}

// --- steps ---

void VelGmPlayerProgress::StartProgress(const std::string& stepName) {
  PlayerProgress progress(stepName);
  Log.Debug("Progress Started: " + stepName);
  AddProgressToNonFinalizedDictionary(std::move(progress));
}

// Takes in a new step under its name. If the name is already running, the passed record is
// dropped: in persistent mode the existing record resumes, otherwise an error is logged and the
// existing record stays as it is.
void VelGmPlayerProgress::AddProgressToNonFinalizedDictionary(PlayerProgress progress) {
  if (!_nonFinalizedProgressDictionary.ContainsKey(progress.stepName)) {
    // Copied first, because the next call moves the record that owns the name.
    const std::string name = progress.stepName;
    _nonFinalizedProgressDictionary.Add(name, std::move(progress));
    return;
  }
  if (_isPersistent) {
    // The stored record keeps counting across launches.
    _nonFinalizedProgressDictionary[progress.stepName].Resume();
    return;
  }
  Log.Error("Same progress with key: " + progress.stepName + "is ALREADY being tracked!");
}

// Returns a pointer into the dictionary, or null after logging. The pointer is good only until the
// entry is removed, so callers use it at once and do not keep it.
VelGmPlayerProgress::PlayerProgress* VelGmPlayerProgress::GetNonFinalizedProgress(
    const std::string& stepName) {
  if (_nonFinalizedProgressDictionary.ContainsKey(stepName))
    return &_nonFinalizedProgressDictionary[stepName];
  Log.Error(NotFound(stepName), "GetNonFinalizedProgress");
  return nullptr;
}

void VelGmPlayerProgress::PauseProgress(const std::string& stepName) {
  PlayerProgress* progress = GetNonFinalizedProgress(stepName);
  if (progress == nullptr) {
    Log.Error(NotFound(stepName), "PauseProgress");
    return;
  }
  progress->Pause();
}

void VelGmPlayerProgress::ResumeProgress(const std::string& stepName) {
  PlayerProgress* progress = GetNonFinalizedProgress(stepName);
  if (progress == nullptr) {
    Log.Error(NotFound(stepName), "ResumeProgress");
    return;
  }
  progress->Resume();
}

// Takes the step out of the running dictionary, hands it on for storing and sending, then may
// raise the stored level. A name that is not running is only logged, so stopping the same step
// twice reports it once.
void VelGmPlayerProgress::StopProgress(const std::string& stepName, int status) {
  PlayerProgress* found = GetNonFinalizedProgress(stepName);
  if (found == nullptr) {
    Log.Error(NotFound(stepName), "StopProgress");
    return;
  }
  // Moved out because Remove below destroys the entry that found points to.
  PlayerProgress progress = std::move(*found);
  // Status 2 is reported as 0, a failure; it differs from 0 only in the level change at the end.
  progress.status = status == 1 ? 1 : 0;
  progress.stepCount = 1;
  progress.SaveDuration();
  _nonFinalizedProgressDictionary.Remove(stepName);
  // The stored running steps must not keep this one: a restart would count its seconds again.
  if (_isPersistent) WriteNonFinalizedProgress();
  SendProgress(progress);
  // Logged once the step is stored, so no stop in the log is missing from the store after a crash.
  Log.Debug("Progress Stopped.Name:" + stepName + " Status:" + std::to_string(status));
  // Level steps carry the L from StepName, so a name without a capital L leaves the level alone.
  // The new value is the stored level plus one, not a number read from the name: a stored 4
  // becomes 5.
  if ((status == 1 || status == 2) && stepName.find('L') != std::string::npos)
    SetStoredProgressLevel(StoredProgressLevel() + 1);
}

// --- finished steps ---

void VelGmPlayerProgress::AddProgressToFinalizedDictionary(ProgressDictionary& dictionary,
                                                           const PlayerProgress& progress) {
  // Steps with equal keys share one record: counts 1 and 1 with durations 12 and 30 end up as
  // count 2 and duration 42. The other fields stay those of the first record.
  const std::string key = progress.Key();
  if (!dictionary.ContainsKey(key)) {
    dictionary.Add(key, progress);
    return;
  }
  PlayerProgress& stored = dictionary[key];
  stored.stepCount += progress.stepCount;
  stored.stepDuration += progress.stepDuration;
}

std::vector<VelGmPlayerProgress::PlayerProgress> VelGmPlayerProgress::GetPlayerProgressList() const {
  return _finalizedPlayerProgressDictionary.Values();
}

// A finished step goes one of two ways. The list in flight was copied from the finalized
// dictionary, and a delivered answer clears that whole dictionary, so a step added to it meanwhile
// would vanish unsent. Such a step waits in the list instead, and SendProgressBody merges it after
// the answer.
void VelGmPlayerProgress::SendProgress(const PlayerProgress& playerProgress) {
  if (CoroutineController::IsCoroutineRunning(SendCoroutineKey)) {
    _waitingToBeSentProgressList.push_back(playerProgress);
    SaveProgress();
    return;
  }
  AddProgressToFinalizedDictionary(_finalizedPlayerProgressDictionary, playerProgress);
  // Stored before the request that carries it leaves.
  SaveProgress();
  SendProgress();
}

void VelGmPlayerProgress::SendProgress() {
  _playerProgressCollection.ProgressList = GetPlayerProgressList();
  if (_playerProgressCollection.ProgressList.empty()) {
    Log.Error("PlayerProgressCollection is EMPTY", "SendProgress");
    return;
  }
  SendProgress(platform::ToJson(_playerProgressCollection));
}

void VelGmPlayerProgress::SendProgress(std::string playerProgress) {
  CoroutineController::StartCoroutine(SendProgressRoutine(std::move(playerProgress)), SendCoroutineKey,
                                      false);
}

platform::Routine VelGmPlayerProgress::SendProgressRoutine(std::string playerProgress) {
  return SendProgressBody(std::move(playerProgress)).Named("VelGmPlayerProgress", "SendProgressRoutine");
}

platform::Routine VelGmPlayerProgress::SendProgressBody(std::string playerProgress) {
  if (!VelGm::IsInitialized()) {
    Log.Error("VelGm is NOT Initialized yet!");
    // One queued callback is enough for any number of early sends, because it builds a fresh list
    // from the dictionary when it runs. It lowers the flag before sending, so that a further early
    // attempt could queue again.
    if (!_sendWaitsForInitialization) {
      _sendWaitsForInitialization = true;
      VelGm::DoAfterInitialized(std::function<void()>(Guarded(_alive, [this] {
        _sendWaitsForInitialization = false;
        SendProgress();
      })));
    }
    SaveProgress();
    co_return;
  }
  // With tracking switched off in the settings, everything collected is discarded from memory and
  // from the store, so the next launch finds nothing to send.
  if (!_isTrackProgressActive) {
    Log.Error("Player Progress is disabled in GM. Please enable it.");
    _waitingToBeSentProgressList.clear();
    _nonFinalizedProgressDictionary.Clear();
    _finalizedPlayerProgressDictionary.Clear();
    DeleteProgress();
    co_return;
  }

  platform::HttpForm form = VelGm::CreateRequest();
  form.Add("playerId", std::to_string(VelGm::PlayerId()));
  form.Add("progress", ProgressListText(playerProgress));
  platform::HttpRequestOptions options;
  options.timeoutSeconds = kRequestTimeoutSeconds;
  options.chunked = false;
  Log.Debug("Sending UpdatePlayerProgress request");
  std::shared_ptr<platform::HttpRequest> request =
      platform::HttpClient::PostForm(VelGm::EndpointUrl("updatePlayerProgress"), form, options);
  co_await request;

  ZintarUtils::JsonValue result;
  VelGmHelper::GetServerResult(request->Body(), result);
  const std::string rejected =
      "UpdatePlayerProgress REJECTED! responseCode: " + std::to_string(request->Status()) +
      " errorCode: " + request->Body();
  // Only a 200 answer delivers: any other status means the tracker did not take the list in.
  const bool delivered = request->Status() == 200 && result.IsObject() && !IsRejectionCode(result);
  if (!delivered) {
    Log.Error(rejected);
    // The undelivered steps are still in the dictionary, and the retry builds its list anew, so it
    // also carries the waiting steps merged in below.
    CoroutineController::DoAfterGivenTime(RetryInterval, Guarded(_alive, [this] { SendProgress(); }),
                                          std::string(RetryCoroutineKey), true, true);
  } else {
    _finalizedPlayerProgressDictionary.Clear();
  }

  // Must follow the clear above, or these unsent steps would be wiped together with the delivered
  // ones.
  for (const PlayerProgress& waiting : _waitingToBeSentProgressList) {
    Log.Debug("Adding Waiting Progress: " + waiting.Key() + " to Finalized Dictionary");
    AddProgressToFinalizedDictionary(_finalizedPlayerProgressDictionary, waiting);
  }
  _waitingToBeSentProgressList.clear();
  SaveProgress();

  // After a failure the scheduled retry already covers the merged steps, so only a delivered pass
  // needs a follow-up. It is deferred because this routine has not ended yet.
  if (delivered && _finalizedPlayerProgressDictionary.Count() > 0) {
    CoroutineController::DoAfterFixedUpdate(Guarded(_alive, [this] { SendProgress(); }), std::nullopt, true);
  }
}

// --- pause and focus ---

void VelGmPlayerProgress::OnPauseStateChanged(bool isPaused) {
  if (isPaused) {
    PauseAllProgresses();
  } else {
    ResumeAllProgresses();
  }
}

void VelGmPlayerProgress::OnFocusStateChanged(bool isFocused) {
  if (isFocused) {
    ResumeAllProgresses();
  } else {
    PauseAllProgresses();
  }
}

void VelGmPlayerProgress::PauseAllProgresses() {
  if (_isPersistent) SaveNonFinalizedProgress();
  for (auto& [name, progress] : _nonFinalizedProgressDictionary) progress.Pause();
}

void VelGmPlayerProgress::ResumeAllProgresses() {
  for (auto& [name, progress] : _nonFinalizedProgressDictionary) progress.Resume();
}

// --- the store ---

void VelGmPlayerProgress::SaveProgress() {
  // The store holds finalized and waiting steps together, as both are undelivered. With neither
  // present the key is deleted, so the next launch does not start a send for nothing.
  if (_waitingToBeSentProgressList.empty()) {
    if (_finalizedPlayerProgressDictionary.Count() == 0) {
      Prefs::DeleteKey(PlayerProgressKey);
      return;
    }
    Prefs::SetString(PlayerProgressKey, platform::ToJson(_finalizedPlayerProgressDictionary));
    return;
  }
  // Merged in a copy, because the waiting steps must stay out of the live dictionary until the
  // running send is settled.
  ProgressDictionary undelivered = _finalizedPlayerProgressDictionary;
  for (const PlayerProgress& waiting : _waitingToBeSentProgressList)
    AddProgressToFinalizedDictionary(undelivered, waiting);
  Prefs::SetString(PlayerProgressKey, platform::ToJson(undelivered));
}

void VelGmPlayerProgress::SaveNonFinalizedProgress() {
  for (auto& [name, progress] : _nonFinalizedProgressDictionary) progress.SaveDuration();
  WriteNonFinalizedProgress();
}

void VelGmPlayerProgress::WriteNonFinalizedProgress() {
  Prefs::SetString(NonFinalizedPlayerProgressKey, platform::ToJson(_nonFinalizedProgressDictionary));
}

void VelGmPlayerProgress::DeleteProgress() {
  if (Prefs::HasKey(PlayerProgressKey)) Prefs::DeleteKey(PlayerProgressKey);
  if (_isPersistent && Prefs::HasKey(NonFinalizedPlayerProgressKey))
    Prefs::DeleteKey(NonFinalizedPlayerProgressKey);
}

bool VelGmPlayerProgress::GameStartTracked() {
  return Prefs::GetInt(GameStartKey, 0) == 1;
}

void VelGmPlayerProgress::SetGameStartTracked(bool tracked) {
  Prefs::SetInt(GameStartKey, tracked ? 1 : 0);
}

int VelGmPlayerProgress::StoredProgressLevel() {
  // Reads as 1 when nothing is stored, the lowest level the public calls accept.
  return Prefs::GetInt(ProgressLevel, 1);
}

void VelGmPlayerProgress::SetStoredProgressLevel(int level) {
  Prefs::SetInt(ProgressLevel, level);
}

}  // namespace ZintarGM
