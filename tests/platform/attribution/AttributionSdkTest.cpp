// The attribution SDK through the real frame loop and the real HTTPS client, against tracker-dev's
// attribution service on loopback.
#include "platform/attribution/AttributionSdk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "platform/attribution/AttributionEventQueue.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "tests/platform/attribution/AttributionService.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace {

using platform::AttributionData;
using platform::AttributionSdk;
using platform::AttributionSettings;
using platform::LogCapture;
using platform::LogChannel;
using platform::Preferences;

// The tests search bodies, log lines and the stored queue for this text, so it has to be a string
// that could not turn up there by chance.
constexpr const char* kDevKey = "Dk7TestKeyFor2Checks9Z";
constexpr const char* kAppId = "com.example.testgame";

// Keeps the text of each callback in a list of its own kind. Calls() adds up all four lists, so a
// wait on it also ends when the wrong callback comes, and the test then fails at once with that
// text instead of running into its deadline.
struct Receiver : platform::AttributionReceiver {
  std::vector<std::string> successes, failures, opens, openFailures;
  void onConversionDataSuccess(const std::string& data) override { successes.push_back(data); }
  void onConversionDataFail(const std::string& error) override { failures.push_back(error); }
  void onAppOpenAttribution(const std::string& data) override { opens.push_back(data); }
  void onAppOpenAttributionFailure(const std::string& error) override { openFailures.push_back(error); }
  size_t Calls() const { return successes.size() + failures.size() + opens.size() + openFailures.size(); }
};

class AttributionSdkTest : public ck::test::EngineFixture {
 protected:
  // The preferences live in this test's own directory, so the device id and the event queue
  // outlast each Launch within a test but are not carried over to the next test.
  void SetUp() override {
    EngineFixture::SetUp();
    Preferences::OpenInDirectory(_dir.Path());
  }
  // The store is process-wide, so it is detached before the directory under it goes away with the
  // fixture's members.
  void TearDown() override {
    EngineFixture::TearDown();
    Preferences::SetStore(nullptr);
  }

  AttributionSettings Settings(std::string url) const {
    AttributionSettings settings;
    settings.baseUrl = std::move(url);
    settings.caFile = service.CaFile().string();
    settings.timeoutSeconds = 5;
    // The pause before a refused event is tried again, counted in frame time.
    // EventsWaitOutAnOutageAndARestart depends on it: its 30 frames (0.5 s) must stay below this
    // value and its single 10 s frame must reach it.
    settings.retrySeconds = 10;
    return settings;
  }

  // A start of the application: a fresh process as far as the SDK knows, on the same store.
  void Launch(const std::string& url, Receiver& receiver) {
    // The reset has to come first, because what was set on the SDK before it is gone afterwards.
    // Settings and customer id are therefore given anew on each launch, before StartSdk. The
    // receiver is passed by address and must live as long as frames are stepped with it.
    platform::Engine::Reset();
    AttributionSdk::Configure(Settings(url));
    AttributionSdk::SetCustomerUserId("customer-1");
    AttributionSdk::InitSdk(kDevKey, kAppId, &receiver);
    AttributionSdk::StartSdk();
  }

  // Frames of 1/60 s (the manual clock) until `done`, in real time because the answers do.
  bool RunUntil(const std::function<bool()>& done, double realSeconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    // The condition is looked at before the deadline and before any frame, so one that already
    // holds costs no frame. The sleep gives the network and the service real time to answer. The
    // frame clock is not tied to it: 60 turns of this loop are one second for the SDK, however
    // long they really took.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Declared before the service, which is built from its path and keeps its data inside it.
  // Members are destroyed in reverse order, so the service stops before its directory is removed.
  ck::test::TempDir _dir;
  ck::test::AttributionService service{_dir.Path() / "service"};
};

TEST_F(AttributionSdkTest, ConversionDataIsAskedForWithTheKeyAsHeaderAndReachesTheReceiver) {
  Receiver receiver;
  Launch(service.BaseUrl(), receiver);
  ASSERT_TRUE(RunUntil([&] { return receiver.Calls() > 0; }));
  ASSERT_EQ(receiver.successes.size(), 1u) << (receiver.failures.empty() ? "" : receiver.failures[0]);
  const AttributionData first = AttributionSdk::ParseCallbackData(receiver.successes[0]);
  EXPECT_EQ(first.value("af_status", ""), "Organic");
  // The fallback is the opposite of the expected value, here and in the other value() checks, so a
  // missing field fails the test instead of passing unnoticed.
  EXPECT_EQ(first.value("is_first_launch", false), true);

  const auto asked = service.Requests("/attribution/conversion-data");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].devKey, kDevKey);
  EXPECT_EQ(asked[0].params.find("app_id")->second, kAppId);
  const std::string deviceId = AttributionSdk::GetDeviceId();
  EXPECT_EQ(deviceId.size(), 32u);
  EXPECT_EQ(asked[0].params.find("device_id")->second, deviceId);
  EXPECT_EQ(asked[0].body.find(kDevKey), std::string::npos) << "the key travels only as a header";

  // The next start is the same install: same device id, no longer its first launch.
  Receiver later;
  // Launch resets the engine but not the preferences, and that is what makes this a second start
  // of one install rather than a new install.
  Launch(service.BaseUrl(), later);
  ASSERT_TRUE(RunUntil([&] { return later.Calls() > 0; }));
  ASSERT_EQ(later.successes.size(), 1u);
  EXPECT_EQ(AttributionSdk::ParseCallbackData(later.successes[0]).value("is_first_launch", true), false);
  EXPECT_EQ(AttributionSdk::GetDeviceId(), deviceId);
  EXPECT_EQ(receiver.Calls(), 1u) << "a receiver of an earlier process hears nothing more";
}

