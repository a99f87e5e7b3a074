// Both loggers share their line format and filtering; the typed tests run each case on both, and the
// last tests cover what only the game's copy has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/log/MarloLog.h"
#include "gm/log/VelLog.h"
#include "platform/log/Log.h"

namespace {

using platform::LogCapture;
using platform::LogChannel;

// The shared cases run on a logger class chosen by the type parameter. Each class brings its own
// level enum, so Levels is taken from the class itself and the tests need not name either one.
template <class Logger>
class LoggerTest : public ::testing::Test {
 protected:
  using Levels = decltype(Logger::DebugLevel);
  // The switch is a static of the logger class, so it outlasts the test; TearDown turns it off
  // again to keep the next test from inheriting it.
  void SetUp() override { Logger::IsDebugModeOn = true; }
  void TearDown() override { Logger::IsDebugModeOn = false; }

  // Every line written by one call of each shared operation, in call order.
  std::vector<platform::LogLine> CallAll(const Logger& logger) {
    // The capture has to exist before the first call and be read before it goes out of scope,
    // hence the lines are returned by value.
    LogCapture capture;
    logger.Debug("d");
    logger.Info("i");
    logger.Warning("w");
    logger.Error("e");
    return capture.Lines();
  }
};

using Loggers = ::testing::Types<ZintarLog::VelLog, MarloLog::VelLog>;
TYPED_TEST_SUITE(LoggerTest, Loggers);

TYPED_TEST(LoggerTest, MasterSwitchOffSilencesEveryThreshold) {
  using Levels = typename TestFixture::Levels;
  // Undoes what SetUp did. The thresholds tried include None, which lets all four calls through
  // when the switch is on.
  TypeParam::IsDebugModeOn = false;
  for (Levels threshold : {Levels::None, Levels::Debug, Levels::Warning, Levels::Error, Levels::Special}) {
    TypeParam logger("A", threshold);
    EXPECT_TRUE(this->CallAll(logger).empty());
  }
}

TYPED_TEST(LoggerTest, ThresholdDecidesWhichCallsWrite) {
  using Levels = typename TestFixture::Levels;
  struct Case {
    Levels threshold;
    std::vector<std::string> lines;
  };
  // A threshold passes its own level and those above it. None filters nothing and behaves like
  // Debug, Exception and Error give the same result for these four calls, and Special silences
  // them all.
  const std::vector<Case> cases = {
      {Levels::None, {"[DEBUG] [A] : d", "[A] : i", "[A] : w", "[A] : e"}},
      {Levels::Debug, {"[DEBUG] [A] : d", "[A] : i", "[A] : w", "[A] : e"}},
      {Levels::Info, {"[A] : i", "[A] : w", "[A] : e"}},
      {Levels::Warning, {"[A] : w", "[A] : e"}},
      {Levels::Exception, {"[A] : e"}},
      {Levels::Error, {"[A] : e"}},
      {Levels::Special, {}},
  };
  for (const Case& c : cases) {
    TypeParam logger("A", c.threshold);
    std::vector<std::string> texts;
    for (const auto& line : this->CallAll(logger)) texts.push_back(line.text);
    EXPECT_EQ(texts, c.lines) << "threshold " << static_cast<int>(c.threshold);
  }
}

TYPED_TEST(LoggerTest, EachLevelGoesToItsChannel) {
  // The Debug threshold lets all four calls write, so the indexes below match the call order in
  // CallAll.
  TypeParam logger("A", TestFixture::Levels::Debug);
  const auto lines = this->CallAll(logger);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].channel, LogChannel::Warning);  // Debug lines use the warning channel
  EXPECT_EQ(lines[1].channel, LogChannel::Info);
  EXPECT_EQ(lines[2].channel, LogChannel::Warning);
  EXPECT_EQ(lines[3].channel, LogChannel::Error);
}

