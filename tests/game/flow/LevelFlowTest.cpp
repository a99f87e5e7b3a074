// The level flow in the real SampleScene, headless, through the game harness.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "game/flow/EnvironmentController.h"
#include "game/flow/GmClientBridge.h"
#include "game/flow/LevelController.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PlayerData.h"
#include "game/flow/PlayerStat.h"
#include "game/flow/UpgradeController.h"
#include "game/play/BallBehavior.h"
#include "game/play/InputController.h"
#include "game/ui/LoadingPanel.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/time/Time.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/GameHarness.h"

namespace {

using platform::Preferences;

// Plays the level flow from boot to win, miss, pause or kill and compares three places: the live
// PlayerData, the stored Preferences and the calls reported through GmClientBridge. A test writes
// its starting preferences before booting, because the game loads them on the way up. It then
// waits for a clear screen and either raises the ball's events directly or drags on the screen for
// a real shot. A goal leads to the next sub-level behind the fader or, after the last one, to
// MainLevelCompleted; a miss ends the main level at once. One template-choice test needs no scene
// and uses a bare controller instead.
class LevelFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The three hooks write into one list, so a comparison checks the order between different
    // kinds of call as well as their values.
    GmClientBridge::SetStartProgress(
        [this](int level) { calls.push_back("start " + std::to_string(level)); });
    GmClientBridge::SetStopProgress(
        [this](int status) { calls.push_back("stop " + std::to_string(status)); });
    GmClientBridge::SetSendLevelReachedEvent(
        [this](int level) { calls.push_back("reached " + std::to_string(level)); });
  }

  // Boots the scene and waits until the first level is on screen.
  void BootAndSettle() {
    // A failing ASSERT returns without a value, so this helper and ScoreUpToTheLastSubLevel have
    // to stay void.
    ASSERT_TRUE(game.Boot());
    ASSERT_TRUE(game.WaitForClearScreen());
  }
  // Looked up anew on each call, so a test that kills the game and boots it again works on the
  // current instances.
  static LevelController& Controller() { return *Singleton<LevelController>::instance(); }
  static LevelManager& Manager() { return *Singleton<LevelManager>::instance(); }
  static PlayerData& Data() { return PlayerData::Instance(); }
  // Gives an empty name while no level is loaded, so a comparison with an expected name fails
  // instead of dereferencing an empty reference.
  std::string CurrentLevelName() {
    return Controller().CurrentLevel ? Controller().CurrentLevel->GetGameObject().Name() : "";
  }
  // Ends the current shot as the ball would.
  void FinishShot(bool goal) {
    // Raising the event skips the ball's flight; the frame after it lets the flow react before the
    // test looks.
    BallBehavior::ShootingFinished.Invoke(goal);
    game.Step();
  }
  // Scores every sub-level of the current main level but the last, each next one shown behind the fade.
  void ScoreUpToTheLastSubLevel() {
    // Needs a loaded level. With three sub-levels the loop scores twice and leaves the third on
    // screen; with a single one it does nothing, so the caller's next goal wins the main level in
    // both cases.
    const size_t count = Controller().CurrentLevel->subLevels.size();
    for (size_t sub = 1; sub < count; ++sub) {
      FinishShot(true);
      ASSERT_TRUE(game.WaitForClearScreen());
    }
  }

  ck::test::GameHarness game;
  std::vector<std::string> calls;
};