// Three ways to get no usable answer: a refusal, a success status with the wrong kind of JSON, and
// no connection. Each must end in exactly one failure callback and no success.
TEST_F(AttributionSdkTest, ConversionDataFailuresReachTheReceiverAsFailures) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool serviceUp;
    std::string mentions;
  };
  const Case cases[] = {
      {"an error status", 503, "busy", true, "HTTP status 503: busy"},
      {"an answer that is not a JSON object", 200, "[1,2]", true, "not a JSON object"},
      {"no service at all", 0, "", false, "conversion data request failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the fault left by the previous case. Status 0 clears it, so in the last case the
    // stopped service is the only cause of the failure.
    service.FailWith(c.status, c.body);
    // Stop() keeps the server object, so BaseUrl() can still be asked below. The SDK is then sent
    // to an address where the service no longer answers.
    if (!c.serviceUp) service.Stop();
    Receiver receiver;
    Launch(service.BaseUrl(), receiver);
    ASSERT_TRUE(RunUntil([&] { return receiver.Calls() > 0; }));
    EXPECT_TRUE(receiver.successes.empty());
    ASSERT_EQ(receiver.failures.size(), 1u);
    // Only a part of the message is compared. For the 503 case that part holds both the status and
    // the body, so the service's own explanation has to reach the receiver.
    EXPECT_NE(receiver.failures[0].find(c.mentions), std::string::npos) << receiver.failures[0];
    if (!c.serviceUp) service.Start();
  }
}

TEST_F(AttributionSdkTest, AnEventArrivesAsJsonWithItsFieldsInOrder) {
  Receiver receiver;
  Launch(service.BaseUrl(), receiver);
  AttributionSdk::SendEvent("ATTNativeOverlay", {{"Result", "Denied"}, {"AtStart", "False"}, {"Count", "0"}});
  AttributionSdk::SendEvent("level_reached_3");
  ASSERT_TRUE(RunUntil([&] { return service.Requests("/attribution/events").size() == 2; }));
  // A second wait is needed because the service records a request before the SDK has handled the
  // answer to it. Only the handled answer takes the event off the queue.
  ASSERT_TRUE(RunUntil([] { return AttributionSdk::QueuedEventCount() == 0; }));
  // An emptied queue removes its preference key instead of storing an empty list.
  EXPECT_FALSE(Preferences::HasKey(AttributionSdk::kEventQueueKey));

  const auto events = service.Requests("/attribution/events");
  // ordered_json keeps the fields in the order they were sent. The plain json type sorts its keys,
  // which would make the order check below meaningless.
  const auto body = nlohmann::ordered_json::parse(events[0].body);
  std::vector<std::string> keys;
  for (const auto& item : body.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"app_id", "device_id", "customer_user_id", "event_name",
                                            "event_values", "event_time"}));
  EXPECT_EQ(body["app_id"], kAppId);
  EXPECT_EQ(body["device_id"], AttributionSdk::GetDeviceId());
  EXPECT_EQ(body["customer_user_id"], "customer-1");
  EXPECT_EQ(body["event_name"], "ATTNativeOverlay");
  // The values travel as JSON text inside a string, not as a nested object, and in the order given
  // to SendEvent: sorted keys would put AtStart first.
  EXPECT_EQ(body["event_values"], R"({"Result":"Denied","AtStart":"False","Count":"0"})");
  EXPECT_EQ(events[0].devKey, kDevKey);
  // The second event was sent without values and still carries the field, as the text of an empty
  // object.
  EXPECT_EQ(nlohmann::ordered_json::parse(events[1].body)["event_values"], "{}");

  const std::string time = body["event_time"];
  ASSERT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})"))) << time;
  // The first 16 characters are the date, hour and minute, as in "2024-01-01 00:00", so the
  // seconds and milliseconds that passed since the event was sent are not compared.
  EXPECT_EQ(time.substr(0, 16), AttributionSdk::UtcTimestampNow().substr(0, 16)) << "UTC, now";
}

