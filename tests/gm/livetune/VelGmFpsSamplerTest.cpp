// The frame-rate sampler: its statistics, and samplings driven through the real frame loop on a
// manual clock.
#include "gm/livetune/VelGmFpsSampler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gm/routines/CoroutineController.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "tests/support/EngineFixture.h"

namespace {

using ZintarGM::VelGmFpsSampler;

double Identity(float value) {
  return value;
}

std::vector<float> Kept(const std::vector<float>& readings) {
  std::vector<float> kept;
  for (float value : VelGmFpsSampler::SkipOutliers(readings, 1.0, Identity)) kept.push_back(value);
  return kept;
}

TEST(VelGmFpsSamplerStatistics, OutliersBeyondOneDeviationAreDroppedAndTheBoundaryIsKept) {
  struct Case {
    const char* name;
    std::vector<float> readings;
    double deviation;
    std::vector<float> kept;
  };
  const Case cases[] = {
      {"all equal: sigma 0 keeps everything", {50, 50, 50}, 0.0, {50, 50, 50}},
      {"two readings lie exactly one sigma away", {30, 60}, 15.0, {30, 60}},
      {"one slow frame among steady ones", {60, 60, 60, 10}, 21.650635, {60, 60, 60}},
      {"a single reading", {42}, 0.0, {42}},
      {"nothing", {}, 0.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(VelGmFpsSampler::StandardDeviation(c.readings, Identity), c.deviation, 1e-5);
    EXPECT_EQ(Kept(c.readings), c.kept);
  }
}

TEST(VelGmFpsSamplerStatistics, WorksOnAnyElementThroughItsSelectorAndLooksAtTheSequenceWhenIterated) {
  struct Frame {
    std::string name;
    double fps;
  };
  std::vector<Frame> frames = {{"a", 60}, {"b", 60}, {"c", 60}};
  auto fps = [](const Frame& frame) { return frame.fps; };
  auto view = VelGmFpsSampler::SkipOutliers(frames, 1.0, fps);

  // Built before the slow frame arrived, iterated after: the statistics are those of the elements
  // present when iteration starts.
  frames.push_back({"slow", 10});
  std::vector<std::string> names;
  for (const Frame& frame : view) names.push_back(frame.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NEAR(VelGmFpsSampler::StandardDeviation(frames, fps), 21.650635, 1e-5);

  // A wider k keeps the slow frame too.
  names.clear();
  for (const Frame& frame : VelGmFpsSampler::SkipOutliers(frames, 2.0, fps)) names.push_back(frame.name);
  EXPECT_EQ(names.size(), 4u);
}

class VelGmFpsSamplerTest : public ck::test::EngineFixture {
 protected:
  void TearDown() override {
    platform::Time::SetTimeScale(1.0f);
    EngineFixture::TearDown();
  }

  // Runs frames of `seconds` until the sampling has called back; the frames it took, or nothing.
  std::optional<int> RunUntilComplete(double seconds, int maxFrames = 2000) {
    for (int frame = 1; frame <= maxFrames; ++frame) {
      Step(1, seconds);
      if (average) return frame;
    }
    return std::nullopt;
  }

  VelGmFpsSampler::OnComplete Record() {
    return [this](float value) {
      ++calls;
      average = value;
    };
  }

  VelGmFpsSampler sampler;
  std::optional<float> average;
  int calls = 0;
};

TEST_F(VelGmFpsSamplerTest, ReadingsAreRealFrameRatesAndAFrozenGameDoesNotStopThem) {
  for (const float timeScale : {1.0f, 0.0f}) {
    SCOPED_TRACE(timeScale);
    platform::Time::SetTimeScale(timeScale);
    average.reset();
    calls = 0;
    // 30 readings at 15 per second: two seconds at least; with frames of 1/50 s each wait ends on
    // the fourth frame, so 2.4 s.
    sampler.TakeSample(30, 15, Record());
    const auto frames = RunUntilComplete(1.0 / 50);
    ASSERT_TRUE(frames);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(*average, 50.0f, 0.01f);
    EXPECT_EQ(sampler.Snapshots().size(), 30u);
    EXPECT_NEAR(*frames / 50.0, 2.4, 0.05);
  }
}

TEST_F(VelGmFpsSamplerTest, AReadingIsExactWhereTheFrameLengthIs) {
  // 1 / (float)(1/30) would be 29.999998, which a quality table rounding at 5.5 turns into 5, not 6.
  for (const int fps : {30, 60, 50, 24}) {
    SCOPED_TRACE(fps);
    average.reset();
    sampler.TakeSample(5, 10, Record());
    ASSERT_TRUE(RunUntilComplete(1.0 / fps));
    EXPECT_EQ(*average, static_cast<float>(fps));
  }
}

TEST_F(VelGmFpsSamplerTest, SlowFramesNeverEndASamplingEarlyAndASlowOutlierIsDropped) {
  // Frames four times longer than the interval: each wait ends at the next frame boundary, so five
  // readings take at least five frames after the one the manager lets pass.
  sampler.TakeSample(5, 10, Record());
  Step(5, 0.4);
  EXPECT_FALSE(average) << "after " << sampler.Snapshots().size() << " readings";
  const auto more = RunUntilComplete(0.4);
  ASSERT_TRUE(more);
  EXPECT_EQ(sampler.Snapshots().size(), 5u);
  EXPECT_NEAR(*average, 2.5f, 1e-4f);

  // Steady 1/60 s frames with one long hitch: the hitch's reading is not part of the average.
  average.reset();
  sampler.TakeSample(10, 10, Record());
  Step(30, 1.0 / 60);
  Step(1, 0.5);
  ASSERT_TRUE(RunUntilComplete(1.0 / 60));
  EXPECT_NEAR(*std::min_element(sampler.Snapshots().begin(), sampler.Snapshots().end()), 2.0f, 1e-3f);
  EXPECT_NEAR(*average, 60.0f, 0.01f);
}

TEST_F(VelGmFpsSamplerTest, ASecondSamplingWhileOneRunsIsRefusedAndOnlyTheFirstCallerHears) {
  platform::LogCapture log;
  ZintarLog::VelLog::IsDebugModeOn = true;
  EXPECT_FALSE(VelGmFpsSampler::IsSampling());
  sampler.TakeSample(4, 10, Record());
  EXPECT_TRUE(VelGmFpsSampler::IsSampling());
  Step(10, 1.0 / 50);
  ASSERT_FALSE(sampler.Snapshots().empty());
  int secondCalls = 0;
  sampler.TakeSample(100, 10, [&secondCalls](float) { ++secondCalls; });
  EXPECT_TRUE(sampler.Snapshots().empty()) << "the list is cleared all the same";
  EXPECT_TRUE(log.Contains("Coroutine ALREADY exists! Key: VelGmFpsSamplerFpsSampler"));

  ASSERT_TRUE(RunUntilComplete(1.0 / 50));
  Step(2, 1.0 / 50);
  EXPECT_FALSE(VelGmFpsSampler::IsSampling());
  Step(200, 1.0 / 50);
  ZintarLog::VelLog::IsDebugModeOn = false;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(sampler.Snapshots().size(), 4u) << "the running routine fills the cleared list to its own target";
}

}  // namespace
