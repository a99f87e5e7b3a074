#include "app/Application.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "app/ComponentTypes.h"
#include "app/FrameHost.h"
#include "app/MainLoop.h"
#include "app/PointerFeed.h"
#include "app/ProcessTime.h"
#include "app/QuitSignals.h"
#include "app/ReplayFile.h"
#include "app/SceneDigest.h"
#include "app/WindowHost.h"
#include "game/flow/LevelController.h"
#include "game/flow/PlayerStat.h"
#include "game/ui/CrossfadeBehaviour.h"
#include "gm/log/VelLog.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/Screen.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"

namespace curvekick {
namespace {

// The data directory holds the player's save and device id: owner-only, as the base-directory
// convention asks for directories it creates.
bool PrepareDataDirectory(const std::filesystem::path& directory, std::ostream& err) {
  std::error_code error;
  const bool created = std::filesystem::create_directories(directory, error);
  if (error) {
    err << "curvekick: cannot create the data directory " << directory.string() << ": " << error.message()
        << "\n";
    return false;
  }
  if (created) std::filesystem::permissions(directory, std::filesystem::perms::owner_all, error);
  if (!std::filesystem::is_directory(directory, error)) {
    err << "curvekick: the data directory " << directory.string() << " is not a directory\n";
    return false;
  }
  return true;
}

// A missing first scene is expected while the game's content is being made; a broken one is not.
bool LoadFirstScene() {
  const auto file =
      platform::SceneManager::ContentRoot() / "scenes" / (std::string(Application::kFirstScene) + ".json");
  if (!std::filesystem::exists(file)) {
    platform::Log::Warning("No scene to load: " + file.string() + " does not exist; running an empty scene");
    return true;
  }
  return platform::SceneManager::LoadScene(Application::kFirstScene);
}

std::string Milliseconds(double seconds) {
  return std::to_string(static_cast<long>(std::lround(seconds * 1000.0))) + " ms";
}

// The level is playable once sub-level 1 is shown with touch input on; the screen is clear once the
// fader's cover has gone too.
bool ScreenIsClear() {
  CrossfadeBehaviour* fader = CrossfadeBehaviour::Instance();
  return !fader || (fader->CoverAlpha() <= 0.0f && !platform::Tweens::IsTweening(fader->Image()));
}

// Watches for the first playable frame and logs how long the start-up took.
class StartupReport {
 public:
  StartupReport() {
    _subLevelLoaded = LevelController::SubLevelLoaded.SubscribeScoped([this] { _subLevelShown = true; });
  }

  void SceneLoaded() { _sceneLoadedSeconds = ProcessTime::SecondsSinceMain(); }

  // Called after every frame; true from the first playable frame on.
  bool AfterFrame(long frame) {
    if (_reported || !_subLevelShown) return _reported;
    _reported = true;
    const auto sinceStart = ProcessTime::SecondsSinceProcessStart();
    const double sinceMain = ProcessTime::SecondsSinceMain();
    platform::Log::Info("Start-up: first playable frame (frame " + std::to_string(frame) + ") " +
                        (sinceStart ? Milliseconds(*sinceStart) + " after process start, " : std::string()) +
                        Milliseconds(sinceMain) + " after main; scene loaded after " +
                        Milliseconds(_sceneLoadedSeconds));
    return true;
  }

 private:
  platform::Subscription _subLevelLoaded;
  double _sceneLoadedSeconds = 0.0;
  bool _subLevelShown = false;
  bool _reported = false;
};

// Everything one run holds between start-up and shutdown.
class Session {
 public:
  Session(const AppOptions& options, std::ostream& err) : _options(options), _err(err) {}

  // Exit code of a failed start-up step, or none to go on.
  std::optional<int> PrepareInput() {
    if (!_options.replay.empty()) {
      auto read = ReplayFile::Read(_options.replay);
      if (auto* error = std::get_if<ReplayError>(&read)) return Fail(error->message);
      _feed.SetReplay(std::move(std::get<Replay>(read)));
    }
    return std::nullopt;
  }

  void InstallClock() {
    if (const Replay* replay = _feed.CurrentReplay()) {
      _replayClock = std::make_shared<platform::ManualClock>();
      platform::Engine::SetClock(_replayClock);
      _replayFrameSeconds = replay->frameSeconds;
    } else {
      platform::Engine::SetClock(_systemClock);
    }
  }

