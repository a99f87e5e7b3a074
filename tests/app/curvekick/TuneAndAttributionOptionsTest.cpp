// --tune-quality and --attribution on the command line.
#include <gtest/gtest.h>

#include <vector>

#include "app/AppOptions.h"

using curvekick::AppOptions;
using curvekick::AppOptionsError;
using curvekick::AppOptionsParser;

namespace {

// Covers three outcomes of parsing: defaults, accepted values and refusals. Parse returns either
// the options or an error, so each part first checks which one it holds before looking inside.
TEST(TuneAndAttributionOptions, AreOffByDefaultTakenWhenGivenAndCheckedForHttps) {
  const auto defaults = AppOptionsParser::Parse(std::vector<std::string_view>{});
  ASSERT_TRUE(std::holds_alternative<AppOptions>(defaults));
  EXPECT_FALSE(std::get<AppOptions>(defaults).tuneQuality);
  // An empty URL is how the options say that no attribution address was given.
  EXPECT_TRUE(std::get<AppOptions>(defaults).attributionUrl.empty());

  const auto given = AppOptionsParser::Parse(std::vector<std::string_view>{
      "--tune-quality", "--attribution", "https://127.0.0.1:8443/attribution/"});
  ASSERT_TRUE(std::holds_alternative<AppOptions>(given)) << std::get<AppOptionsError>(given).message;
  EXPECT_TRUE(std::get<AppOptions>(given).tuneQuality);
  // The trailing slash is dropped on parsing, so /attribution/ and /attribution end up as the same
  // base address.
  EXPECT_EQ(std::get<AppOptions>(given).attributionUrl, "https://127.0.0.1:8443/attribution");

  // The developer key travels with every attribution request: never over plain HTTP.
  const std::pair<std::vector<std::string_view>, const char*> refused[] = {
      {{"--attribution", "http://127.0.0.1:8080/attribution"},
       "invalid value 'http://127.0.0.1:8080/attribution'"},
      {{"--attribution", "https://"}, "for --attribution: expected an https:// URL with a host"},
      {{"--attribution=https://host/a b"}, "for --attribution"},
      {{"--attribution"}, "option --attribution needs a value"},
      {{"--tune-quality=yes"}, "option --tune-quality takes no value"},
  };
  for (const auto& [arguments, expected] : refused) {
    auto result = AppOptionsParser::Parse(arguments);
    auto* error = std::get_if<AppOptionsError>(&result);
    // Fatal on purpose: the next line dereferences the pointer.
    ASSERT_NE(error, nullptr) << expected;
    // The expected text is only part of the message, so the rest of the wording may change freely.
    EXPECT_NE(error->message.find(expected), std::string::npos) << error->message;
  }

  const std::string usage = AppOptionsParser::UsageText();
  EXPECT_NE(usage.find("--tune-quality"), std::string::npos);
  EXPECT_NE(usage.find("--attribution URL"), std::string::npos);
}

}  // namespace