TEST_F(LevelFlowTest, FreshStoreStartsLevelOneSubLevelOneBehindTheFader) {
  // Capturing starts before the boot so that messages logged while the scene comes up are
  // included.
  platform::LogCapture log;
  ASSERT_TRUE(game.Boot());
  EXPECT_TRUE(Singleton<LoadingPanel>::instance()->GetGameObject().ActiveSelf());
  game.Step();
  EXPECT_FALSE(Controller().CurrentLevel) << "the level is built only once the screen is covered";
  ASSERT_TRUE(game.WaitForClearScreen());

  EXPECT_EQ(CurrentLevelName(), "Level_" + Controller().Levels().front());
  EXPECT_EQ(Data().PlayerLevel, 1);
  EXPECT_EQ(Data().PlayerSubLevel, 1);
  EXPECT_EQ(Controller().CurrentSubLevel.subLevelNo, 1);
  EXPECT_TRUE(Controller().CurrentSubLevel.subLevelObjects->ActiveInHierarchy());
  EXPECT_FALSE(Singleton<LoadingPanel>::instance()->GetGameObject().ActiveSelf());
  EXPECT_TRUE(Manager().canDraw);
  // The fallback of -1 tells a value that was really stored from a missing key; with a fallback of
  // 0 the currency check would pass on an empty store.
  EXPECT_EQ(Preferences::GetInt("playerLevel", -1), 1);
  EXPECT_EQ(Preferences::GetInt("currencyAmount", -1), 0);
  // The whole list is compared, so this also shows that booting reports no level as reached.
  EXPECT_EQ(calls, (std::vector<std::string>{"start 1"}));
  EXPECT_TRUE(log.Contains(platform::LogChannel::Info, "0 sublevel deactive"));
  EXPECT_TRUE(log.Contains(platform::LogChannel::Info, "load env"));
  EXPECT_EQ(Manager().collectableCoef, 25) << "from the income table's first entry";
  EXPECT_EQ(platform::Time::TargetFrameRate(), 60);
}

TEST_F(LevelFlowTest, WonSubLevelShowsTheNextBehindAFullFade) {
  Preferences::SetInt("playerLevel", 2);  // the three-shot level
  BootAndSettle();
  ASSERT_EQ(CurrentLevelName(), "Level_ThreeShots");
  ASSERT_EQ(Controller().CurrentLevel->subLevels.size(), 3u);
  std::vector<float> coverWhenShown;
  // The first sub-level was shown before this subscription, so only the changes to the second and
  // third are recorded.
  auto watch = LevelController::SubLevelLoaded.SubscribeScoped(
      [&] { coverWhenShown.push_back(CrossfadeBehaviour::Instance()->CoverAlpha()); });

  for (int next = 2; next <= 3; ++next) {
    SCOPED_TRACE(next);
    // Taken before the shot, because CurrentSubLevel refers to the next one once the cover is
    // full. The old objects are expected to be switched off, not destroyed, so they can still be
    // asked.
    platform::GameObject* previous = Controller().CurrentSubLevel.subLevelObjects.Get();
    BallBehavior::ShootingStarted.Invoke();
    EXPECT_FALSE(Manager().canDraw);
    FinishShot(true);
    // For next = 2 the live sub-level is still 1 here, one frame after the goal; it becomes 2 only
    // during the wait below.
    EXPECT_EQ(Data().PlayerSubLevel, next - 1) << "the next sub-level waits for the cover";
    ASSERT_TRUE(game.WaitForClearScreen());
    EXPECT_EQ(Data().PlayerSubLevel, next);
    EXPECT_EQ(Controller().CurrentSubLevel.subLevelNo, next);
    EXPECT_FALSE(previous->ActiveSelf());
    EXPECT_TRUE(Controller().CurrentSubLevel.subLevelObjects->ActiveInHierarchy());
    EXPECT_TRUE(Manager().canDraw);
  }
  // One entry for each of the two changes, both at exactly full alpha: the swap is hidden from the
  // player.
  EXPECT_EQ(coverWhenShown, (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(Preferences::GetInt("playerLevel"), 2) << "sub-levels do not change the stored level";
}

TEST_F(LevelFlowTest, WonLastSubLevelRaisesAndStoresThePlayerLevel) {
  BootAndSettle();
  ScoreUpToTheLastSubLevel();
  std::vector<bool> completed;
  auto watch = LevelController::MainLevelCompleted.SubscribeScoped([&](bool ok) { completed.push_back(ok); });
  // Drops the "start 1" of the boot, so the list below holds just what the win itself reports.
  calls.clear();
  FinishShot(true);
  EXPECT_EQ(completed, (std::vector<bool>{true}));
  // After the win the stored level and PlayerStat already say 2 while the live PlayerData still
  // says 1. The flow relies on that gap: the panel shows the level just won, and a kill at this
  // point loses no progress.
  EXPECT_EQ(Preferences::GetInt("playerLevel"), 2);
  EXPECT_EQ(PlayerStat::Instance().playerLevel, 2);
  EXPECT_EQ(Data().PlayerLevel, 1) << "the panel advances the level";
  // The stats are raised before the save, so only the milestone 2 is reported; progress stops.
  EXPECT_EQ(calls, (std::vector<std::string>{"reached 2", "stop 1"}));

  // The panel's advance: the next main level from sub-level 1, its progress started at the reached level.
  calls.clear();
  // In these tests LoadMainLevel and RestartMainLevel follow an explicit Dispose of the old level,
  // while ChangeLevelTo is called without one.
  Controller().Dispose();
  Controller().LoadMainLevel(Data().PlayerLevel + 1);
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(CurrentLevelName(), "Level_ThreeShots");
  EXPECT_EQ(Data().PlayerSubLevel, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"start 2"}));
}

