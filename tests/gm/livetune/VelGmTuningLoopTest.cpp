// The caller of the snapshot loop: it measures, applies and goes round until the live tune settles.
#include "gm/livetune/VelGmTuningLoop.h"

#include <gtest/gtest.h>

#include "tests/gm/livetune/LiveTuneFixture.h"

namespace {

using ZintarGM::VelGmTuningLoop;

class VelGmTuningLoopTest : public ck::test::LiveTuneFixture {
 protected:
  void SetUp() override {
    LiveTuneFixture::SetUp();
    platform::Screen::Reset();
  }
};

TEST_F(VelGmTuningLoopTest, RunsTheLoopToAFinalSettingStoredReportedAndDrawn) {
  StartTracker(R"({"qualitySetting":6})");
  int finishedWith = -1;
  VelGmTuningLoop::Options options;
  options.finished = [&finishedWith](int setting) { finishedWith = setting; };
  VelGmTuningLoop::Start(options);  // before the client is up: it waits for it
  Boot();
  ASSERT_TRUE(VelGmTuningLoop::IsRunning());
  // A steady 64 frames per second: the first snapshot is the baseline, the second reaches the target.
  ASSERT_TRUE(StepUntil([] { return !VelGmTuningLoop::IsRunning(); }, 64));
  EXPECT_TRUE(Tune().IsTuningCompleted);
  EXPECT_EQ(finishedWith, 6);
  EXPECT_EQ(platform::Preferences::GetInt(LiveTune::QualitySettingKey, -1), 6);
  Settle();
  EXPECT_EQ(Tracker().Requests("performance").size(), 1u);
  EXPECT_TRUE(
      Logged("Quality tuning finished: setting 6, 64 fps cap, render scale 0.778 (420 x 747 of 540 x 960)"));
}

TEST_F(VelGmTuningLoopTest, EndsAtOnceWhenThereIsNothingToTune) {
  struct Case {
    const char* name;
    int stored;  // -1: nothing stored
    const char* gameSettings;
    const char* line;
  };
  const Case cases[] = {
      {"tuned on an earlier run", 3, trackerdev::kDefaultGameSettings, "Quality tuning finished: setting 3"},
      {"live tune off", -1, R"({"liveTuneEnabled":false})", "live tune is off for this game or device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Engine::Reset();
    platform::Preferences::DeleteAll();
    LiveTune::Register();
    if (c.stored >= 0) platform::Preferences::SetInt(LiveTune::QualitySettingKey, c.stored);
    StartTracker("{}", c.gameSettings);
    Boot();
    VelGmTuningLoop::Start();
    ASSERT_TRUE(StepUntil([] { return !VelGmTuningLoop::IsRunning(); }));
    EXPECT_TRUE(Logged(c.line));
    EXPECT_FALSE(Logged("Quality tuning: measuring"));
  }
}

}  // namespace
