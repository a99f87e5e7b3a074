// The live tune: where its starting setting comes from, the quick tune, the snapshot loop's decisions
// and the performance report, through the host component, the facade and the local tracker.
#include "gm/livetune/VelGmLiveTune.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/Time.h"
#include "tests/gm/livetune/LiveTuneFixture.h"

namespace {

using ZintarGM::VelGmLiveTune;
using Source = VelGmLiveTune::LiveTuneSource;
using platform::Preferences;
using platform::Screen;

// The rate maps linearly onto the settings as fps * 9 / target + 1, then is rounded and held
// within 1 to 10. So 45 of 60 gives 7.75 and setting 8, while 200 of 60 gives 31 and is held at
// 10. A negative rate and NaN both end at 1, and infinity ends at 10.
TEST(VelGmLiveTuneRules, CalculateQualitySettingScalesTheRateAndRoundsHalvesToEven) {
  struct Case {
    float fps;
    float target;
    int expected;
  };
  const Case cases[] = {
      {45, 60, 8},   // 7.75
      {30, 60, 6},   // 5.5: the even neighbour
      {21, 60, 4},   // 4.15
      {6, 60, 2},    // 1.9
      {0, 60, 1},    // 1
      {50, 60, 8},   // 8.5: the even neighbour
      {60, 60, 10},  // 10
      {200, 60, 10},
      {15, 30, 6},  // 5.5 at the slow devices' target
      {-5, 60, 1},
      {std::numeric_limits<float>::quiet_NaN(), 60, 1},
      {std::numeric_limits<float>::infinity(), 60, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VelGmLiveTune::CalculateQualitySetting(c.fps, c.target), c.expected)
        << c.fps << " of " << c.target;
  }
}

class VelGmLiveTuneTest : public ck::test::LiveTuneFixture {
 protected:
  // The screen is reached through static calls, so its state does not belong to the fixture
  // object. Resetting it after the base set-up gives every test the same starting size, on which
  // the expected render sizes depend.
  void SetUp() override {
    LiveTuneFixture::SetUp();
    Screen::Reset();  // 540 x 960, as a headless game starts
  }

  // Counts what TuningCompleted announces.
  void Watch() {
    // The callback writes into this fixture, so the subscription is held in a member instead of
    // being dropped when Watch returns. Tests call this after Boot and before the first snapshot,
    // so that a completion cannot slip past.
    _completed = Tune().TuningCompleted.SubscribeScoped([this](int setting, int fps, Source source) {
      completions.push_back({setting, fps, source});
    });
  }

  struct Completion {
    int setting;
    int fps;
    Source source;
  };
  std::vector<Completion> completions;

 private:
  // Declared after completions on purpose: members are destroyed in reverse order, so the
  // subscription goes first and its callback cannot reach a vector that is already gone.
  platform::Subscription _completed;
};

TEST_F(VelGmLiveTuneTest, QuickTuneKeepsFullQualityWhenFastEnoughAndScalesTheResolutionWhenNot) {
  struct Case {
    double fps;
    const char* line;
    int setting;
    int renderWidth;
    int renderHeight;
  };
  // 50 frames per second counts as fast enough and stays at 10, although the formula alone would
  // give 8.5 and so setting 8. The formula is used just for the slower row.
  const Case cases[] = {
      {50, "Average FPS: 50, No need to QuickTune!", 10, 540, 960},
      // 30 * 9 / 60 + 1 = 5.5 -> 6; the host scales the picture to 14/18 of 540 x 960.
      {30, "QuickTune is finished. Average FPS: 30, QualitySetting: 6", 6, 420, 747},
  };
  // Each pass is a fresh install. The preferences are emptied because a stored setting would win
  // over the quick tune, and the tracker is stopped at the end because the next pass starts its
  // own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    platform::Engine::Reset();
    Preferences::DeleteAll();
    LiveTune::Register();
    StartTracker();
    Boot(c.fps);
    EXPECT_TRUE(Logged("Server did NOT return any QualitySetting"));
    EXPECT_TRUE(Logged(c.line));
    EXPECT_EQ(Tune().CurrentQualitySetting(), c.setting);
    // The quick tune applies a setting but leaves the tuning open, so the snapshot loop can still
    // refine it.
    EXPECT_FALSE(Tune().IsTuningCompleted);
    EXPECT_EQ(Screen::RenderWidth(), c.renderWidth);
    EXPECT_EQ(Screen::RenderHeight(), c.renderHeight);
    EXPECT_EQ(Screen::Width(), 540) << "the picture keeps its size";
    EXPECT_FALSE(Preferences::HasKey(LiveTune::QualitySettingKey)) << "a quick tune is not a final setting";
    Tracker().Stop();
  }
}

