/*
 * Holds a 32-bit integer that starts at its default and is replaced when received settings contain
 * its key.
 */
#include "gm/core/RemoteInt.h"

#include "gm/core/VelRemoteSettingsProvider.h"

namespace ZintarGM::RemoteSettings {

RemoteInt::RemoteInt(std::string remoteKey, std::int32_t defaultValue)
    : RemoteVariable(std::move(remoteKey)), DefaultValue(defaultValue), Value(DefaultValue) {
  Listen();
}

std::string RemoteInt::ConvertToString() const {
  return std::to_string(Value);
}

void RemoteInt::UpdateValue(VelRemoteSettingsProvider& provider) {
  // Update has already found the key, so the 0 does not stand in for a missing one; DefaultValue
  // covers that case.
  Value = provider.GetInt(RemoteKey, 0);
}

}  // namespace ZintarGM::RemoteSettings
