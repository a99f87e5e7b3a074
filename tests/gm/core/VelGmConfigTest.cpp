/*
 * Checks the client configuration kept in the preference store, along with the date texts it uses
 * and the merging of game settings. The fixture fixes the device facts and the clock, so identity,
 * ages and dates do not depend on the machine. Constructing a VelGmConfig has effects: it writes
 * the first-run keys and takes up an advertising id that the device can supply. Tests therefore
 * prepare preferences and device facts first and construct afterwards, while UserAge, PlatformId
 * and ClientVersion follow later changes on the same object.
 */
#include "gm/core/VelGmConfig.h"

#include <gtest/gtest.h>

#include <chrono>

#include "gm/core/DateText.h"
#include "gm/core/UtcClock.h"
#include "gm/core/VelGm.h"
#include "gm/core/VelGmGameSettings.h"
#include "platform/prefs/Preferences.h"
#include "tests/gm/core/GmCoreFixture.h"

using namespace std::chrono;
using platform::Device;
using platform::Preferences;
using ZintarGM::DateText;
using ZintarGM::UtcClock;
using ZintarGM::VelGmConfig;
using ZintarGM::VelGmGameSettings;
using ZintarUtils::CalendarTime;

namespace {

// Builds midnight of the given day and adds the time to it: At(2025, 3, 5, 14, 3) is 14:03 on 5
// March 2025. The date must exist in the calendar, since it is not checked here.
CalendarTime At(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
  return CalendarTime{sys_days{year{y} / month{m} / day{d}}} + hours{hour} + minutes{minute};
}

class VelGmConfigTest : public ck::test::GmCoreFixture {
 protected:
  void SetUp() override {
    GmCoreFixture::SetUp();
    // The base SetUp resets the device overrides, so these facts have to be set after it.
    platform::DeviceFacts facts;
    facts.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
    facts.model = "Test Bench 3000";
    facts.uniqueId = "0123456789abcdef0123456789abcdef";
    facts.language = platform::SystemLanguage::German;
    facts.applicationVersion = "1.5";
    Device::OverrideFacts(facts);
    SetNow(At(2025, 3, 5, 14, 3));
  }
  void SetNow(CalendarTime now) {
    _now = now;
    // The clock reads _now on each call through the captured fixture, so it shows the current
    // value of the field and not a copy made here.
    UtcClock::Override([this] { return _now; });
  }
  void SetApplicationVersion(const std::string& version) {
    // Starts from the facts in force, so the other fields keep what SetUp or the test gave them.
    platform::DeviceFacts facts = Device::Facts();
    facts.applicationVersion = version;
    Device::OverrideFacts(facts);
  }