// The server offers 8 in every pass, so a result of 8 would mean that the stored setting had lost.
TEST_F(VelGmLiveTuneTest, AStoredSettingWinsCountsEvenAtZeroAndIsClampedWhenApplied) {
  struct Case {
    int stored;
    int applied;
    float renderScale;
  };
  // The render scale is (setting + 8) / 18: setting 1 gives 9/18 = 0.5, 4 gives 12/18 and 10 gives
  // 1. The stored 0 shows that the presence of the key decides, not its value; it is then raised
  // to 1, as 12 is lowered to 10.
  const Case cases[] = {{0, 1, 0.5f}, {4, 4, 12.0f / 18}, {12, 10, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    platform::Engine::Reset();
    LiveTune::Register();
    Preferences::SetInt(LiveTune::QualitySettingKey, c.stored);
    StartTracker(R"({"qualitySetting":8})");
    Boot();
    // The log line carries the number as stored, before clamping: for 12 it says 12 while the
    // current setting is 10.
    EXPECT_TRUE(Logged("Local Config will be applied. QualitySetting: " + std::to_string(c.stored)));
    EXPECT_FALSE(Logged("Received QualitySetting from Server"));
    EXPECT_TRUE(Tune().IsTuningCompleted);
    EXPECT_EQ(Tune().CurrentQualitySetting(), c.applied);
    EXPECT_NEAR(Screen::RenderScale(), c.renderScale, 1e-3);
    // A stored setting is final, so there is nothing left for the snapshot loop to do.
    EXPECT_FALSE(Tune().CanBeTuned());
    Tracker().Stop();
  }
}

TEST_F(VelGmLiveTuneTest, TheServersSettingIsAppliedAndAMalformedOneFallsBackToTheQuickTune) {
  struct Case {
    const char* extras;
    // Every row fills this in, and the check below dereferences it without testing, so a row with
    // no line would need that check changed too.
    std::optional<const char*> line;
    int setting;
    Source source;
  };
  // A number inside a string is accepted, even with blanks around it, but 4.5 is refused and not
  // rounded. The malformed rows end at 10 because the quick tune finds the rate of a plain Boot()
  // fast enough, and their source stays None.
  const Case cases[] = {
      {R"({"qualitySetting":4})", "Received QualitySetting from Server. QualitySetting: 4", 4,
       Source::Remote},
      {R"({"qualitySetting":" 7 "})", "Received QualitySetting from Server. QualitySetting: 7", 7,
       Source::Remote},
      {R"({"qualitySetting":"high"})", "Server returned MALFORMED QualitySetting", 10, Source::None},
      {R"({"qualitySetting":4.5})", "Server returned MALFORMED QualitySetting", 10, Source::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extras);
    platform::Engine::Reset();
    Preferences::DeleteAll();
    LiveTune::Register();
    StartTracker(c.extras);
    Boot();
    EXPECT_TRUE(Logged(*c.line));
    EXPECT_EQ(Tune().CurrentQualitySetting(), c.setting);
    EXPECT_EQ(Tune().Source(), c.source);
    EXPECT_FALSE(Tune().IsTuningCompleted) << "a server's setting may still be refined";
    // Compared as two booleans, so it checks both directions: the quick tune starts for the
    // malformed rows and does not start when the server's setting was usable.
    EXPECT_EQ(Logged("QuickTune is started"), c.source == Source::None);
    Tracker().Stop();
  }
}

TEST_F(VelGmLiveTuneTest, WithLiveTuneSwitchedOffNothingIsApplied) {
  // One switch is off in each pass: false stores 0 on the device and leaves the server's settings
  // at their default, true leaves the device alone and has the server send the switch as off.
  // Either one is enough to disable the tune.
  for (const bool deviceSwitch : {false, true}) {
    SCOPED_TRACE(deviceSwitch ? "server's switch off" : "device's switch off");
    platform::Engine::Reset();
    Preferences::DeleteAll();
    LiveTune::Register();
    if (!deviceSwitch) Preferences::SetInt(LiveTune::LiveTuneEnabledKey, 0);
    // The server still sends setting 3, so ignoring a switch would show up as setting 3 and a
    // render scale of 11/18 instead of 10 and 1.
    StartTracker(R"({"qualitySetting":3})", deviceSwitch ? R"({"liveTuneEnabled":false,"trackProgress":true})"
                                                         : trackerdev::kDefaultGameSettings);
    Boot();
    EXPECT_FALSE(Tune().IsLiveTuneEnabled());
    EXPECT_EQ(Tune().CurrentQualitySetting(), 10);
    EXPECT_FLOAT_EQ(Screen::RenderScale(), 1.0f);
    EXPECT_FALSE(Tune().CanBeTuned());
    EXPECT_TRUE(Logged("LiveTune is DISABLED"));
    Tracker().Stop();
  }
}

// One row of the snapshot loop: the server's starting setting, the frame rates of the snapshots
// taken one after another (each followed by ApplyResult), and what the last ApplyResult did.
struct LoopRow {
  // Also becomes the suffix of the test's name, so it must be unique among the rows and hold only
  // letters and digits.
  const char* name;
  const char* extras;
  std::vector<double> snapshots;
  const char* line;
  int setting;
  bool completed;
  // Text that must be absent. It is needed where the expected line is also the beginning of a
  // longer message: "Target FPS is reached" would match the "too big difference" case as well.
  const char* notLine = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoopRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const LoopRow& row, std::ostream* out) {
  *out << row.name;
}

class VelGmLiveTuneLoopTest : public VelGmLiveTuneTest, public ::testing::WithParamInterface<LoopRow> {};

TEST_P(VelGmLiveTuneLoopTest, ApplyResultDecides) {
  const LoopRow& row = GetParam();
  StartTracker(row.extras);
  Boot();
  Watch();
  // Every snapshot is applied before the next is taken, since a new snapshot is refused while an
  // earlier result is waiting.
  for (double fps : row.snapshots) {
    SnapshotAt(fps);
    Tune().ApplyResult();
  }
  EXPECT_TRUE(Logged(row.line));
  if (row.notLine != nullptr) {
    EXPECT_FALSE(Logged(row.notLine));
  }
  EXPECT_EQ(Tune().CurrentQualitySetting(), row.setting);
  EXPECT_EQ(Tune().IsTuningCompleted, row.completed);
  // Gives the performance report time to reach the tracker before the requests are counted.
  Settle();
  EXPECT_EQ(completions.size(), row.completed ? 1u : 0u) << "TuningCompleted is raised once, on completion";
  EXPECT_EQ(Tracker().Requests("performance").size(), row.completed ? 1u : 0u);
  if (row.completed) {
    EXPECT_EQ(Preferences::GetInt(LiveTune::QualitySettingKey, -1), row.setting);
    EXPECT_EQ(completions[0].setting, row.setting);
    EXPECT_EQ(platform::Time::TargetFrameRate(), completions[0].fps) << "the measured rate becomes the cap";
  } else {
    EXPECT_FALSE(Preferences::HasKey(LiveTune::QualitySettingKey));
    // While the tuning is open the cap stays at the target: in the Baseline row 64 was measured,
    // yet the cap is not moved to it.
    EXPECT_EQ(platform::Time::TargetFrameRate(), Tune().TargetFps());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VelGmLiveTuneLoopTest,
    ::testing::Values(
        // The first snapshot after a server's setting is only a baseline.
        LoopRow{"Baseline",
                R"({"qualitySetting":10})",
                {64},
                "Config applied but previous snapshot is NOT available. Wait for next capture.",
                10,
                false},
        LoopRow{"TargetReached",
                R"({"qualitySetting":10})",
                {64, 64},
                "Target FPS is reached",
                10,
                true,
                "But There was too big difference"},
        // After a quick tune the first snapshot has no previous one: a big rise does not count.
        LoopRow{"TargetReachedWithoutPrevious",
                "{}",
                {64},
                "Target FPS is reached",
                10,
                true,
                "But There was too big difference"},
        // 30 -> 59 at setting 6 (previous 10): the midpoint 8 is tried.
        LoopRow{"TooBigARise",
                R"({"qualitySetting":6})",
                {30, 59},
                "Target FPS is reached. But There was too big difference try higher value",
                8,
                false},
        LoopRow{"NothingChanged",
                R"({"qualitySetting":10})",
                {50, 50},
                "Nothing changed on last try, stay! targetFrameRate:50",
                10,
                true},
        // 10 -> 6 and a drop of a third of the target: midpoint 8.
        LoopRow{"GoneTooBadMidpoint",
                R"({"qualitySetting":6})",
                {50, 30},
                "Gone too bad, try lower value",
                8,
                false},
        // The midpoint of 10 and 10 is the current setting: one step down instead.
        LoopRow{"GoneTooBadOneStep",
                R"({"qualitySetting":10})",
                {50, 30},
                "Gone too bad, try lower value",
                9,
                false},
        // 30 -> 40 at 10: 40 * 9 / 60 + 1 = 7.
        LoopRow{"GotBetter", R"({"qualitySetting":10})", {30, 40}, "Got better", 7, false},
        // 18 frames per second: the target drops to 30 before the ratio is taken (18 / 30).
        LoopRow{"SlowDevice", R"({"qualitySetting":10})", {18, 18}, "FpsToTarget: 0.6,", 10, true},
        // 64 at 10, 40 at 10 (too bad: down to 9), 36 at 9 (a little bad: back to 10, which has a sample):
        // the loop rule finishes with the best sample, and the branch does not finish a second time.
        LoopRow{"GoneALittleBadFinishesOnce",
                R"({"qualitySetting":10})",
                {64, 40, 36},
                "## BEST SAMPLE: QualitySetting: 10, FPS: 64",
                10,
                true}),
    [](const ::testing::TestParamInfo<LoopRow>& info) { return std::string(info.param.name); });

TEST_F(VelGmLiveTuneTest, SlowDevicesAimAtThirtyFromThenOn) {
  StartTracker(R"({"qualitySetting":10})");
  Boot();
  SnapshotAt(18);
  Tune().ApplyResult();
  SnapshotAt(18);
  Tune().ApplyResult();
  // Target and cap are separate values. The target has dropped to 30 for good, while the cap is
  // the 18 that was measured when the second, equal rate ended the tuning.
  EXPECT_EQ(Tune().TargetFps(), 30);
  EXPECT_EQ(platform::Time::TargetFrameRate(), 18);
}

TEST_F(VelGmLiveTuneTest, ApplyResultNeedsASnapshotAndNothingFollowsTheFinalSetting) {
  StartTracker(R"({"qualitySetting":10})");
  Boot();
  Tune().ApplyResult();
  EXPECT_TRUE(Logged("No Snapshot to Apply"));
  SnapshotAt(64);
  // The snapshot at 64 has not been applied yet, so this one is turned away and cannot replace it.
  Tune().TakeSnapshot(1);
  EXPECT_TRUE(Logged("There is unapplied results. Snapshot will NOT be taken"));
  // The pending result becomes the baseline for the server's setting; the next one at the same
  // rate reaches the target and completes the tuning.
  Tune().ApplyResult();
  SnapshotAt(64);
  Tune().ApplyResult();
  ASSERT_TRUE(Tune().IsTuningCompleted);
  // Emptied so that the count below covers just the two calls that follow, one refusal from each.
  log->Clear();
  Tune().ApplyResult();
  Tune().TakeSnapshot(1);
  size_t refusals = 0;
  for (const auto& line : log->Lines())
    refusals += line.text.find("Tuning is already completed") != std::string::npos;
  EXPECT_EQ(refusals, 2u);
  EXPECT_FALSE(Tune().IsSampling());
  Settle();
  EXPECT_EQ(Tracker().Requests("performance").size(), 1u);
}

TEST_F(VelGmLiveTuneTest, ThePerformanceReportCarriesTheEnvelopeAndTheFiguresInOrder) {
  platform::DeviceFacts facts;
  facts.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
  facts.model = "Bench";
  facts.uniqueId = "aaaabbbbccccddddaaaabbbbccccdddd";
  // Set before the client boots, so the report holds these fixed facts and not those of the
  // machine running the test.
  platform::Device::OverrideFacts(facts);
  StartTracker(R"({"qualitySetting":6})");
  Boot();
  Watch();
  SnapshotAt(50);  // the initial rate: the first snapshot's
  Tune().ApplyResult();
  SnapshotAt(50);
  Tune().ApplyResult();
  ASSERT_TRUE(Tune().IsTuningCompleted);
  Settle();

  const auto reports = Tracker().Requests("performance");
  ASSERT_EQ(reports.size(), 1u);
  // An ordered list of pairs, so a field that is added, missing or moved fails the comparison.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"clientApiVersion", "1.2"},
      {"secretKey", "s3cret-key"},
      {"gameId", "7"},
      {"deviceModel", "Bench"},
      {"deviceOs", "Debian GNU/Linux 12 (bookworm)"},
      {"qualitySetting", "6"},
      {"initialFps", "50"},
      {"finalFps", "50"}};
  EXPECT_EQ(reports[0].fields, expected);
  EXPECT_TRUE(Logged("Performance report is sent!"));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].source, Source::Remote) << "the final setting is the one received";

  // A rejection is logged with the status and the body; nothing is retried and the setting stays.
  trackerdev::EndpointFault rejected;
  rejected.httpStatus = 503;
  rejected.body = "busy";
  Tracker().SetFault("performance", rejected);
  // Called directly, because a completed tuning sends no further report of its own accord.
  Tune().ReportPerformance(6, 50, 50);
  Settle();
  EXPECT_TRUE(Logged("Performance report REJECTED! responseCode: 503 errorCode: busy"));
  // The condition is false throughout, so the frames run to the limit and a retry would have time
  // to appear. The two requests counted next are the accepted report and the rejected one.
  StepUntil([] { return false; }, 60, 0.2);
  EXPECT_EQ(Tracker().Requests("performance").size(), 2u);
  EXPECT_EQ(Preferences::GetInt(LiveTune::QualitySettingKey, -1), 6);
}

}  // namespace
