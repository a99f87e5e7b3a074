/*
 * Hosts VelGm on a scene object: it prepares the surroundings on awake, begins initialization in
 * Start and turns engine callbacks into shared events. OnAwake has to come before Start, because
 * it records the screen size and hands VelGm the tracker URL and local settings. Once the remote
 * settings are initialized, SetIsInitialized raises Initialized, which runs the actions queued by
 * DoAfterInitialized, OnReady among them. The initialized flag, the events and the overrides
 * belong to the process rather than to one host, and a single reset hook clears them.
 */
#include "gm/core/VelGmControllerBase.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "gm/core/NumberText.h"
#include "gm/core/UtcClock.h"
#include "gm/core/VelGm.h"
#include "gm/core/VelGmIDFAController.h"
#include "gm/core/VelGmRemoteSettings.h"
#include "gm/routines/CoroutineController.h"
#include "gm/state/ClientStateOrder.h"
#include "gm/utils/InternetConnectionController.h"
#include "platform/device/Device.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/Screen.h"
#include "platform/state/ProcessState.h"

namespace ZintarGM {
namespace {

// A static inside a function is built on first use, so the flag does not depend on the order in
// which globals of different files are constructed.
bool& HostInitialized() {
  static bool initialized = false;
  return initialized;
}

// The class's own name without its namespaces ("VelGmController").
std::string ShortTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a buffer from malloc, which has to be released with free and not with
  // delete.
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  // If demangling fails, the raw name from type_info is used instead.
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  if (auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
  return name;
}

// To the nearest integer, halves to even.
int RoundHalfToEven(float value) {
  // nearbyint follows the current rounding mode, which by default sends halves to the even
  // neighbour: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(value));
}

}  // namespace

VelGmControllerBase::VelGmControllerBase() {
  EnsureResetHook();
}

bool VelGmControllerBase::IsInitialized() {
  return HostInitialized();
}

void VelGmControllerBase::SetIsInitialized() {
  // Set before the event is raised, so a handler that calls DoAfterInitialized gets its action run
  // at once instead of queued.
  HostInitialized() = true;
  Initialized.Invoke();
}

// Runs the action immediately if the host is initialized, otherwise once when Initialized is
// raised. An empty action is accepted and does nothing.
void VelGmControllerBase::DoAfterInitialized(std::function<void()> action) {
  EnsureResetHook();
  if (IsInitialized()) {
    if (action) action();
    return;
  }
  // The handler needs its own id to unsubscribe, but the id exists only after Subscribe returns.
  // Both sides therefore share a heap cell that is filled in afterwards.
  auto id = std::make_shared<platform::Event<>::HandlerId>(0);
  *id = Initialized.Subscribe([id, action = std::move(action)] {
    // A raise that comes without the flag leaves the handler subscribed for the next one.
    if (!IsInitialized()) return;
    Initialized.Unsubscribe(*id);
    if (action) action();
  });
}

// An override wins over the field of this component; SecretKey and TrackerUrl follow the same
// rule.
std::int32_t VelGmControllerBase::GameId() const {
  return Overrides.gameId.value_or(_gameId);
}

std::string VelGmControllerBase::SecretKey() const {
  return Overrides.secretKey.value_or(_secretKey);
}

std::string VelGmControllerBase::TrackerUrl() const {
  return Overrides.trackerUrl.value_or(_trackerUrl);
}

void VelGmControllerBase::OnAwake() {
  GetGameObject().DontDestroyOnLoad();
  // Stays true until the first fixed update has passed; until then pause and focus callbacks are
  // logged but raise no event.
  _firstFrame = true;
  // Done here and not in the constructor, where typeid(*this) would still name the base class.
  Log = ZintarLog::VelLog(ShortTypeName(typeid(*this)), ZintarLog::DebugLevels::Debug);

  // The deferred call may outlive the host, so it captures a Ref and does nothing when Get returns
  // null.
  platform::Ref<VelGmControllerBase> self(this);
  ZintarCoroutine::CoroutineController::DoAfterFixedUpdate([self] {
    VelGmControllerBase* host = self.Get();
    if (host == nullptr) return;
    host->_firstFrame = false;
    host->Log.Debug("First frame finished!");
  });

  ZintarUtils::InternetConnectionController::Initialize();
  // Server certificates: the platform's HTTP client always validates the whole chain to a trusted
  // root, the validity period and the host name, for every request of the process; there is no
  // switch to turn it off, so nothing needs installing here.

  _initialWidth = platform::Screen::Width();
  _initialHeight = platform::Screen::Height();
  VelGm::VelGmTrackerUrl = TrackerUrl();
  // The temporary object is dropped at the end of the statement; it is made for what its
  // constructor does with the settings.
  VelGm{VelGmGameSettings(StoreIdentifier(), _gameSettings.LegacyMarketingEnabled,
                          _gameSettings.SubscriptionEnabled, _gameSettings.PersistentProgressEnabled)};
}

// Gives the package id on Android, the configured App Store id on iPhone and an empty string
// elsewhere.
std::string VelGmControllerBase::StoreIdentifier() const {
  if (platform::Device::IsAndroid()) return platform::Device::PackageId();
  if (platform::Device::IsIPhone()) return _gameSettings.AppStoreId;
  return {};
}

// The live tune's quality-applied list is the only subscription the host makes; the live tuning
// module connects and disconnects it (OnQualitySettingsApplied) when it exists.
void VelGmControllerBase::OnDestroy() {}

void VelGmControllerBase::Start() {
  Log.Debug("Initializing");
  auto config = std::make_shared<VelGmConfig>(GameId(), SecretKey());
  // Registered before VelGm::Initialize, so the completion is not missed even if the remote
  // settings become ready during that call.
  VelGm::RemoteSettings().DoAfterInitialized(&VelGmControllerBase::SetIsInitialized);
  VelGm::Initialize(std::move(config));
  platform::Ref<VelGmControllerBase> self(this);
  DoAfterInitialized([self] {
    if (VelGmControllerBase* host = self.Get()) host->OnReady();
  });
}

void VelGmControllerBase::OnReady() {
  if (IdfaAuthenticationOnInitialize.Value) VelGmIDFAController::TryToInitiateAuthorization(true, true);
  const std::optional<bool> updateRequired = IsUpdateRequired();
  // An empty result means the versions could not be compared, and that is not taken as a demand to
  // update.
  if (updateRequired && *updateRequired) {
    Log.Error("Min Client Version requirement does NOT satisfied!");
    UpdateRequired.Invoke();
  }
}

std::optional<bool> VelGmControllerBase::IsUpdateRequired() const {
  if (!VelGm::IsInitialized()) {
    Log.Error("Zintar GM is not initialized yet!");
    return std::nullopt;
  }
  const float clientVersion = VelGm::Config()->ClientVersion();
  const float minClientVersion = VelGm::GameSettings().MinClientVersion();
  Log.Debug("ClientVersion: " + NumberText::Format(clientVersion));
  Log.Debug("MinClientVersion: " + NumberText::Format(minClientVersion));
  return minClientVersion > clientVersion;
}

void VelGmControllerBase::OnApplicationPause(bool paused) {
  Log.Debug(std::string("OnApplicationPause: ") + (paused ? "True" : "False"));
  // Only entering a pause records the time, not resuming. It is stored before PauseStateChanged is
  // raised, so handlers already see the new value.
  if (paused && !_firstFrame && VelGm::Config()) VelGm::Config()->SetLastActiveAt(UtcClock::Now());
  if (_firstFrame) {
    Log.Debug("On first frame. Will not fire Pause event.");
    return;
  }
  PauseStateChanged.Invoke(paused);
}

void VelGmControllerBase::OnApplicationFocus(bool hasFocus) {
  Log.Debug(std::string("OnApplicationFocus: ") + (hasFocus ? "True" : "False"));
  if (_firstFrame) {
    Log.Debug("On first frame. Will not fire Focus event.");
    return;
  }
  FocusStateChanged.Invoke(hasFocus);
}

void VelGmControllerBase::OnApplicationQuit() {
  // Stored before anything else happens: the process may end right after this returns.
  if (VelGm::Config()) VelGm::Config()->SetLastActiveAt(UtcClock::Now());
  ApplicationQuit.Invoke();
}

// Scales the size recorded in OnAwake, not the current one, so repeated changes do not compound.
// The factor is (level + 8) / 18: level 10 keeps the full size, and level 1 gives 0.5, turning
// 1920 by 1080 into 960 by 540.
void VelGmControllerBase::OnQualitySettingsApplied(int qualityLevel) {
  const float multiplier = static_cast<float>(qualityLevel + 8) / 18.0f;
  Log.Debug(
      "QualitySetting: " + std::to_string(qualityLevel) + "Multiplier: " + NumberText::Format(multiplier),
      "ApplyQualitySettings");
  const int width = RoundHalfToEven(multiplier * static_cast<float>(_initialWidth));
  const int height = RoundHalfToEven(multiplier * static_cast<float>(_initialHeight));
  platform::Screen::SetResolution(width, height);
  Log.Debug("Resolution is set. W: " + std::to_string(width) + ", H: " + std::to_string(height));
  // The event reports a difference from the recorded initial size, so a return to that size raises
  // none.
  if (width == _initialWidth && height == _initialHeight) return;
  Log.Debug("Resolution is changed!");
  ResolutionChanged.Invoke(width, height);
}

// Stored as 1 or 0 in Preferences, so the choice outlasts the process; an absent key means false.
bool VelGmControllerBase::IsCustomBuildNumberUsageForced() {
  return platform::Preferences::GetInt(kCustomBuildNumberUsageForcedKey, 0) == 1;
}
void VelGmControllerBase::SetIsCustomBuildNumberUsageForced(bool forced) {
  platform::Preferences::SetInt(kCustomBuildNumberUsageForcedKey, forced ? 1 : 0);
}

float VelGmControllerBase::CustomBuildNumber() {
  return platform::Preferences::GetFloat(kCustomBuildNumberKey, 0.0f);
}
void VelGmControllerBase::SetCustomBuildNumber(float number) {
  platform::Preferences::SetFloat(kCustomBuildNumberKey, number);
}

// The initializer of the local static runs once per process, so the reset is registered a single
// time however many hosts are built. DoAfterInitialized calls this too, so the hook is in place
// before an action is queued.
void VelGmControllerBase::EnsureResetHook() {
  static const bool subscribed = [] {
    platform::ProcessState::Register({"velgm.host", ZintarGM::kHostStateOrder, [] {
                                        HostInitialized() = false;
                                        // This also drops actions that DoAfterInitialized queued
                                        // and that have not run yet.
                                        Initialized.Clear();
                                        PauseStateChanged.Clear();
                                        FocusStateChanged.Clear();
                                        ApplicationQuit.Clear();
                                        UpdateRequired.Clear();
                                        ResolutionChanged.Clear();
                                        Overrides = VelGmHostOverrides{};
                                      }});
    return true;
  }();
  (void)subscribed;
}

}  // namespace ZintarGM