  CalendarTime _now;
};

TEST_F(VelGmConfigTest, FirstRunWritesTheIdentityOnceAndLaterRunsReadIt) {
  {
    VelGmConfig first(7, "key");
    // This object goes on reporting a first session even though its construction has already
    // stored 0 for later runs.
    EXPECT_TRUE(first.IsFirstSession());
    EXPECT_EQ(first.DeviceId(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(Preferences::GetString("gmDeviceId"), first.DeviceId());
    EXPECT_TRUE(Preferences::HasKey("gmIsFirstTime"));
    // The default of -1 tells a stored 0 from a missing key, which GetInt would otherwise report
    // alike.
    EXPECT_EQ(Preferences::GetInt("gmIsFirstTime", -1), 0);
    // Only the day is stored; the 14:03 of the clock is lost, and ages count from midnight.
    EXPECT_EQ(Preferences::GetString("gmInitialLaunchTime"), "05 March 2025");
    EXPECT_EQ(first.UserAge(), 0);
    EXPECT_EQ(first.Language(), "German");
    EXPECT_EQ(first.DeviceModel(), "Test Bench 3000");
    EXPECT_EQ(first.DeviceOs(), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(first.GameId(), 7);
    EXPECT_EQ(first.SecretKey(), "key");
  }

  // The device's own identifier changes and a day passes: the stored identity holds.
  platform::DeviceFacts facts = Device::Facts();
  facts.uniqueId = "ffffffffffffffffffffffffffffffff";
  Device::OverrideFacts(facts);
  // Less than ten hours have passed since 14:03, but 00:01 on 6 March is 24 hours and a minute
  // after midnight of the stored day, so the age is 1.
  SetNow(At(2025, 3, 6, 0, 1));
  VelGmConfig second(7, "key");
  EXPECT_FALSE(second.IsFirstSession());
  EXPECT_EQ(second.DeviceId(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(Preferences::GetString("gmInitialLaunchTime"), "05 March 2025");
  EXPECT_EQ(second.UserAge(), 1);
}

TEST_F(VelGmConfigTest, UserAgeCountsWholeDaysFromMidnightOfTheStoredDay) {
  // Marks the first run as done, so the constructor leaves the date written below alone.
  Preferences::SetInt("gmIsFirstTime", 0);
  Preferences::SetString("gmInitialLaunchTime", "05 March 2025");
  VelGmConfig config(1, "k");
  // The age is the time since midnight of the stored day, cut to whole days. Noon on 5 April is
  // 31.5 days after 5 March 00:00 and gives 31.
  struct Case {
    CalendarTime now;
    int age;
  } cases[] = {
      {At(2025, 3, 5, 23, 59), 0}, {At(2025, 3, 6, 0, 0), 1},  {At(2025, 3, 6, 23, 59), 1},
      {At(2025, 4, 5, 12, 0), 31}, {At(2025, 3, 4, 12, 0), 0},  // a clock set back: cut towards zero, never
                                                                // -1
  };
  // One config serves all the cases, because UserAge reads the clock each time it is called.
  for (const Case& c : cases) {
    SetNow(c.now);
    EXPECT_EQ(config.UserAge(), c.age) << DateText::GeneralDateTime(c.now);
  }
}

TEST_F(VelGmConfigTest, AStoredDateThatDoesNotParseReadsAsNow) {
  Preferences::SetString("gmLastActiveAt", "the fifth of March");
  EXPECT_EQ(VelGmConfig::LastActiveAt(), _now);
  Preferences::DeleteKey("gmLastActiveAt");
  EXPECT_EQ(VelGmConfig::LastActiveAt(), _now);
  // The time of day does not survive storing: 18:00 is written as a date alone and reads back as
  // midnight.
  VelGmConfig::SetLastActiveAt(At(2024, 12, 31, 18, 0));
  EXPECT_EQ(Preferences::GetString("gmLastActiveAt"), "31 December 2024");
  EXPECT_EQ(VelGmConfig::LastActiveAt(), At(2024, 12, 31));
}

TEST_F(VelGmConfigTest, AdvertisingIdAnswers) {
  int fired = 0;
  // The announcement comes while a config is being constructed, so the subscription has to exist
  // before the first one.
  auto subscription = VelGmConfig::AdvertisingIdReceived.SubscribeScoped([&] { ++fired; });

  {  // No answer on this desktop: not received, nothing stored.
    VelGmConfig config(1, "k");
    EXPECT_FALSE(config.IsAdvertisingIdReceived());
    EXPECT_FALSE(VelGmConfig::AdvertisingId().has_value());
  }
  {  // Tracking limited: received, stored as empty, not announced.
    // The id is supplied before the config is constructed, since the constructor is what asks for
    // it.
    Device::SupplyAdvertisingId(VelGmConfig::kLimitedAdvertisingId, false);
    VelGmConfig config(1, "k");
    EXPECT_TRUE(config.IsAdvertisingIdReceived());
    // A present but empty value says that an answer came without a usable id; no value at all, as
    // in the block above, says that none came.
    EXPECT_EQ(VelGmConfig::AdvertisingId(), std::optional<std::string>(""));
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(
        Logged("Advertising Id Received. Id: 00000000-0000-0000-0000-000000000000, TrackingEnabled: False"));
  }
  {
    Device::SupplyAdvertisingId("38400000-8cf0-11bd-b23e-10b96e40000d", true);
    VelGmConfig config(1, "k");
    EXPECT_TRUE(config.IsAdvertisingIdReceived());
    EXPECT_EQ(VelGmConfig::AdvertisingId(),
              std::optional<std::string>("38400000-8cf0-11bd-b23e-10b96e40000d"));
    // The count covers the whole test, so 1 means that only this id was announced.
    EXPECT_EQ(fired, 1);
  }
}

TEST_F(VelGmConfigTest, StoredFlagsAreTrueOnlyForOne) {
  EXPECT_FALSE(VelGmConfig::IsPushTokenSent());
  // The flag is true for exactly 1, not for any nonzero number, so 2 and -1 read as false.
  for (int stored : {0, 2, -1}) {
    Preferences::SetInt("gmIsPushTokenSent", stored);
    EXPECT_FALSE(VelGmConfig::IsPushTokenSent()) << stored;
  }
  VelGmConfig::SetIsPushTokenSent(true);
  EXPECT_EQ(Preferences::GetInt("gmIsPushTokenSent"), 1);
  EXPECT_TRUE(VelGmConfig::IsPushTokenSent());
  VelGmConfig::SetIsAttributionUpdated(false);
  // Reading with a default of -1 shows that false was written as 0 and not merely left unset.
  EXPECT_EQ(Preferences::GetInt("gmIsAttributionUpdated", -1), 0);
}

TEST_F(VelGmConfigTest, RefSourceFallsBackToOrganic) {
  EXPECT_EQ(VelGmConfig::GetNonEmptyRefSource(), "Organic");
  VelGmConfig::SetRefSource("");
  EXPECT_EQ(VelGmConfig::GetNonEmptyRefSource(), "Organic");
  VelGmConfig::SetRefSource("facebook");
  EXPECT_EQ(VelGmConfig::GetNonEmptyRefSource(), "facebook");
  // The campaign has no fallback like the source: while unset it is reported as absent.
  EXPECT_FALSE(VelGmConfig::RefCampaign().has_value());
}

TEST_F(VelGmConfigTest, PlatformIdAndEnvironment) {
  VelGmConfig config(1, "k");
  EXPECT_EQ(config.Environment(), 3);
  EXPECT_EQ(config.PlatformId(), 0);
  // On this desktop the simulated number is reported as it is; the iPhone case below shows that a
  // real mobile platform wins over it.
  ZintarGM::VelGm::SimulatePlatform = 2;
  EXPECT_EQ(config.PlatformId(), 2);
  platform::DeviceFacts facts = Device::Facts();
  facts.platform = platform::PlatformKind::IPhone;
  Device::OverrideFacts(facts);
  EXPECT_EQ(config.PlatformId(), 1);
  // This is a static that the whole process shares, so it is put back for the tests that follow.
  ZintarGM::VelGm::SimulatePlatform = 0;
}

TEST_F(VelGmConfigTest, ClientVersionIsAPlainDecimalNumberOrZeroWithAnErrorLine) {
  // A number may lack a fraction, as "2" does, but a point needs digits after it, so "1." is
  // refused. A second point, a comma, a letter or a sign is refused as well.
  struct Case {
    const char* text;
    float version;
  } cases[] = {{"1.5", 1.5f},  {"2", 2.0f}, {"10.25", 10.25f}, {"0.1.0", 0.0f}, {"1,5", 0.0f},
               {"v1.2", 0.0f}, {"", 0.0f},  {"1.", 0.0f},      {"-1.5", 0.0f}};
  VelGmConfig config(1, "k");
  for (const Case& c : cases) {
    log->Clear();
    SetApplicationVersion(c.text);
    EXPECT_FLOAT_EQ(config.ClientVersion(), c.version) << c.text;
    const bool errorLogged = log->Contains(platform::LogChannel::Error, std::string("\"") + c.text + "\"");
    // Zero is the result for a refused text, so each zero in the table must come with an error
    // line quoting that text, and each accepted version must come without one.
    EXPECT_EQ(errorLogged, c.version == 0.0f) << c.text;
  }
}

TEST(DateText, WritesTheLongDateAndReadsCommonForms) {
  EXPECT_EQ(DateText::LongDate(At(2025, 3, 5, 14, 3)), "05 March 2025");
  EXPECT_EQ(DateText::GeneralDateTime(At(2025, 3, 5, 14, 3) + seconds{7}), "03/05/2025 14:03:07");
  // Reading is looser than writing: surrounding blanks, a missing leading zero, lower case and
  // short month names are accepted. The day must still exist, so 29 February is read for the leap
  // year 2024 and refused for 2025.
  struct Case {
    const char* text;
    std::optional<CalendarTime> time;
  } cases[] = {
      {"05 March 2025", At(2025, 3, 5)},
      {"5 March 2025", At(2025, 3, 5)},
      {" 5 march 2025\n", At(2025, 3, 5)},
      {"5 Mar 2025", At(2025, 3, 5)},
      {"March 5, 2025", At(2025, 3, 5)},
      {"2025-03-05", At(2025, 3, 5)},
      {"2025-03-05T14:03:00Z", At(2025, 3, 5, 14, 3)},
      {"03/05/2025 14:03:00", At(2025, 3, 5, 14, 3)},
      {"29 February 2024", At(2024, 2, 29)},
      {"29 February 2025", std::nullopt},
      {"32 March 2025", std::nullopt},
      {"05 Marchy 2025", std::nullopt},
      {"2025-13-01", std::nullopt},
      {"", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DateText::Parse(c.text), c.time) << c.text;
}

TEST(VelGmGameSettings, CopyFromTakesPresentTextsNonZeroVersionEverySwitchAndNeverTheLocalOne) {
  VelGmGameSettings local("store-1", true, true, true);
  local.minClientVersion = 1.1f;
  local.adjustGiftEvent = "gift";
  local.pushEnabled = true;

  // Only four keys are sent, so the checks below can tell a missing entry from one that is present
  // but empty or false.
  VelGmGameSettings server;
  ASSERT_TRUE(VelGmGameSettings::FromJson(
      R"({"adjustFirstOpenEvent":"","appStoreId":"store-2","trackProgress":true,"PersistentProgressEnabled":false})",
      server));
  local.CopyFrom(server);
  EXPECT_EQ(local.adjustFirstOpenEvent, std::optional<std::string>(""));  // empty counts as present
  EXPECT_EQ(local.AdjustGiftEventToken(), "gift");                        // missing is kept
  EXPECT_EQ(local.AppStoreId(), "store-2");
  EXPECT_FLOAT_EQ(local.MinClientVersion(), 1.1f);  // 0 is no minimum: kept
  EXPECT_TRUE(local.TrackProgress());
  EXPECT_FALSE(local.PushEnabled());             // a missing switch turns off
  EXPECT_FALSE(local.LegacyMarketingEnabled());  // so does a local one the server leaves out
  // The server sent false for this switch, and the local true still stands.
  EXPECT_TRUE(local.PersistentProgressEnabled);  // never from the server

  // A nonzero minimum replaces the local one, so 1.1 becomes 1.3, whereas the missing one above
  // left it alone.
  ASSERT_TRUE(VelGmGameSettings::FromJson(R"({"minClientVersion":1.3})", server));
  local.CopyFrom(server);
  EXPECT_FLOAT_EQ(local.MinClientVersion(), 1.3f);

  // A list, a string and null are valid JSON but no object, while "{" does not parse; FromJson
  // returns false for both kinds.
  for (const char* notAnObject : {"[]", "\"text\"", "{", "", "null"}) {
    VelGmGameSettings untouched;
    EXPECT_FALSE(VelGmGameSettings::FromJson(notAnObject, untouched)) << notAnObject;
  }
}

}  // namespace
