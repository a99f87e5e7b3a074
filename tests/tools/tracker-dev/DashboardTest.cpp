// The dashboard as the tracker serves it: what the page holds, that every value is escaped, and the
// live data's version handshake. (The page in a real browser: DashboardBrowserTest.)
#include "tools/tracker-dev/Dashboard.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "platform/net/HttpForm.h"
#include "tests/support/TempDir.h"
#include "tools/tracker-dev/TrackerServer.h"

using trackerdev::TrackerOptions;
using trackerdev::TrackerServer;
using Json = nlohmann::json;

namespace {

// Serves over plain HTTP, so the client needs no CA file, and starts each test with an empty data
// directory.
class DashboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TrackerOptions options;
    options.dataDir = _dir.Path() / "data";
    options.https = false;
    _server = std::make_unique<TrackerServer>(options);
    ASSERT_TRUE(_server->Start());
    _client = std::make_unique<httplib::Client>("127.0.0.1", _server->Port());
  }

  // Checks only that an answer came, not its status, because some tests post to an endpoint with a
  // fault set. A failed assertion here leaves only this helper, not the calling test.
  void Post(const std::string& endpoint, const std::string& form) {
    auto answer = _client->Post("/tracker/" + endpoint, form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
  }

  // Uses EXPECT because ASSERT can't be used in a function that returns a value. Without an answer
  // it returns an empty page, so the caller's searches fail instead of reading a missing response.
  std::string Page(const std::string& path = "/") {
    auto page = _client->Get(path);
    EXPECT_TRUE(page);
    if (!page) return {};
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    return page->body;
  }

  ck::test::TempDir _dir;
  std::unique_ptr<TrackerServer> _server;
  std::unique_ptr<httplib::Client> _client;
};

TEST_F(DashboardTest, ThePageShowsPlayersTheirRequestsAndReports) {
  Post("initialize",
       "clientApiVersion=1.2&secretKey=s3cret-value&gameId=7&platform=2&deviceId=dev-a&lang=English"
       "&deviceModel=Desktop+PC&clientVersion=1.5");
  // The encoded progress is a list with one step: L001, count 1, 31 seconds, status 1.
  Post("updatePlayerProgress",
       "secretKey=s3cret-value&playerId=1&progress=%5B%7B%22stepName%22%3A%22L001%22%2C%22stepCount%22%3A1%2C"
       "%22stepDuration%22%3A31%2C%22status%22%3A1%7D%5D");
  // The encoded session data holds one entry with the key 1_1700000000 and 41 seconds.
  Post(
      "updateSessionData",
      "playerId=1&sessionData=%7B%22impressionDataList%22%3A%5B%7B%22k%22%3A%221_1700000000%22%2C%22d%22%3A41"
      "%2C%22i%22%3A%22%7B%7D%22%7D%5D%7D");
  trackerdev::EndpointFault fault;
  fault.httpStatus = 500;
  // Set before the payment is posted, so that this payment is recorded as failed. The fault must
  // still be listed among the controls afterwards.
  _server->SetFault("payment", fault);
  Post("payment", "playerId=1&isSubscription=0&receipt=rc&userInitiated=1");

  const std::string page = Page();
  EXPECT_NE(page.find("<title>tracker-dev dashboard</title>"), std::string::npos);
  EXPECT_NE(page.find("dev-a"), std::string::npos);
  EXPECT_NE(page.find("Desktop PC"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"step-name\">L001</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"step-seconds\">31</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"session-key\">1_1700000000</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"session-seconds\">41</td>"), std::string::npos);
  EXPECT_NE(page.find("fault: HTTP 500"), std::string::npos);  // in the timeline and among the failures
  EXPECT_NE(page.find("<td class=\"endpoint\">payment</td><td>HTTP 500</td>"),
            std::string::npos);  // the controls
  EXPECT_EQ(page.find("s3cret-value"), std::string::npos);
  // The field's name stays visible while its value is masked.
  EXPECT_NE(page.find("<span class=\"name\">secretKey</span>=<span class=\"value\">***</span>"),
            std::string::npos);
  // Nothing comes from elsewhere.
  EXPECT_EQ(page.find("http://"), std::string::npos);
  EXPECT_EQ(page.find("https://"), std::string::npos);
  for (const char* asset : {"/dashboard.js", "/dashboard.css"}) {
    auto served = _client->Get(asset);
    ASSERT_TRUE(served) << asset;
    EXPECT_EQ(served->status, 200) << asset;
    // The size rules out an empty answer or a short error text served with status 200.
    EXPECT_GT(served->body.size(), 500u) << asset;
  }
}

