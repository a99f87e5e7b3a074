/*
 * Holds what identifies this install and its player: ids and device facts gathered once in the
 * constructor, and a set of values kept in Preferences. The accessors for stored values go to
 * Preferences on each call, so no cached copy has to be kept in step. The constructor also tells a
 * first run from later ones and starts the request for the advertising id, whose answer arrives
 * separately through OnAdvertisingIdReceived.
 */
#include "gm/core/VelGmConfig.h"

#include <cctype>
#include <charconv>
#include <chrono>

#include "gm/core/DateText.h"
#include "gm/core/UtcClock.h"
#include "gm/core/VelGm.h"
#include "gm/utils/DeviceUtility.h"
#include "platform/device/Device.h"
#include "platform/prefs/Preferences.h"

namespace ZintarGM {
namespace {

using platform::Preferences;
using ZintarUtils::CalendarTime;

// Only an absent key gives nullopt. A key that holds an empty string gives an optional with empty
// text, so callers that treat both alike must test for emptiness too, as GetNonEmptyRefSource
// does.
std::optional<std::string> OptionalText(const char* key) {
  if (!Preferences::HasKey(key)) return std::nullopt;
  return Preferences::GetString(key);
}

// An absent key reads as 0 and so as false; an integer other than 1 is false as well.
bool Flag(const char* key) {
  return Preferences::GetInt(key, 0) == 1;
}

void SetFlag(const char* key, bool value) {
  Preferences::SetInt(key, value ? 1 : 0);
}

// Falls back to the current time both when the key is absent and when the stored text does not
// parse. The fallback is not written back, so a later call returns a later time.
CalendarTime StoredDate(const char* key) {
  if (!Preferences::HasKey(key)) return UtcClock::Now();
  return DateText::Parse(Preferences::GetString(key)).value_or(UtcClock::Now());
}

// Accepts digits, optionally followed by a point and at least one more digit: "12" and "1.25"
// pass, while "", ".5", "1.", "-1" and "1.2.3" do not.
bool IsPlainDecimal(std::string_view text) {
  size_t digitsBefore = 0;
  size_t at = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at, ++digitsBefore;
  if (digitsBefore == 0) return false;
  if (at == text.size()) return true;
  if (text[at] != '.') return false;
  const size_t afterPoint = ++at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  return at == text.size() && at > afterPoint;
}

}  // namespace

VelGmConfig::VelGmConfig(std::int32_t gameId, std::string secretKey)
    : _gameId(gameId), _secretKey(std::move(secretKey)) {
  _deviceId = SavedDeviceId();
  // An empty id counts as not yet saved, so the device is asked again on the next run if it gave
  // an empty one.
  if (_deviceId.empty()) {
    // Fixed at the first run, whatever the device's own identifier does later.
    _deviceId = ZintarUtils::DeviceUtility::GetDeviceUniqueId();
    SetSavedDeviceId(_deviceId);
  }
  _language = std::string(platform::SystemLanguageName(platform::Device::Language()));
  _deviceModel = ZintarUtils::DeviceUtility::GetDeviceModel();
  _deviceOs = ZintarUtils::DeviceUtility::GetDeviceOs();

  // The presence of the key marks an earlier run, not its value, which is 0. The launch time is
  // written in the same branch, so later runs leave the start point of UserAge alone.
  if (Preferences::HasKey(kIsFirstTimeKey)) {
    _isFirstSession = false;
  } else {
    _isFirstSession = true;
    Preferences::SetInt(kIsFirstTimeKey, 0);
    SetInitialLaunchTime(UtcClock::Now());
  }

  // The callback holds its own share of the flag instead of this, so an answer that comes after
  // the config is destroyed still has valid memory to write to.
  std::shared_ptr<bool> received = _advertisingIdReceived;
  platform::Device::RequestAdvertisingId(
      [received](const std::string& id, bool trackingEnabled, const std::string& /*error*/) {
        OnAdvertisingIdReceived(id, trackingEnabled, received);
      });
}

// The flag turns true for each answer, whatever the id. The limited id is stored as no id and
// raises no event; trackingEnabled only goes to the log.
void VelGmConfig::OnAdvertisingIdReceived(const std::string& id, bool trackingEnabled,
                                          const std::shared_ptr<bool>& received) {
  const ZintarLog::VelLog log{"VelGmConfig", ZintarLog::DebugLevels::Debug};
  log.Debug("Advertising Id Received. Id: " + id +
            ", TrackingEnabled: " + (trackingEnabled ? "True" : "False"));
  *received = true;
  if (id == kLimitedAdvertisingId) {
    SetAdvertisingId(std::nullopt);
    return;
  }
  // Stored before the event is raised, so a handler can already read the id through
  // AdvertisingId().
  SetAdvertisingId(id);
  AdvertisingIdReceived.Invoke();
}

std::int32_t VelGmConfig::PlatformId() const {
  if (platform::Device::IsIPhone()) return 1;
  if (platform::Device::IsAndroid()) return 2;
  return VelGm::SimulatePlatform;
}

// Text with a second point, such as "1.2.3", is refused as a whole rather than read as 1.2. The
// result is a number, not a list of parts: "1.10" becomes 1.1 and ranks below "1.9".
float VelGmConfig::ClientVersion() const {
  const std::string text = platform::Device::ApplicationVersion();
  float version = 0.0f;
  if (IsPlainDecimal(text)) {
    // from_chars ignores the locale, so the point is the decimal sign everywhere. A value outside
    // the range of float sets error and ends in the 0 below.
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), version, std::chars_format::fixed);
    if (error == std::errc() && end == text.data() + text.size()) return version;
  }
  Log.Error("The application version \"" + text +
            "\" is not a plain decimal number (digits, a point, digits); ClientVersion is 0");
  return 0.0f;
}

