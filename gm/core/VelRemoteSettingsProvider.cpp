#include "gm/core/VelRemoteSettingsProvider.h"

#include <memory>

#include "gm/routines/CoroutineController.h"

namespace ZintarGM::RemoteSettings {

void VelRemoteSettingsProvider::DoAfterInitialized(std::function<void()> action) {
  if (_isInitialized) {
    if (action) action();
    return;
  }
  auto id = std::make_shared<platform::Event<bool>::HandlerId>(0);
  *id = Initialized.Subscribe([this, id, action = std::move(action)](bool) {
    Initialized.Unsubscribe(*id);
    if (action) action();
  });
}

void VelRemoteSettingsProvider::SetRemoteSettingsReceived(bool success) {
  _isRemoteSettingsReceived = success;
  RemoteSettingsReceived.Invoke(success);
  // Keyed: a second call within the step replaces the pending one, so Initialized fires once, with
  // the later flag.
  ZintarCoroutine::CoroutineController::DoAfterFixedUpdate(
      [this, success] {
        _isInitialized = true;
        Initialized.Invoke(success);
      },
      std::string(kInitializationKey), false);
}

}  // namespace ZintarGM::RemoteSettings