TEST_F(LevelFlowTest, WinningTheLastLevelOfTheRangeKeepsItAsTheLevelReached) {
  // The largest int has no successor, so both raising the level reached and advancing from the
  // panel have to stop at it.
  constexpr int kTop = std::numeric_limits<int>::max();
  Preferences::SetInt("playerLevel", kTop);  // as --level 2147483647 stores it
  BootAndSettle();
  ScoreUpToTheLastSubLevel();
  FinishShot(true);  // the raise of the level reached used to overflow here
  EXPECT_EQ(PlayerStat::Instance().playerLevel, kTop);
  EXPECT_EQ(Preferences::GetInt("playerLevel"), kTop);
  EXPECT_EQ(Data().NextMainLevel(), kTop) << "advancing from the panel replays the last level";
}

TEST_F(LevelFlowTest, MissEndsTheMainLevelAndTakesThePickupCoinsBack) {
  Preferences::SetInt("playerLevel", 2);
  Preferences::SetInt("currencyAmount", 500);
  BootAndSettle();
  FinishShot(true);
  ASSERT_TRUE(game.WaitForClearScreen());
  ASSERT_EQ(Data().PlayerSubLevel, 2);

  // Three pickups at 25 coins each make 75, so the wallet goes from 500 to 575.
  for (int i = 0; i < 3; ++i) BallBehavior::CollectableHit.Invoke();
  EXPECT_EQ(Data().CurrencyAmount, 575);
  EXPECT_EQ(Manager().earnedCoin, 75);
  std::vector<bool> completed;
  auto watch = LevelController::MainLevelCompleted.SubscribeScoped([&](bool ok) { completed.push_back(ok); });
  calls.clear();
  FinishShot(false);
  EXPECT_EQ(completed, (std::vector<bool>{false}));
  // The miss takes the 75 back from the wallet, 575 - 75 = 500, but leaves earnedCoin alone for
  // the panel to display. RestartMainLevel clears it.
  EXPECT_EQ(Data().CurrencyAmount, 500);
  EXPECT_EQ(Manager().earnedCoin, 75) << "the failure panel shows it";
  // The status passed on is 0 for a lost level and 1 for a won one.
  EXPECT_EQ(calls, (std::vector<std::string>{"stop 0"}));
  EXPECT_EQ(Preferences::GetInt("playerLevel"), 2);

  // Replay: the same main level from sub-level 1.
  Controller().Dispose();
  Controller().RestartMainLevel();
  // Checked before waiting, so the counter has to be cleared by the restart call itself and not by
  // the later load behind the cover.
  EXPECT_EQ(Manager().earnedCoin, 0);
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(CurrentLevelName(), "Level_ThreeShots");
  EXPECT_EQ(Data().PlayerSubLevel, 1);
}

