/*
 * Finds a quality setting that lets the device hold a target frame rate, then stores and reports
 * it. Start-up takes a stored setting first, then one from the server parameters, and otherwise
 * measures briefly and estimates one. After that, TakeSnapshot and ApplyResult work in turn: one
 * measures the current setting, the other compares the last two rates and moves, stays or
 * finishes. Changes pass through SetQualitySetting, which ends the search when it is sent back to
 * a setting already measured.
 */
#include "gm/livetune/VelGmLiveTune.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gm/core/NumberText.h"
#include "gm/core/VelGm.h"
#include "gm/core/VelGmControllerBase.h"
#include "gm/core/VelGmHelper.h"
#include "gm/core/VelGmServices.h"
#include "gm/routines/CoroutineController.h"
#include "gm/routines/EnumeratorExtensions.h"
#include "gm/utils/InternetConnectionController.h"
#include "platform/core/GameObject.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/Screen.h"
#include "platform/time/Time.h"

namespace ZintarGM {
namespace {

using platform::Preferences;

std::string Text(float value) {
  return NumberText::Format(value);
}

// Nearest integer, halves to the even neighbour (the default rounding mode).
double RoundHalfEven(double value) {
  return std::nearbyint(value);
}

int ClampQuality(int qualitySetting) {
  return std::clamp(qualitySetting, VelGmLiveTune::kMinQualitySetting, VelGmLiveTune::kMaxQualitySetting);
}

// "{0}", "{1}", ... replaced by the arguments, the way the messages are written.
std::string Format(std::string text, std::initializer_list<std::string> arguments) {
  int index = 0;
  for (const std::string& argument : arguments) {
    const std::string marker = "{" + std::to_string(index++) + "}";
    // The first occurrence of a marker is replaced. A missing one is skipped and the index still
    // moves on, so "{1}" keeps matching the second argument.
    if (auto at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), argument);
  }
  return text;
}

// Wraps a member function as a callback that holds the tuner's token weakly. If the callback
// outlives the tuner, the lock fails and the call is dropped. The token holds a pointer to the
// tuner, hence the two dereferences.
template <class Member>
auto Guarded(const std::shared_ptr<VelGmLiveTune*>& self, Member member) {
  return [weak = std::weak_ptr<VelGmLiveTune*>(self), member](auto&&... arguments) {
    if (auto alive = weak.lock()) ((*alive)->*member)(std::forward<decltype(arguments)>(arguments)...);
  };
}

}  // namespace

void VelGmLiveTune::Register() {
  VelGmServices::Register(VelGmServiceSlot::LiveTune,
                          [](const VelGmGameSettings&) { return std::make_shared<VelGmLiveTune>(); });
}

VelGmLiveTune* VelGmLiveTune::Instance() {
  return VelGmServices::Get<VelGmLiveTune>(VelGmServiceSlot::LiveTune);
}

// The host is connected before start-up is queued, so that it is already listening when the first
// setting is applied.
VelGmLiveTune::VelGmLiveTune() {
  ConnectHost();
  std::weak_ptr<VelGmLiveTune*> weak = _self;
  VelGm::DoAfterInitialized([weak](const VelGm::Parameters&, const VelGmGameSettings& gameSettings) {
    if (auto alive = weak.lock()) (*alive)->StartUp(gameSettings);
  });
}

void VelGmLiveTune::ConnectHost() {
  // The host turns each applied setting into a resolution. The facade is made by the host while it
  // wakes up, so the host is already recorded here; a facade made without one (a bare library user)
  // has nobody turning settings into resolutions. Once the host is gone the handler does nothing.
  auto* found = platform::FindFirstOnActiveObject<VelGmControllerBase>();
  VelGmControllerBase* host = found != nullptr ? VelGmControllerBase::Instance() : nullptr;
  if (host == nullptr) return;
  platform::Ref<VelGmControllerBase> weakHost(host);
  _hostConnection = QualitySettingsApplied.SubscribeScoped([weakHost](int qualitySetting) {
    if (VelGmControllerBase* live = weakHost.Get()) live->OnQualitySettingsApplied(qualitySetting);
  });
}

// The game's switch must be stored before IsLiveTuneEnabled is asked, because that method reads
// it. The screen size is read before LoadConfig can apply a setting.
void VelGmLiveTune::StartUp(const VelGmGameSettings& gameSettings) {
  _isLiveTuneEnabledFromGameSettings = gameSettings.LiveTuneEnabled();
  if (!IsLiveTuneEnabled()) return;
  _initialWidth = platform::Screen::Width();
  _initialHeight = platform::Screen::Height();
  _source = LiveTuneSource::None;
  ZintarCoroutine::CoroutineController::DoAfterFixedUpdate(Guarded(_self, &VelGmLiveTune::LoadConfig));
}

