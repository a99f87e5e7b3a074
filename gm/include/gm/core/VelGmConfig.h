// What the client says about this installation: the game's identity at the tracker (game id and
// secret key), the device's identity and facts, the installation's history, and the attribution,
// advertising and push facts that reporting needs.
//
// Values that must survive restarts live in the preference store under "gm" keys and are read and
// written on every access, never cached, so a process killed at any moment loses nothing that was
// set. The rest is taken from the platform when the configuration is made. One configuration exists
// per process: the host component makes it before initialization, the facade keeps it.
//
// The secret key is never written to a log line: nothing here or in the facade prints it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gm/log/VelLog.h"
#include "gm/utils/DateTimeExtensions.h"
#include "platform/core/Event.h"

namespace ZintarGM {

class VelGmConfig {
 public:
  // The advertising identifier of a device whose user limits tracking.
  static constexpr const char* kLimitedAdvertisingId = "00000000-0000-0000-0000-000000000000";

  static constexpr const char* kDeviceIdKey = "gmDeviceId";
  static constexpr const char* kIsFirstTimeKey = "gmIsFirstTime";
  static constexpr const char* kInitialLaunchTimeKey = "gmInitialLaunchTime";
  static constexpr const char* kLastActiveAtKey = "gmLastActiveAt";
  static constexpr const char* kAdvertisingIdKey = "gmAdvertisingId";
  static constexpr const char* kAdvertisingIdUpdatedKey = "gmAdvertisingIdUpdated";
  static constexpr const char* kConversionDataKey = "gmConversionData";
  static constexpr const char* kRefSourceKey = "gmRefSource";
  static constexpr const char* kRefCampaignKey = "gmRefCampaign";
  static constexpr const char* kRefAdGroupKey = "gmRefAdGroup";
  static constexpr const char* kRefCreativeKey = "gmRefCreative";
  static constexpr const char* kPushTokenKey = "gmPushToken";
  static constexpr const char* kIsPushTokenSentKey = "gmIsPushTokenSent";
  static constexpr const char* kIsAttributionUpdatedKey = "gmIsAttributionUpdated";

  // Fired when a usable advertising identifier has arrived (not for the all-zero one).
  static inline platform::Event<> AdvertisingIdReceived;

  // Reads (and on the first run writes) the stored identity, then asks the platform for the
  // advertising identifier, whose answer may come now, later or never.
  VelGmConfig(std::int32_t gameId, std::string secretKey);
  VelGmConfig(const VelGmConfig&) = delete;
  VelGmConfig& operator=(const VelGmConfig&) = delete;

  std::int32_t GameId() const { return _gameId; }
  const std::string& SecretKey() const { return _secretKey; }
  const std::string& DeviceId() const { return _deviceId; }
  const std::string& DeviceModel() const { return _deviceModel; }
  const std::string& DeviceOs() const { return _deviceOs; }
  const std::string& Language() const { return _language; }
  bool IsFirstSession() const { return _isFirstSession; }
  bool IsAdvertisingIdReceived() const { return *_advertisingIdReceived; }

  // Set from the initialize answer.
  std::int32_t AbTestId = 0;
  std::int32_t AbTestGroup = 0;

  // 1 on iOS, 2 on Android, otherwise VelGm::SimulatePlatform.
  std::int32_t PlatformId() const;
  std::uint8_t Environment() const { return 3; }
  // The application's version text read as a plain decimal number ("1.5"); 0, with an Error line
  // naming the text, when it is anything else.
  float ClientVersion() const;
  // Whole days from the initial launch (midnight of the stored day) to now, cut towards zero.
  std::int32_t UserAge() const;

  // Preference-backed properties.
  static std::string SavedDeviceId();
  static void SetSavedDeviceId(std::string_view deviceId);
  static ZintarUtils::CalendarTime InitialLaunchTime();  // now, when absent or unreadable
  static void SetInitialLaunchTime(ZintarUtils::CalendarTime time);
  static ZintarUtils::CalendarTime LastActiveAt();  // now, when absent or unreadable
  static void SetLastActiveAt(ZintarUtils::CalendarTime time);
  // Absent reads as none; none is stored as an empty text.
  static std::optional<std::string> AdvertisingId();
  static void SetAdvertisingId(const std::optional<std::string>& id);
  static bool IsAdvertisingIdUpdated();
  static void SetIsAdvertisingIdUpdated(bool updated);
  static std::optional<std::string> ConversionData();
  static void SetConversionData(std::string_view value);
  static std::optional<std::string> RefSource();
  static void SetRefSource(std::string_view value);
  static std::optional<std::string> RefCampaign();
  static void SetRefCampaign(std::string_view value);
  static std::optional<std::string> RefAdGroup();
  static void SetRefAdGroup(std::string_view value);
  static std::optional<std::string> RefCreative();
  static void SetRefCreative(std::string_view value);
  static std::optional<std::string> PushToken();
  static void SetPushToken(std::string_view value);
  static bool IsPushTokenSent();
  static void SetIsPushTokenSent(bool sent);
  static bool IsAttributionUpdated();
  static void SetIsAttributionUpdated(bool updated);

  // RefSource, or "Organic" when there is none or it is empty.
  static std::string GetNonEmptyRefSource();

  ZintarLog::VelLog Log{"VelGmConfig", ZintarLog::DebugLevels::Debug};

 private:
  static void OnAdvertisingIdReceived(const std::string& id, bool trackingEnabled,
                                      const std::shared_ptr<bool>& received);

  std::int32_t _gameId;
  std::string _secretKey;
  std::string _deviceId;
  std::string _deviceModel;
  std::string _deviceOs;
  std::string _language;
  bool _isFirstSession = false;
  // Shared with the platform's pending answer, which may outlive this configuration.
  std::shared_ptr<bool> _advertisingIdReceived = std::make_shared<bool>(false);
};

}  // namespace ZintarGM
