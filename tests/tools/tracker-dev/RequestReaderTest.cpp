// The tracker's reading of request bytes, without a server: forms, body framing, secret names, the
// reports of each endpoint and the attribution service's events.
#include "tools/tracker-dev/RequestReader.h"

#include <gtest/gtest.h>

using trackerdev::NamedValues;
using trackerdev::ReadReport;
using trackerdev::Report;

namespace {

// Splitting on & and = comes before decoding, so an escaped & (%26) stays inside its value. A +
// becomes a space in names as well as in values.
TEST(RequestReader, FormsDecodeLikeTheClientEncodes) {
  struct Case {
    const char* body;
    // A list, not a map: repeated names and the order of the fields are kept, as k=1&k=2 shows.
    NamedValues fields;
  };
  // Escapes that cannot be decoded stay as they were sent: zz is not hexadecimal and %4 is one
  // digit short. The null-byte case gives its length, 3, because a plain literal would end at the
  // null. Empty pieces between & signs vanish, while a name without = gets an empty value and =v
  // keeps its empty name.
  const Case cases[] = {
      {"a=1&b=two", {{"a", "1"}, {"b", "two"}}},
      {"sp+ace=a+b%20c", {{"sp ace", "a b c"}}},
      {"amp=%26%3D%25&pct=100%", {{"amp", "&=%"}, {"pct", "100%"}}},
      {"bad=%zz%4", {{"bad", "%zz%4"}}},
      {"utf8=r%C3%BC", {{"utf8", "r\xC3\xBC"}}},
      {"nul=a%00b", {{"nul", std::string("a\0b", 3)}}},
      {"&&a=&flag&=v&", {{"a", ""}, {"flag", ""}, {"", "v"}}},
      {"k=1&k=2", {{"k", "1"}, {"k", "2"}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(trackerdev::ParseForm(c.body), c.fields) << c.body;
}

// Two readers that disagree on where a body ends would split the stream differently, so a length
// counts only as a single header of plain digits.
TEST(RequestReader, BodyFramingTrustsOnlyOnePlainLength) {
  struct Case {
    NamedValues headers;
    bool trusted;
  };
  // Header names match without case, so the pair that differs just in case is a duplicate, refused
  // even though both say 12. No framing header at all is accepted, as is chunked. The longest
  // number is more than 64 bits can hold.
  const Case cases[] = {
      {{{"Content-Length", "12"}}, true},
      {{{"content-length", "0"}}, true},
      {{{"Transfer-Encoding", "chunked"}}, true},
      {{}, true},
      {{{"Content-Length", "12"}, {"CONTENT-LENGTH", "12"}}, false},
      {{{"Content-Length", "abc"}}, false},
      {{{"Content-Length", "-3"}}, false},
      {{{"Content-Length", "+3"}}, false},
      {{{"Content-Length", "3, 3"}}, false},
      {{{"Content-Length", ""}}, false},
      {{{"Content-Length", "99999999999999999999999"}}, false},
  };
  for (const Case& c : cases) {
    const auto error = trackerdev::BodyFramingError(c.headers);
    EXPECT_EQ(!error.has_value(), c.trusted) << (c.headers.empty() ? "" : c.headers[0].second);
  }
}

TEST(RequestReader, SecretNamesMatchAnywhereWithoutCase) {
  // `monkey` is here because it contains `key`: any part of the name can match, and hiding a
  // harmless field is the accepted price.
  for (const char* name : {"secretKey", "SECRET", "client_secret", "apiKey", "X-Dev-Key", "KEYS", "monkey"}) {
    EXPECT_TRUE(trackerdev::IsSecretFieldName(name)) << name;
  }
  for (const char* name : {"gameId", "receipt", "deviceId", "playerId", "sessionData"}) {
    EXPECT_FALSE(trackerdev::IsSecretFieldName(name)) << name;
  }
  // Headers have further matches: Authorization and cookie contain neither `secret` nor `key`.
  for (const char* name : {"Authorization", "cookie", "Proxy-Authorization", "X-Dev-Key"}) {
    EXPECT_TRUE(trackerdev::IsSecretHeaderName(name)) << name;
  }
  EXPECT_FALSE(trackerdev::IsSecretHeaderName("Content-Type"));
}

TEST(RequestReader, ProgressStepsAndSessionEntriesWithTheirImpressions) {
  const Report progress =
      ReadReport("updatePlayerProgress",
                 {{"playerId", "42"},
                  {"progress", R"([{"stepName":"GameStart","stepCount":1,"stepDuration":48,"status":1},)"
                               R"({"stepName":"L001","stepCount":2,"stepDuration":31,"status":0}])"}});
  EXPECT_EQ(progress.error, "");
  EXPECT_EQ(progress.playerId, 42);
  ASSERT_EQ(progress.progress.size(), 2u);
  EXPECT_EQ(progress.progress[1].stepName, "L001");
  EXPECT_EQ(progress.progress[1].stepCount, 2);
  EXPECT_EQ(progress.progress[1].stepDuration, 31);
  EXPECT_EQ(progress.progress[0].status, 1);

  const std::string impressions =
      R"({"impressionDataList":[{"g":"","n":"NaN","f":"","c":2,"r":0.0},{"g":"main","n":"A","f":"banner","c":1,"r":0.25}]})";
  // The impressions are JSON text inside a JSON string, so each quote needs a backslash. Escaping
  // just the quotes is enough because the text has no backslash or control character of its own.
  std::string escaped;
  for (char c : impressions) {
    if (c == '"') escaped += '\\';
    escaped += c;
  }
  // The first entry's `{}` has no impression list, which is read as no impressions and not as an
  // error.
  const Report sessions = ReadReport(
      "updateSessionData", {{"playerId", "42"},
                            {"sessionData", R"({"impressionDataList":[{"k":"42_1700000000","d":41,"i":"{}"},)"
                                            R"({"k":"42_1700000030","d":30,"i":")" +
                                                escaped + R"("}]})"}});
  EXPECT_EQ(sessions.error, "");
  ASSERT_EQ(sessions.sessions.size(), 2u);
  EXPECT_EQ(sessions.sessions[0].key, "42_1700000000");
  EXPECT_EQ(sessions.sessions[0].duration, 41);
  EXPECT_TRUE(sessions.sessions[0].impressions.empty());
  EXPECT_EQ(sessions.sessions[1].impressionText, impressions);
  // The one-letter keys map to fields: g to adGroupType, n to adNetwork, f to adUnitFormat, c to
  // watchCount and r to adRevenue.
  ASSERT_EQ(sessions.sessions[1].impressions.size(), 2u);
  EXPECT_EQ(sessions.sessions[1].impressions[0].adNetwork, "NaN");
  EXPECT_EQ(sessions.sessions[1].impressions[0].watchCount, 2);
  EXPECT_EQ(sessions.sessions[1].impressions[1].adUnitFormat, "banner");
  EXPECT_EQ(sessions.sessions[1].impressions[1].adGroupType, "main");
  EXPECT_DOUBLE_EQ(sessions.sessions[1].impressions[1].adRevenue, 0.25);

  // This endpoint sends counters instead of a list. They become one session with three
  // impressions: index 0 has the rewarded revenue, 4, and index 2 the banner count, 3.
  const Report legacy = ReadReport("updateSession", {{"playerId", "7"},
                                                     {"duration", "65"},
                                                     {"rewardedWatched", "1"},
                                                     {"interstitialWatched", "2"},
                                                     {"bannerWatched", "3"},
                                                     {"estBannerRevenue", "0"},
                                                     {"estInterstitialRevenue", "1"},
                                                     {"estRewardedRevenue", "4"}});
  EXPECT_EQ(legacy.error, "");
  ASSERT_EQ(legacy.sessions.size(), 1u);
  EXPECT_TRUE(legacy.sessions[0].legacy);
  EXPECT_EQ(legacy.sessions[0].duration, 65);
  ASSERT_EQ(legacy.sessions[0].impressions.size(), 3u);
  EXPECT_EQ(legacy.sessions[0].impressions[2].adUnitFormat, "Banner");
  EXPECT_EQ(legacy.sessions[0].impressions[2].watchCount, 3);
  EXPECT_DOUBLE_EQ(legacy.sessions[0].impressions[0].adRevenue, 4);
}

TEST(RequestReader, KeysPaymentsAttributesAndPerformance) {
  const Report keys = ReadReport("updateSessionDataSuccess", {{"keys", "42_1700000000,42_1700000030"}});
  EXPECT_EQ(keys.confirmedKeys, (std::vector<std::string>{"42_1700000000", "42_1700000030"}));
  EXPECT_EQ(keys.playerId, 42);  // the form has no playerId: the keys name the player

  // Without price and currency the payment is still valid, and both stay empty optionals rather
  // than zero or empty text.
  const Report bare = ReadReport(
      "payment", {{"playerId", "1"}, {"isSubscription", "0"}, {"receipt", "r"}, {"userInitiated", "1"}});
  ASSERT_TRUE(bare.payment);
  EXPECT_EQ(bare.error, "");
  EXPECT_FALSE(bare.payment->price);
  EXPECT_FALSE(bare.payment->currency);
  EXPECT_TRUE(bare.payment->userInitiated);
  const Report priced = ReadReport("payment", {{"isSubscription", "1"},
                                               {"receipt", "r"},
                                               {"price", "4.99"},
                                               {"currency", "EUR"},
                                               {"userInitiated", "0"}});
  // The price stays text, so 4.99 is not rounded by a floating-point type.
  EXPECT_EQ(priced.payment->price, "4.99");
  EXPECT_EQ(priced.payment->currency, "EUR");
  EXPECT_TRUE(priced.payment->isSubscription);

  const Report abTest = ReadReport("updatePlayerAbTestAttributes", {{"abTestId", "4"}, {"abTestGroup", "2"}});
  EXPECT_EQ(abTest.attributes, (NamedValues{{"abTestId", "4"}, {"abTestGroup", "2"}}));
  const Report push = ReadReport("updatePlayerPushAttributes", {{"pushToken", "tok"}});
  EXPECT_EQ(push.attributes, (NamedValues{{"pushToken", "tok"}}));

  const Report performance = ReadReport("performance", {{"deviceModel", "PC"},
                                                        {"deviceOs", "Linux"},
                                                        {"qualitySetting", "6"},
                                                        {"initialFps", "-1"},
                                                        {"finalFps", "58"}});
  ASSERT_TRUE(performance.performance);
  EXPECT_EQ(performance.performance->qualitySetting, 6);
  // A negative rate is kept as sent, not refused as unreadable.
  EXPECT_EQ(performance.performance->initialFps, -1);

  const Report initialize = ReadReport("initialize", {{"deviceId", "d1"},
                                                      {"platform", "2"},
                                                      {"lang", "English"},
                                                      {"deviceModel", "PC"},
                                                      {"clientVersion", "1.5"}});
  ASSERT_TRUE(initialize.device);
  EXPECT_EQ(initialize.device->deviceId, "d1");
  EXPECT_EQ(initialize.device->language, "English");
  EXPECT_EQ(initialize.device->clientVersion, "1.5");
}

TEST(RequestReader, UnreadableReportsNameTheField) {
  struct Case {
    const char* endpoint;
    NamedValues fields;
    const char* errorFragment;
  };
  // Form fields are named in single quotes, JSON members in double quotes. Steps count from 1, so
  // [3] fails at step 1. A number sent as a string, "2", is refused for stepCount. The last case
  // lacks the other payment fields as well, yet its error must name playerId.
  const Case cases[] = {
      {"updatePlayerProgress", {}, "'progress'"},
      {"updatePlayerProgress", {{"progress", "[{\"stepName\":"}}, "'progress' is not a JSON list"},
      {"updatePlayerProgress", {{"progress", "{}"}}, "'progress' is not a JSON list"},
      {"updatePlayerProgress", {{"progress", R"([{"stepName":"L1","stepCount":"2"}])"}}, "\"stepCount\""},
      {"updatePlayerProgress", {{"progress", "[3]"}}, "step 1 is not a JSON object"},
      {"updateSessionData", {{"sessionData", "{}"}}, "\"impressionDataList\""},
      {"updateSessionData",
       {{"sessionData", R"({"impressionDataList":[{"k":"1_2","d":1,"i":"nope"}]})"}},
       "impression text is not JSON"},
      {"updateSession", {{"duration", "x"}}, "'duration' is not a whole number"},
      {"updateSessionDataSuccess", {{"keys", ",,"}}, "holds no key"},
      {"payment", {{"isSubscription", "2"}, {"receipt", "r"}, {"userInitiated", "0"}}, "'isSubscription'"},
      {"payment",
       {{"isSubscription", "0"}, {"receipt", "r"}, {"price", "cheap"}, {"userInitiated", "0"}},
       "'price'"},
      {"updatePlayerAbTestAttributes", {{"abTestId", "x"}, {"abTestGroup", "1"}}, "'abTestId'"},
      {"updatePlayerAdvertiserId", {}, "'advertiserId'"},
      {"performance", {{"deviceModel", "PC"}}, "'deviceOs'"},
      {"payment", {{"playerId", "12a"}}, "'playerId'"},
  };
  for (const Case& c : cases) {
    const Report report = ReadReport(c.endpoint, c.fields);
    EXPECT_NE(report.error.find(c.errorFragment), std::string::npos) << c.endpoint << ": " << report.error;
  }
}

TEST(RequestReader, AttributionEventsMustBeTheAgreedObject) {
  std::string error;
  // event_values is a string that itself holds a JSON object, and customer_user_id may be empty.
  const std::string good =
      R"({"app_id":"com.curvekick.game","device_id":"dev-1","customer_user_id":"","event_name":"level_reached_3",)"
      R"("event_values":"{\"Source\":\"Organic\"}","event_time":"2024-05-06 07:08:09.123"})";
  const auto event = trackerdev::ReadAttributionEvent(good, error);
  ASSERT_TRUE(event) << error;
  EXPECT_EQ(event->eventName, "level_reached_3");
  EXPECT_EQ(event->eventValues, R"({"Source":"Organic"})");
  EXPECT_EQ(event->eventTime, "2024-05-06 07:08:09.123");

  // Replaces one member's value in a copy of the good event, so that a case differs from it in one
  // thing. The member must exist and hold a string. For event_name, 10 characters, the value
  // starts 13 after the match: two quotes, the name and the colon.
  auto with = [&good](const std::string& member, const std::string& replacement) {
    std::string text = good;
    const size_t at = text.find("\"" + member + "\":");
    const size_t valueStart = at + member.size() + 3;
    // Starts past the opening quote and stops at the next quote without a backslash before it, so
    // the escaped quotes in event_values do not end it early.
    size_t valueEnd = valueStart + 1;
    while (text[valueEnd] != '"' || text[valueEnd - 1] == '\\') ++valueEnd;
    // The quotes are replaced too, so the replacement brings its own, or none for a number such as
    // 7.
    return text.replace(valueStart, valueEnd + 1 - valueStart, replacement);
  };
  // event_values must be an object whose values are strings, so a list and a number inside are
  // both refused. The time form with T and Z is refused, and month 13 fails although its shape is
  // right.
  const std::string bad[] = {
      "",
      "[]",
      "{\"app_id\":\"a\"}",
      with("event_name", "\"\""),
      with("device_id", "7"),
      with("event_values", "\"[1]\""),
      with("event_values", R"("{\"n\":1}")"),
      with("event_time", "\"2024-05-06T07:08:09Z\""),
      with("event_time", "\"2024-13-06 07:08:09.123\""),
  };
  for (const std::string& body : bad) {
    EXPECT_FALSE(trackerdev::ReadAttributionEvent(body, error)) << body;
    EXPECT_FALSE(error.empty()) << body;
  }
}

}  // namespace
