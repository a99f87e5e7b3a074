/*
 * Checks that the device getters return what the platform reports, first with overridden facts and
 * then with the real ones.
 */
#include "gm/utils/DeviceUtility.h"

#include <gtest/gtest.h>

#include "platform/device/Device.h"

using ZintarUtils::DeviceUtility;

TEST(DeviceUtility, PassesThePlatformFactsOnUnchanged) {
  // Starts from the current facts, so fields not set below keep their values.
  platform::DeviceFacts facts = platform::Device::Facts();
  facts.operatingSystem = "Android OS 14 / API-34";
  facts.model = "Pixel 8";
  facts.uniqueId = "0123456789abcdef";
  platform::Device::OverrideFacts(facts);
  EXPECT_EQ(DeviceUtility::GetDeviceOs(), "Android OS 14 / API-34");
  EXPECT_EQ(DeviceUtility::GetDeviceModel(), "Pixel 8");
  EXPECT_EQ(DeviceUtility::GetDeviceUniqueId(), "0123456789abcdef");
  // The overrides are static state; the comparisons below need the real facts back.
  platform::Device::ResetOverrides();

  EXPECT_EQ(DeviceUtility::GetDeviceUniqueId(), platform::Device::UniqueId());
  EXPECT_EQ(DeviceUtility::GetDeviceUniqueId(), DeviceUtility::GetDeviceUniqueId()) << "stable";
  EXPECT_FALSE(DeviceUtility::GetDeviceOs().empty());
}
