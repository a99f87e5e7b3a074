/*
 * Brings remote settings into a variable: Listen tries once for settings that are already there
 * and then subscribes to later arrivals, and each Update lets the subclass read its own type
 * through UpdateValue.
 */
#include "gm/core/RemoteVariable.h"

#include "gm/core/VelGm.h"
#include "gm/core/VelGmRemoteSettings.h"

namespace ZintarGM::RemoteSettings {

void RemoteVariable::Listen() {
  // Without a key the variable simply keeps its default.
  if (RemoteKey.empty()) return;
  Update();
  _received = VelGm::RemoteSettings().RemoteSettingsReceived.SubscribeScoped([this](bool) { Update(); });
}

void RemoteVariable::Update() {
  VelRemoteSettingsProvider& provider = VelGm::RemoteSettings();
  if (!provider.IsRemoteSettingsReceived()) return;
  if (!provider.HasKey(RemoteKey)) {
    _log.Error("Key: '" + RemoteKey + "' does not exist in MoxRemoteSettings.");
    return;
  }
  UpdateValue(provider);
  // Set before the event, so a handler sees both the new value and the flag.
  _isUpdated = true;
  ValueUpdated.Invoke();
}

}  // namespace ZintarGM::RemoteSettings
