// Live quality tuning: picks a quality setting from 1 (lowest) to 10 (full resolution) so that the
// game reaches its target frame rate on the device at hand. The setting is applied by the host
// component, which listens to QualitySettingsApplied and scales the screen resolution to
// (setting + 8) / 18 of the initial one.
//
// Where the setting comes from, in order: the value stored by an earlier tuning (tuning is then
// complete at once), the tracker's initialization answer, or a quick tune (a two-second sample at
// full quality, lowering the setting when the game runs at three quarters of its target or slower).
// On top of that a caller may run the tuning loop: TakeSnapshot measures the current setting,
// ApplyResult moves to a better one or ends in a final setting, which is stored, becomes the frame
// rate cap, and is reported to the tracker once.
//
// The facade creates the single instance when it is constructed (see Register). Frame-loop thread
// only: the initialization callback, the physics-step delay, the sampler's completion and the report
// routine all run there.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gm/livetune/VelGmFpsSampler.h"
#include "gm/log/VelLog.h"
#include "gm/utils/JsonValue.h"
#include "platform/core/Event.h"
#include "platform/routine/Routine.h"

namespace ZintarGM {

class VelGmGameSettings;

class VelGmLiveTune {
 public:
  enum class LiveTuneSource : std::int32_t { None = 0, Remote = 1, Runtime = 2 };

  static constexpr int SampleRate = 10;
  static constexpr const char* QualitySettingKey = "qualitySetting";
  static constexpr const char* LiveTuneEnabledKey = "LiveTuneEnabled";
  static constexpr int kMinQualitySetting = 1;
  static constexpr int kMaxQualitySetting = 10;
  // The performance report's exchange may take this long.
  static constexpr double kReportTimeoutSeconds = 30;

  // Registers the live tune's slot with the facade's services, so the facade's constructor makes
  // it. Called once at start-up by the application's registration of the client's types.
  static void Register();
  // The instance the facade made, or null.
  static VelGmLiveTune* Instance();

  // Registers the start-up step with the facade's DoAfterInitialized.
  VelGmLiveTune();
  virtual ~VelGmLiveTune() = default;
  VelGmLiveTune(const VelGmLiveTune&) = delete;
  VelGmLiveTune& operator=(const VelGmLiveTune&) = delete;

  platform::Event<int> QualitySettingsApplied;
  bool IsTuningCompleted = false;
  platform::Event<int, int, LiveTuneSource> TuningCompleted;  // (setting, frame rate, source)

  // The device's switch (stored under "LiveTuneEnabled", on when never set) and the server's.
  bool IsLiveTuneEnabled();
  void SetIsLiveTuneEnabled(bool enabled);

  int InitialWidth() const { return _initialWidth; }
  int InitialHeight() const { return _initialHeight; }
  int CurrentQualitySetting() const { return _currentQualitySetting; }
  int TargetFps() const { return _targetFps; }
  LiveTuneSource Source() const { return _source; }
  // A measurement (quick tune or snapshot) is under way.
  bool IsSampling() const { return VelGmFpsSampler::IsSampling(); }

  void LoadConfig();
  bool ApplyLocalConfig();
  bool ApplyRemoteConfig(const ZintarUtils::JsonObject& parameters);
  bool ApplyConfig(int qualitySetting);

  bool CanBeTuned();
  void QuickTune();
  // Measures the current setting for `duration` whole seconds.
  void TakeSnapshot(int duration);
  void ApplyResult();

  static int CalculateQualitySetting(float averageFps, float targetFps);

  virtual void SetQualitySetting(int qualitySetting);
  void ApplyQualitySetting(int qualitySetting);
  void SetFinalQualitySetting(int qualitySetting);
  void RecordSample(int qualitySetting, float averageFps);
  void ReportPerformance(int qualitySetting, int initialFps, int finalFps);

  ZintarLog::VelLog Log{"VelGmLiveTune", ZintarLog::DebugLevels::Debug};

 private:
  // Lets the host component turn each applied setting into a resolution, for as long as it lives.
  void ConnectHost();
  void StartUp(const VelGmGameSettings& gameSettings);
  void OnQuickTuneSample(float averageFps);
  void OnSnapshotSample(float averageFps);
  void StartReportRoutine(int qualitySetting, int initialFps, int finalFps);
  static platform::Routine PerformanceReportRoutine(ZintarLog::VelLog log, int qualitySetting, int initialFps,
                                                    int finalFps);

  // Handed to deferred callbacks in place of `this` alone: once the service is released (an engine
  // reset) they find it expired and do nothing.
  std::shared_ptr<VelGmLiveTune*> _self = std::make_shared<VelGmLiveTune*>(this);

  platform::Subscription _hostConnection;
  int _isLiveTuneEnabled = -1;
  bool _isLiveTuneEnabledFromGameSettings = false;
  LiveTuneSource _source = LiveTuneSource::None;
  int _receivedQualitySetting = 0;
  int _targetFps = 60;
  std::vector<std::pair<int, float>> _previousSamples;  // setting -> average, in recording order
  VelGmFpsSampler _fpsSampler;
  int _initialWidth = 0;
  int _initialHeight = 0;
  int _initialFps = -1;
  float _fpsOnPreviousSnapshot = -1.0f;
  float _fpsOnlastSnapshot = -1.0f;
  bool _waitingForApplyResult = false;
  bool _isConfigApplied = false;
  int _previousQualitySetting = 10;
  int _currentQualitySetting = 10;
  int _minInitialFpsLimit = 20;
};

}  // namespace ZintarGM
