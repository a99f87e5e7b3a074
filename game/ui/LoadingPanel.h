// The start-up loading screen, shown from scene start until the first main level is ready.
#pragma once

#include "game/flow/Singleton.h"

class LoadingPanel : public Singleton<LoadingPanel> {
 public:
  void Close();

 protected:
  void Awake() override;
};
