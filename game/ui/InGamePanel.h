// The panel over the running level: this level's and the next level's numbers, the progress dots of
// the three sub-levels, and a restart button.
//
// Restart replays the running main level from sub-level 1. The coins picked up in it so far are
// provisional: they are taken back first, as a lost level does, so that collecting, restarting and
// collecting again cannot mint coins. A restart is only taken while a shot can still be played: from
// a sub-level load until the shot is judged (after that the level flow or the level-end panel decides
// what comes next, and a second load must not start under it).
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

// The panel's layout.
struct SubLevelGroup {
  platform::Ref<platform::GameObject> GroupMainObject;
  std::string GreenCircleIcon;  // sprite of a sub-level done
  std::string GrayCircleIcon;   // sprite of a sub-level not yet done
  platform::Ref<platform::GameObject> SubLevel1;
  platform::Ref<platform::GameObject> SubLevel2;
  platform::Ref<platform::GameObject> SubLevel3;
  platform::Ref<platform::ui::Image> SubLevel1Image;
  platform::Ref<platform::ui::Image> SubLevel2Image;
  platform::Ref<platform::ui::Image> SubLevel3Image;
  platform::Ref<platform::ui::Text> CurrentLevelText;
  platform::Ref<platform::ui::Text> TargetLevelText;
};

class InGamePanel : public platform::Component {
 public:
  static inline platform::Event<bool> LevelRestarted;

  SubLevelGroup _uiGroupWithSublevel;
  platform::Ref<platform::ui::Text> _currentLevelText;

  void Open();
  void Close();
  void SetActiveAdGroupMainObject(bool isActive);
  void InitializeCurrentLevelText();
  void InitializeElements();
  void UpdateLevelText();
  void UpdateSubLevelIcon();
  void RestartButtonOnClick();

  // True while the running shot may still be abandoned by a restart.
  bool CanRestart() const { return _shotInPlay; }

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  void TakeBackProvisionalCoins();

  bool _shotInPlay = false;
  std::vector<platform::Subscription> _subscriptions;
};
