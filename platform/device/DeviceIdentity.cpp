/*
 * Finds an id for the device, written as 32 lower-case hex digits. Resolve first derives it from
 * the machine id and the application id, which gives the same result on each run without storing
 * anything. Failing that, it uses the random id kept in the data directory, creating it when
 * needed. If that cannot be stored, the id lasts for the current run only.
 */
#include "DeviceIdentity.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "HostFacts.h"
#include "Sha256.h"
#include "platform/log/Log.h"

namespace platform {
namespace {

constexpr size_t kIdBytes = 16;
constexpr std::string_view kLabel = "device-id:";

// The high half of each byte comes first, so 0xA7 becomes "a7".
std::string ToHex(const unsigned char* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0x0F];
  }
  return hex;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes upper-case digits too, and refuses an id of zeros only, since that would not tell machines
// apart.
std::optional<std::array<unsigned char, kIdBytes>> ParseMachineId(std::string_view text) {
  const std::string trimmed = Trim(text);
  if (trimmed.size() != kIdBytes * 2) return std::nullopt;
  std::array<unsigned char, kIdBytes> bytes{};
  bool allZero = true;
  for (size_t i = 0; i < kIdBytes; ++i) {
    const int high = HexValue(trimmed[2 * i]);
    const int low = HexValue(trimmed[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Joins two digits into a byte: '4' and 'f' give 4 << 4 | 15 = 0x4F.
    bytes[i] = static_cast<unsigned char>(high << 4 | low);
    allZero = allZero && bytes[i] == 0;
  }
  if (allZero) return std::nullopt;
  return bytes;
}

// The kernel's generator (getrandom, blocking only until it is seeded once after boot).
bool FillFromSystemGenerator(unsigned char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t got = ::getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A call may deliver fewer bytes than asked for, so the loop goes on with the rest.
    bytes += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}

// Creates the file with owner-only rights next to its final name, then renames it into place, so a
// crash never leaves a half-written id behind.
// Returns 0 or the errno of the step that failed.
int WriteIdFile(const std::filesystem::path& file, const std::string& id) {
  const std::filesystem::path temporary = file.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  const std::string line = id + "\n";
  int error = 0;
  // The data is flushed before the rename, so the final name does not come to point at content
  // that has not reached the disk.
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::fsync(fd) != 0) {
    // A short write need not set errno; EIO makes sure a failure is never returned as 0.
    error = errno != 0 ? errno : EIO;
  }
  ::close(fd);
  if (error == 0 && std::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
  }
  return error;
}

}  // namespace

// Stricter than ParseMachineId: only the lower-case form that ToHex writes is accepted, so a
// stored id in upper case is replaced.
bool DeviceIdentity::IsWellFormedId(std::string_view id) {
  if (id.size() != kIdBytes * 2) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string DeviceIdentity::RandomId() {
  std::array<unsigned char, kIdBytes> bytes{};
  if (!FillFromSystemGenerator(bytes.data(), bytes.size())) {
    // The system generator failing is next to impossible; fall back to the C++ one rather than fail.
    std::random_device device;
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  return ToHex(bytes.data(), bytes.size());
}

std::optional<std::string> DeviceIdentity::FromMachineId(std::string_view machineIdText,
                                                         std::string_view applicationId) {
  const auto key = ParseMachineId(machineIdText);
  if (!key) return std::nullopt;
  // With the machine id as the key and the application id in the message, two applications on one
  // machine get different ids and neither shows the machine id itself.
  const std::string message = std::string(kLabel) + std::string(applicationId);
  const Sha256::Digest digest = Sha256::Hmac(key->data(), key->size(), message);
  // Keeps the first 16 bytes of the digest, so derived and random ids have the same length.
  return ToHex(digest.data(), kIdBytes);
}

std::vector<std::filesystem::path> DeviceIdentity::DefaultMachineIdFiles() {
  return {"/etc/machine-id", "/var/lib/dbus/machine-id"};
}

std::optional<std::string> DeviceIdentity::ReadMachineId(
    const std::vector<std::filesystem::path>& candidates) {
  for (const auto& path : candidates) {
    const auto text = ReadSmallTextFile(path);
    // An empty or malformed file does not end the search; the next candidate is tried.
    if (text && ParseMachineId(*text)) return Trim(*text);
  }
  return std::nullopt;
}

std::string DeviceIdentity::LoadOrCreateStoredId(const std::optional<std::filesystem::path>& dataDirectory) {
  if (!dataDirectory || dataDirectory->empty()) {
    Log::Warning("No machine id and no data directory: the device id lasts for this run only");
    return RandomId();
  }
  const std::filesystem::path file = *dataDirectory / kStoredIdFileName;
  if (const auto stored = ReadSmallTextFile(file)) {
    const std::string id = Trim(*stored);
    if (IsWellFormedId(id)) return id;
    Log::Warning("The stored device id in " + file.string() + " is malformed; a new one replaces it");
  }
  const std::string id = RandomId();
  std::error_code error;
  // A failure here is not checked, because writing the file then fails as well and gives the
  // reason for the warning.
  std::filesystem::create_directories(*dataDirectory, error);
  // The id is returned even when it could not be stored, so callers always get one.
  if (const int failure = WriteIdFile(file, id); failure != 0) {
    Log::Warning("Cannot store the device id in " + file.string() + " (" + std::strerror(failure) +
                 "): it lasts for this run only");
  }
  return id;
}

std::string DeviceIdentity::Resolve(const std::vector<std::filesystem::path>& machineIdFiles,
                                    const std::optional<std::filesystem::path>& dataDirectory,
                                    std::string_view applicationId) {
  // The data directory is not touched when a machine id is found.
  if (const auto machineId = ReadMachineId(machineIdFiles)) {
    if (auto derived = FromMachineId(*machineId, applicationId)) return *derived;
  }
  return LoadOrCreateStoredId(dataDirectory);
}

}  // namespace platform
