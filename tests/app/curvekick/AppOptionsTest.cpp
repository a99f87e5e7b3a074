/*
 * Pins down how command lines become AppOptions or an AppOptionsError. Parse hands the arguments
 * to the parser as they are, and ParseOk unwraps the result for lines that must be accepted. The
 * tests cover the defaults, both ways of giving a value, the message for each kind of refused
 * input, and the usage text. Messages and usage are matched as substrings, so text around the
 * expected part may change freely.
 */
#include "app/AppOptions.h"

#include <gtest/gtest.h>

#include <vector>

using curvekick::AppOptions;
using curvekick::AppOptionsError;
using curvekick::AppOptionsParser;
using curvekick::LogLevel;

namespace {

// Taking a vector by value lets tests write braced lists. The views point at string literals, so
// they stay valid through the parse and after it.
std::variant<AppOptions, AppOptionsError> Parse(std::vector<std::string_view> arguments) {
  return AppOptionsParser::Parse(arguments);
}

// Returns a value, so it cannot use ASSERT, which needs a void function. On an error it records a
// failure with the parser's message and hands back default options, so the caller's checks still
// run instead of std::get throwing.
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
  // False here means that no value was given, which differs from a given 0: --frames=0 is a valid
  // argument.
  EXPECT_FALSE(options.frames);
  EXPECT_EQ(options.logLevel, LogLevel::Info);
  EXPECT_TRUE(options.screenshot.empty());
  EXPECT_FALSE(options.level);
  EXPECT_FALSE(options.window);
  EXPECT_EQ(options.renderScale, 1.0f);
  EXPECT_TRUE(options.record.empty());
  EXPECT_TRUE(options.replay.empty());
}

TEST(AppOptions, EveryOptionInBothValueForms) {
  const AppOptions spaced =
      ParseOk({"--headless", "--data-dir", "/tmp/ck data", "--frames", "120", "--log-level", "debug"});
  EXPECT_TRUE(spaced.headless);
  EXPECT_EQ(spaced.dataDirectory, "/tmp/ck data");
  EXPECT_EQ(spaced.frames, 120);
  EXPECT_EQ(spaced.logLevel, LogLevel::Debug);

  // --frames=0 has to parse without an error even though --frames=7 then replaces it.
  const AppOptions joined = ParseOk({"--data-dir=rel/dir", "--frames=0", "--log-level=error", "--frames=7"});
  EXPECT_EQ(joined.dataDirectory, "rel/dir");
  EXPECT_EQ(joined.frames, 7) << "the last of a repeated option wins";
  EXPECT_EQ(joined.logLevel, LogLevel::Error);

  EXPECT_TRUE(ParseOk({"--help"}).showHelp);
  EXPECT_TRUE(ParseOk({"-h"}).showHelp);
  EXPECT_TRUE(ParseOk({"--version"}).showVersion);
  EXPECT_EQ(ParseOk({"--log-level", "warning"}).logLevel, LogLevel::Warning);

  const AppOptions windowed =
      ParseOk({"--screenshot", "shot.png", "--level=4", "--window", "270x480", "--render-scale", "0.5",
               "--record=out.replay", "--replay", "in.replay"});
  EXPECT_EQ(windowed.screenshot, "shot.png");
  EXPECT_EQ(windowed.level, 4);
  EXPECT_EQ(windowed.window, (curvekick::WindowSize{270, 480}));
  // 0.5, 0.25 and 1 are exact in binary floating point, so plain equality is enough here and
  // below.
  EXPECT_EQ(windowed.renderScale, 0.5f);
  EXPECT_EQ(windowed.record, "out.replay");
  EXPECT_EQ(windowed.replay, "in.replay");
  // Both ends of the range are accepted; the error cases refuse 0.2 and 1.5 just outside it.
  EXPECT_EQ(ParseOk({"--render-scale=0.25"}).renderScale, 0.25f);
  EXPECT_EQ(ParseOk({"--render-scale=1"}).renderScale, 1.0f);
  // Width and height are checked one by one, so an extreme shape is fine. The sides 16 and 16384
  // pass, while 0 and 96000 are refused below.
  EXPECT_EQ(ParseOk({"--window=16x16384"}).window, (curvekick::WindowSize{16, 16384}));
  // Recording and replaying work without a window, and together as long as the files differ;
  // --screenshot is the one refused with --headless.
  EXPECT_TRUE(ParseOk({"--headless", "--replay", "run.replay", "--record", "copy.replay"}).headless);
}

TEST(AppOptions, ErrorsNameTheOptionOrValue) {
  // Each row pairs a command line with text its message must contain, and some rows give just the
  // start of it. Numbers must use up the whole value, so 12x fails, as do values too large for the
  // integer type. An option that needs a value takes the next argument as it stands, hence
  // '--headless' as a bad frame count. NaN needs its own row because it compares false with both
  // bounds and would slip through a simple range test. The last row shows that paths are compared,
  // not their spelling: ./run.replay is run.replay.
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
      {{"--level", "0"}, "invalid value '0' for --level: expected a main level number, 1 or more"},
      {{"--level", "2.5"}, "invalid value '2.5' for --level"},
      {{"--level", "99999999999"}, "invalid value '99999999999' for --level"},
      {{"--window", "540"}, "invalid value '540' for --window: expected WIDTHxHEIGHT"},
      {{"--window", "540x"}, "invalid value '540x' for --window"},
      {{"--window", "x960"}, "invalid value 'x960' for --window"},
      {{"--window", "0x960"}, "invalid value '0x960' for --window"},
      {{"--window", "540x96000"}, "invalid value '540x96000' for --window"},
      {{"--window", "-540x960"}, "invalid value '-540x960' for --window"},
      {{"--render-scale", "0.2"}, "invalid value '0.2' for --render-scale: expected a number from 0.25 to 1"},
      {{"--render-scale", "1.5"}, "invalid value '1.5' for --render-scale"},
      {{"--render-scale", "nan"}, "invalid value 'nan' for --render-scale"},
      {{"--render-scale", "half"}, "invalid value 'half' for --render-scale"},
      {{"--screenshot="}, "option --screenshot needs a file"},
      {{"--replay"}, "option --replay needs a value"},
      {{"--record="}, "option --record needs a file"},
      {{"--headless", "--screenshot", "a.png"},
       "option --screenshot needs a window: it cannot go with --headless"},
      {{"--record", "run.replay", "--replay", "./run.replay"},
       "options --record and --replay name the same file"},
  };
  for (const auto& [arguments, expected] : cases) {
    auto result = Parse(arguments);
    auto* error = std::get_if<AppOptionsError>(&result);
    // Stops at the first line that was wrongly accepted, since error is null then and the next
    // check reads through it.
    ASSERT_NE(error, nullptr) << expected;
    EXPECT_NE(error->message.find(expected), std::string::npos) << error->message;
  }
}

TEST(AppOptions, UsageListsEveryOption) {
  const std::string usage = AppOptionsParser::UsageText();
  // A new option has to be added here by hand; the list is not drawn from the parser.
  for (const char* option :
       {"--help", "--version", "--headless", "--data-dir DIR", "--frames N", "--log-level LEVEL", "--level N",
        "--window WxH", "--render-scale F", "--screenshot FILE", "--record FILE", "--replay FILE"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // The two spaces belong to the match, so changing the column layout of the usage text fails this
  // check.
  for (const char* status :
       {"0  success", "1  start-up or run failure", "2  bad command line, or no OpenGL"}) {
    EXPECT_NE(usage.find(status), std::string::npos) << "exit status documented: " << status;
  }
}