// On when both the stored preference and the game settings allow it. -1 marks a preference not
// read yet; it is then read and cached, and a missing key counts as 1.
bool VelGmLiveTune::IsLiveTuneEnabled() {
  if (_isLiveTuneEnabled == -1) {
    _isLiveTuneEnabled =
        Preferences::HasKey(LiveTuneEnabledKey) ? Preferences::GetInt(LiveTuneEnabledKey) : 1;
  }
  return _isLiveTuneEnabled == 1 && _isLiveTuneEnabledFromGameSettings;
}

void VelGmLiveTune::SetIsLiveTuneEnabled(bool enabled) {
  _isLiveTuneEnabled = enabled ? 1 : 0;
  Preferences::SetInt(LiveTuneEnabledKey, _isLiveTuneEnabled);
}

// Takes the first source that yields a setting: the stored one, the server's, then a quick tune.
// Without a connection the server step is skipped.
void VelGmLiveTune::LoadConfig() {
  _isConfigApplied = ApplyLocalConfig();
  if (_isConfigApplied) return;
  if (!ZintarUtils::InternetConnectionController::HasConnection()) {
    QuickTune();
    return;
  }
  std::weak_ptr<VelGmLiveTune*> weak = _self;
  VelGm::DoAfterInitialized([weak](const VelGm::Parameters& parameters, const VelGmGameSettings&) {
    auto alive = weak.lock();
    if (!alive) return;
    VelGmLiveTune& tune = **alive;
    tune._isConfigApplied = tune.ApplyRemoteConfig(parameters);
    if (!tune._isConfigApplied) tune.QuickTune();
  });
}

// SetFinalQualitySetting writes this key at the end of a tuning, so a stored value marks the
// tuning complete and CanBeTuned refuses further samples. A missing key reads as -1 and counts as
// nothing stored. _receivedQualitySetting keeps the raw value, while SetQualitySetting clamps what
// is applied.
bool VelGmLiveTune::ApplyLocalConfig() {
  const int stored = Preferences::GetInt(QualitySettingKey, -1);
  if (stored < 0) return false;
  _receivedQualitySetting = stored;
  IsTuningCompleted = true;
  Log.Debug("Local Config will be applied. QualitySetting: " + std::to_string(stored));
  ApplyConfig(stored);
  return true;
}

// A missing or unparsable value returns false, which sends LoadConfig on to QuickTune. Unlike a
// stored setting, a server setting leaves IsTuningCompleted alone: it is a starting point that
// snapshots can still move.
bool VelGmLiveTune::ApplyRemoteConfig(const ZintarUtils::JsonObject& parameters) {
  const ZintarUtils::JsonValue* value = parameters.Find(QualitySettingKey);
  if (value == nullptr) {
    Log.Debug("Server did NOT return any QualitySetting");
    return false;
  }
  const std::optional<std::int32_t> qualitySetting = NumberText::ParseInt32(value->TextForm());
  if (!qualitySetting) {
    Log.Error("Server returned MALFORMED QualitySetting");
    return false;
  }
  _source = LiveTuneSource::Remote;
  _receivedQualitySetting = *qualitySetting;
  Log.Debug("Received QualitySetting from Server. QualitySetting: " + std::to_string(*qualitySetting));
  ApplyConfig(*qualitySetting);
  return true;
}

bool VelGmLiveTune::ApplyConfig(int qualitySetting) {
  Log.Info("Config will be applied. QualitySetting: " + std::to_string(qualitySetting));
  SetQualitySetting(qualitySetting);
  return true;
}

bool VelGmLiveTune::CanBeTuned() {
  if (!IsLiveTuneEnabled()) {
    Log.Debug("LiveTune is DISABLED");
    return false;
  }
  if (IsTuningCompleted) {
    Log.Debug("Tuning is already completed");
    return false;
  }
  // A second snapshot would shift the two rates that ApplyResult still has to compare.
  if (_waitingForApplyResult) {
    Log.Warning("There is unapplied results. Snapshot will NOT be taken");
    return false;
  }
  return true;
}

void VelGmLiveTune::QuickTune() {
  if (!CanBeTuned()) return;
  Log.Debug("QuickTune is started. Taking sample");
  // 30 samples at 15 a second take about two seconds.
  _fpsSampler.TakeSample(30, 15, Guarded(_self, &VelGmLiveTune::OnQuickTuneSample));
}

