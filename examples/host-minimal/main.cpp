// The smallest host of the game-management client: a frame loop of its own (no scene file, no
// window), the client started against a tracker, one finished progress step reported, then quit.
//
//   host-minimal TRACKER_URL CA_FILE DATA_DIR GAME_ID SECRET_KEY_FILE
//
// Exit status: 0 once the tracker has accepted the step, 1 when it has not within 60 seconds (or the
// data folder cannot be used), 2 for a bad command line.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "gm/core/VelGm.h"
#include "gm/core/VelGmController.h"
#include "gm/reporting/ReportingServices.h"
#include "gm/reporting/VelGmPlayerProgress.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/device/Device.h"
#include "platform/host/HostIdentity.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Preferences.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Arguments {
  std::string trackerUrl;
  std::string caFile;
  std::filesystem::path dataDirectory;
  int gameId = 0;
  std::string secretKey;
};

bool ReadArguments(int argc, char** argv, Arguments& arguments) {
  if (argc != 6) return false;
  arguments.trackerUrl = argv[1];
  arguments.caFile = argv[2];
  arguments.dataDirectory = argv[3];
  arguments.gameId = std::atoi(argv[4]);
  std::ifstream secret(argv[5]);
  std::getline(secret, arguments.secretKey);  // kept out of the command line, where ps would show it
  return arguments.gameId > 0 && !arguments.secretKey.empty();
}

// Runs frames at about 60 a second until `done` says so or `seconds` have passed.
template <class Done>
bool RunFramesUntil(Done done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    platform::Engine::RunFrame();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!ReadArguments(argc, argv, arguments)) {
    std::cerr << "usage: host-minimal TRACKER_URL CA_FILE DATA_DIR GAME_ID SECRET_KEY_FILE\n";
    return 2;
  }

  // 1. Who we are, where our data lives, whom we trust.
  platform::HostIdentityDef identity = platform::DefaultHostIdentityDef();
  identity.packageId = "com.example.hostminimal";
  identity.version = "1.0";
  identity.dataFolderName = "host-minimal";
  identity.contentRoot = arguments.dataDirectory;  // no scenes: nothing is read from it
  platform::HostIdentity::Set(identity);
  std::error_code error;
  std::filesystem::create_directories(arguments.dataDirectory, error);
  platform::Device::SetDataDirectory(arguments.dataDirectory);
  if (!platform::Preferences::OpenInDirectory(arguments.dataDirectory)) return 1;
  platform::HttpClient::SetDefaultCaFile(arguments.caFile);

  // 2. The client: its services, and the host component with our settings on an object of our own.
  ZintarGM::RegisterReportingServices();
  ZintarGM::VelGmControllerBase::Overrides.trackerUrl = arguments.trackerUrl;
  ZintarGM::VelGmControllerBase::Overrides.gameId = arguments.gameId;
  ZintarGM::VelGmControllerBase::Overrides.secretKey = arguments.secretKey;
  platform::GameObject::Create("GM").AddComponent<ZintarGames::VelGmController>();

  if (!RunFramesUntil([] { return ZintarGM::VelGm::IsInitialized(); }, 30)) {
    std::cerr << "host-minimal: the client did not register with " << arguments.trackerUrl << "\n";
    return 1;
  }
  std::cout << "host-minimal: registered, player id " << ZintarGM::VelGm::PlayerId() << "\n";

  // 3. One level played and won: the step is stored at once, then sent until the tracker accepts it.
  ZintarGM::VelGmPlayerProgress* progress = ZintarGM::VelGm::PlayerProgress();
  if (progress == nullptr) {
    std::cerr << "host-minimal: the client has no progress service\n";
    return 1;
  }
  progress->StartProgress(1);
  RunFramesUntil([] { return false; }, 0.5);
  progress->StopProgress(1);
  const bool accepted = RunFramesUntil(
      [] { return !platform::Preferences::HasKey(ZintarGM::VelGmPlayerProgress::PlayerProgressKey); }, 30);

  // 4. Quit: the client hears it like any other component, and nothing in flight holds the exit.
  platform::Engine::RaiseQuit();
  platform::Engine::Shutdown();
  std::cout << (accepted ? "host-minimal: the tracker accepted the progress step\n"
                         : "host-minimal: the progress step was not accepted in time\n");
  return accepted ? 0 : 1;
}