TEST_F(AttributionSdkTest, EventsWaitOutAnOutageAndARestart) {
  Receiver receiver;
  Launch(service.BaseUrl(), receiver);
  service.FailWith(503);
  AttributionSdk::SendEvent("FirstSession", {{"Source", "Organic"}});
  // Refused requests are recorded by the service too, so this waits for the first, failing
  // attempt.
  ASSERT_TRUE(RunUntil([&] { return service.Requests("/attribution/events").size() == 1; }));
  // 30 frames of 1/60 s are half a second, well inside the 10 s pause, so the event must stay
  // queued and the request count must not move.
  Step(30);
  EXPECT_EQ(AttributionSdk::QueuedEventCount(), 1u);
  EXPECT_EQ(service.Requests("/attribution/events").size(), 1u) << "no retry before the pause is over";

  // Back within the same run: delivered after the pause.
  service.FailWith(0);
  // One frame that lasts 10 seconds carries the clock over the whole pause without any real
  // waiting.
  Step(1, 10.0);
  ASSERT_TRUE(RunUntil([] { return AttributionSdk::QueuedEventCount() == 0; }));
  // The refused attempt and the accepted one.
  EXPECT_EQ(service.Requests("/attribution/events").size(), 2u);

  // Down again, and the process ends with the event still queued; the next start sends it.
  service.Stop();
  LogCapture log;
  AttributionSdk::SendEvent("level_reached_5");
  // A stopped service records nothing, so the SDK's own warning is the only sign that the attempt
  // was made and failed.
  ASSERT_TRUE(
      RunUntil([&] { return log.Contains(LogChannel::Warning, "'level_reached_5' was not accepted"); }));
  Step(60);
  EXPECT_EQ(AttributionSdk::QueuedEventCount(), 1u);
  // The event has to be in the store and not only in memory, because the launch below starts from
  // the store alone.
  EXPECT_TRUE(Preferences::HasKey(AttributionSdk::kEventQueueKey));
  service.Start();
  Receiver next;
  Launch(service.BaseUrl(), next);
  ASSERT_TRUE(RunUntil([] { return AttributionSdk::QueuedEventCount() == 0; }));
  const auto events = service.Requests("/attribution/events");
  // The refused attempt, its retry and the event sent after the restart. The attempt made while
  // the service was down left no record, and the earlier two are still counted although Start()
  // built a new server on the same data directory.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(nlohmann::ordered_json::parse(events[2].body)["event_name"], "level_reached_5");
}

TEST_F(AttributionSdkTest, WithoutAUrlAttributionIsOffSaidOnceAndNothingHappens) {
  LogCapture log;
  // No URL at all and a URL with a scheme the SDK does not take must end the same way: switched
  // off, with nothing queued and no callback.
  for (const std::string url : {"", "ftp://127.0.0.1/attribution"}) {
    SCOPED_TRACE(url);
    // The same capture serves both launches, so it is emptied to let each one account for its own
    // line.
    log.Clear();
    Receiver receiver;
    Launch(url, receiver);
    AttributionSdk::SendEvent("FirstSession", {{"Source", "Organic"}});
    AttributionSdk::SendEvent("level_reached_1");
    Step(120);
    EXPECT_FALSE(AttributionSdk::IsEnabled());
    EXPECT_EQ(receiver.Calls(), 0u);
    EXPECT_EQ(AttributionSdk::QueuedEventCount(), 0u);
    size_t offLines = 0;
    // The lines are counted rather than just looked for, since two events and 120 frames must not
    // repeat the notice. Each comparison adds 0 or 1.
    for (const auto& text : log.Texts(LogChannel::Info))
      offLines += text.find("Attribution is off") != std::string::npos;
    EXPECT_EQ(offLines, 1u);
  }
  EXPECT_TRUE(service.Requests("/attribution/conversion-data").empty());
}