void VelGmLiveTune::OnQuickTuneSample(float averageFps) {
  // Filed under the setting it was measured at, before that setting changes, so that
  // SetQualitySetting can recognise it later.
  RecordSample(_currentQualitySetting, averageFps);
  // With a target of 60, 46 fps gives 0.77 and keeps the setting; 45 gives exactly 0.75, which is
  // not above the limit, and goes on to the estimate. The early return leaves _initialFps for the
  // first snapshot to fill.
  if (averageFps / static_cast<float>(_targetFps) > 0.75) {
    Log.Debug("Average FPS: " + Text(averageFps) + ", No need to QuickTune!");
    return;
  }
  _initialFps = static_cast<int>(averageFps);
  const int qualitySetting = CalculateQualitySetting(averageFps, static_cast<float>(_targetFps));
  Log.Debug("QuickTune is finished. Average FPS: " + Text(averageFps) +
            ", QualitySetting: " + std::to_string(qualitySetting));
  SetQualitySetting(qualitySetting);
}

// Maps the share of the target linearly: no frames give 1 and the full target gives 10, before the
// limits are applied. At 30 of 60 fps x is 5.5, a tie that goes to the even 6.
int VelGmLiveTune::CalculateQualitySetting(float averageFps, float targetFps) {
  const float x = averageFps * 9.0f / targetFps + 1.0f;
  const float rounded = static_cast<float>(RoundHalfEven(x));
  // Written so that a rate that is not a number lands on the lowest setting rather than in a cast.
  if (!(rounded >= static_cast<float>(kMinQualitySetting))) return kMinQualitySetting;
  // Checked before the cast, so a huge rate cannot overflow the int.
  if (rounded >= static_cast<float>(kMaxQualitySetting)) return kMaxQualitySetting;
  return static_cast<int>(rounded);
}

void VelGmLiveTune::TakeSnapshot(int duration) {
  if (!CanBeTuned()) return;
  Log.Debug("Taking Snapshot");
  _fpsSampler.TakeSample(duration * SampleRate, SampleRate, Guarded(_self, &VelGmLiveTune::OnSnapshotSample));
}

void VelGmLiveTune::OnSnapshotSample(float averageFps) {
  Log.Debug("## Average FPS: " + Text(averageFps));
  RecordSample(_currentQualitySetting, averageFps);
  // With no positive rate from an earlier snapshot and no quick tune estimate (-1), this rate
  // becomes the initial one in the report.
  if (_fpsOnlastSnapshot < std::numeric_limits<float>::denorm_min() && _initialFps == -1) {
    _initialFps = static_cast<int>(averageFps);
    Log.Debug("Initial FPS: " + std::to_string(_initialFps));
  }
  // The old rate has to move over before the new one overwrites it; ApplyResult works on the
  // difference of the two.
  _fpsOnPreviousSnapshot = _fpsOnlastSnapshot;
  _waitingForApplyResult = true;
  _fpsOnlastSnapshot = averageFps;
}

// Keeps the first rate measured for a setting and drops repeats, so a setting appears in the list
// at most once.
void VelGmLiveTune::RecordSample(int qualitySetting, float averageFps) {
  const bool recorded =
      std::any_of(_previousSamples.begin(), _previousSamples.end(),
                  [qualitySetting](const auto& sample) { return sample.first == qualitySetting; });
  if (recorded) {
    Log.Warning("Sample is ALREADY recorded");
    return;
  }
  _previousSamples.emplace_back(qualitySetting, averageFps);
}

