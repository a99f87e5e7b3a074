// Session and ad-impression reporting on the real client against the local tracker: the foreground
// clock driven through the host's pause and focus, the outbox and its confirmation, the interval
// report, and the legacy form.
#include "gm/reporting/VelGmSessionReporting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gm/core/UtcClock.h"
#include "gm/reporting/SentSessionDataContainer.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "tests/gm/reporting/ReportingFixture.h"

namespace {

using ZintarGM::VelGmSessionReporting;
using ZintarGM::Models::UpdateSession::ImpressionData;
using ZintarGM::Models::UpdateSession::SentSessionDataContainer;
using ZintarUtils::Models::AdFormat;

// A report posts the outbox to the first endpoint; once accepted, its keys are confirmed through
// the second. Under the legacy settings the third is used in place of both.
constexpr const char* kData = "updateSessionData";
constexpr const char* kSuccess = "updateSessionDataSuccess";
constexpr const char* kLegacy = "updateSession";

// A text that does not parse fails the test but does not stop it, so callers still check the
// number of entries before they index.
SentSessionDataContainer Outbox(const std::string& text) {
  SentSessionDataContainer outbox;
  EXPECT_TRUE(platform::FromJson(text, outbox)) << text;
  return outbox;
}

class VelGmSessionReportingTest : public ck::test::ReportingFixture {
 protected:
  // Only calendar time is frozen. The foreground clock, the retries and the interval still advance
  // with the stepped frames, so durations can be tested while the time available for keys stays
  // the same.
  void SetUp() override {
    ReportingFixture::SetUp();
    // A calendar clock that stands still: every entry falls in the same second of server time.
    ZintarGM::UtcClock::Override([] { return ZintarUtils::CalendarTime(std::chrono::seconds(1700000000)); });
  }

  // Lets the foreground clock reach exactly `seconds`, then raises `event` (delivered in the next
  // frame, whose length is counted too).
  void ForegroundFor(double seconds, void (*event)()) {
    // The first frame stops one frame short, and the frame that delivers the event fills the gap.
    // For 12.5 s with e seconds already counted, it steps 12.5 - e - kFrame and then kFrame. The
    // clock must be running, and the target must lie more than a frame beyond what it has counted.
    Step(1, seconds - Sessions().ClockElapsedSeconds() - kFrame);
    event();
    Step(1, kFrame);
  }
  // Raising pause or resume takes effect in the next stepped frame, which is why the tests step
  // once after Resume before they measure again.
  static void Pause() { platform::Engine::RaisePause(true); }
  static void Resume() { platform::Engine::RaisePause(false); }