TEST_F(LevelFlowTest, PauseOrQuitDuringALevelTakesItsCoinsBackAndSavesAllFive) {
  for (bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "pause");
    // Each pass starts from a dead game and an empty store, so the quit pass leaves nothing for
    // the pause pass or the other way round. In the first pass this runs before any boot.
    game.Kill();
    Preferences::DeleteAll();
    Preferences::SetInt("currencyAmount", 100);
    BootAndSettle();
    BallBehavior::CollectableHit.Invoke();
    BallBehavior::CollectableHit.Invoke();
    // The live value is 2 and the stored one 1, so reading 2 from the store afterwards proves that
    // the pause or quit saved it.
    Data().IncomeLevel = 2;  // bought, not yet saved
    Preferences::SetInt("incomeLevel", 1);
    if (quit) {
      game.RaiseQuit();
    } else {
      game.RaisePause(true);
    }
    // Two pickups had raised the wallet to 150; leaving in mid-level returns the 50, and the store
    // receives the corrected 100.
    EXPECT_EQ(Data().CurrencyAmount, 100);
    EXPECT_EQ(Manager().earnedCoin, 0);
    EXPECT_EQ(Preferences::GetInt("currencyAmount"), 100);
    EXPECT_EQ(Preferences::GetInt("incomeLevel"), 2);
    EXPECT_EQ(Preferences::GetInt("playerLevel"), 1);
    EXPECT_EQ(Preferences::GetInt("playerSubLevel"), 1);
    EXPECT_EQ(Preferences::GetInt("ballSpeedLevel"), 1);
  }
}

TEST_F(LevelFlowTest, PauseOrQuitOnTheWonLevelPanelKeepsWhatTheWinEarned) {
  for (bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "pause");
    game.Kill();
    Preferences::DeleteAll();
    Preferences::SetInt("playerLevel", 3);  // the pickup level
    Preferences::SetInt("currencyAmount", 10);
    BootAndSettle();
    BallBehavior::CollectableHit.Invoke();
    BallBehavior::CollectableHit.Invoke();
    // The win makes the coins final. Without that distinction the pause below would treat them
    // like those of an unfinished level and turn 10 + 2 * 25 = 60 back into 10.
    FinishShot(true);  // the panel is open now
    ASSERT_EQ(Preferences::GetInt("playerLevel"), 4);
    if (quit) {
      game.RaiseQuit();
    } else {
      game.RaisePause(true);
      game.RaisePause(false);
    }
    EXPECT_EQ(Data().CurrencyAmount, 60) << "the won level's pickups stay";
    EXPECT_EQ(Preferences::GetInt("currencyAmount"), 60);
    // The live PlayerData still holds level 3 on this panel, so a save that simply copied it would
    // undo the stored 4.
    EXPECT_EQ(Preferences::GetInt("playerLevel"), 4) << "not back to the level just won";
  }
}

TEST_F(LevelFlowTest, PauseOnTheFailurePanelDoesNotTakeTheCoinsBackTwice) {
  Preferences::SetInt("currencyAmount", 100);
  BootAndSettle();
  BallBehavior::CollectableHit.Invoke();
  FinishShot(false);
  // The miss has already taken the 25 back, 125 - 25 = 100. If the pause did so again, the wallet
  // would drop to 75.
  ASSERT_EQ(Data().CurrencyAmount, 100);
  game.RaisePause(true);
  game.RaisePause(false);
  EXPECT_EQ(Data().CurrencyAmount, 100);
  EXPECT_EQ(Preferences::GetInt("currencyAmount"), 100);
}