TEST_F(AttributionSdkTest, TheDeveloperKeyIsNeverWrittenToTheLogOrTheStore) {
  LogCapture log;
  AttributionSdk::SetDebugLog(true);
  Receiver receiver;
  Launch(service.BaseUrl(), receiver);
  AttributionSdk::SetDebugLog(true);  // the launch was a fresh process
  AttributionSdk::StartAdRevenue();
  ASSERT_TRUE(RunUntil([&] { return receiver.Calls() > 0; }));
  AttributionSdk::SendEvent("FirstSession");
  ASSERT_TRUE(RunUntil([] { return AttributionSdk::QueuedEventCount() == 0; }));
  // The refusal brings the failure messages into the log as well, and it leaves an event in the
  // queue for the store check at the end.
  service.FailWith(500, "trouble");
  AttributionSdk::SendEvent("level_reached_2");
  ASSERT_TRUE(RunUntil([&] { return log.Contains(LogChannel::Warning, "not accepted"); }));

  // Without this check the search for the key would also pass on a log in which debug output had
  // been off.
  EXPECT_TRUE(log.Contains("event 'FirstSession' delivered")) << "the debug lines were written";
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(kDevKey), std::string::npos) << line.text;
  // level_reached_2 was refused and is still queued, so the text searched here is a real stored
  // entry.
  EXPECT_EQ(Preferences::GetString(AttributionSdk::kEventQueueKey).find(kDevKey), std::string::npos);
}

// The text must come back character for character, which needs the fields kept in their original,
// unsorted order and the null kept as a value. Text that is no JSON, cut short, or some other kind
// of JSON gives an empty map and a warning, not an exception.
TEST(AttributionSdkData, CallbackTextParsesIntoAnOrderedMapAndWritesBack) {
  const std::string text =
      R"({"af_status":"Non-organic","is_first_launch":true,"cost":1.5,"media_source":null})";
  const AttributionData data = AttributionSdk::ParseCallbackData(text);
  EXPECT_EQ(AttributionSdk::ToJsonText(data), text);
  for (const char* notAnObject : {"", "[]", "\"text\"", "{\"a\":", "42"}) {
    SCOPED_TRACE(notAnObject);
    LogCapture log;
    EXPECT_TRUE(AttributionSdk::ParseCallbackData(notAnObject).empty());
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "not a JSON object"));
  }
}

TEST(AttributionEventQueueTest, BoundedStoredAndSafeAgainstUnreadableOrStaleEntries) {
  ck::test::TempDir dir;
  Preferences::OpenInDirectory(dir.Path());
  platform::AttributionEventQueue queue("queue", 2);
  // The 0 is only a placeholder, as Push numbers the events itself: a, b and c get 1, 2 and 3.
  // With room for two, the third push drops a, so number 1 no longer names anything and removing
  // it must leave b and c alone.
  for (const char* name : {"a", "b", "c"}) queue.Push({0, name, "{}", "2024-01-01 00:00:00.000", ""});
  ASSERT_EQ(queue.Size(), 2u);
  EXPECT_EQ(queue.Front()->eventName, "b") << "the oldest gave way";
  const std::uint64_t dropped = 1;
  queue.Remove(dropped);  // an answer for the dropped event
  EXPECT_EQ(queue.Size(), 2u);

  // A second queue under the same name reads what the first one stored, as after a restart.
  platform::AttributionEventQueue reloaded("queue", 2);
  reloaded.Load();
  ASSERT_EQ(reloaded.Size(), 2u);
  // The queue is full with b and c, so this push drops b and leaves c and d. Removing c by its
  // number must then leave d, which fails if d was given the number c already has.
  reloaded.Push({0, "d", "{}", "", ""});
  reloaded.Remove(reloaded.Front()->sequence);
  EXPECT_EQ(reloaded.Front()->eventName, "d") << "sequence numbers go on after a reload";

  struct Case {
    const char* stored;
    size_t kept;
  };
  // Text that is no JSON and JSON that is no list keep nothing. In the last case the first entry
  // is complete and is kept, while the second, with a number as its name, is skipped. All three
  // warn.
  const Case cases[] = {{"not json", 0},
                        {"{}", 0},
                        {R"([{"sequence":4,"event_name":"x","event_values":"{}","event_time":"t",)"
                         R"("customer_user_id":""},{"event_name":7}])",
                         1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    LogCapture log;
    Preferences::SetString("queue", c.stored);
    platform::AttributionEventQueue unreadable("queue", 10);
    unreadable.Load();
    EXPECT_EQ(unreadable.Size(), c.kept);
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "not readable"));
  }
  // This test has no fixture to detach the store, so it does so itself before its directory is
  // removed.
  Preferences::SetStore(nullptr);
}

}  // namespace