// Uses up the waiting snapshot and picks the next step. Rates are judged as shares of the target:
// first whether the last one is close enough, then how far it moved since the previous snapshot.
void VelGmLiveTune::ApplyResult() {
  if (IsTuningCompleted) {
    Log.Debug("Tuning is already completed");
    return;
  }
  if (!_waitingForApplyResult) {
    Log.Debug("No Snapshot to Apply");
    return;
  }
  // After a stored or server setting, the first snapshot serves as a baseline. Clearing the flag
  // lets CanBeTuned allow the next one.
  if (_isConfigApplied && _fpsOnPreviousSnapshot < 0) {
    Log.Debug("Config applied but previous snapshot is NOT available. Wait for next capture.");
    _waitingForApplyResult = false;
    return;
  }
  _waitingForApplyResult = false;
  const float last = _fpsOnlastSnapshot;
  const float previous = _fpsOnPreviousSnapshot;

  // A slow device aims at 30 from now on.
  if (last <= static_cast<float>(_minInitialFpsLimit) ||
      (_currentQualitySetting <= 5 && last <= static_cast<float>(2 * _minInitialFpsLimit))) {
    // A rate of 28 now scores 28 / 30 = 0.93 and passes, where against 60 it would score 0.47.
    _targetFps = 30;
  }
  const float ratio = last / static_cast<float>(_targetFps);
  const float increase = (last - previous) / static_cast<float>(_targetFps);
  Log.Debug(Format(
      "FpsToTarget: {0},\nIncreaseInLastTry: {1},\nFpsOnPreviousSnapshot: {2},\nCurrentQualitySetting: {3}",
      {Text(ratio), Text(increase), Text(previous), std::to_string(_currentQualitySetting)}));

  const int current = _currentQualitySetting;
  // Halfway between the last two settings, ties to the even one: 8 and 3 give 5.5 and so 6. For
  // neighbours such as 5 and 6 it can equal the current setting; the branches below then step by
  // one, or the setting would not move.
  const int midpoint =
      static_cast<int>(RoundHalfEven((_previousQualitySetting + _currentQualitySetting) * 0.5));
  const double wideRatio = ratio, wideIncrease = increase;
  if (ratio > 0.9f) {
    // Such a gain suggests that the step down was too long. Going from setting 8 at 25 fps to 3 at
    // 58, with a target of 60, is an increase of 0.55, so 6 is tried. Without previous >= 0, a
    // negative rate standing for no snapshot would inflate the gain.
    if (wideRatio > 0.95 && wideIncrease > 0.3 && previous >= 0) {
      Log.Debug("Target FPS is reached. But There was too big difference try higher value");
      SetQualitySetting(midpoint == current ? current + 1 : midpoint);
      return;
    }
    Log.Debug("Target FPS is reached");
    SetFinalQualitySetting(current);
  } else if (std::abs(wideIncrease) < 0.05) {
    // Short of the target but barely moved: from 40 to 42 fps with a target of 60 is 0.03, and the
    // search stops here.
    Log.Debug("Nothing changed on last try, stay! targetFrameRate:" + Text(last));
    SetFinalQualitySetting(current);
  } else if (wideIncrease < -0.2) {
    // From 40 down to 26 fps with a target of 60 is -0.23, so the last step is retraced halfway.
    Log.Debug("Gone too bad, try lower value");
    SetQualitySetting(midpoint == current ? current - 1 : midpoint);
  } else if (wideIncrease < -0.05) {
    Log.Debug("Gone a little bad, go back and stay");
    SetQualitySetting(_previousQualitySetting);
    // Going back usually lands on a setting with a sample, and the loop rule has then finished the
    // tuning already: it must not be finished (stored, reported, announced) a second time.
    if (!IsTuningCompleted) SetFinalQualitySetting(_currentQualitySetting);
  } else {
    Log.Debug("Got better");
    // Still short of the target, so the setting goes down: to the estimate if that is lower, else
    // by one. At 48 of 60 fps the estimate is 8 (8.2 rounded); from 10 it is taken, from 6 the
    // next setting is 5.
    const int calculated = CalculateQualitySetting(last, static_cast<float>(_targetFps));
    SetQualitySetting(calculated < current ? calculated : current - 1);
  }
}

void VelGmLiveTune::SetQualitySetting(int qualitySetting) {
  qualitySetting = ClampQuality(qualitySetting);
  if (qualitySetting == _currentQualitySetting) {
    // Applying again puts a target rate that ApplyResult has just lowered into effect. The
    // previous setting is left alone, so midpoints keep their other end.
    ApplyQualitySetting(qualitySetting);
    return;
  }
  bool finish = false;
  const bool recorded =
      std::any_of(_previousSamples.begin(), _previousSamples.end(),
                  [qualitySetting](const auto& sample) { return sample.first == qualitySetting; });
  if (recorded) {
    Log.Debug("We are in a loop, choose best sample and continue");
    std::pair<int, float> best{0, 0.0f};
    // With setting 10 at 28 fps, 5 at 50 and 7 at 41, a request for 7 ends on 5. On equal rates
    // the earlier sample wins.
    for (const auto& sample : _previousSamples) {
      if (sample.second > best.second) best = sample;
    }
    Log.Debug("## BEST SAMPLE: QualitySetting: " + std::to_string(best.first) +
              ", FPS: " + Text(best.second));
    // Every recorded rate is positive, so the best is a recorded setting; clamped all the same.
    qualitySetting = ClampQuality(best.first);
    // SetFinalQualitySetting logs, caps and reports this rate, so it must belong to the chosen
    // sample and not to the last snapshot.
    _fpsOnlastSnapshot = best.second;
    finish = true;
  }
  Log.Debug("Set QualitySetting: " + std::to_string(qualitySetting));
  _previousQualitySetting = _currentQualitySetting;
  _currentQualitySetting = qualitySetting;
  ApplyQualitySetting(qualitySetting);
  // Has to follow ApplyQualitySetting, which sets the cap to _targetFps; finishing replaces that
  // with the measured rate.
  if (finish) SetFinalQualitySetting(qualitySetting);
}