TEST_F(LevelFlowTest, MainLevelLoadAnnouncesItsStepsInOrderAndSwitchesInputOnLast) {
  ASSERT_TRUE(game.Boot());
  std::vector<std::string> steps;
  // Subscribing after Boot is early enough, because the level is built only when the cover is
  // full, some frames later.
  auto started = LevelBehaviour::Started.SubscribeScoped([&] { steps.push_back("started"); });
  auto loaded = LevelController::MainLevelLoaded.SubscribeScoped([&] { steps.push_back("main"); });
  auto sub = LevelController::SubLevelLoaded.SubscribeScoped([&] {
    steps.push_back("sub " + std::to_string(Data().PlayerSubLevel));
    steps.push_back(Singleton<LoadingPanel>::instance()->GetGameObject().ActiveSelf() ? "panel open"
                                                                                      : "panel closed");
    steps.push_back(Singleton<InputController>::instance()->isActive ? "input on" : "input off");
  });
  // With input switched off beforehand, "input off" in the last step and an active controller at
  // the end together show that loading turns it on after SubLevelLoaded.
  Singleton<InputController>::instance()->Toggle(false);
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(steps, (std::vector<std::string>{"started", "main", "sub 1", "panel open", "input off"}));
  EXPECT_TRUE(Singleton<InputController>::instance()->isActive);
  EXPECT_FALSE(Singleton<LoadingPanel>::instance()->GetGameObject().ActiveSelf());
}

TEST_F(LevelFlowTest, AKilledProcessKeepsWhatWasSavedAndResumesThere) {
  Preferences::SetInt("currencyAmount", 40);
  BootAndSettle();
  ScoreUpToTheLastSubLevel();
  BallBehavior::CollectableHit.Invoke();
  FinishShot(true);  // level 1 won: "playerLevel" 2 is stored at once
  game.Step();
  game.Kill();  // no quit: the win's save is all there is
  EXPECT_EQ(Data().PlayerLevel, 1) << "the live record is gone with the process";

  BootAndSettle();
  EXPECT_EQ(Data().PlayerLevel, 2);
  EXPECT_EQ(Data().PlayerSubLevel, 1);
  EXPECT_EQ(CurrentLevelName(), "Level_ThreeShots");
  EXPECT_EQ(Data().CurrencyAmount, 40) << "coins reach the store only at a pause or quit";

  // The second round separates the two events: the pause saves, after returning the coins of this
  // pickup, while the income level set after it meets just a focus change and dies with the
  // process.
  BallBehavior::CollectableHit.Invoke();
  game.RaisePause(true);
  Data().IncomeLevel = 3;
  game.RaiseFocus(false);  // focus alone saves nothing
  game.Kill();
  BootAndSettle();
  EXPECT_EQ(Data().CurrencyAmount, 40);
  EXPECT_EQ(Data().IncomeLevel, 1);
}

TEST_F(LevelFlowTest, TestingStartLevelAndLevelChangesGoThroughTheTemplateChoice) {
  ASSERT_TRUE(game.Boot());
  // Set after Boot but before the cover is full; the start level is chosen late enough to pick
  // these up.
  Controller().isTesting = true;
  Controller().firstLevelNo = 3;
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(Data().PlayerLevel, 3);
  EXPECT_EQ(CurrentLevelName(), "Level_CoinCurve");

  struct Case {
    int requested;
    int level;
    std::string name;
  };
  // After the first pass through the list play resumes at the fifth name, then cycles.
  const std::vector<std::string>& names = Controller().Levels();
  // Needs at least five names, since names[4] is where play resumes. With n = 10, level 11 takes
  // names[4], level 16 names[9], and level 2 * 10 - 3 = 17 is back at names[0]. Requests of 0 and
  // -4 are raised to level 1.
  const int n = static_cast<int>(names.size());
  ASSERT_GE(n, 5);
  for (const Case& c : std::vector<Case>{{0, 1, names[0]},
                                         {-4, 1, names[0]},
                                         {n, n, names[n - 1]},
                                         {n + 1, n + 1, names[4]},
                                         {2 * n - 3, 2 * n - 3, names[0]}}) {
    SCOPED_TRACE(c.requested);
    Controller().ChangeLevelTo(c.requested);
    ASSERT_TRUE(game.WaitForClearScreen());
    EXPECT_EQ(Data().PlayerLevel, c.level);
    EXPECT_EQ(CurrentLevelName(), "Level_" + c.name);
    // Compares the object and not just its name, because the first two cases load the same
    // template one after the other and a leftover of the same name could go unnoticed.
    EXPECT_EQ(platform::FindByName("Level_" + c.name), &Controller().CurrentLevel->GetGameObject());
  }
}

