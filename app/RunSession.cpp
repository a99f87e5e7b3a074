#include "app/RunSession.h"

#include <ostream>
#include <utility>

#include "app/Application.h"
#include "app/MainLoop.h"
#include "app/QuitSignals.h"
#include "app/SceneDigest.h"
#include "app/WindowHost.h"
#include "game/flow/PlayerStat.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/debugui/DebugPanel.h"
#include "platform/debugui/DebugPanelView.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Font.h"
#include "platform/scene3d/Screen.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"
#include "platform/window/Window.h"

namespace curvekick {

RunSession::RunSession(const AppOptions& options, std::ostream& err)
    : _options(options),
      _err(err),
      _systemClock(std::make_shared<platform::SystemClock>()),
      _startup(!options.headless) {}

RunSession::~RunSession() = default;

std::optional<int> RunSession::ReadReplay() {
  if (_options.replay.empty()) return std::nullopt;
  auto read = ReplayFile::Read(_options.replay);
  if (auto* error = std::get_if<ReplayError>(&read)) return Fail(error->message);
  _feed.SetReplay(std::move(std::get<Replay>(read)));
  return std::nullopt;
}

void RunSession::InstallClock() {
  // Recorded and replayed runs draw the same random numbers, so effects past a goal repeat too.
  if (_feed.CurrentReplay() || !_options.record.empty()) {
    platform::Random::SetSeed(kReplayRandomSeed);
    platform::Tweens::SetRandomSeed(kReplayRandomSeed);
  }
  if (const Replay* replay = _feed.CurrentReplay()) {
    _replayClock = std::make_shared<platform::ManualClock>();
    _replayFrameSeconds = replay->frameSeconds;
    platform::Engine::SetClock(_replayClock);
  } else {
    platform::Engine::SetClock(_systemClock);
  }
}

void RunSession::PrepareHost() {
  // The HTTP stack loads in the background too (the client's first exchange comes in the first frame);
  // in a window, after the GL driver, which it would otherwise delay in the dynamic loader.
  const auto loadHttp = [offline = _options.offline] {
    if (!offline) platform::HttpClient::LoadInBackground();
  };
  if (_options.headless) {
    loadHttp();
  } else {
    platform::Window::BeginLoadingDriver(loadHttp);
  }
}

std::optional<int> RunSession::OpenHost() {
  platform::Screen::SetRenderScale(_options.renderScale);
  if (_options.headless) {
    _host = std::make_unique<HeadlessHost>();
    return std::nullopt;
  }
  platform::WindowOptions window;
  window.title = "Curve Kick";
  const Replay* replay = _feed.CurrentReplay();
  if (_options.window) {
    window.width = _options.window->width;
    window.height = _options.window->height;
    // Positions scale with the picture, but a picture of another shape frames the game differently.
    if (replay && static_cast<long>(window.width) * replay->picture.height !=
                      static_cast<long>(window.height) * replay->picture.width) {
      platform::Log::Warning("The replay was recorded on a " + std::to_string(replay->picture.width) + "x" +
                             std::to_string(replay->picture.height) + " picture; a window of another shape " +
                             "shows the game differently, so the run may differ");
    }
  } else if (replay) {
    window.width = replay->picture.width;
    window.height = replay->picture.height;
  }
  window.renderScale = _options.renderScale;
  // While the GL driver still loads (PrepareHost), the interface's fonts are baked, off the first
  // frame's path.
  platform::Font::Get(false);
  platform::Font::Get(true);
  platform::WindowOpenError error;
  std::unique_ptr<WindowHost> windowHost = WindowHost::Open(window, _feed, error);
  if (!windowHost) {
    _err << "curvekick: " << error.message << "\n";
    return Application::kNoGlContextExitCode;
  }
  std::string panelError;
  _panelView = platform::DebugPanelView::Create(windowHost->Window(), panelError);
  if (_panelView) {
    _panelView->onShownByUser = [this](bool shown) { _feed.OnPanelShown(shown); };
    _feed.SetPanelViewHandler([this](bool shown) { _panelView->SetVisible(shown); });
  } else {
    platform::Log::Warning("No debug options panel: " + panelError);
  }
  _host = std::move(windowHost);
  return std::nullopt;
}

std::optional<int> RunSession::OpenRecording() {
  if (_options.record.empty()) return std::nullopt;
  const Replay* replay = _feed.CurrentReplay();
  const WindowSize picture{platform::Screen::Width(), platform::Screen::Height()};
  // A live run has no fixed frame time; its replay takes the frame time the run was paced to.
  const int rate = platform::Time::TargetFrameRate();
  const double frameSeconds =
      replay ? replay->frameSeconds : 1.0 / (rate > 0 ? rate : Application::kHeadlessFrameRate);
  std::string error;
  if (!_recorder.Open(_options.record, picture, frameSeconds, error)) return Fail(error);
  // A replay starts from the data directory it is given; this says which level to start it at.
  const int level = platform::Preferences::GetInt(PlayerStat::kPlayerLevelKey, 1);
  _recorder.WriteComment("recorded from main level " + std::to_string(level) + "; replay it with --level " +
                         std::to_string(level) + " and a fresh --data-dir");
  _feed.SetRecorder(&_recorder);
  _panelInputs = platform::DebugPanel::Applied().SubscribeScoped(
      [this](const platform::DebugInput& input) { _feed.OnPanelInput(input); });
  return std::nullopt;
}

std::optional<int> RunSession::OpenAudio() {
  // A headless run with nothing to capture has no one to play to.
  if (_options.headless && _options.audioCapture.empty()) return std::nullopt;
  platform::AudioOptions audio;
  audio.playAloud = !_options.headless;
  audio.capture = _options.audioCapture;
  audio.soundsDirectory = platform::SceneManager::ContentRoot() / "sounds";
  std::string error;
  if (!platform::Audio::Open(audio, error)) return Fail(error);
  return std::nullopt;
}

int RunSession::RunLoop() {
  MainLoop loop(*_host, *_systemClock);
  loop.SetPaced(!(_options.headless && _replayClock));
  loop.SetHooks({[this](long frame) { BeforeFrame(frame); }, [this](long frame) { return AfterFrame(frame); },
                 [this](long frame) { _startup.FramePresented(frame); }});
  _frameBudget = _options.frames;
  if (!_frameBudget) {
    if (const Replay* replay = _feed.CurrentReplay()) _frameBudget = replay->FrameCount();
  }
  if (!_options.screenshot.empty() && _frameBudget && *_frameBudget == 0) {
    return Fail("no frame to write as a screenshot: the run has 0 frames");
  }
  loop.Run(_frameBudget, &QuitSignals::Requested);
  _framesRun = loop.FramesRun();
  return FinishRun();
}

void RunSession::CloseHost() {
  _panelView.reset();
  _host.reset();
}

void RunSession::BeforeFrame(long frame) {
  if (_replayClock) _replayClock->Advance(_replayFrameSeconds);
  _feed.BeginFrame(frame);
}

bool RunSession::AfterFrame(long frame) {
  const bool playable = _startup.AfterFrame(frame);
  if (_options.screenshot.empty() || _screenshotDone) return true;
  if (_frameBudget) {
    if (frame < *_frameBudget) return true;
  } else if (!(playable && StartupReport::ScreenIsClear())) {
    if (platform::Time::RealTime() < kScreenshotWaitSeconds) return true;
    platform::Log::Warning("The level was not playable with a clear screen after " +
                           std::to_string(static_cast<int>(kScreenshotWaitSeconds)) +
                           " seconds; the screenshot shows frame " + std::to_string(frame));
  }
  TakeScreenshot(frame);
  return false;
}

void RunSession::TakeScreenshot(long frame) {
  _screenshotDone = true;
  _screenshotWritten = _host->SaveScreenshot(_options.screenshot);
  if (_screenshotWritten) {
    platform::Log::Info("Screenshot of frame " + std::to_string(frame) + " written to " +
                        _options.screenshot.string());
  }
}

int RunSession::FinishRun() {
  int exitCode = 0;
  // The digest lets a replay show that it reproduced the run it was recorded from.
  if (_replayClock || _recorder.IsOpen()) {
    platform::Log::Info("Run ended after " + std::to_string(_framesRun) + " frames; scene digest " +
                        SceneDigest::ToText(SceneDigest::Compute()));
    if (_options.logLevel == LogLevel::Debug) platform::Log::Info("Final scene:\n" + SceneDigest::Describe());
  }
  std::string error;
  if (!_recorder.Finish(_framesRun, error)) exitCode = Fail(error);
  if (platform::Audio::IsCapturing() && !platform::Audio::Close(error)) exitCode = Fail(error);
  // A bot, CI or a replay runs unattended: content that failed to load must fail the run, or nobody
  // notices a level played on an empty pitch.
  const int contentErrors = platform::SceneManager::ContentErrorCount();
  if ((_options.headless || _options.frames || _replayClock) && contentErrors > 0) {
    exitCode = Fail("the run met " + std::to_string(contentErrors) + " content error" +
                    (contentErrors == 1 ? "" : "s") + " (see the log)");
  }
  if (!_options.screenshot.empty() && !_screenshotWritten) {
    exitCode = Fail(_screenshotDone ? "the screenshot could not be written to " + _options.screenshot.string()
                                    : "no screenshot was written: the run ended before its last frame");
  }
  return exitCode;
}

int RunSession::Fail(const std::string& message) {
  _err << "curvekick: " << message << "\n";
  return Application::kStartupFailureExitCode;
}

}  // namespace curvekick
