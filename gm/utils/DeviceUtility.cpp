/*
 * Forwards each query straight to the platform's device layer and keeps no copy, so every call
 * asks again.
 */
#include "gm/utils/DeviceUtility.h"

#include "platform/device/Device.h"

namespace ZintarUtils {

std::string DeviceUtility::GetDeviceOs() {
  return platform::Device::OperatingSystem();
}

std::string DeviceUtility::GetDeviceModel() {
  return platform::Device::Model();
}

std::string DeviceUtility::GetDeviceUniqueId() {
  return platform::Device::UniqueId();
}

}  // namespace ZintarUtils