TEST_F(LevelFlowTest, ALevelWithoutAUsableTemplateIsAnErrorNamingTheFile) {
  ck::test::TempDir content;
  // Works on a copy of the content, so the damaged templates never touch the real folder. The root
  // has to be switched before the boot below.
  std::filesystem::copy(platform::SceneManager::ContentRoot(), content.Path(),
                        std::filesystem::copy_options::recursive);
  // Three ways to be unusable: text cut off in the middle, valid content without a LevelBehaviour,
  // and a directory where a file is expected.
  content.Write("Levels/Level_Broken.json", "{\"objects\": [ {\"name\": ");
  content.Write("Levels/Level_NoBehaviour.json", "{\"objects\": [{\"id\": \"x\", \"name\": \"Plain\"}]}");
  std::filesystem::create_directory(content / "Levels/Level_Folder.json");
  platform::SceneManager::SetContentRoot(content.Path());
  BootAndSettle();
  // Replaced once the first level is up. Levels 2 to 5 are still in the first pass, so they take
  // the entries at index 1 to 4, one bad template each.
  Controller()._levelList = {"FirstKick", "Missing", "Broken", "NoBehaviour", "Folder"};

  struct Case {
    int level;
    std::string expected;
  };
  for (const Case& c :
       std::vector<Case>{{2, "Levels/Level_Missing"},
                         {3, "Levels/Level_Broken"},
                         {4, "The level template Levels/Level_NoBehaviour has no LevelBehaviour"},
                         {5, "Level_Folder.json\": cannot be read (Is a directory)"}}) {
    SCOPED_TRACE(c.level);
    platform::LogCapture log;
    const int errorsBefore = platform::SceneManager::ContentErrorCount();
    Controller().ChangeLevelTo(c.level);
    // A fixed second instead of WaitForClearScreen, since no level is going to appear.
    game.RunSeconds(1.0);
    EXPECT_TRUE(log.Contains(platform::LogChannel::Error, c.expected));
    EXPECT_GT(platform::SceneManager::ContentErrorCount(), errorsBefore)
        << "an unattended run ends as a failure";
    // The previous level is gone too, and the object made from the template without a behaviour
    // must not stay behind in the scene.
    EXPECT_FALSE(Controller().CurrentLevel);
    EXPECT_EQ(platform::FindByName("Plain"), nullptr);
  }
  // The game goes on: a good level still loads afterwards.
  Controller().ChangeLevelTo(1);
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(CurrentLevelName(), "Level_FirstKick");

  platform::LogCapture log;
  Controller()._levelList.clear();
  Controller().ChangeLevelTo(1);
  game.RunSeconds(1.0);
  EXPECT_TRUE(log.Contains(platform::LogChannel::Error, "is empty: no level to load"));
}

