// The game's sounds, heard on the real scene: which events sound, and the two switches.
#include "game/ui/GameSounds.h"

#include <gtest/gtest.h>

#include "game/play/ShootingController.h"
#include "game/ui/GameOverPanel.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/SoundSettings.h"
#include "platform/prefs/Preferences.h"
#include "tests/game/ui/FeelHarness.h"

namespace {

using ck::test::FeelHarness;
using platform::Audio;

// The harness member is rebuilt for each test, so a test starts with its own boot and its own
// record of played sounds.
class GameSoundsTest : public ::testing::Test {
 protected:
  // Yields null both when no object has the name and when the object carries no button. The
  // harness's Press turns that null into a test failure, so a result can be handed to it
  // unchecked.
  static platform::ui::Button* ButtonNamed(const std::string& name) {
    platform::GameObject* object = platform::FindByName(name);
    return object ? object->GetComponent<platform::ui::Button>() : nullptr;
  }
  FeelHarness game;
};

TEST_F(GameSoundsTest, TheAmbiencePlaysAsMusicFromTheStart) {
  game.BootAndSettle();
  EXPECT_EQ(game.Played(GameSounds::kAmbience), 1u);
  EXPECT_GE(Audio::ActiveVoices(), 1);
}

TEST_F(GameSoundsTest, AShotKicksOnceAndAPickupRingsOnce) {
  game.BootAndSettle();
  game.ShootIntoTheGoal();
  EXPECT_EQ(game.Played(GameSounds::kKick), 1u) << "the kick sounds in the first frame of flight";
  // The pickup event is raised by hand, so the test does not depend on a coin lying in the ball's
  // path.
  BallBehavior::CollectableHit.Invoke();
  EXPECT_EQ(game.Played(GameSounds::kCoin), 1u);
}

// Press returns true for a refused purchase as well, since it reports the tap and not its outcome.
// The counts add up over the test: the first press gives one refusal and one tap, the second one
// purchase and the second tap.
TEST_F(GameSoundsTest, UpgradesSoundBoughtOrRefusedAndEveryButtonTaps) {
  game.BootAndSettle();
  platform::ui::Button* income = ButtonNamed("IncomeButton");
  ASSERT_NE(income, nullptr);
  EXPECT_TRUE(game.Press(income));  // no coins yet
  EXPECT_EQ(game.Played(GameSounds::kRefuse), 1u);
  EXPECT_EQ(game.Played(GameSounds::kTap), 1u);
  game.Data().ChangeCurrencyAmount(1000);
  EXPECT_TRUE(game.Press(income));
  EXPECT_EQ(game.Played(GameSounds::kBuy), 1u);
  EXPECT_EQ(game.Played(GameSounds::kTap), 2u);
}

TEST_F(GameSoundsTest, TheRewardCountTicksAsItRunsDownButNoFasterThanItsInterval) {
  game.BootAndSettle();
  // Ends both shots of level 1 as the ball would, then claims.
  for (int shot = 0; shot < 2; ++shot) {
    BallBehavior::ShootingFinished.Invoke(true);
    game.RunSeconds(1.0);
  }
  GameOverPanel& panel = FeelHarness::Find<GameOverPanel>();
  ASSERT_TRUE(panel.GetGameObject().ActiveInHierarchy());
  // Dropping what was heard so far leaves the ticks of the claim alone to be counted.
  game.sounds.clear();
  ASSERT_TRUE(game.Press(panel._uiGroupWithNoAd.ClaimButton.Get()));
  game.RunSeconds(1.2);
  const size_t ticks = game.Played("tick");
  EXPECT_GE(ticks, 8u) << "40 coins count down in a second";
  // 1.0 / 0.045 is about 22.2, so with the margin of 2 up to 24 ticks pass. Forty coins in a
  // second are 0.025 s apart, so a tick for each coin would break the bound.
  EXPECT_LE(ticks, 1.0 / 0.045 + 2) << "never more than one tick per interval";
}

TEST_F(GameSoundsTest, SoundOffSilencesEffectsAndMusicOffTheAmbienceAndBothAreKept) {
  game.BootAndSettle();
  SoundSettings::SetSoundOn(false);
  SoundSettings::SetMusicOn(false);
  EXPECT_EQ(platform::Preferences::GetInt(SoundSettings::kSoundKey), 0);
  EXPECT_EQ(platform::Preferences::GetInt(SoundSettings::kMusicKey), 0);
  EXPECT_EQ(Audio::ActiveVoices(), 0);
  // The boot has already played sounds; without clearing them the check for silence below would
  // fail whatever the switches do.
  game.sounds.clear();
  game.ShootIntoTheGoal();
  game.RunSeconds(2.0);
  EXPECT_TRUE(game.sounds.empty());

  // The record was just found empty, so the zero ambience count after this restart speaks for the
  // new run, which has to read the switches back from the preferences.
  game.Restart();
  ASSERT_TRUE(game.BootWithInterface());
  game.RunSeconds(1.0);
  EXPECT_FALSE(Audio::EffectsEnabled()) << "the stored switch holds in the next run";
  EXPECT_FALSE(Audio::MusicEnabled());
  EXPECT_EQ(game.Played(GameSounds::kAmbience), 0u);
}

TEST_F(GameSoundsTest, TheSettingsPanelTogglesBothSwitchesAndCoversTheGameWhileOpen) {
  game.BootAndSettle();
  SettingsPanel* settings = nullptr;
  platform::ForEachLiveObject([&](platform::GameObject& object) {
    // The walk goes on over the remaining objects after a hit, so the null test is what keeps the
    // first panel found.
    if (!settings) settings = object.GetComponent<SettingsPanel>();
  });
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->IsOpen());
  ASSERT_TRUE(game.Press(ButtonNamed("SettingsButton")));
  ASSERT_TRUE(settings->IsOpen());
  EXPECT_EQ(settings->soundLabel->GetText(), SettingsPanel::kOnLabel);
  EXPECT_EQ(settings->musicLabel->GetText(), SettingsPanel::kOnLabel);

  bool drawing = false;
  // The subscription lasts as long as this handle, which therefore has to stay in scope until the
  // drag has been made.
  auto watch = ShootingController::drawingStarted.SubscribeScoped([&] { drawing = true; });
  game.ShootIntoTheGoal();
  EXPECT_FALSE(drawing) << "a drag over the open panel draws no path";

  ASSERT_TRUE(game.Press(ButtonNamed("SoundSwitch")));
  EXPECT_EQ(settings->soundLabel->GetText(), SettingsPanel::kOffLabel);
  EXPECT_EQ(settings->soundSwitch->Sprite(), SettingsPanel::kOffSprite);
  EXPECT_FALSE(Audio::EffectsEnabled());
  EXPECT_EQ(platform::Preferences::GetInt(SoundSettings::kSoundKey), 0);
  // Music is switched off and on again to cover the way back, ending with a stored 1, while sound
  // stays off to show that the two switches are independent.
  ASSERT_TRUE(game.Press(ButtonNamed("MusicSwitch")));
  EXPECT_FALSE(Audio::MusicEnabled());
  ASSERT_TRUE(game.Press(ButtonNamed("MusicSwitch")));
  EXPECT_TRUE(Audio::MusicEnabled());
  EXPECT_EQ(settings->musicLabel->GetText(), SettingsPanel::kOnLabel);
  EXPECT_EQ(platform::Preferences::GetInt(SoundSettings::kMusicKey), 1);
  ASSERT_TRUE(game.Press(ButtonNamed("CloseButton")));
  EXPECT_FALSE(settings->IsOpen());
}

}  // namespace