  // A missing request gives an empty container. A caller that then uses at(0) throws and fails the
  // test instead of reading past the end.
  SentSessionDataContainer SentOutbox(std::size_t index) {
    auto requests = Requests(kData);
    if (index >= requests.size()) return {};
    return Outbox(Field(requests[index], "sessionData"));
  }
  // The keys of accepted entries whose confirmation has not been answered, joined by commas.
  // Nothing pending reads as an empty string here, but as {} in the outbox.
  static std::string StoredKeys() { return VelGmSessionReporting::UpdatedSessionDataKeyString(); }
  static std::string StoredOutbox() { return VelGmSessionReporting::SentSessionData(); }
  std::string PlayerKey(long seconds) const {
    return std::to_string(ZintarGM::VelGm::PlayerId()) + "_" + std::to_string(seconds);
  }
};

TEST_F(VelGmSessionReportingTest, AStartWithNothingLeftSendsNothingAndStartsTheInterval) {
  StartClient();
  Settle();
  EXPECT_TRUE(Requests(kData).empty());
  // The interval and the clock do not wait for a first accepted report; a start with nothing to
  // send sets them going too.
  EXPECT_TRUE(Sessions().IsIntervalRoutineRunning());
  EXPECT_TRUE(Sessions().IsClockRunning());
  EXPECT_EQ(StoredOutbox(), "{}");
}

TEST_F(VelGmSessionReportingTest, APauseReportsTheForegroundSecondsAndTheKeyIsConfirmed) {
  StartClient();
  Settle();
  ForegroundFor(12.5, &Pause);  // 12.5 s: half to even gives 12
  EXPECT_FALSE(Sessions().IsClockRunning());
  // The entry is in the outbox and the seconds are out of the counter before the request leaves.
  EXPECT_EQ(VelGmSessionReporting::Duration(), 0);
  ASSERT_EQ(Outbox(StoredOutbox()).impressionDataList.size(), 1u);

  // The confirmation follows an accepted report, so once it has arrived the data request is
  // certain to be there for at(0).
  ASSERT_TRUE(StepUntilRequests(kSuccess, 1));
  const auto data = Requests(kData).at(0);
  EXPECT_EQ(FieldNames(data),
            (std::vector<std::string>{"clientApiVersion", "secretKey", "gameId", "playerId", "sessionData"}));
  const std::string key = Outbox(Field(data, "sessionData")).impressionDataList.at(0).k;
  // The impressions travel as JSON text inside the entry, so an entry without any holds the string
  // {} and not a nested object.
  EXPECT_EQ(Field(data, "sessionData"), R"({"impressionDataList":[{"k":")" + key + R"(","d":12,"i":"{}"}]})");
  EXPECT_EQ(key.substr(0, key.find('_')), std::to_string(ZintarGM::VelGm::PlayerId()));
  EXPECT_EQ(Field(Requests(kSuccess).at(0), "keys"), key);
  // The confirmation has no playerId field; the player is named only by the first part of each
  // key.
  EXPECT_EQ(FieldNames(Requests(kSuccess).at(0)),
            (std::vector<std::string>{"clientApiVersion", "secretKey", "gameId", "keys"}));
  Settle();
  EXPECT_EQ(StoredOutbox(), "{}");
  EXPECT_EQ(StoredKeys(), "");
  EXPECT_TRUE(Logged("UpdateSessionDataSuccess successful"));
  EXPECT_TRUE(Sessions().IsIntervalRoutineRunning());
}

TEST_F(VelGmSessionReportingTest, AFailedSendKeepsTheOutboxAndTheNextSendCarriesBothEntries) {
  StartClient();
  Settle();
  // Only the first report fails; the one after the next pause is accepted without the fault being
  // cleared.
  Server().SetFault(kData, StatusFault(500));
  ForegroundFor(5, &Pause);
  ASSERT_TRUE(StepUntilRequests(kData, 1));
  Settle();
  EXPECT_EQ(Errors("ReportSessionForNewMarketing FAILED!\nresponseCode: 500\nerror: \ntext: "), 1u);
  ASSERT_EQ(Outbox(StoredOutbox()).impressionDataList.size(), 1u);

  Resume();
  Step();
  // The new entry holds 3 s and not 8, because the first 5 s left the counter when their entry
  // went into the outbox. The failed send does not put them back.
  ForegroundFor(3, &Pause);
  ASSERT_TRUE(StepUntilRequests(kSuccess, 1));
  const SentSessionDataContainer second = SentOutbox(1);
  ASSERT_EQ(second.impressionDataList.size(), 2u);
  EXPECT_EQ(second.impressionDataList[0].d, 5);
  EXPECT_EQ(second.impressionDataList[1].d, 3);
  // Two entries of one server second still have keys of their own.
  EXPECT_NE(second.impressionDataList[0].k, second.impressionDataList[1].k);
  EXPECT_EQ(Field(Requests(kSuccess).at(0), "keys"),
            second.impressionDataList[0].k + "," + second.impressionDataList[1].k);
  Settle();
  EXPECT_EQ(StoredOutbox(), "{}");
  EXPECT_EQ(StoredKeys(), "");

  // The retry scheduled by the failure finds nothing left to send.
  StepSeconds(10);
  Settle();
  EXPECT_EQ(Requests(kData).size(), 2u);
}

TEST_F(VelGmSessionReportingTest, AConfirmationClearsOnlyTheKeysItCarried) {
  StartClient();
  Settle();
  // The held answer keeps the first confirmation open while a second report is made, so two keys
  // are stored by the time it comes.
  Server().SetFault(kSuccess, DelayFault(1.0));
  ForegroundFor(4, &Pause);
  ASSERT_TRUE(StepUntil([&] { return Requests(kSuccess).size() == 1; }));  // in flight, answer delayed
  const std::string first = StoredKeys();

  Resume();
  Step();
  ForegroundFor(2, &Pause);
  // The request count rises when the tracker receives the report, but its key is stored only once
  // the answer is handled. Waiting for the count alone could read the keys too early.
  ASSERT_TRUE(StepUntil([&] { return Requests(kData).size() == 2 && StoredKeys() != first; }));
  const std::string second = SentOutbox(1).impressionDataList.at(0).k;
  EXPECT_EQ(StoredKeys(), first + "," + second);

  // The first confirmation answers: only its own key goes.
  ASSERT_TRUE(StepUntil([] { return platform::HttpClient::InFlightCount() == 0; }));
  Settle();
  EXPECT_EQ(StoredKeys(), second);

  // The next accepted send confirms it together with its own.
  Resume();
  Step();
  ForegroundFor(2, &Pause);
  // The second key got no confirmation of its own while the first was open. The request at index 1
  // is the one made after the third report, and it carries both remaining keys.
  ASSERT_TRUE(StepUntilRequests(kSuccess, 2));
  const std::string third = SentOutbox(2).impressionDataList.at(0).k;
  EXPECT_EQ(Field(Requests(kSuccess).at(1), "keys"), second + "," + third);
  Settle();
  EXPECT_EQ(StoredKeys(), "");
}

TEST_F(VelGmSessionReportingTest, EveryThirtySecondsOfGameTimeAReportIsMade) {
  StartClient();
  Settle();
  // 29 s stays below the interval of 30, and the 1.5 s that follow take it to 30.5.
  StepSeconds(29);
  EXPECT_TRUE(Requests(kData).empty());
  StepSeconds(1.5);
  ASSERT_TRUE(StepUntilRequests(kData, 1));
  EXPECT_TRUE(Logged("Interval arrived. Send Session Data!"));
  // The exact second depends on the frames stepped around the interval, so the check allows a
  // range.
  const int seconds = SentOutbox(0).impressionDataList.at(0).d;
  EXPECT_GE(seconds, 29);
  EXPECT_LE(seconds, 31);
  Settle();
  // Restarted after the accepted send, with the clock running again.
  EXPECT_TRUE(Sessions().IsIntervalRoutineRunning());
  EXPECT_TRUE(Sessions().IsClockRunning());
}

TEST_F(VelGmSessionReportingTest, FocusLostThenPauseIsOneReportAndBackgroundTimeIsNotCounted) {
  StartClient();
  Settle();
  // Losing focus already ends the foreground at 4 s and makes the report. The pause that follows
  // finds the clock stopped and must add neither a second report nor an error entry.
  ForegroundFor(4, [] { platform::Engine::RaiseFocus(false); });
  Pause();
  Step();
  ASSERT_TRUE(StepUntilRequests(kSuccess, 1));
  EXPECT_EQ(SentOutbox(0).impressionDataList.at(0).d, 4);
  EXPECT_EQ(Requests(kData).size(), 1u);

  // 40 s in the background with frames still running: the interval report takes nothing and does
  // not restart the clock.
  StepSeconds(40);
  Settle();
  EXPECT_EQ(Requests(kData).size(), 1u);
  EXPECT_FALSE(Sessions().IsClockRunning());

  Resume();
  platform::Engine::RaiseFocus(true);
  Step();
  EXPECT_TRUE(Sessions().IsClockRunning());
  // A report of 5 s shows that none of the 40 s was added when the clock started again.
  ForegroundFor(5, &Pause);
  ASSERT_TRUE(StepUntilRequests(kData, 2));
  EXPECT_EQ(SentOutbox(1).impressionDataList.at(0).d, 5);
}

TEST_F(VelGmSessionReportingTest, AReportWithoutSecondsSendsNothing) {
  StartClient();
  Settle();
  // This report empties the counter, so the short foreground below stands alone and is not added
  // to earlier seconds.
  ForegroundFor(3, &Pause);
  ASSERT_TRUE(StepUntilRequests(kSuccess, 1));
  Settle();
  Resume();
  Step();
  Pause();  // a frame of foreground: rounds to 0 s
  Step();
  EXPECT_EQ(Errors("Duration can NOT be lower than 1!"), 1u);
  Settle();
  EXPECT_EQ(Requests(kData).size(), 1u);
  // A refused report must not end the interval routine, or later play would go unreported until
  // something else started it.
  EXPECT_TRUE(Sessions().IsIntervalRoutineRunning());
}

TEST_F(VelGmSessionReportingTest, ImpressionsMergeByNetworkAndFormatAndTravelWithTheEntry) {
  StartClient();
  Settle();
  struct Invalid {
    AdFormat format;
    const char* name;
  };
  // Neither format can be counted: each logs one error with its name, and the stored impressions
  // stay at {}.
  for (const Invalid& c : {Invalid{AdFormat::Native, "Native"}, Invalid{AdFormat::None, "None"}}) {
    Reporting().SaveAdWatched(c.format);
    EXPECT_EQ(Errors(std::string("Enter a valid AdFormat! Current AdFormat: ") + c.name), 1u);
  }
  EXPECT_EQ(VelGmSessionReporting::RawImpressionData(), "{}");

  // The group is no part of the merge: the second call, with group "other", joins the entry that
  // the first made under "grp". The revenues are added as doubles, so 0.1 and 0.2 give
  // 0.30000000000000004.
  Reporting().SaveAdWatched(ImpressionData("grp", "A", "banner", 1, 0.1));
  Reporting().SaveAdWatched(ImpressionData("other", "A", "banner", 1, 0.2));
  Reporting().SaveAdWatched(AdFormat::Banner);
  Reporting().SaveAdWatched(AdFormat::RewardedVideo);
  EXPECT_EQ(Sessions().BannerCount(), 1);
  EXPECT_EQ(Sessions().RewardedCount(), 1);
  // The two calls that give only a format share one entry, with network NaN, an empty format and a
  // count of 2. Banner and rewarded video are told apart only by the separate counters.
  const std::string raw = R"({"impressionDataList":[{"g":"grp","n":"A","f":"banner","c":2,)"
                          R"("r":0.30000000000000004},{"g":"","n":"NaN","f":"","c":2,"r":0.0}]})";
  EXPECT_EQ(VelGmSessionReporting::RawImpressionData(), raw);
  EXPECT_TRUE(Logged("Ad Watch is count"));
  Reporting().UpdateEstimatedAdRevenue(1.5, AdFormat::Banner);
  EXPECT_TRUE(Logged("Can not update estimated ad revenues because legacy marketing is not enabled!"));
  EXPECT_EQ(Sessions().EstimatedBannerRevenue(), 0.0);

  ForegroundFor(2, &Pause);
  ASSERT_TRUE(StepUntilRequests(kData, 1));
  // The stored impressions move into the entry as they stand and the store starts over, so no
  // impression is reported twice.
  EXPECT_EQ(SentOutbox(0).impressionDataList.at(0).i, raw);
  EXPECT_EQ(VelGmSessionReporting::RawImpressionData(), "{}");
}

TEST_F(VelGmSessionReportingTest, WhatARunLeftIsReportedOrMergedAfterARestart) {
  StartClient();
  Settle();
  // With -1 the fault stays until it is cleared, so no retry can empty the outbox before the
  // restart.
  Server().SetFault(kData, StatusFault(500, -1));
  Reporting().SaveAdWatched(ImpressionData("", "A", "banner", 1, 0.25));
  ForegroundFor(6, &Pause);  // an entry that stays in the outbox
  Settle();
  Resume();
  Step();
  // The first impression left with the 6 s entry. This one belongs to no entry yet and has to
  // survive the restart, where 0.25 and the later 0.5 make 0.75 with a count of 2.
  Reporting().SaveAdWatched(ImpressionData("", "A", "banner", 1, 0.25));

  // Offline after a restart: the impression of this run merges with the one the last run left.
  SetOnline(false);
  Restart({}, false);
  Step(2);
  Reporting().SaveAdWatched(ImpressionData("", "A", "banner", 1, 0.5));
  EXPECT_EQ(VelGmSessionReporting::RawImpressionData(),
            R"({"impressionDataList":[{"g":"","n":"A","f":"banner","c":2,"r":0.75}]})");

  // Online again: the start-up report sends the old entry with a new one for what was left.
  Server().ClearFaults();
  // Clearing the earlier requests makes index 0 the start-up report. It has to happen before the
  // client goes online.
  Server().ClearRequests();
  SetOnline(true);
  ASSERT_TRUE(StepUntilRequests(kSuccess, 1));
  const SentSessionDataContainer sent = SentOutbox(0);
  ASSERT_EQ(sent.impressionDataList.size(), 2u);
  EXPECT_EQ(sent.impressionDataList[0].d, 6);
  EXPECT_EQ(sent.impressionDataList[1].i,
            R"({"impressionDataList":[{"g":"","n":"A","f":"banner","c":2,"r":0.75}]})");
  Settle();
  EXPECT_EQ(StoredOutbox(), "{}");
}

TEST_F(VelGmSessionReportingTest, AnEntryTheTrackerTookIsNotSentAgainAfterACrash) {
  // What a process killed between storing the accepted keys and rewriting the outbox leaves.
  platform::Preferences::SetString(VelGmSessionReporting::_sentImpressionDataKey,
                                   R"({"impressionDataList":[{"k":"1_1699999990","d":4,"i":"{}"},)"
                                   R"({"k":"1_1699999995","d":7,"i":"{}"}]})");
  platform::Preferences::SetString(VelGmSessionReporting::_updatedSessionDataKeys, "1_1699999990");
  StartClient();
  ASSERT_TRUE(StepUntilRequests(kSuccess, 1));
  const SentSessionDataContainer sent = SentOutbox(0);
  ASSERT_EQ(sent.impressionDataList.size(), 1u);
  EXPECT_EQ(sent.impressionDataList[0].k, "1_1699999995");
  // The old key was accepted but never confirmed, so it goes along with the new one although its
  // entry was not sent again.
  EXPECT_EQ(Field(Requests(kSuccess).at(0), "keys"), "1_1699999990,1_1699999995");
  Settle();
  EXPECT_EQ(StoredOutbox(), "{}");
  EXPECT_EQ(StoredKeys(), "");
}

TEST_F(VelGmSessionReportingTest, LegacyMarketingPostsCountersAndTruncatedRevenueAndStartsOver) {
  // The settings have to be in place before the client starts, since they decide between the
  // interval report and the legacy form.
  UseTracker(kLegacySettings);
  StartClient();
  Settle();
  EXPECT_FALSE(Sessions().IsIntervalRoutineRunning());
  Reporting().SaveAdWatched(AdFormat::Banner);
  Reporting().SaveAdWatched(AdFormat::Banner);
  Reporting().SaveAdWatched(AdFormat::RewardedVideo);
  // Revenue is added up first and cut to a whole number only when sent: 0.5 and 0.4 give 0.9, sent
  // as 0, and 1.99 is sent as 1. Nothing is rounded up.
  Reporting().UpdateEstimatedAdRevenue(0.5, AdFormat::Banner);
  Reporting().UpdateEstimatedAdRevenue(0.4, AdFormat::Banner);
  Reporting().UpdateEstimatedAdRevenue(1.99, AdFormat::Interstitial);
  Reporting().UpdateEstimatedAdRevenue(2.0, AdFormat::Native);  // counted nowhere
  EXPECT_TRUE(Logged("Updated estimated ad revenue for Interstitial by 1.99"));

  ForegroundFor(3, &Pause);
  ASSERT_TRUE(StepUntilRequests(kLegacy, 1));
  const auto request = Requests(kLegacy).at(0);
  // Views and revenue are counted apart: interstitials report revenue 1 with no view, and banners
  // two views with revenue 0.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"duration", "3"},          {"rewardedWatched", "1"},  {"interstitialWatched", "0"},
      {"bannerWatched", "2"},     {"estBannerRevenue", "0"}, {"estInterstitialRevenue", "1"},
      {"estRewardedRevenue", "0"}};
  EXPECT_EQ(FieldNames(request),
            (std::vector<std::string>{"clientApiVersion", "secretKey", "gameId", "playerId", "duration",
                                      "rewardedWatched", "interstitialWatched", "bannerWatched",
                                      "estBannerRevenue", "estInterstitialRevenue", "estRewardedRevenue"}));
  for (const auto& [name, value] : expected) EXPECT_EQ(Field(request, name.c_str()), value) << name;
  EXPECT_EQ(Sessions().BannerCount(), 0);
  EXPECT_EQ(Sessions().EstimatedInterstitialRevenue(), 0.0);
  EXPECT_EQ(VelGmSessionReporting::Duration(), 0);
  EXPECT_EQ(VelGmSessionReporting::RawImpressionData(), "{}");
  EXPECT_TRUE(Requests(kData).empty());

  // Nothing counted since: refused.
  Resume();
  Step();
  Pause();
  Step();
  EXPECT_EQ(Errors("Duration can NOT be lower than 1!"), 1u);
  Settle();
  EXPECT_EQ(Requests(kLegacy).size(), 1u);
}

}  // namespace
