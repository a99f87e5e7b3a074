// The reporting records and their stored forms: what a preference store written by an earlier
// version holds must read back, and what is written must be what the tracker expects.
#include <gtest/gtest.h>

#include <string>

#include "gm/reporting/AdFormat.h"
#include "gm/reporting/ImpressionDataContainer.h"
#include "gm/reporting/PlayerProgress.h"
#include "gm/reporting/SentSessionDataContainer.h"
#include "gm/utils/SerializableDictionary.h"
#include "platform/serial/JsonRecord.h"
#include "tests/support/EngineFixture.h"

namespace {

using ZintarGM::Models::PlayerProgress;
using ZintarGM::Models::UpdateSession::ImpressionData;
using ZintarGM::Models::UpdateSession::ImpressionDataContainer;
using ZintarGM::Models::UpdateSession::SentSessionData;
using ZintarGM::Models::UpdateSession::SentSessionDataContainer;
using ZintarUtils::Models::AdFormat;
using ProgressDictionary = ZintarUtils::SerializableDictionary<std::string, PlayerProgress>;

// The records read the engine's stopwatch, so these tests need a running engine with a hand-driven
// clock. Passing the time as one frame makes the measured duration exactly the number a test
// gives, which the rounding checks depend on.
class PlayerProgressClock : public ck::test::EngineFixture {
 protected:
  // One frame of exactly `seconds` (the stopwatch reads the frame's real time).
  void Pass(double seconds) { Step(1, seconds); }
};

TEST(PlayerProgressRecord, StoredFormOfTheFinishedDictionary) {
  // The dictionary is stored as two parallel lists, so the key at one position belongs to the
  // value at the same position. The key "L0031" is the name "L003" with status 1 appended.
  const std::string stored =
      R"({"m_keys":["L0031"],"m_values":[{"stepName":"L003","stepCount":2,"stepDuration":95,"status":1}]})";
  ProgressDictionary dictionary;
  ASSERT_TRUE(platform::FromJson(stored, dictionary));
  ASSERT_TRUE(dictionary.ContainsKey("L0031"));
  const PlayerProgress& progress = dictionary.At("L0031");
  EXPECT_EQ(progress.stepName, "L003");
  EXPECT_EQ(progress.stepCount, 2);
  EXPECT_EQ(progress.stepDuration, 95);
  EXPECT_EQ(progress.status, 1);
  EXPECT_EQ(progress.Key(), "L0031");
  // Read back, a record's clock is idle.
  EXPECT_FALSE(progress.IsRunning());
  // Writing the record back must give the same text, which pins the member order and shows that
  // the clock's state is not stored.
  EXPECT_EQ(platform::ToJson(dictionary), stored);
}

TEST(PlayerProgressRecord, KeyIsTheNameFollowedByTheStatus) {
  PlayerProgress gameStart("GameStart");
  gameStart.status = 1;
  EXPECT_EQ(gameStart.Key(), "GameStart1");
  // The status is left untouched here: a new record starts at status 0, so "L012" gives the key
  // "L0120".
  PlayerProgress failed("L012");
  EXPECT_EQ(failed.Key(), "L0120");
}

TEST(PlayerProgressRecord, WholeSecondsRoundHalfToEven) {
  struct Case {
    double seconds;
    int expected;
  };
  // Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. A negative duration is
  // clamped, so -3.0 gives 0 and cannot take seconds off a step.
  for (const Case& c : {Case{0.0, 0}, Case{0.49, 0}, Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4},
                        Case{12.5, 12}, Case{95.2, 95}, Case{-3.0, 0}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(PlayerProgress::RoundSeconds(c.seconds), c.expected);
  }
  // Narrowed to single precision first: 2.5000001 is 2.5 as a float, so it rounds to 2.
  EXPECT_EQ(PlayerProgress::RoundSeconds(2.50000001), 2);
}

TEST_F(PlayerProgressClock, OnlyTimeOutsideAPauseIsBanked) {
  PlayerProgress progress("L001");
  EXPECT_TRUE(progress.IsRunning());
  Pass(2.0);
  progress.Pause();
  Pass(100.0);  // paused: not counted
  progress.Resume();
  Pass(0.5);
  // Banking rounds the 2.0 + 0.5 seconds measured so far to whole seconds, adds them to the record
  // and stops its clock.
  progress.SaveDuration();
  EXPECT_EQ(progress.stepDuration, 2);  // 2.5 s, half to even
  EXPECT_FALSE(progress.IsRunning());   // a banked record stays stopped until resumed

  Pass(30.0);  // stopped: not counted
  progress.Resume();
  Pass(3.5);
  // Finalizing banks the running 3.5 seconds as 4 on top of the stored 2, counts one finished
  // attempt and sets the status that becomes part of the key.
  progress.Finalize(1);
  EXPECT_EQ(progress.stepDuration, 6);  // 2 + 4
  EXPECT_EQ(progress.stepCount, 1);
  EXPECT_EQ(progress.status, 1);
  EXPECT_EQ(platform::ToJson(progress), R"({"stepName":"L001","stepCount":1,"stepDuration":6,"status":1})");
}

TEST(ImpressionRecords, StoredFormUsesOneLetterMembers) {
  ImpressionDataContainer container;
  container.impressionDataList.push_back(ImpressionData("", "NaN", "", 2, 0.0));
  // The sum 0.1 + 0.2 is not exactly 0.3 as a double. It needs all its digits in the text to read
  // back as the same value, so a shortened number would lose revenue precision.
  container.impressionDataList.push_back(ImpressionData("g1", "A", "banner", 1, 0.1 + 0.2));
  const std::string text = platform::ToJson(container);
  EXPECT_EQ(text, R"({"impressionDataList":[{"g":"","n":"NaN","f":"","c":2,"r":0.0},)"
                  R"({"g":"g1","n":"A","f":"banner","c":1,"r":0.30000000000000004}]})");

  ImpressionDataContainer read;
  ASSERT_TRUE(platform::FromJson(text, read));
  ASSERT_EQ(read.impressionDataList.size(), 2u);
  EXPECT_EQ(read.impressionDataList[1].AdNetwork(), "A");
  // The merge key joins network and format with an underscore. An empty format keeps the
  // underscore, so the first entry's key is "NaN_"; "NaN" is ordinary text here, not a number.
  EXPECT_EQ(read.impressionDataList[1].MergeKey(), "A_banner");
  EXPECT_DOUBLE_EQ(read.impressionDataList[1].AdRevenue(), 0.1 + 0.2);
  EXPECT_EQ(read.impressionDataList[0].MergeKey(), "NaN_");
}

TEST(SessionOutbox, EntriesCarryTheImpressionTextAsAnEscapedString) {
  SentSessionDataContainer outbox;
  outbox.SentImpressionDataList().push_back(SentSessionData("42_1700000000", 41, "{}"));
  outbox.SentImpressionDataList().push_back(SentSessionData(
      "42_1700000030", 30, R"({"impressionDataList":[{"g":"","n":"NaN","f":"","c":1,"r":0.0}]})"));
  // The impressions are themselves JSON text held in a string member, so their quotes are escaped
  // once when the outbox is written. The first entry shows the form without impressions, "{}".
  const std::string text = platform::ToJson(outbox);
  EXPECT_EQ(text, R"({"impressionDataList":[{"k":"42_1700000000","d":41,"i":"{}"},)"
                  R"({"k":"42_1700000030","d":30,"i":"{\"impressionDataList\":[{\"g\":\"\",\"n\":\"NaN\",)"
                  R"(\"f\":\"\",\"c\":1,\"r\":0.0}]}"}]})");

  SentSessionDataContainer read;
  ASSERT_TRUE(platform::FromJson(text, read));
  ASSERT_EQ(read.SentImpressionDataList().size(), 2u);
  // Reading removes the escapes again, so the inner text comes back unchanged and can be parsed as
  // its own record.
  EXPECT_EQ(read.SentImpressionDataList()[1].ImpressionData(), outbox.SentImpressionDataList()[1].i);
}

TEST(SessionOutbox, TheEmptyOutboxIsAnEmptyObject) {
  SentSessionDataContainer read;
  // A missing list member is not a read failure; the container just stays empty.
  ASSERT_TRUE(platform::FromJson("{}", read));
  EXPECT_TRUE(read.SentImpressionDataList().empty());
}

TEST(AdFormatNames, NamesAndNumbers) {
  EXPECT_EQ(ZintarUtils::Models::AdFormatName(AdFormat::None), "None");
  EXPECT_EQ(ZintarUtils::Models::AdFormatName(AdFormat::Native), "Native");
  // A number without a name is printed as the number itself, so an unknown format still yields
  // usable text instead of failing.
  EXPECT_EQ(ZintarUtils::Models::AdFormatName(static_cast<AdFormat>(9)), "9");
}

}  // namespace
