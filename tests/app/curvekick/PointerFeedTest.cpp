/*
 * Checks both directions of the pointer feed: replayed events going into the game and live touches
 * going out to a recording. A full-screen catcher element turns what reaches the game into a list
 * of notes stamped with the frame number. BeginFrame has to come before the engine step, since it
 * sets the frame that events belong to and feeds the replay's events for it. Positions are scaled
 * between the recorded picture and the current screen size.
 */
#include "app/PointerFeed.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/input/PointerTarget.h"
#include "platform/scene3d/Screen.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

using curvekick::PointerFeed;
using curvekick::Replay;
using curvekick::ReplayEvent;
using curvekick::ReplayFile;
using curvekick::ReplayRecorder;
using platform::PointerAction;
using platform::Vec2;
using platform::WindowTouch;

namespace {

// One notification as the catcher received it; kind points at a string literal, so it needs no
// owner.
struct Heard {
  long frame;
  const char* kind;
  Vec2 position;
};

// A full-screen element that notes every press notification with the frame it arrived in.
class PointerFeedTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The screen size is static state that some tests change, so it is put back both before and
    // after each test.
    platform::Screen::Reset();
    auto& target = platform::GameObject::Create("Catcher").AddComponent<platform::PointerTarget>();
    target.fullScreen = true;
    // The callbacks capture the fixture, and the stored handles keep them subscribed until
    // TearDown.
    _subscriptions.push_back(target.PointerDown.SubscribeScoped([this](auto& d) { Note("down", d); }));
    _subscriptions.push_back(target.PointerUp.SubscribeScoped([this](auto& d) { Note("up", d); }));
    _subscriptions.push_back(target.Drag.SubscribeScoped([this](auto& d) { Note("drag", d); }));
  }
  void TearDown() override {
    // Subscriptions go first, while the engine and the catcher object still exist.
    _subscriptions.clear();
    platform::Screen::Reset();
    EngineFixture::TearDown();
  }

  // One frame of the main loop: the feed first, then the frame.
  void Frame(long number) {
    // Set before the feed and the step run, because Note stamps whatever arrives during them with
    // this number.
    _frame = number;
    feed.BeginFrame(number);
    Step();
  }

  PointerFeed feed;
  std::vector<Heard> heard;

 private:
  void Note(const char* kind, const platform::PointerEventData& data) {
    heard.push_back({_frame, kind, data.position});
  }

  long _frame = 0;
  std::vector<platform::Subscription> _subscriptions;
};

}  // namespace

TEST_F(PointerFeedTest, ReplayReachesItsFramesScaledToTheScreen) {
  // The scale is 1080 / 540 = 2 on both axes, so the recorded (100, 200) must arrive as (200,
  // 400).
  platform::Screen::SetSize(1080, 1920);  // twice the recorded picture
  Replay replay;
  replay.picture = {540, 960};
  replay.events = {{2, PointerAction::Down, {100, 200}},
                   {4, PointerAction::Move, {100, 260}},
                   {4, PointerAction::Up, {100, 260}}};
  feed.SetReplay(replay);
  feed.OnWindowTouch({WindowTouch::Phase::Down, {5, 5}, 0});  // a live touch during a replay is dropped
  // Running one frame past the last event also shows that nothing is fed twice.
  for (long frame = 1; frame <= 5; ++frame) Frame(frame);

  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].frame, 2);
  EXPECT_STREQ(heard[0].kind, "down");
  EXPECT_EQ(heard[0].position, Vec2(200, 400));
  EXPECT_EQ(heard[1].frame, 4);
  EXPECT_STREQ(heard[1].kind, "drag");
  EXPECT_EQ(heard[1].position, Vec2(200, 520));
  EXPECT_STREQ(heard[2].kind, "up");
  // The count covers the three replayed events and leaves out the dropped live touch.
  EXPECT_EQ(feed.EventsFed(), 3);
}

TEST_F(PointerFeedTest, ReplayStartedLateSkipsPastFramesInsteadOfRushingThem) {
  Replay replay;
  replay.events = {{1, PointerAction::Down, {10, 10}},
                   {1, PointerAction::Up, {10, 10}},
                   {3, PointerAction::Down, {20, 20}}};
  feed.SetReplay(replay);
  // The first frame seen is 3, so both events of frame 1 are discarded and only the press at (20,
  // 20) is heard.
  Frame(3);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].position, Vec2(20, 20));
}

TEST_F(PointerFeedTest, RecordsLiveTouchesWithTheirFrameInTheRecordedPicture) {
  ck::test::TempDir dir;
  // Here the scale runs from screen to picture: 540 / 270 = 2, so a touch at (50, 60) is recorded
  // as (100, 120).
  platform::Screen::SetSize(270, 480);  // the window shrank after the recording began
  ReplayRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(dir / "live.replay", {540, 960}, 1.0 / 60, error)) << error;
  feed.SetRecorder(&recorder);

  // The steps of Frame are spelled out because the touches must fall between BeginFrame and Step,
  // as window events do. Their recorded frame is the one given to the latest BeginFrame.
  feed.BeginFrame(7);
  feed.OnWindowTouch({WindowTouch::Phase::Down, {50, 60}, 0});
  feed.OnWindowTouch({WindowTouch::Phase::Move, {50, 90}, 0});
  Step();
  feed.BeginFrame(8);
  feed.OnWindowTouch({WindowTouch::Phase::Up, {51, 90}, 0});
  Step();
  // Finish writes the end line, so it has to come before the file is read back for endFrame to be
  // 8.
  ASSERT_TRUE(recorder.Finish(8, error)) << error;

  EXPECT_EQ(heard.size(), 3u) << "live touches reach the game as well as the file";
  auto read = ReplayFile::Read(dir / "live.replay");
  ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<curvekick::ReplayError>(read).message;
  const Replay& replay = std::get<Replay>(read);
  const std::vector<ReplayEvent> expected = {{7, PointerAction::Down, {100, 120}},
                                             {7, PointerAction::Move, {100, 180}},
                                             {8, PointerAction::Up, {102, 180}}};
  EXPECT_EQ(replay.events, expected);
  EXPECT_EQ(replay.endFrame, 8);
}