// Whole days, cut toward zero: a difference of 47 hours gives 1. With no stored launch time the
// start point is the present and the age is 0.
std::int32_t VelGmConfig::UserAge() const {
  const auto age = UtcClock::Now() - InitialLaunchTime();
  return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::days>(age).count());
}

std::string VelGmConfig::SavedDeviceId() {
  return Preferences::GetString(kDeviceIdKey);
}
void VelGmConfig::SetSavedDeviceId(std::string_view deviceId) {
  Preferences::SetString(kDeviceIdKey, deviceId);
}

CalendarTime VelGmConfig::InitialLaunchTime() {
  return StoredDate(kInitialLaunchTimeKey);
}
// StoredDate parses this text back, so the format written here and the one DateText::Parse accepts
// must stay in step.
void VelGmConfig::SetInitialLaunchTime(CalendarTime time) {
  Preferences::SetString(kInitialLaunchTimeKey, DateText::LongDate(time));
}

CalendarTime VelGmConfig::LastActiveAt() {
  return StoredDate(kLastActiveAtKey);
}
// VelGmControllerBase calls this when the application is paused or quits.
void VelGmConfig::SetLastActiveAt(CalendarTime time) {
  Preferences::SetString(kLastActiveAtKey, DateText::LongDate(time));
}

std::optional<std::string> VelGmConfig::AdvertisingId() {
  return OptionalText(kAdvertisingIdKey);
}
// No id is written as an empty string; the key is not deleted.
void VelGmConfig::SetAdvertisingId(const std::optional<std::string>& id) {
  Preferences::SetString(kAdvertisingIdKey, id.value_or(""));
}

bool VelGmConfig::IsAdvertisingIdUpdated() {
  return Flag(kAdvertisingIdUpdatedKey);
}
void VelGmConfig::SetIsAdvertisingIdUpdated(bool updated) {
  SetFlag(kAdvertisingIdUpdatedKey, updated);
}

std::optional<std::string> VelGmConfig::ConversionData() {
  return OptionalText(kConversionDataKey);
}
void VelGmConfig::SetConversionData(std::string_view value) {
  Preferences::SetString(kConversionDataKey, value);
}

std::optional<std::string> VelGmConfig::RefSource() {
  return OptionalText(kRefSourceKey);
}
void VelGmConfig::SetRefSource(std::string_view value) {
  Preferences::SetString(kRefSourceKey, value);
}

std::optional<std::string> VelGmConfig::RefCampaign() {
  return OptionalText(kRefCampaignKey);
}
void VelGmConfig::SetRefCampaign(std::string_view value) {
  Preferences::SetString(kRefCampaignKey, value);
}

std::optional<std::string> VelGmConfig::RefAdGroup() {
  return OptionalText(kRefAdGroupKey);
}
void VelGmConfig::SetRefAdGroup(std::string_view value) {
  Preferences::SetString(kRefAdGroupKey, value);
}

std::optional<std::string> VelGmConfig::RefCreative() {
  return OptionalText(kRefCreativeKey);
}
void VelGmConfig::SetRefCreative(std::string_view value) {
  Preferences::SetString(kRefCreativeKey, value);
}

std::optional<std::string> VelGmConfig::PushToken() {
  return OptionalText(kPushTokenKey);
}
void VelGmConfig::SetPushToken(std::string_view value) {
  Preferences::SetString(kPushTokenKey, value);
}

bool VelGmConfig::IsPushTokenSent() {
  return Flag(kIsPushTokenSentKey);
}
void VelGmConfig::SetIsPushTokenSent(bool sent) {
  SetFlag(kIsPushTokenSentKey, sent);
}

bool VelGmConfig::IsAttributionUpdated() {
  return Flag(kIsAttributionUpdatedKey);
}
void VelGmConfig::SetIsAttributionUpdated(bool updated) {
  SetFlag(kIsAttributionUpdatedKey, updated);
}

// "Organic" stands for both an absent source and a stored empty one.
std::string VelGmConfig::GetNonEmptyRefSource() {
  std::optional<std::string> source = RefSource();
  return source && !source->empty() ? *source : std::string("Organic");
}

}  // namespace ZintarGM