TEST_F(LevelFlowTest, ADragFromTheBallToTheGoalIsAShotThatWinsTheLevel) {
  BootAndSettle();
  ScoreUpToTheLastSubLevel();
  game.Step(2);  // the camera settles on the ball at the end of the frame
  platform::GameObject* ball = platform::FindWithTag("Ball");
  ASSERT_NE(ball, nullptr);
  std::vector<bool> completed;
  auto watch = LevelController::MainLevelCompleted.SubscribeScoped([&](bool ok) { completed.push_back(ok); });

  platform::Vec2 from = game.ScreenOf(ball->GetTransform().Position());
  // A world point inside the goal, turned into screen coordinates because the drag takes those.
  platform::Vec2 to = game.ScreenOf({0.0f, 1.5f, 14.0f});
  game.Drag(from, to);
  // Real input has to block further drawing by itself here; no ShootingStarted is raised by hand
  // in this test.
  EXPECT_FALSE(Manager().canDraw) << "the ball is on its way";
  ASSERT_TRUE(game.RunUntil([&] { return !completed.empty(); }, 8.0));
  EXPECT_EQ(completed, (std::vector<bool>{true}));
  EXPECT_EQ(Preferences::GetInt("playerLevel"), 2);
}

TEST_F(LevelFlowTest, ADragPastTheGoalIsAMissThatEndsTheLevel) {
  Preferences::SetInt("playerLevel", 2);  // three sub-levels: a miss in the first ends them all
  BootAndSettle();
  game.Step(2);
  platform::GameObject* ball = platform::FindWithTag("Ball");
  ASSERT_NE(ball, nullptr);
  std::vector<bool> completed;
  auto watch = LevelController::MainLevelCompleted.SubscribeScoped([&](bool ok) { completed.push_back(ok); });

  // Aims well to the side of the goal and beyond it, so the shot ends without scoring.
  game.Drag(game.ScreenOf(ball->GetTransform().Position()), game.ScreenOf({-9.0f, 2.0f, 19.5f}));
  ASSERT_TRUE(game.RunUntil([&] { return !completed.empty(); }, 8.0));
  EXPECT_EQ(completed, (std::vector<bool>{false}));
  EXPECT_EQ(Data().PlayerSubLevel, 1);
  EXPECT_EQ(Preferences::GetInt("playerLevel"), 2);
}

TEST_F(LevelFlowTest, ACurvedDragThroughThePickupsToTheTargetScoresAndKeepsTheCoins) {
  Preferences::SetInt("playerLevel", 3);  // pickups and a score target
  BootAndSettle();
  game.Step(2);
  ASSERT_EQ(CurrentLevelName(), "Level_CoinCurve");
  platform::GameObject* ball = platform::FindWithTag("Ball");
  platform::GameObject* target = platform::FindByName("ScoreTarget");
  ASSERT_NE(ball, nullptr);
  ASSERT_NE(target, nullptr);
  std::vector<bool> completed;
  auto watch = LevelController::MainLevelCompleted.SubscribeScoped([&](bool ok) { completed.push_back(ok); });

  // The drag visits the ball, the three coins and the target in that order, with each world
  // position projected to the screen.
  std::vector<platform::Vec2> path = {game.ScreenOf(ball->GetTransform().Position())};
  for (const char* name : {"Coin0", "Coin1", "Coin2"}) {
    platform::GameObject* coin = platform::FindByName(name);
    ASSERT_NE(coin, nullptr);
    path.push_back(game.ScreenOf(coin->GetTransform().Position()));
  }
  path.push_back(game.ScreenOf(target->GetTransform().Position()));
  game.DragThrough(path);
  ASSERT_TRUE(game.RunUntil([&] { return !completed.empty(); }, 8.0));
  EXPECT_EQ(completed, (std::vector<bool>{true}));
  EXPECT_GT(Manager().earnedCoin, 0) << "at least one pickup on the way";
  // The store was empty of coins at the start, so the whole wallet must come from this level's
  // pickups.
  EXPECT_EQ(Data().CurrencyAmount, Manager().earnedCoin);
  game.RaisePause(true);
  EXPECT_EQ(Preferences::GetInt("currencyAmount"), Data().CurrencyAmount) << "a won level's coins are kept";
}