TYPED_TEST(LoggerTest, LineShapeFromComponentNameAndPrefix) {
  struct Case {
    std::string component;
    std::string prefix;
    std::string line;
  };
  // The space after the component belongs to the component, and the prefix adds none. That is why
  // "[VelGm] : done" has a blank before the colon and "[Initialize]: done" has not.
  const std::vector<Case> cases = {
      {"VelGm", "Initialize", "[VelGm] [Initialize]: done"},
      {"VelGm", "", "[VelGm] : done"},
      {"", "Initialize", "[Initialize]: done"},
      {"", "", ": done"},
  };
  for (const Case& c : cases) {
    TypeParam logger(c.component, TestFixture::Levels::Info);
    LogCapture capture;
    logger.Info("done", c.prefix);
    EXPECT_EQ(capture.Texts(LogChannel::Info), std::vector<std::string>{c.line});
  }
}

TYPED_TEST(LoggerTest, ComponentNameReadsDecoratedAndStoresRaw) {
  TypeParam logger("", TestFixture::Levels::Info);
  EXPECT_EQ(logger.ComponentName(), "");
  logger.SetComponentName("VelGmController");
  // The getter adds the brackets and the trailing space; an empty name stays empty. The line below
  // shows a single pair of brackets, so the decorated form is not what gets stored.
  EXPECT_EQ(logger.ComponentName(), "[VelGmController] ");
  LogCapture capture;
  logger.Info("");  // an empty log text still makes a line
  EXPECT_EQ(capture.Texts(LogChannel::Info), std::vector<std::string>{"[VelGmController] : "});
}

TEST(LoggerSwitchTest, EachSwitchSilencesOnlyItsOwnClass) {
  // Both loggers have the same threshold, so only the switches can explain why one line is
  // missing.
  ZintarLog::VelLog client("C", ZintarLog::DebugLevels::Info);
  MarloLog::VelLog game("G", MarloLog::DebugLevels::Info);
  ZintarLog::VelLog::IsDebugModeOn = true;
  MarloLog::VelLog::IsDebugModeOn = false;
  LogCapture capture;
  client.Info("x");
  game.Info("y");
  EXPECT_EQ(capture.Texts(LogChannel::Info), std::vector<std::string>{"[C] : x"});
  // There is no fixture here to restore the static switch, so the test turns it off itself.
  ZintarLog::VelLog::IsDebugModeOn = false;
}

class MarloLogTest : public ::testing::Test {
 protected:
  void SetUp() override { MarloLog::VelLog::IsDebugModeOn = true; }
  void TearDown() override { MarloLog::VelLog::IsDebugModeOn = false; }
};

TEST_F(MarloLogTest, SpecialWritesOnlyAtThresholdSpecialToErrorChannel) {
  using MarloLog::DebugLevels;
  // Even None, which passes the four shared calls, holds Special back.
  for (DebugLevels threshold : {DebugLevels::None, DebugLevels::Debug, DebugLevels::Error}) {
    LogCapture capture;
    MarloLog::VelLog("A", threshold).Special("s");
    EXPECT_TRUE(capture.Lines().empty()) << static_cast<int>(threshold);
  }
  LogCapture capture;
  MarloLog::VelLog("A", DebugLevels::Special).Special("s", "P");
  EXPECT_EQ(capture.Texts(LogChannel::Error), std::vector<std::string>{"[A] [P]: s"});
}

TEST_F(MarloLogTest, ExceptionGoesToExceptionChannelUpToItsThreshold) {
  using MarloLog::DebugLevels;
  {
    // The inner scope ends this capture before the second one starts, so the later check for no
    // lines sees only the call at threshold Error.
    LogCapture capture;
    MarloLog::VelLog("A", DebugLevels::Exception).Exception("boom");
    EXPECT_EQ(capture.Texts(LogChannel::Exception), std::vector<std::string>{"[A] : boom"});
  }
  LogCapture capture;
  MarloLog::VelLog("A", DebugLevels::Error).Exception("boom");
  EXPECT_TRUE(capture.Lines().empty());
}

}  // namespace
