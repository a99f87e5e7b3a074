// Opens and closes the game's panels as the level flow and the ball report what happens: the
// upgrade panel from each main-level load to the first drawing, the level-end panel behind a full
// fade, the praise word on scoring hits and the drawing hints of the first level.
#pragma once

#include <vector>

#include "game/common/Singleton.h"
#include "game/ui/Compliment.h"
#include "game/ui/GameOverPanel.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/UpgradePanel.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"

class PanelManager : public Singleton<PanelManager> {
 public:
  platform::Ref<GameOverPanel> gameOverPanel;
  platform::Ref<UpgradePanel> upgradePanel;
  platform::Ref<InGamePanel> inGamePanel;
  platform::Ref<Compliment> compliment;

  void OpenGameOverPanelWithFade(bool isSuccess);
  void OpenGameOverPanelWithSuccess();
  void OpenGameOverPanelWithFailure();
  void OpenUpgradePanel();
  void CloseUpgradePanel();
  void ShowCompliment();
  void HandleTutorial();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  void Subscribe();

  std::vector<platform::Subscription> _subscriptions;
};