TEST_F(LevelFlowTest, TwoLevelChangesInARowLeaveOneLevelInTheScene) {
  BootAndSettle();
  Controller().ChangeLevelTo(2);
  // Three frames are too few for the first fade to finish, so the second change interrupts it.
  game.Step(3);
  Controller().ChangeLevelTo(3);  // completes the first fade: its level is built at once
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(CurrentLevelName(), "Level_CoinCurve");
  game.Step();
  int levels = 0;
  for (platform::GameObject* object : platform::detail::AllObjects()) {
    // Adds 1 for a live object that carries a LevelBehaviour. Checking IsAlive first leaves out
    // destroyed objects that are still listed.
    levels += object->IsAlive() && object->GetComponent<LevelBehaviour>() != nullptr;
  }
  EXPECT_EQ(levels, 1);
}

TEST_F(LevelFlowTest, BuyingAnIncomeLevelRaisesTheCoinsPerPickupAtOnce) {
  Preferences::SetInt("currencyAmount", 1000);
  BootAndSettle();
  UpgradeController* upgrades = Singleton<UpgradeController>::instance();
  ASSERT_TRUE(upgrades->TryAndIncreaseIncomeLevel());
  // Buying moves the level from 1 to 2, and level 2 reads the entry at index 1. The cast drops any
  // fraction, as coins are whole numbers.
  int expected = static_cast<int>(upgrades->income[1].coef);
  EXPECT_EQ(Manager().collectableCoef, expected);
  int before = Data().CurrencyAmount;
  BallBehavior::CollectableHit.Invoke();
  EXPECT_EQ(Data().CurrencyAmount, before + expected);
}

class LevelTemplateChoice : public ck::test::EngineFixture {};

TEST_F(LevelTemplateChoice, FirstPassInOrderThenSkipTheFirstFourOnceAndCycle) {
  auto& controller = platform::GameObject::Create("Levels").AddComponent<LevelController>();
  controller._levelList = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
  // Pairs of level and index for ten names: levels 1 to 10 take 0 to 9, levels 11 to 16 take 4 to
  // 9, and from 17 on the whole list repeats every ten levels, so 17 and 27 both give 0. Level 0
  // is handled like level 1.
  const std::vector<std::pair<int, int>> expected = {{1, 0},  {10, 9}, {11, 4}, {16, 9},
                                                     {17, 0}, {18, 1}, {27, 0}, {0, 0}};
  for (auto [level, index] : expected) {
    EXPECT_EQ(controller.LevelIndexFor(level), index) << "level " << level;
  }
  EXPECT_FALSE(controller.IsLevelContentLooping(10));
  EXPECT_TRUE(controller.IsLevelContentLooping(11));
  EXPECT_EQ(controller.GetLevelToLoad(11), "Levels/Level_a4");
  controller._levelList.clear();
  EXPECT_EQ(controller.GetLevelToLoad(1), "");
}

TEST_F(LevelFlowTest, EnvironmentSwitchesBetweenLevelElevenAndTwelve) {
  Preferences::SetInt("playerLevel", 11);
  BootAndSettle();
  auto* environments = platform::FindFirst<EnvironmentController>();
  ASSERT_NE(environments, nullptr);
  EXPECT_EQ(environments->currentEnvironment.environmentNo, 0);
  // A Ref turns false when its object is destroyed, which the check after the change to level 12
  // uses; a raw pointer could not tell.
  platform::Ref<platform::GameObject> first = environments->currentEnvironmentObject;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Name(), "Environment_Meadow");

  Controller().Dispose();
  Controller().LoadMainLevel(12);
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(environments->currentEnvironment.environmentNo, 1);
  platform::GameObject* second = environments->currentEnvironmentObject.Get();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Name(), "Environment_Night");
  EXPECT_FALSE(first) << "the old scenery is destroyed";

  // Replaying level 12 needs the same environment, so the identical object is expected afterwards,
  // not an equal copy.
  Controller().Dispose();
  Controller().RestartMainLevel();
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(environments->currentEnvironmentObject.Get(), second) << "a replay keeps the scenery";

  Controller().ChangeLevelTo(11);
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(environments->currentEnvironment.environmentNo, 0);
}

}  // namespace
