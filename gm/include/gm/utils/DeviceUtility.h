// The device facts the client configuration sends to the tracker, as plain strings.
#pragma once

#include <string>

namespace ZintarUtils {

class DeviceUtility {
 public:
  // The platform's operating-system description, unchanged.
  static std::string GetDeviceOs();
  // The platform's device model, unchanged ("Unknown" when the hardware does not say).
  static std::string GetDeviceModel();
  // A stable identifier of this device for this application: on this desktop platform derived from
  // the machine id without revealing it, or generated once and kept in the data directory.
  static std::string GetDeviceUniqueId();
};

}  // namespace ZintarUtils
