/*
 * Tells the platform's registries which records, components and button actions the interface has,
 * and under which names. Each binder lambda ties a field name to a member, and the button table
 * ties an action name to a method. The names are plain strings: renaming a member in C++ leaves
 * its string as it was, so data that uses the name keeps working until the string itself is
 * changed. RegisterUiPanelComponents runs all the groups, records first.
 */
#include "game/ui/UiPanelRegistration.h"

#include "game/ui/Compliment.h"
#include "game/ui/CrossfadeBehaviour.h"
#include "game/ui/CurrencyElement.h"
#include "game/ui/DragTutorial.h"
#include "game/ui/DrawTutorial.h"
#include "game/ui/GameOverPanel.h"
#include "game/ui/GameSounds.h"
#include "game/ui/HoldTutorial.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/LoadingPanel.h"
#include "game/ui/LoadingProgress.h"
#include "game/ui/MovingCoinAnimator.h"
#include "game/ui/PanelManager.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/ShotFeedback.h"
#include "game/ui/TapTutorial.h"
#include "game/ui/TutorialController.h"
#include "game/ui/UpgradeCard.h"
#include "game/ui/UpgradePanel.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/RecordRegistry.h"
#include "platform/ui/Button.h"

using platform::ComponentRegistry;
using platform::FieldBinder;
using platform::RecordRegistry;
using platform::ui::ButtonActions;

