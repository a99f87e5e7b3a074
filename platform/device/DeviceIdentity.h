// A stable per-installation device id that does not give the machine id away.
//
// With a machine id (/etc/machine-id, else the D-Bus copy) the id is HMAC-SHA256 keyed with the
// machine id's 128 bits over an application-specific label, cut to 128 bits: stable across runs and
// reinstalls, different per application, and the machine id cannot be recovered from it. Without
// one, a random id is generated once and kept in the data directory (file "device-id", owner-only).
// Ids are 32 lowercase hexadecimal digits either way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DeviceIdentity {
 public:
  static constexpr const char* kStoredIdFileName = "device-id";

  // Nothing when `machineIdText` is not a valid machine id (32 hexadecimal digits, not all zero).
  static std::optional<std::string> FromMachineId(std::string_view machineIdText,
                                                  std::string_view applicationId);

  // The first valid machine id among the files, as text.
  static std::optional<std::string> ReadMachineId(const std::vector<std::filesystem::path>& candidates);
  static std::vector<std::filesystem::path> DefaultMachineIdFiles();

  // The id kept in `dataDirectory`, created when missing or unreadable. Without a usable directory
  // the id lives for this process only (logged as a Warning).
  static std::string LoadOrCreateStoredId(const std::optional<std::filesystem::path>& dataDirectory);

  // Derived from the machine id when there is one, else the stored random id.
  static std::string Resolve(const std::vector<std::filesystem::path>& machineIdFiles,
                             const std::optional<std::filesystem::path>& dataDirectory,
                             std::string_view applicationId);

  static bool IsWellFormedId(std::string_view id);
  static std::string RandomId();
};

}  // namespace platform
