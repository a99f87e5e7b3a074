// The panel shown when a main level ends. On a win its button claims the reward: the amount counts
// down, the coins fly to the counter, the reward is credited when the first coin lands and the next
// main level loads when the last one lands. On a loss the button replays the same main level.
//
// The button is made non-interactable on its first tap and every opening removes the listeners it
// added before, so neither a double tap nor a re-opening can act twice.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/flow/InLevelParams.h"
#include "game/ui/MovingCoinAnimator.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

// The panel's layout.
struct NonAdGroup {
  platform::Ref<platform::GameObject> EarnedAmountArea;
  platform::Ref<platform::GameObject> GroupMainObject;
  platform::Ref<platform::ui::Button> ClaimButton;
  platform::Ref<platform::ui::Text> ClaimButtonText;
  platform::Ref<platform::ui::Text> EarnedAmountText;
  platform::Ref<platform::ui::UiRect> InitialCoinTransform;
};

class GameOverPanel : public platform::Component {
 public:
  static constexpr float kScoreCountSeconds = 1.0f;
  static constexpr float kEmojiTurnSeconds = 5.0f;

  std::string _victoryEmoji;
  std::string _defeatEmoji;
  platform::Ref<platform::ui::Text> _levelCompleteMessage;
  platform::Ref<MovingCoinAnimator> _movingCoin;
  platform::Ref<platform::GameObject> _emojiBackground;
  platform::Ref<platform::ui::Image> _emojiImage;
  platform::Ref<platform::ui::Text> _multipliedAmountText;
  NonAdGroup _uiGroupWithNoAd;
  platform::Ref<platform::ui::Text> _earnedAmountText;
  platform::Ref<platform::ui::Button> _claimButton;
  platform::Ref<platform::ui::Text> _claimButtonText;
  platform::Tween _emojiBackgroundTweener;
  std::optional<InLevelParams> _panelParams;

  std::int32_t ResultEarnedAmount() const { return _resultEarnedAmount; }
  void SetResultEarnedAmount(std::int32_t value);

  void Open(InLevelParams inLevelParams);
  void Close();
  void OnClaimButtonClicked();
  void OnTryAgainButtonClicked();
  void OnRestartButtonClicked();
  void UpdateEarnedAmount(std::int32_t earnedAmount) { SetResultEarnedAmount(earnedAmount); }
  void UpdateCoinAmountText(platform::ui::Text* label, std::int32_t earnedAmount);
  void TogglePlayerInteraction(bool canPlayerInteract);
  void PlayScoreAnimation(std::int32_t startValue, std::int32_t endValue, platform::ui::Text* label,
                          std::string prefix, std::function<void()> onScoreAnimationCompleted);
  void PlayMovingCoinAnimation(std::int32_t coin, std::function<void()> onFirstCoinCollected,
                               std::function<void()> onLastCoinCollected);
  void OnPopupExit(std::function<void()> eventToTrigger);
  void IncreaseMainLevel();
  void RestartLevel();

 private:
  void SetUpButton(bool isSuccess);
  void ShowEarnedAmount(const InLevelParams& params);
  void ShowResult(bool isSuccess);
  void StartEmojiRotation();
  void SetButtonShown(bool shown);
  // A callback that runs `action` on this panel only while it is alive.
  std::function<void()> WhileAlive(void (GameOverPanel::*action)());

  std::int32_t _resultEarnedAmount = 0;
};
