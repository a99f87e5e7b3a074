// The start-up loading screen, shown from scene start until the first main level is ready.
#pragma once

#include "game/common/Singleton.h"
#include "game/flow/LoadingScreen.h"

class LoadingPanel : public Singleton<LoadingPanel>, public LoadingScreen {
 public:
  void Close() override;

 protected:
  void Awake() override;
  void OnDestroy() override;
};
