/*
 * Fills the end-of-level panel from the level's result and takes the player on to the next level
 * or back into the same one. Open stores the parameters, binds the one button to the claim or the
 * try-again handler, and fills in the texts and the emoji. A claim counts the amount down while
 * the coin animation runs; that animation's callbacks pay the balance and then load the next
 * level. A retry skips both animations and restarts at once.
 */
#include "game/ui/GameOverPanel.h"

#include <string>
#include <utility>

#include "game/flow/LevelController.h"
#include "game/flow/PlayerData.h"
#include "game/ui/KiloFormatter.h"
#include "platform/audio/Audio.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/tween/TransformTweens.h"

namespace {

constexpr const char* kClaimLabel = "CLAIM";
constexpr const char* kRestartLabel = "Restart";
constexpr const char* kTryAgainMessage = "TRY\nAGAIN";
constexpr const char* kCountTickSound = "tick";
constexpr float kCountTickVolume = 0.45f;
// The least gap between two ticks: 0.045 s allows about 22 ticks a second, however fast the count
// runs.
constexpr double kCountTickSeconds = 0.045;

std::string LevelCompletedMessage(int level) {
  return "LEVEL " + std::to_string(level) + "\nCOMPLETED!";
}

void Show(const platform::Ref<platform::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

// Wraps a method in a callback that first checks a reference to the panel, so a button or
// animation that outlives the panel calls nothing.
std::function<void()> GameOverPanel::WhileAlive(void (GameOverPanel::*action)()) {
  platform::Ref<GameOverPanel> self(this);
  return [self, action] {
    if (self) (self.Get()->*action)();
  };
}

void GameOverPanel::Open(InLevelParams inLevelParams) {
  _panelParams = std::move(inLevelParams);
  // The values are read from the stored copy because the argument has just been moved from.
  const InLevelParams& params = *_panelParams;
  // This has to come before SetButtonShown and TogglePlayerInteraction, which act on the
  // _claimButton assigned here. Those two calls undo what the last click left behind: a hidden
  // button that takes no input.
  SetUpButton(params.IsSuccess);
  _earnedAmountText = _uiGroupWithNoAd.EarnedAmountText;
  if (_movingCoin) _movingCoin->SetInitialTransform(_uiGroupWithNoAd.InitialCoinTransform.Get());
  GetGameObject().SetActive(true);
  Show(_uiGroupWithNoAd.GroupMainObject, true);
  SetButtonShown(true);
  TogglePlayerInteraction(true);
  ShowEarnedAmount(params);
  ShowResult(params.IsSuccess);
}

void GameOverPanel::SetUpButton(bool isSuccess) {
  _claimButton = _uiGroupWithNoAd.ClaimButton;
  _claimButtonText = _uiGroupWithNoAd.ClaimButtonText;
  platform::Log::Info(isSuccess ? "param suc" : "param fal");
  if (_claimButtonText) _claimButtonText->SetText(isSuccess ? kClaimLabel : kRestartLabel);
  if (!_claimButton) return;
  // The same button serves each opening. Without clearing it, a win after a loss would run the old
  // try-again handler as well as the claim.
  _claimButton->onClick.RemoveAllListeners();
  _claimButton->onClick.AddListener(
      WhileAlive(isSuccess ? &GameOverPanel::OnClaimButtonClicked : &GameOverPanel::OnTryAgainButtonClicked));
}

void GameOverPanel::ShowEarnedAmount(const InLevelParams& params) {
  if (params.IsSuccess) {
    Show(_uiGroupWithNoAd.EarnedAmountArea, true);
    if (_earnedAmountText) _earnedAmountText->SetText("+" + std::to_string(params.EarnedCoin));
  } else {
    Show(_uiGroupWithNoAd.EarnedAmountArea, false);
  }
  // This runs after a failure too, so the stored amount never stays at that of an earlier level.
  SetResultEarnedAmount(params.EarnedCoin);
}

void GameOverPanel::ShowResult(bool isSuccess) {
  if (_levelCompleteMessage) {
    _levelCompleteMessage->SetText(isSuccess ? LevelCompletedMessage(PlayerData::Instance().PlayerLevel)
                                             : kTryAgainMessage);
  }
  Show(_emojiBackground, true);
  if (_emojiImage) _emojiImage->SetSprite(isSuccess ? _victoryEmoji : _defeatEmoji);
  StartEmojiRotation();
}

void GameOverPanel::StartEmojiRotation() {
  // Reopening the panel would otherwise leave the previous endless turn running against the new
  // one on the same object.
  _emojiBackgroundTweener.Kill(false);
  if (!_emojiBackground) return;
  platform::Transform& background = _emojiBackground->GetTransform();
  background.SetLocalRotation(platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  // A full turn ends in the orientation it began with, so at linear speed the restart shows no
  // jump.
  _emojiBackgroundTweener = platform::TransformTweens::RotateLocalEuler(
                                background, platform::Vec3(0.0f), {0.0f, 0.0f, 360.0f}, kEmojiTurnSeconds)
                                .SetEase(platform::Ease::Linear)
                                .SetLoops(-1, platform::LoopType::Restart);
}

void GameOverPanel::Close() {
  Show(_uiGroupWithNoAd.GroupMainObject, false);
  GetGameObject().SetActive(false);
}

// Keeps the exact amount for the payout; only the label gets the KiloFormat text.
void GameOverPanel::SetResultEarnedAmount(std::int32_t value) {
  _resultEarnedAmount = value;
  UpdateCoinAmountText(_multipliedAmountText.Get(), value);
}

void GameOverPanel::UpdateCoinAmountText(platform::ui::Text* label, std::int32_t earnedAmount) {
  if (label) label->SetText(KiloFormatter::KiloFormat(earnedAmount));
}

void GameOverPanel::TogglePlayerInteraction(bool canPlayerInteract) {
  if (_claimButton) _claimButton->SetInteractable(canPlayerInteract);
}

void GameOverPanel::SetButtonShown(bool shown) {
  if (_claimButton) _claimButton->GetGameObject().SetActive(shown);
}

void GameOverPanel::OnClaimButtonClicked() {
  // Input is locked before anything else, so a second click cannot start a second payout.
  TogglePlayerInteraction(false);
  // This countdown is for show only; the balance changes in PlayMovingCoinAnimation.
  PlayScoreAnimation(_resultEarnedAmount, 0, _earnedAmountText.Get(), "", {});
  OnPopupExit(WhileAlive(&GameOverPanel::IncreaseMainLevel));
}

void GameOverPanel::OnRestartButtonClicked() {
  OnClaimButtonClicked();
}

void GameOverPanel::OnTryAgainButtonClicked() {
  TogglePlayerInteraction(false);
  SetButtonShown(false);
  RestartLevel();
}

void GameOverPanel::PlayScoreAnimation(std::int32_t startValue, std::int32_t endValue,
                                       platform::ui::Text* label, std::string prefix,
                                       std::function<void()> onScoreAnimationCompleted) {
  platform::Ref<platform::ui::Text> target(label);
  // `last` starts at the first value, so only a change makes a sound: the steps 50, 50, 47 tick
  // once, at 47.
  platform::Tween::FromTo<int>(
      [target, prefix = std::move(prefix), last = startValue](int shown) mutable {
        if (target) target->SetText(prefix + KiloFormatter::KiloFormat(shown));
        // Each step of the count ticks; a fast count ticks evenly instead of buzzing.
        if (shown != last) platform::Audio::Play(kCountTickSound, kCountTickVolume, kCountTickSeconds);
        last = shown;
      },
      startValue, endValue, kScoreCountSeconds)
      .SetEase(platform::Ease::OutCubic)
      .SetRealTime()
      .SetTarget(label)
      .OnComplete([done = std::move(onScoreAnimationCompleted)] {
        if (done) done();
      });
}

void GameOverPanel::OnPopupExit(std::function<void()> eventToTrigger) {
  SetButtonShown(false);
  PlayMovingCoinAnimation(0, {}, std::move(eventToTrigger));
}

void GameOverPanel::PlayMovingCoinAnimation(std::int32_t /*coin*/, std::function<void()> onFirstCoinCollected,
                                            std::function<void()> onLastCoinCollected) {
  if (!_movingCoin) return;
  platform::Ref<GameOverPanel> self(this);
  _movingCoin->Move(
      [self, first = std::move(onFirstCoinCollected)] {
        // The whole amount is paid in one go by this callback, not in a share for each coin.
        if (self) PlayerData::Instance().ChangeCurrencyAmount(self->_resultEarnedAmount);
        if (first) first();
      },
      [last = std::move(onLastCoinCollected)] {
        if (last) last();
      });
}

void GameOverPanel::IncreaseMainLevel() {
  Close();
  LevelController* controller = LevelController::instance();
  if (!controller) return;
  // The current level is disposed of before the next is loaded, so the two do not overlap.
  controller->Dispose();
  controller->LoadMainLevel(PlayerData::Instance().NextMainLevel());
}

// Follows the same order as IncreaseMainLevel, but pays nothing and does not ask PlayerData for a
// next level.
void GameOverPanel::RestartLevel() {
  Close();
  LevelController* controller = LevelController::instance();
  if (!controller) return;
  controller->Dispose();
  controller->RestartMainLevel();
}
