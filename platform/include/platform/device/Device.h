// The facts about the device and the operating system that the game and the client library ask for.
//
// Facts are read from the system once, on first use, and kept for the process; the device id needs
// the data directory, so set that first (SetDataDirectory drops the cached facts). Reachability is
// read afresh on every call. Tests replace the facts and the reachability through the overrides and
// undo them with ResetOverrides.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/device/NetworkReachability.h"
#include "platform/device/SystemLanguage.h"

namespace platform {

enum class PlatformKind { Desktop, Android, IPhone };

struct DeviceFacts {
  std::string operatingSystem;
  std::string model;
  std::string uniqueId;
  SystemLanguage language = SystemLanguage::Unknown;
  std::string applicationVersion;
  std::string packageId;
  PlatformKind platform = PlatformKind::Desktop;
};

class Device {
 public:
  // Receives (identifier, tracking enabled, error text).
  using AdvertisingIdCallback = std::function<void(const std::string&, bool, const std::string&)>;
  // Answers a request, now or later, and returns whether an answer will come.
  using AdvertisingIdProvider = std::function<bool(AdvertisingIdCallback)>;

  static const DeviceFacts& Facts();
  static std::string OperatingSystem() { return Facts().operatingSystem; }
  static std::string Model() { return Facts().model; }
  static std::string UniqueId() { return Facts().uniqueId; }
  static SystemLanguage Language() { return Facts().language; }
  static std::string ApplicationVersion() { return Facts().applicationVersion; }
  static std::string PackageId() { return Facts().packageId; }
  static PlatformKind Platform() { return Facts().platform; }
  static bool IsAndroid() { return Platform() == PlatformKind::Android; }
  static bool IsIPhone() { return Platform() == PlatformKind::IPhone; }

  // Where an id generated for a machine without a machine id is kept.
  static void SetDataDirectory(std::filesystem::path directory);
  static const std::optional<std::filesystem::path>& DataDirectory();

  static Reachability InternetReachability();

  // Asks for the advertising identifier. This desktop has none: returns false and never calls back,
  // unless a provider was installed.
  static bool RequestAdvertisingId(AdvertisingIdCallback callback);

  // Test seams.
  static DeviceFacts DetectFacts();  // reads the system, ignoring overrides and the cache
  static void OverrideFacts(DeviceFacts facts);
  static void OverrideReachability(Reachability reachability);
  static void SetAdvertisingIdProvider(AdvertisingIdProvider provider);
  // An advertising id that answers every request at once.
  static void SupplyAdvertisingId(std::string id, bool trackingEnabled = true);
  static void ResetOverrides();
};

}  // namespace platform
