/*
 * Shows the loading panel when it wakes and keeps it registered as the current loading screen
 * until it is destroyed.
 */
#include "game/ui/LoadingPanel.h"

#include "platform/core/GameObject.h"

void LoadingPanel::Awake() {
  Singleton<LoadingPanel>::Awake();
  // The singleton base may have begun destroying this object; it must then not register.
  if (!IsAlive() || GetGameObject().DestroyBegun()) return;
  GetGameObject().SetActive(true);
  LoadingScreen::Register(this);
}

void LoadingPanel::OnDestroy() {
  LoadingScreen::Unregister(this);
  Singleton<LoadingPanel>::OnDestroy();
}

void LoadingPanel::Close() {
  GetGameObject().SetActive(false);
}