TEST_F(DashboardTest, EveryShownValueIsEscaped) {
  // Holds the five characters that matter in HTML text and attributes: <, >, double quote, single
  // quote and &.
  const std::string hostile = "<script>alert(1)</script>\"'&<img src=x onerror=alert(2)>";
  const std::string encoded = platform::HttpForm::EncodeComponent(hostile);
  Post("initialize", "deviceId=" + encoded + "&deviceModel=" + encoded + "&lang=" + encoded);
  // The hostile text is used as a field's name as well as its value, since the timeline shows
  // both.
  Post("payment",
       "playerId=1&isSubscription=0&userInitiated=1&receipt=" + encoded + "&" + encoded + "=" + encoded);
  // A step name also goes into the plot's JSON data, where a plain </script> would end the block
  // early and let the <b> through as markup.
  Post("updatePlayerProgress",
       "playerId=1&progress=" +
           platform::HttpForm::EncodeComponent(R"([{"stepName":")" + std::string("</script><b>") +
                                               R"(","stepCount":1,"stepDuration":2,"status":1}])"));
  // A fault's answer body is typed in by a person and must be escaped like reported values.
  trackerdev::EndpointFault fault;
  fault.body = hostile;
  _server->SetFault("performance", fault);
  Post("performance", "deviceModel=" + encoded);

  const std::string page = Page();
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("</script><b>"), std::string::npos);
  // The escaped form has to be there too: the checks above would also pass if the page had dropped
  // the values.
  EXPECT_NE(
      page.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;&lt;img src=x onerror=alert(2)&gt;"),
      std::string::npos);
  // The page's own scripts: the plot's data block and the script file, nothing else.
  size_t scripts = 0;
  // Each search starts one character after the last match, so every opening script tag is counted
  // once.
  for (size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1))
    ++scripts;
  EXPECT_EQ(scripts, 2u);
  const size_t data = page.find("<script type=\"application/json\" id=\"plot-data\">");
  ASSERT_NE(data, std::string::npos);
  // The opening tag is 47 characters long, so data + 50 lies just inside the block, past the tag's
  // own <. The first < from there has to be the one of the closing tag.
  EXPECT_EQ(page.find('<', data + 50), page.find("</script>", data));  // no markup inside the data block

  // The live data carries sections as HTML strings of its own, so they are checked separately from
  // the page.
  auto live = _client->Get("/dev/dashboard.json");
  ASSERT_TRUE(live);
  const Json sections = Json::parse(live->body)["sections"];
  for (const auto& [name, html] : sections.items()) {
    const std::string text = html.get<std::string>();
    EXPECT_EQ(text.find("<script"), std::string::npos) << name;
    EXPECT_EQ(text.find("<img"), std::string::npos) << name;
  }
}

TEST_F(DashboardTest, LiveDataSaysWhenNothingChanged) {
  // "none" matches no version the server gives out, so the answer is the full data, as for a
  // client that has nothing yet.
  auto first = _client->Get("/dev/dashboard.json?version=none");
  ASSERT_TRUE(first);
  const Json initial = Json::parse(first->body);
  ASSERT_TRUE(initial["changed"].get<bool>());
  for (const char* section : {"overview", "players", "progress", "sessions", "payments", "attributes",
                              "performance", "attribution", "failures", "timelines", "faults"}) {
    EXPECT_TRUE(initial["sections"].contains(section)) << section;
  }
  EXPECT_TRUE(initial["plot"]["players"].is_array());
  const std::string version = initial["version"];

  // Sending back the version just received means nothing is new, and the answer then leaves the
  // sections out altogether.
  const Json same = Json::parse(_client->Get("/dev/dashboard.json?version=" + version)->body);
  EXPECT_FALSE(same["changed"].get<bool>());
  EXPECT_FALSE(same.contains("sections"));

  // The encoded data is one entry, key 5_1 with 12 seconds, for player 5. That player has not
  // registered here, yet the report is listed and plotted.
  Post("updateSessionData",
       "playerId=5&sessionData=%7B%22impressionDataList%22%3A%5B%7B%22k%22%3A%225_1%22%2C%22d%22%3A12%2C%22i%"
       "22%3A"
       "%22%7B%7D%22%7D%5D%7D");
  const Json afterReport = Json::parse(_client->Get("/dev/dashboard.json?version=" + version)->body);
  ASSERT_TRUE(afterReport["changed"].get<bool>());
  EXPECT_NE(afterReport["sections"]["sessions"].get<std::string>().find("5_1"), std::string::npos);
  ASSERT_EQ(afterReport["plot"]["players"].size(), 1u);
  EXPECT_EQ(afterReport["plot"]["players"][0]["player"], 5);
  // Each point is a list whose second item is the seconds, here the 12 from the report.
  EXPECT_EQ(afterReport["plot"]["players"][0]["seconds"][0][1], 12);

  // A fault set or cleared changes the version too (the controls show it).
  const std::string current = afterReport["version"];
  _server->SetFault("payment", trackerdev::EndpointFault{});
  EXPECT_TRUE(
      Json::parse(_client->Get("/dev/dashboard.json?version=" + current)->body)["changed"].get<bool>());
}

TEST_F(DashboardTest, TimelinesArePagedFromTheNewest) {
  Post("initialize", "deviceId=dev-p");
  // Ten more than a timeline page holds, so the oldest payments, r0 among them, must fall off the
  // first page.
  const int requests = trackerdev::Dashboard::kTimelineRows + 10;
  for (int i = 0; i < requests; ++i) {
    Post("payment", "playerId=1&isSubscription=0&userInitiated=0&receipt=r" + std::to_string(i));
  }
  const std::string page = Page();
  // The < after the number closes the value, so a longer number that starts with the same digits
  // would not match.
  EXPECT_NE(page.find("receipt</span>=<span class=\"value\">r" + std::to_string(requests - 1) + "<"),
            std::string::npos);
  EXPECT_EQ(page.find("receipt</span>=<span class=\"value\">r0<"), std::string::npos);
  const size_t link = page.find("/?player=1&amp;before=");
  ASSERT_NE(link, std::string::npos);
  // The link is HTML, so its & is written &amp; and the text searched for is 22 characters long.
  // What follows up to the closing quote is the value of `before`; the request below sends it with
  // a plain &.
  const std::string before = page.substr(link + 22, page.find('"', link) - link - 22);
  const std::string older = Page("/?player=1&before=" + before);
  // The ten payments left over and the initialize request fit on the second page, so r0 must be
  // there.
  EXPECT_NE(older.find("receipt</span>=<span class=\"value\">r0<"), std::string::npos);
  EXPECT_NE(older.find("data-paged=\"1\""), std::string::npos);
}

}  // namespace