void VelGmLiveTune::ApplyQualitySetting(int qualitySetting) {
  platform::Time::SetTargetFrameRate(_targetFps);
  platform::Time::SetVSyncCount(0);
  QualitySettingsApplied.Invoke(qualitySetting);
}

// Ends the tuning. The flag is set before the event, so handlers of TuningCompleted see a finished
// tuner. The stored setting is what ApplyLocalConfig picks up at the next start.
void VelGmLiveTune::SetFinalQualitySetting(int qualitySetting) {
  IsTuningCompleted = true;
  Log.Info("Best value for Quality Setting is: " + std::to_string(qualitySetting) +
           ", best FPS available: " + Text(_fpsOnlastSnapshot));
  Preferences::SetInt(QualitySettingKey, qualitySetting);
  // Cut, not rounded: 58.9 becomes a cap of 58.
  const int finalFps = static_cast<int>(_fpsOnlastSnapshot);
  platform::Time::SetTargetFrameRate(finalFps);
  // A result equal to the received setting keeps its source; a different one counts as found at
  // run time.
  if (_receivedQualitySetting != qualitySetting) _source = LiveTuneSource::Runtime;
  StartReportRoutine(qualitySetting, _initialFps, finalFps);
  TuningCompleted.Invoke(qualitySetting, finalFps, _source);
}

void VelGmLiveTune::ReportPerformance(int qualitySetting, int initialFps, int finalFps) {
  StartReportRoutine(qualitySetting, initialFps, finalFps);
}

void VelGmLiveTune::StartReportRoutine(int qualitySetting, int initialFps, int finalFps) {
  ZintarCoroutine::EnumeratorExtensions::StartCoroutine(
      PerformanceReportRoutine(Log, qualitySetting, initialFps, finalFps)
          .Named("VelGmLiveTune", "PerformanceReportRoutine"));
}

// Can run on past the call that started it, so it takes the log and the figures by value and uses
// no state of the tuner.
platform::Routine VelGmLiveTune::PerformanceReportRoutine(ZintarLog::VelLog log, int qualitySetting,
                                                          int initialFps, int finalFps) {
  if (!VelGm::IsInitialized()) {
    log.Error("VelGm is NOT Initialized yet!");
    co_return;
  }
  // This reference is read up to the request and not after the co_await, when the config may have
  // changed.
  const VelGmConfig& config = *VelGm::Config();
  log.Debug(Format(
      "PerformanceReport:\nplayerId:{0}\ngameId: {1}\nqualitySetting: {2}\ninitialFps: {3}\nfinalFps: {4}",
      {std::to_string(VelGm::PlayerId()), std::to_string(config.GameId()), std::to_string(qualitySetting),
       std::to_string(initialFps), std::to_string(finalFps)}));
  platform::HttpForm form = VelGm::CreateRequest();
  form.Add("deviceModel", config.DeviceModel())
      .Add("deviceOs", config.DeviceOs())
      .Add("qualitySetting", std::to_string(qualitySetting))
      .Add("initialFps", std::to_string(initialFps))
      .Add("finalFps", std::to_string(finalFps));
  platform::HttpRequestOptions options;
  options.chunked = false;
  options.timeoutSeconds = kReportTimeoutSeconds;
  const std::shared_ptr<platform::HttpRequest> request =
      platform::HttpClient::PostForm(VelGm::EndpointUrl("performance"), form, options);
  co_await request;
  if (request->Status() != 200) {
    // Without an answer there is no body; the transport's error says what happened instead.
    const std::string& detail = request->Body().empty() ? request->Error() : request->Body();
    log.Error(Format("Performance report REJECTED! responseCode: {0} errorCode: {1}",
                     {std::to_string(request->Status()), detail}));
    co_return;
  }
  ZintarUtils::JsonValue result;
  // Status 200 alone is not taken as success: GetServerResult must accept the body too.
  if (VelGmHelper::GetServerResult(request->Body(), result)) log.Info("Performance report is sent!");
}

}  // namespace ZintarGM
