/*
 * Holds a bool that starts at its default and follows the remote setting of the same key once
 * settings have arrived.
 */
#include "gm/core/RemoteBool.h"

#include "gm/core/VelRemoteSettingsProvider.h"

namespace ZintarGM::RemoteSettings {

RemoteBool::RemoteBool(std::string remoteKey, bool defaultValue)
    : RemoteVariable(std::move(remoteKey)), DefaultValue(defaultValue), Value(DefaultValue) {
  // Called from this constructor because it can reach UpdateValue at once, and a call from the
  // base constructor would not find this class's override.
  Listen();
}

std::string RemoteBool::ConvertToString() const {
  return Value ? "True" : "False";
}

void RemoteBool::UpdateValue(VelRemoteSettingsProvider& provider) {
  Value = provider.GetBool(RemoteKey, false);
}

}  // namespace ZintarGM::RemoteSettings
