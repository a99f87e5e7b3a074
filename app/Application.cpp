#include "app/Application.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "app/AttributionSetup.h"
#include "app/ComponentTypes.h"
#include "app/ContentRoot.h"
#include "app/GmClientSeam.h"
#include "app/GmClientSetup.h"
#include "app/ProcessTime.h"
#include "app/QualityTuningSetup.h"
#include "app/QuitSignals.h"
#include "app/RunSession.h"
#include "game/debug/DebugOptions.h"
#include "game/flow/PlayerStat.h"
#include "gm/log/VelLog.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/host/HostIdentity.h"
#include "platform/log/Log.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/Preferences.h"
#include "platform/time/Time.h"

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

// Reading the scene's files leaves megabytes of parsed documents freed but still held by the
// allocator; giving those pages back lowers the process's peak, which the level loads that follow
// would otherwise stack on top of.
void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace

bool Application::HandInIdentity(const std::filesystem::path& contentDirectory, std::ostream& err) {
  const ContentRootSearch content = ContentRoot::Find(contentDirectory, ContentRoot::ExecutablePath());
  if (!content.found) {
    err << "curvekick: " << content.FailureText() << "\n";
    return false;
  }
  platform::HostIdentityDef identity = platform::DefaultHostIdentityDef();
  identity.packageId = CK_PACKAGE_ID;
  identity.version = CK_VERSION;
  identity.dataFolderName = Application::kDataFolderName;
  identity.contentRoot = *content.found;
  return platform::HostIdentity::Set(identity);
}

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

  if (!HandInIdentity(options.contentDirectory, err)) return kStartupFailureExitCode;

  RunSession session(options, err);
  if (auto failed = session.ReadReplay()) return *failed;
  session.PrepareHost();
  // From here on libraries load in the background (PrepareHost); a start-up that fails after this
  // ends through the engine's shutdown as a finished run does, so that what the engine waits for at
  // shutdown is not cut off by the exit.
  const auto failedStart = [](int exitCode) {
    platform::Engine::Shutdown();
    return exitCode;
  };
  const std::filesystem::path dataDirectory = platform::DataDirectory::Resolve(options.dataDirectory);
  if (!PrepareDataDirectory(dataDirectory, err)) return failedStart(kStartupFailureExitCode);
  platform::Device::SetDataDirectory(dataDirectory);
  platform::Preferences::OpenInDirectory(dataDirectory);
  session.PhaseDone("preference store");
  RegisterComponentTypes();
  if (auto failed = GmClientSetup::Apply(options)) {
    err << "curvekick: " << *failed << "\n";
    return failedStart(kStartupFailureExitCode);
  }
  GmClientSetup::ReportStatusChanges();
  GmClientSeam::Install();
  AttributionSetup::Apply(options);
  session.PhaseDone("component types and client set-up");
  // The level flow reads the stored level when the scene starts, so this is the seam to start elsewhere.
  if (options.level) platform::Preferences::SetInt(PlayerStat::kPlayerLevelKey, *options.level);

  session.InstallClock();
  // The scene loads while the window's GL driver is still loading (PrepareHost); the window then
  // sets the picture's size, as a resize would.
  if (!LoadFirstScene()) {
    err << "curvekick: the scene " << kFirstScene << " could not be loaded (see the log)\n";
    return failedStart(kStartupFailureExitCode);
  }
  session.SceneLoaded();
  ReturnFreedMemory();
  if (auto failed = session.OpenHost()) return failedStart(*failed);
  if (!options.headless) session.PhaseDone("window and GL");
  // Without a window no buffer swap waits for the display, so an unlimited rate would spin a core.
  if (platform::Time::TargetFrameRate() <= 0) platform::Time::SetTargetFrameRate(kHeadlessFrameRate);
  if (auto failed = session.OpenRecording()) return failedStart(*failed);
  if (auto failed = session.OpenAudio()) return failedStart(*failed);
  QualityTuningSetup::Start(options);
  DebugOptions::OnStartup();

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