namespace {

// Records are plain structs used as field values inside components, not components of their own.
void RegisterRecords() {
  // The three sub-level slots are bound one by one, each as an object and its image, so a further
  // slot needs both lines here.
  RecordRegistry::Register<SubLevelGroup>("SubLevelGroup", [](FieldBinder<SubLevelGroup>& f) {
    f.Field("GroupMainObject", &SubLevelGroup::GroupMainObject);
    f.Field("GreenCircleIcon", &SubLevelGroup::GreenCircleIcon);
    f.Field("GrayCircleIcon", &SubLevelGroup::GrayCircleIcon);
    f.Field("SubLevel1", &SubLevelGroup::SubLevel1);
    f.Field("SubLevel2", &SubLevelGroup::SubLevel2);
    f.Field("SubLevel3", &SubLevelGroup::SubLevel3);
    f.Field("SubLevel1Image", &SubLevelGroup::SubLevel1Image);
    f.Field("SubLevel2Image", &SubLevelGroup::SubLevel2Image);
    f.Field("SubLevel3Image", &SubLevelGroup::SubLevel3Image);
    f.Field("CurrentLevelText", &SubLevelGroup::CurrentLevelText);
    f.Field("TargetLevelText", &SubLevelGroup::TargetLevelText);
  });
  RecordRegistry::Register<NonAdGroup>("NonAdGroup", [](FieldBinder<NonAdGroup>& f) {
    f.Field("EarnedAmountArea", &NonAdGroup::EarnedAmountArea);
    f.Field("GroupMainObject", &NonAdGroup::GroupMainObject);
    f.Field("ClaimButton", &NonAdGroup::ClaimButton);
    f.Field("ClaimButtonText", &NonAdGroup::ClaimButtonText);
    f.Field("EarnedAmountText", &NonAdGroup::EarnedAmountText);
    f.Field("InitialCoinTransform", &NonAdGroup::InitialCoinTransform);
  });
  // The struct's own defaults are Tap and an empty hint; Find returns nullptr for an entry whose
  // hint is empty.
  RecordRegistry::Register<TutorialDictionaryEntry>("TutorialDictionaryEntry",
                                                    [](FieldBinder<TutorialDictionaryEntry>& f) {
                                                      f.Field("key", &TutorialDictionaryEntry::key);
                                                      f.Field("value", &TutorialDictionaryEntry::value);
                                                    });
  // The list is bound directly and does not pass through TutorialDictionary::Set. A kind listed
  // twice therefore stays in it twice, and Find takes the first.
  RecordRegistry::Register<TutorialDictionary>("TutorialDictionary", [](FieldBinder<TutorialDictionary>& f) {
    f.Field("entries", &TutorialDictionary::entries);
  });
}

// The full panels and the screen fader, with the references they need from the scene.
void RegisterPanels() {
  ComponentRegistry::Register<CrossfadeBehaviour>(
      "CrossfadeBehaviour", [](FieldBinder<CrossfadeBehaviour>& f) {
        f.Field("CrossfadeIn", &CrossfadeBehaviour::CrossfadeIn);
        f.Field("CrossfadeOut", &CrossfadeBehaviour::CrossfadeOut);
      });
  // Registered by name alone, with no fields to bind.
  ComponentRegistry::Register<LoadingPanel>("LoadingPanel");
  // The manager tests each of these references before use, so a panel left out is simply not
  // opened. Its subscriptions are run-time state and are not bound.
  ComponentRegistry::Register<PanelManager>("PanelManager", [](FieldBinder<PanelManager>& f) {
    f.Field("gameOverPanel", &PanelManager::gameOverPanel);
    f.Field("upgradePanel", &PanelManager::upgradePanel);
    f.Field("inGamePanel", &PanelManager::inGamePanel);
    f.Field("compliment", &PanelManager::compliment);
  });
  ComponentRegistry::Register<InGamePanel>("InGamePanel", [](FieldBinder<InGamePanel>& f) {
    f.Field("_uiGroupWithSublevel", &InGamePanel::_uiGroupWithSublevel);
  });
  ComponentRegistry::Register<UpgradePanel>("UpgradePanel", [](FieldBinder<UpgradePanel>& f) {
    f.Field("upgradeIncomeButton", &UpgradePanel::upgradeIncomeButton);
    f.Field("upgradeSpeedButton", &UpgradePanel::upgradeSpeedButton);
    f.Field("incomeButtonPriceText", &UpgradePanel::incomeButtonPriceText);
    f.Field("speedButtonPriceText", &UpgradePanel::speedButtonPriceText);
  });
  // The bound names include the leading underscores of the members and have to match them in the
  // data too.
  ComponentRegistry::Register<GameOverPanel>("GameOverPanel", [](FieldBinder<GameOverPanel>& f) {
    f.Field("_victoryEmoji", &GameOverPanel::_victoryEmoji);
    f.Field("_defeatEmoji", &GameOverPanel::_defeatEmoji);
    f.Field("_levelCompleteMessage", &GameOverPanel::_levelCompleteMessage);
    f.Field("_movingCoin", &GameOverPanel::_movingCoin);
    f.Field("_emojiBackground", &GameOverPanel::_emojiBackground);
    f.Field("_emojiImage", &GameOverPanel::_emojiImage);
    f.Field("_multipliedAmountText", &GameOverPanel::_multipliedAmountText);
    f.Field("_uiGroupWithNoAd", &GameOverPanel::_uiGroupWithNoAd);
  });
}

// CurrencyElement sits in a nested namespace; the using declaration inside the function keeps its
// short name out of the rest of the file.
void RegisterEffects() {
  using Game::Scripts::Views::Elements::CurrencyElement;
  ComponentRegistry::Register<CurrencyElement>("CurrencyElement", [](FieldBinder<CurrencyElement>& f) {
    f.Field("_currencyText", &CurrencyElement::_currencyText);
    f.Field("_coinContainer", &CurrencyElement::_coinContainer);
  });
  // Binds the coin images and the two ends of their flight. The events and the duration are left
  // to the code, and _initialTransform can still be replaced later through SetInitialTransform.
  ComponentRegistry::Register<MovingCoinAnimator>(
      "MovingCoinAnimator", [](FieldBinder<MovingCoinAnimator>& f) {
        f.Field("_coins", &MovingCoinAnimator::_coins);
        f.Field("_targetPosition", &MovingCoinAnimator::_targetPosition);
        f.Field("_initialTransform", &MovingCoinAnimator::_initialTransform);
      });
  ComponentRegistry::Register<Compliment>(
      "Compliment", [](FieldBinder<Compliment>& f) { f.Field("_successWord", &Compliment::_successWord); });
}

// The interface's own polish: sound, shot feedback, upgrade card faces, settings, loading progress.
void RegisterFeel() {
  ComponentRegistry::Register<GameSounds>("GameSounds");
  // Just the two labels come from data; the net, the camera and the ball are looked up when a goal
  // needs them, and the confetti is created in Start. Without feedbackWord the words are skipped,
  // but the sounds still play.
  ComponentRegistry::Register<ShotFeedback>("ShotFeedback", [](FieldBinder<ShotFeedback>& f) {
    f.Field("feedbackWord", &ShotFeedback::feedbackWord);
    f.Field("complimentWord", &ShotFeedback::complimentWord);
  });
  // Besides its references, the card takes its skill and its two price colours from data, so one
  // class serves different cards.
  ComponentRegistry::Register<UpgradeCard>("UpgradeCard", [](FieldBinder<UpgradeCard>& f) {
    f.Field("skill", &UpgradeCard::skill);
    f.Field("levelText", &UpgradeCard::levelText);
    f.Field("cardImage", &UpgradeCard::cardImage);
    f.Field("priceText", &UpgradeCard::priceText);
    f.Field("affordableColor", &UpgradeCard::affordableColor);
    f.Field("unaffordableColor", &UpgradeCard::unaffordableColor);
  });
  // Any of the four may be left out, as Refresh skips an empty image or label. The ON and OFF
  // texts and sprites are constants of the class and are not bound.
  ComponentRegistry::Register<SettingsPanel>("SettingsPanel", [](FieldBinder<SettingsPanel>& f) {
    f.Field("soundSwitch", &SettingsPanel::soundSwitch);
    f.Field("soundLabel", &SettingsPanel::soundLabel);
    f.Field("musicSwitch", &SettingsPanel::musicSwitch);
    f.Field("musicLabel", &SettingsPanel::musicLabel);
  });
  ComponentRegistry::Register<LoadingProgress>(
      "LoadingProgress", [](FieldBinder<LoadingProgress>& f) { f.Field("fill", &LoadingProgress::fill); });
}

// Binds the fields that the hints inherit, so T has to derive from Tutorial. SpeedMultiplier and
// IsClicked are left out because Tutorial::Animate sets both on every run.
template <class T>
void TutorialFields(FieldBinder<T>& f) {
  f.Field("HandImage", &Tutorial::HandImage);
  f.Field("Text", &Tutorial::Text);
}

// Each hint binds the shared fields first and then its own, such as the path its hand follows.
void RegisterTutorials() {
  ComponentRegistry::Register<TutorialController>(
      "TutorialController", [](FieldBinder<TutorialController>& f) {
        // _activeTutorial is not bound: Play sets it, and a value present from the start would
        // make Play refuse every hint.
        f.Field("_tutorialDictionary", &TutorialController::_tutorialDictionary);
      });
  ComponentRegistry::Register<DrawTutorial>("DrawTutorial", [](FieldBinder<DrawTutorial>& f) {
    TutorialFields(f);
    f.Field("_pathTransforms", &DrawTutorial::_pathTransforms);
    f.Field("curveImage", &DrawTutorial::curveImage);
  });
  ComponentRegistry::Register<DragTutorial>("DragTutorial", [](FieldBinder<DragTutorial>& f) {
    TutorialFields(f);
    f.Field("_leftPathTransforms", &DragTutorial::_leftPathTransforms);
    f.Field("leftCurveImage", &DragTutorial::leftCurveImage);
  });
  ComponentRegistry::Register<HoldTutorial>("HoldTutorial", [](FieldBinder<HoldTutorial>& f) {
    TutorialFields(f);
    f.Field("holdPoint", &HoldTutorial::holdPoint);
  });
  // The tap hint adds no fields, as its resting scale is a constant member.
  ComponentRegistry::Register<TapTutorial>("TapTutorial",
                                           [](FieldBinder<TapTutorial>& f) { TutorialFields(f); });
}

// Makes methods callable from buttons by name. The strings repeat the method names exactly,
// including the small s in OnspeedButtonClicked.
void RegisterButtonActions() {
  ButtonActions::Register<InGamePanel>("RestartButtonOnClick", &InGamePanel::RestartButtonOnClick);
  ButtonActions::Register<UpgradePanel>("OnIncomeButtonClicked", &UpgradePanel::OnIncomeButtonClicked);
  ButtonActions::Register<UpgradePanel>("OnspeedButtonClicked", &UpgradePanel::OnspeedButtonClicked);
  ButtonActions::Register<GameOverPanel>("OnRestartButtonClicked", &GameOverPanel::OnRestartButtonClicked);
  // Pressed while no hint is running, this just logs a warning.
  ButtonActions::Register<TutorialController>("StopActiveTutorial", &TutorialController::StopActiveTutorial);
  ButtonActions::Register<SettingsPanel>("Open", &SettingsPanel::Open);
  ButtonActions::Register<SettingsPanel>("Close", &SettingsPanel::Close);
  // Both toggles redraw the panel themselves, so the button needs no second action to refresh it.
  ButtonActions::Register<SettingsPanel>("ToggleSound", &SettingsPanel::ToggleSound);
  ButtonActions::Register<SettingsPanel>("ToggleMusic", &SettingsPanel::ToggleMusic);
}

}  // namespace

// A new group function has to be called here as well, or its entries are never registered.
void RegisterUiPanelComponents() {
  RegisterRecords();
  RegisterPanels();
  RegisterEffects();
  RegisterFeel();
  RegisterTutorials();
  RegisterButtonActions();
}