  std::optional<int> OpenHost() {
    platform::Screen::SetRenderScale(_options.renderScale);
    if (_options.headless) {
      _host = std::make_unique<HeadlessHost>();
      return std::nullopt;
    }
    platform::WindowOptions window;
    if (_options.window) {
      window.width = _options.window->width;
      window.height = _options.window->height;
    } else if (const Replay* replay = _feed.CurrentReplay()) {
      window.width = replay->picture.width;
      window.height = replay->picture.height;
    }
    window.renderScale = _options.renderScale;
    platform::WindowOpenError error;
    _host = WindowHost::Open(window, _feed, error);
    if (!_host) {
      _err << "curvekick: " << error.message << "\n";
      return Application::kNoGlContextExitCode;
    }
    return std::nullopt;
  }

  // After the host: the picture's size is known once the window is open.
  std::optional<int> OpenRecording() {
    if (_options.record.empty()) return std::nullopt;
    const Replay* replay = _feed.CurrentReplay();
    const WindowSize picture{platform::Screen::Width(), platform::Screen::Height()};
    // A live run has no fixed frame time; its replay takes the frame time it was paced to.
    const int rate = platform::Time::TargetFrameRate();
    const double frameSeconds = replay ? replay->frameSeconds : 1.0 / (rate > 0 ? rate : Application::kHeadlessFrameRate);
    std::string error;
    if (!_recorder.Open(_options.record, picture, frameSeconds, error)) return Fail(error);
    _feed.SetRecorder(&_recorder);
    return std::nullopt;
  }

  void SceneLoaded() { _startup.SceneLoaded(); }

  // Runs the main loop; returns the exit code of the run.
  int RunLoop() {
    MainLoop loop(*_host, *_systemClock);
    loop.SetPaced(!(_options.headless && _replayClock));
    loop.SetHooks({[this](long frame) { BeforeFrame(frame); }, [this](long frame) { return AfterFrame(frame); }});
    _frameBudget = _options.frames;
    if (!_frameBudget) {
      if (const Replay* replay = _feed.CurrentReplay()) _frameBudget = replay->FrameCount();
    }
    if (!_options.screenshot.empty() && _frameBudget && *_frameBudget == 0) {
      return *Fail("no frame to write as a screenshot: the run has 0 frames");
    }
    loop.Run(_frameBudget, &QuitSignals::Requested);
    _framesRun = loop.FramesRun();
    return FinishRun();
  }

  long FramesRun() const { return _framesRun; }

  // The window (and its GL context) goes after the scene it drew.
  void CloseHost() { _host.reset(); }

 private:
  void BeforeFrame(long frame) {
    if (_replayClock) _replayClock->Advance(_replayFrameSeconds);
    _feed.BeginFrame(frame);
  }

  bool AfterFrame(long frame) {
    const bool playable = _startup.AfterFrame(frame);
    if (_options.screenshot.empty() || _screenshotDone) return true;
    if (_frameBudget) {
      if (frame < *_frameBudget) return true;
    } else if (!(playable && ScreenIsClear())) {
      if (platform::Time::RealTime() < Application::kScreenshotWaitSeconds) return true;
      platform::Log::Warning("The level was not playable with a clear screen after " +
                             std::to_string(static_cast<int>(Application::kScreenshotWaitSeconds)) +
                             " seconds; the screenshot shows frame " + std::to_string(frame));
    }
    TakeScreenshot(frame);
    return false;
  }

  void TakeScreenshot(long frame) {
    _screenshotDone = true;
    _screenshotWritten = _host->SaveScreenshot(_options.screenshot);
    if (_screenshotWritten) {
      platform::Log::Info("Screenshot of frame " + std::to_string(frame) + " written to " +
                          _options.screenshot.string());
    }
  }

