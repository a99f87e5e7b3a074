/*
 * Turns the command line's client options into settings of the host component, the HTTP client and
 * the device, and logs what becomes of the registration. Apply works in two stages: it first reads
 * and checks the files named by the options, then changes shared static state, so a bad file
 * leaves that state as it was. ReportStatusChanges is separate and only listens to the client's
 * status event.
 */
#include "app/GmClientSetup.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>

#include "gm/core/VelGm.h"
#include "gm/core/VelGmControllerBase.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"

namespace curvekick {
namespace {

// Checked before the text is read, so a path to some huge file by mistake isn't loaded into
// memory.
constexpr std::uintmax_t kMaxSecretKeyFileBytes = 64 * 1024;

// Once a non-blank character is found, the search from the end must find one too, so the length
// can't wrap. " ab\n" has its first at 1 and its last at 2, which gives length 2 and "ab".
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<std::string> CheckReadableFile(const std::filesystem::path& file, const char* what) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    return std::string("the ") + what + " " + file.string() + " is not a readable file";
  }
  // Being a regular file says nothing about permission to read it; only opening it tells.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::string("cannot read the ") + what + " " + file.string();
  return std::nullopt;
}

}  // namespace

bool GmClientSetup::ReadSecretKey(const std::filesystem::path& file, std::string& key, std::string& error) {
  if (auto problem = CheckReadableFile(file, "secret key file")) {
    error = *problem;
    return false;
  }
  std::error_code sizeError;
  // A failed size query returns the largest uintmax_t, so it is refused here as well.
  if (std::filesystem::file_size(file, sizeError) > kMaxSecretKeyFileBytes) {
    error = "the secret key file " + file.string() + " is too large to hold a key";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string trimmed = Trimmed(text);
  if (trimmed.empty()) {
    error = "the secret key file " + file.string() + " is empty";
    return false;
  }
  // Trimming took the line end after the key away, so one still found here lies between two pieces
  // of text.
  if (trimmed.find_first_of("\r\n") != std::string::npos) {
    error = "the secret key file " + file.string() + " holds more than one line; put only the key in it";
    return false;
  }
  // `key` is written on success only; on each failure above it keeps the caller's value.
  key = trimmed;
  return true;
}

std::optional<std::string> GmClientSetup::Apply(const AppOptions& options) {
  std::string secretKey;
  if (!options.secretKeyFile.empty()) {
    std::string error;
    if (!ReadSecretKey(options.secretKeyFile, secretKey, error)) return error;
  }
  std::filesystem::path caFile;
  if (!options.trackerCaFile.empty()) {
    if (auto problem = CheckReadableFile(options.trackerCaFile, "CA file")) return problem;
    std::error_code error;
    // An absolute path still names the same file if the working directory changes later. If it
    // can't be worked out, the path is used as given.
    caFile = std::filesystem::absolute(options.trackerCaFile, error);
    if (error) caFile = options.trackerCaFile;
  }

  // Nothing from here on returns an error. A new check that can fail belongs above this line, or a
  // refused start would leave some settings applied.
  ZintarGM::VelGmHostOverrides& overrides = ZintarGM::VelGmControllerBase::Overrides;
  if (!options.trackerUrl.empty()) overrides.trackerUrl = options.trackerUrl;
  if (options.gameId) overrides.gameId = *options.gameId;
  if (!options.secretKeyFile.empty()) overrides.secretKey = secretKey;
  if (!caFile.empty()) platform::HttpClient::SetExtraCaFile(caFile.string());
  if (options.offline) platform::Device::OverrideReachability(platform::Reachability::NotReachable);
  return std::nullopt;
}

void GmClientSetup::ReportStatusChanges() {
  // Held by shared pointer so that copies of the callback see the same flag. It is never set back,
  // so a failure after a successful registration stays silent if one was already logged.
  auto warned = std::make_shared<bool>(false);
  ZintarGM::VelGm::StatusChanged.Subscribe([warned](ZintarGM::InitializationStatus status) {
    using ZintarGM::InitializationStatus;
    const std::string& url = ZintarGM::VelGm::VelGmTrackerUrl;
    switch (status) {
      case InitializationStatus::Initialized:
        platform::Log::Info("GM client: registered with the tracker at " + url + ", player id " +
                            std::to_string(ZintarGM::VelGm::PlayerId()));
        break;
      case InitializationStatus::WaitingToConnectInternet:
        platform::Log::Info("GM client: no network; registering with the tracker once there is one");
        break;
      case InitializationStatus::Failed:
        if (*warned) break;
        *warned = true;
        platform::Log::Warning("GM client: the tracker at " + url +
                               " did not accept the registration; retrying every 10 s in the background "
                               "(--log-level debug shows why)");
        break;
      default:
        break;
    }
  });
}

}  // namespace curvekick
