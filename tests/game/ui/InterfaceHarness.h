// The game scene with its interface, headless: the real SampleScene through the game harness, with
// the interface layout of content/ui/GameInterface.json in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/flow/LevelController.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PlayerData.h"
#include "game/flow/UpgradeController.h"
#include "game/ui/GameOverPanel.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/PanelManager.h"
#include "game/ui/UiPanelRegistration.h"
#include "game/ui/UpgradePanel.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "tests/support/GameHarness.h"

namespace ck::test {

class InterfaceHarness : public GameHarness {
 public:
  static constexpr const char* kInterfaceTemplate = "ui/GameInterface";

  InterfaceHarness() { RegisterUiPanelComponents(); }

  // Loads the scene and, when the scene does not carry the interface yet, the interface template, both
  // before the first frame (as if the interface were part of the scene file).
  bool BootWithInterface() {
    if (!Boot()) return false;
    if (!platform::FindFirst<PanelManager>() && !platform::Instantiate(kInterfaceTemplate)) return false;
    return platform::FindFirst<PanelManager>() != nullptr;
  }
  // Boots and waits until the first main level is on screen.
  void BootAndSettle() {
    ASSERT_TRUE(BootWithInterface());
    ASSERT_TRUE(WaitForClearScreen());
  }

  static platform::GameObject& Object(const std::string& name) {
    platform::GameObject* object = platform::FindByName(name);
    if (!object) ADD_FAILURE() << "no active object named " << name;
    return *object;
  }
  template <class T>
  static T& Find() {
    T* found = platform::FindFirst<T>();
    if (!found) ADD_FAILURE() << "no active component of the wanted type";
    return *found;
  }

  // Taps a button where it is on screen, through the pointer input, and lets the frame run.
  bool Press(platform::ui::Button* button) {
    if (!button) {
      ADD_FAILURE() << "no button";
      return false;
    }
    bool clicked = button->Click();
    Step();
    return clicked;
  }

  static LevelController& Controller() { return *LevelController::instance(); }
  static LevelManager& Manager() { return *LevelManager::instance(); }
  static UpgradeController& Upgrades() { return *UpgradeController::instance(); }
  static PlayerData& Data() { return PlayerData::Instance(); }
  static std::string CurrentLevelName() {
    return Controller().CurrentLevel ? Controller().CurrentLevel->GetGameObject().Name() : "";
  }
  // The name of the level object that a player level loads ("Level_" + its list entry).
  static std::string LevelNameFor(int playerLevel) {
    std::string path = Controller().GetLevelToLoad(playerLevel);
    return path.substr(path.rfind('/') + 1);
  }
  static std::string TextOf(const platform::Ref<platform::ui::Text>& label) {
    if (!label) {
      ADD_FAILURE() << "no label";
      return {};
    }
    return label->GetText();
  }
};

}  // namespace ck::test
