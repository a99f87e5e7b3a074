#include "game/ui/LoadingPanel.h"

#include "platform/core/GameObject.h"

void LoadingPanel::Awake() {
  Singleton<LoadingPanel>::Awake();
  if (!IsAlive() || GetGameObject().DestroyBegun()) return;
  GetGameObject().SetActive(true);
}

void LoadingPanel::Close() {
  GetGameObject().SetActive(false);
}
