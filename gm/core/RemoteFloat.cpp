/*
 * Holds a float that starts at its default and is replaced when received settings contain its key.
 */
#include "gm/core/RemoteFloat.h"

#include "gm/core/NumberText.h"
#include "gm/core/VelRemoteSettingsProvider.h"

namespace ZintarGM::RemoteSettings {

RemoteFloat::RemoteFloat(std::string remoteKey, float defaultValue)
    : RemoteVariable(std::move(remoteKey)), DefaultValue(defaultValue), Value(DefaultValue) {
  // Comes after the members are set, so a value received earlier overwrites the default and not
  // the reverse.
  Listen();
}

std::string RemoteFloat::ConvertToString() const {
  return NumberText::Format(Value);
}

void RemoteFloat::UpdateValue(VelRemoteSettingsProvider& provider) {
  Value = provider.GetFloat(RemoteKey, 0.0f);
}

}  // namespace ZintarGM::RemoteSettings
