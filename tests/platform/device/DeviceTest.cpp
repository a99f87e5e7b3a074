/*
 * Checks the static Device facade: the facts detected on a desktop build, the overrides that
 * replace them, and the callback-based request for an advertising id. Everything is set through
 * static calls, so the state is shared between tests, and the fixture resets the overrides after
 * each one. Tests that change other static state have to deal with it themselves.
 */
#include "platform/device/Device.h"

#include <gtest/gtest.h>

#include "platform/device/DeviceIdentity.h"
#include "tests/support/TempDir.h"

using platform::Device;
using platform::DeviceFacts;
using platform::Reachability;

class DeviceTest : public ::testing::Test {
 protected:
  // Overrides would otherwise outlive the test that set them and change what the next one detects.
  void TearDown() override { Device::ResetOverrides(); }
};

TEST_F(DeviceTest, DetectedFactsDescribeThisDesktopBuild) {
  ck::test::TempDir dir;
  Device::SetDataDirectory(dir.Path());
  const DeviceFacts& facts = Device::Facts();
  EXPECT_EQ(facts.applicationVersion, CK_VERSION);
  EXPECT_EQ(facts.packageId, CK_PACKAGE_ID);
  EXPECT_EQ(facts.platform, platform::PlatformKind::Desktop);
  EXPECT_FALSE(Device::IsAndroid());
  EXPECT_FALSE(Device::IsIPhone());
  EXPECT_FALSE(facts.operatingSystem.empty());
  EXPECT_FALSE(facts.model.empty());
  EXPECT_TRUE(platform::DeviceIdentity::IsWellFormedId(facts.uniqueId));
  // DetectFacts runs the detection again, so the two ids come from separate reads and not from one
  // cached value.
  EXPECT_EQ(Device::UniqueId(), Device::DetectFacts().uniqueId) << "the id is stable across reads";
  // Clears the directory so that later tests do not keep a path belonging to this test. The checks
  // above are EXPECTs, which do not leave the function, so this line is reached even when one
  // fails.
  Device::SetDataDirectory({});
}

TEST_F(DeviceTest, OverridesReplaceFactsAndReachabilityUntilReset) {
  const std::string detectedModel = Device::Model();
  // A copy of the detected facts: the two fields changed below differ, the others keep their real
  // values.
  DeviceFacts facts = Device::Facts();
  facts.model = "Test Phone";
  facts.platform = platform::PlatformKind::Android;
  Device::OverrideFacts(facts);
  Device::OverrideReachability(Reachability::ReachableViaCarrierDataNetwork);

  EXPECT_EQ(Device::Model(), "Test Phone");
  EXPECT_TRUE(Device::IsAndroid());
  EXPECT_EQ(Device::InternetReachability(), Reachability::ReachableViaCarrierDataNetwork);
  // A second override replaces the first without a reset in between.
  Device::OverrideReachability(Reachability::NotReachable);
  EXPECT_EQ(Device::InternetReachability(), Reachability::NotReachable);

  Device::ResetOverrides();
  EXPECT_EQ(Device::Model(), detectedModel);
  EXPECT_FALSE(Device::IsAndroid());
}

TEST_F(DeviceTest, AdvertisingIdIsAbsentUnlessSupplied) {
  int calls = 0;
  auto callback = [&](const std::string&, bool, const std::string&) { ++calls; };
  // With no source for the id, the request returns false and the callback is not called at all.
  EXPECT_FALSE(Device::RequestAdvertisingId(callback));
  EXPECT_EQ(calls, 0);

  std::string id;
  // Starts as true, so the false seen below must have been written by the callback.
  bool tracking = true;
  Device::SupplyAdvertisingId("00000000-0000-0000-0000-000000000000", false);
  EXPECT_TRUE(
      Device::RequestAdvertisingId([&](const std::string& answer, bool enabled, const std::string& error) {
        id = answer;
        tracking = enabled;
        EXPECT_TRUE(error.empty());
      }));
  EXPECT_EQ(id, "00000000-0000-0000-0000-000000000000");
  EXPECT_FALSE(tracking);

  // A provider may hold the callback and answer later, as a real platform would.
  Device::AdvertisingIdCallback pending;
  Device::SetAdvertisingIdProvider([&](Device::AdvertisingIdCallback cb) {
    pending = std::move(cb);
    return true;
  });
  // Emptied so that the earlier answer cannot be mistaken for one from the new provider.
  id.clear();
  EXPECT_TRUE(Device::RequestAdvertisingId(
      [&](const std::string& answer, bool, const std::string&) { id = answer; }));
  // The request returned true, which means it was accepted, not that it was answered; the id
  // arrives when the held callback runs.
  EXPECT_TRUE(id.empty());
  pending("later-id", true, "");
  EXPECT_EQ(id, "later-id");
}
