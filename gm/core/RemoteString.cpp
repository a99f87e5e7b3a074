/*
 * Holds a text that starts at its default and is replaced when received settings contain its key.
 */
#include "gm/core/RemoteString.h"

#include "gm/core/VelRemoteSettingsProvider.h"

namespace ZintarGM::RemoteSettings {

// Value is copied from the DefaultValue member, since the parameter has been moved from by then;
// DefaultValue must stay declared first.
RemoteString::RemoteString(std::string remoteKey, std::string defaultValue)
    : RemoteVariable(std::move(remoteKey)), DefaultValue(std::move(defaultValue)), Value(DefaultValue) {
  Listen();
}

std::string RemoteString::ConvertToString() const {
  return Value;
}

void RemoteString::UpdateValue(VelRemoteSettingsProvider& provider) {
  Value = provider.GetString(RemoteKey, std::string());
}

}  // namespace ZintarGM::RemoteSettings