  int FinishRun() {
    int exitCode = 0;
    if (_replayClock || _recorder.IsOpen()) {
      platform::Log::Info("Run ended after " + std::to_string(_framesRun) + " frames; scene digest " +
                          SceneDigest::ToText(SceneDigest::Compute()));
    }
    std::string error;
    if (!_recorder.Finish(_framesRun, error)) exitCode = *Fail(error);
    if (!_options.screenshot.empty() && !_screenshotWritten) {
      exitCode = *Fail(_screenshotDone ? "the screenshot could not be written to " + _options.screenshot.string()
                                       : "no screenshot was written: the run ended before its last frame");
    }
    return exitCode;
  }

  std::optional<int> Fail(const std::string& message) {
    _err << "curvekick: " << message << "\n";
    return Application::kStartupFailureExitCode;
  }

  const AppOptions& _options;
  std::ostream& _err;
  std::shared_ptr<platform::SystemClock> _systemClock = std::make_shared<platform::SystemClock>();
  std::shared_ptr<platform::ManualClock> _replayClock;
  double _replayFrameSeconds = 1.0 / 60;
  PointerFeed _feed;
  ReplayRecorder _recorder;
  std::unique_ptr<FrameHost> _host;
  StartupReport _startup;
  std::optional<long> _frameBudget;
  long _framesRun = 0;
  bool _screenshotDone = false;
  bool _screenshotWritten = false;
};

}  // namespace

void Application::ApplyLogLevel(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
    case LogLevel::Info:
      platform::Log::SetMinimumChannel(platform::LogChannel::Info);
      break;
    case LogLevel::Warning:
      platform::Log::SetMinimumChannel(platform::LogChannel::Warning);
      break;
    case LogLevel::Error:
      platform::Log::SetMinimumChannel(platform::LogChannel::Error);
      break;
  }
  ZintarLog::VelLog::IsDebugModeOn = level == LogLevel::Debug;
}

int Application::Run(const AppOptions& options, std::ostream& out, std::ostream& err) {
  if (options.showHelp) {
    out << AppOptionsParser::UsageText();
    return 0;
  }
  if (options.showVersion) {
    out << "curvekick " << CK_VERSION << "\n";
    return 0;
  }
  ProcessTime::SecondsSinceMain();  // marks the start when main() did not
  ApplyLogLevel(options.logLevel);
  QuitSignals::Install();  // early, so an interrupt during start-up still ends the run in order

  Session session(options, err);
  if (auto failed = session.PrepareInput()) return *failed;
  const std::filesystem::path dataDirectory = platform::DataDirectory::Resolve(options.dataDirectory);
  if (!PrepareDataDirectory(dataDirectory, err)) return kStartupFailureExitCode;
  platform::Device::SetDataDirectory(dataDirectory);
  platform::Preferences::OpenInDirectory(dataDirectory);
  RegisterComponentTypes();
  // The level flow reads the stored level when the scene starts, so this is the seam to start elsewhere.
  if (options.level) platform::Preferences::SetInt(PlayerStat::kPlayerLevelKey, *options.level);

  session.InstallClock();
  if (auto failed = session.OpenHost()) return *failed;
  // Without a window no buffer swap waits for the display, so an unlimited rate would spin a core.
  if (platform::Time::TargetFrameRate() <= 0) platform::Time::SetTargetFrameRate(kHeadlessFrameRate);
  if (auto failed = session.OpenRecording()) return *failed;
  if (!LoadFirstScene()) {
    err << "curvekick: the scene " << kFirstScene << " could not be loaded (see the log)\n";
    platform::Engine::Shutdown();
    return kStartupFailureExitCode;
  }
  session.SceneLoaded();

  platform::Log::Info("curvekick is running (data in " + dataDirectory.string() + "); interrupt to quit");
  const int exitCode = session.RunLoop();

  platform::Engine::RaiseQuit();
  platform::Engine::Shutdown();
  session.CloseHost();
  platform::Log::Info("curvekick stopped after " + std::to_string(session.FramesRun()) + " frames");
  return exitCode;
}

int Application::Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  auto parsed = AppOptionsParser::Parse(argc, argv);
  if (auto* error = std::get_if<AppOptionsError>(&parsed)) {
    err << "curvekick: " << error->message << "\nTry 'curvekick --help' for more information.\n";
    return AppOptionsParser::kUsageErrorExitCode;
  }
  return Run(std::get<AppOptions>(parsed), out, err);
}

}  // namespace curvekick
