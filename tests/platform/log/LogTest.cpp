/*
 * Checks that log lines reach the current sink, that a LogCapture takes them over for its
 * lifetime, and that lines below the minimum channel are dropped. The sink and the minimum are
 * static, so each test puts back what it changed.
 */
#include "platform/log/Log.h"

#include <gtest/gtest.h>

using platform::Log;
using platform::LogCapture;
using platform::LogChannel;

TEST(Log, CaptureReceivesEachChannelAndRestoresPreviousSink) {
  std::vector<std::string> outer;
  auto previous = Log::SetSink([&](const platform::LogLine& line) { outer.push_back(line.text); });
  {
    LogCapture capture;
    Log::Info("i");
    Log::Warning("w");
    Log::Error("e");
    Log::Exception(std::runtime_error("x"));
    // One line for each call; the exception is logged on its own channel with its message as the
    // text.
    ASSERT_EQ(capture.Lines().size(), 4u);
    EXPECT_EQ(capture.Texts(LogChannel::Exception), std::vector<std::string>{"x"});
    EXPECT_TRUE(capture.Contains(LogChannel::Warning, "w"));
    EXPECT_FALSE(capture.Contains(LogChannel::Info, "w"));
  }
  // The capture has ended, so this goes to the outer sink again. That sink holds this line alone,
  // which shows that the captured ones were not passed on to it.
  Log::Info("after");
  EXPECT_EQ(outer, std::vector<std::string>{"after"});
  Log::SetSink(std::move(previous));
}

TEST(Log, MinimumChannelDropsLowerLines) {
  LogCapture capture;
  Log::SetMinimumChannel(LogChannel::Error);
  Log::Info("dropped");
  Log::Warning("dropped");
  Log::Error("kept");
  // Restored before the checks, so the raised minimum does not reach later tests.
  Log::SetMinimumChannel(LogChannel::Info);
  EXPECT_EQ(capture.Lines().size(), 1u);
  EXPECT_TRUE(capture.Contains("kept"));
}
