#include "app/AppOptions.h"

#include <gtest/gtest.h>

#include <vector>

using curvekick::AppOptions;
using curvekick::AppOptionsError;
using curvekick::AppOptionsParser;
using curvekick::LogLevel;

namespace {

std::variant<AppOptions, AppOptionsError> Parse(std::vector<std::string_view> arguments) {
  return AppOptionsParser::Parse(arguments);
}

AppOptions ParseOk(std::vector<std::string_view> arguments) {
  auto result = Parse(arguments);
  if (auto* error = std::get_if<AppOptionsError>(&result)) ADD_FAILURE() << error->message;
  return std::get_if<AppOptions>(&result) ? std::get<AppOptions>(result) : AppOptions{};
}

}  // namespace

TEST(AppOptions, DefaultsRunUntilQuitWithAWindowAndInfoLogging) {
  const AppOptions options = ParseOk({});
  EXPECT_FALSE(options.showHelp);
  EXPECT_FALSE(options.showVersion);
  EXPECT_FALSE(options.headless);
  EXPECT_TRUE(options.dataDirectory.empty());
  EXPECT_FALSE(options.frames);
  EXPECT_EQ(options.logLevel, LogLevel::Info);
}

TEST(AppOptions, EveryOptionInBothValueForms) {
  const AppOptions spaced =
      ParseOk({"--headless", "--data-dir", "/tmp/ck data", "--frames", "120", "--log-level", "debug"});
  EXPECT_TRUE(spaced.headless);
  EXPECT_EQ(spaced.dataDirectory, "/tmp/ck data");
  EXPECT_EQ(spaced.frames, 120);
  EXPECT_EQ(spaced.logLevel, LogLevel::Debug);

  const AppOptions joined = ParseOk({"--data-dir=rel/dir", "--frames=0", "--log-level=error", "--frames=7"});
  EXPECT_EQ(joined.dataDirectory, "rel/dir");
  EXPECT_EQ(joined.frames, 7) << "the last of a repeated option wins";
  EXPECT_EQ(joined.logLevel, LogLevel::Error);

  EXPECT_TRUE(ParseOk({"--help"}).showHelp);
  EXPECT_TRUE(ParseOk({"-h"}).showHelp);
  EXPECT_TRUE(ParseOk({"--version"}).showVersion);
  EXPECT_EQ(ParseOk({"--log-level", "warning"}).logLevel, LogLevel::Warning);
}

TEST(AppOptions, ErrorsNameTheOptionOrValue) {
  const std::pair<std::vector<std::string_view>, const char*> cases[] = {
      {{"--fullscreen"}, "unknown option '--fullscreen'"},
      {{"-x"}, "unknown option '-x'"},
      {{"level1"}, "unexpected argument 'level1'"},
      {{"--frames"}, "option --frames needs a value"},
      {{"--headless", "--data-dir"}, "option --data-dir needs a value"},
      {{"--frames", "ten"}, "invalid value 'ten' for --frames"},
      {{"--frames", "-5"}, "invalid value '-5' for --frames"},
      {{"--frames=12x"}, "invalid value '12x' for --frames"},
      {{"--frames", "99999999999999999999999"}, "invalid value '99999999999999999999999' for --frames"},
      {{"--frames", "--headless"}, "invalid value '--headless' for --frames"},
      {{"--log-level", "loud"},
       "invalid value 'loud' for --log-level: expected one of debug, info, warning, error"},
      {{"--data-dir="}, "option --data-dir needs a directory"},
      {{"--headless=yes"}, "option --headless takes no value"},
  };
  for (const auto& [arguments, expected] : cases) {
    auto result = Parse(arguments);
    auto* error = std::get_if<AppOptionsError>(&result);
    ASSERT_NE(error, nullptr) << expected;
    EXPECT_NE(error->message.find(expected), std::string::npos) << error->message;
  }
}

TEST(AppOptions, UsageListsEveryOption) {
  const std::string usage = AppOptionsParser::UsageText();
  for (const char* option :
       {"--help", "--version", "--headless", "--data-dir DIR", "--frames N", "--log-level LEVEL"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}
