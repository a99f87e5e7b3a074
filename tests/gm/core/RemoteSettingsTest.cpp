/*
 * Checks how the settings text of an initialize answer reaches the typed getters and the remote
 * variables, and what takes its place when the client is offline or its start fails. Some tests
 * run the client against the tracker; others hand the provider a text through Receive, with no
 * exchange. The fixture records two announcements: the receipt comes at once and the
 * initialization on a later step, so tests step frames before they read the second. The text is
 * also stored under the preference key "settings", and a later run that gets no answer reads it
 * from there.
 */
#include <gtest/gtest.h>

#include "gm/core/RemoteBool.h"
#include "gm/core/RemoteFloat.h"
#include "gm/core/RemoteInt.h"
#include "gm/core/RemoteString.h"
#include "gm/core/VelGm.h"
#include "gm/core/VelGmRemoteSettings.h"
#include "gm/utils/InternetConnectionController.h"
#include "gm/utils/Json.h"
#include "platform/prefs/Preferences.h"
#include "platform/time/Time.h"
#include "tests/gm/core/GmCoreFixture.h"

using ZintarGM::InitializationStatus;
using ZintarGM::VelGm;
using ZintarGM::VelGmConfig;
using ZintarGM::VelGmGameSettings;
using ZintarGM::RemoteSettings::RemoteBool;
using ZintarGM::RemoteSettings::RemoteFloat;
using ZintarGM::RemoteSettings::RemoteInt;
using ZintarGM::RemoteSettings::RemoteString;
using ZintarGM::RemoteSettings::VelGmRemoteSettings;
using ZintarUtils::JsonObject;

namespace {

// An initialize answer whose "settings" text is `settings` (a JSON text, escaped here).
std::string AnswerWithSettings(const std::string& settings) {
  // The settings travel as a JSON text inside a JSON string, so each quote and backslash gains a
  // backslash: {"a":1} is sent as {\"a\":1}. Control characters such as a line break are not
  // escaped, so the settings passed in must hold none.
  std::string escaped;
  for (char c : settings) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return R"({"ServerReturnCode":0,"playerId":9,"gameSettings":"{}","settings":")" + escaped + "\"}";
}

class RemoteSettingsTest : public ck::test::GmCoreFixture {
 protected:
  void SetUp() override {
    GmCoreFixture::SetUp();
    Watch();
  }
  // Counts the provider's two announcements (a fresh provider after an engine reset needs a new call).
  void Watch() {
    // Starts both records over, so a test that calls Watch again after Engine::Reset compares only
    // what the new run announced.
    received.clear();
    initialized.clear();
    _subscriptions.clear();
    _subscriptions.push_back(Provider().RemoteSettingsReceived.SubscribeScoped(
        [this](bool success) { received.push_back(success); }));
    _subscriptions.push_back(
        Provider().Initialized.SubscribeScoped([this](bool success) { initialized.push_back(success); }));
  }
  static VelGmRemoteSettings& Provider() { return VelGm::RemoteSettings(); }

  // Offline, the receipt is announced before Initialize returns, so Watch must have subscribed
  // before this is called.
  void StartClient() {
    ZintarUtils::InternetConnectionController::Initialize();
    VelGm{VelGmGameSettings()};
    VelGm::Initialize(std::make_shared<VelGmConfig>(3, "k"));
  }
  // Settings received straight from an initialize answer holding `settings` (no exchange).
  void Receive(const std::string& settingsText) {
    // Calls the provider's handler directly, without the client or the tracker, so the getters can
    // read the settings as soon as this returns.
    JsonObject parameters;
    parameters.Set("settings", settingsText);
    Provider().MoxGmOnInitialized(parameters, VelGmGameSettings());
  }

  std::vector<bool> received;
  std::vector<bool> initialized;

 private:
  std::vector<platform::Subscription> _subscriptions;
};

TEST_F(RemoteSettingsTest, FirstRunOfflineKeepsDefaultsUntilALaterSuccess) {
  // The answer is prepared while the client is still offline and is used by the first exchange
  // after the connection comes back. Its 5 differs from the variable's default of 3, so the change
  // can be seen.
  Tracker().SetFault("initialize", BodyFault(AnswerWithSettings(R"({"idfaAuthorizationInterval":5})")));
  RemoteInt interval("idfaAuthorizationInterval", 3);
  int updates = 0;
  auto counting = interval.ValueUpdated.SubscribeScoped([&] { ++updates; });

  SetOnline(false);
  StartClient();
  EXPECT_EQ(received, std::vector<bool>{false}) << "at once, on WaitingToConnectInternet";
  EXPECT_TRUE(initialized.empty()) << "one physics step later";
  StepSeconds(0.1);
  EXPECT_EQ(initialized, std::vector<bool>{false});
  // Initialized means the provider has finished deciding, not that it has settings: the announced
  // flag is false here and the variable keeps its default.
  EXPECT_TRUE(Provider().IsInitialized());
  EXPECT_EQ(interval.Value, 3);
  EXPECT_FALSE(interval.IsUpdated());

  // Restoring the connection is enough; the client goes on by itself without a second Initialize
  // call.
  SetOnline(true);
  ASSERT_TRUE(StepUntilStatus(InitializationStatus::Initialized));
  StepSeconds(0.1);
  EXPECT_EQ(received, (std::vector<bool>{false, true}));
  EXPECT_EQ(initialized, (std::vector<bool>{false, true}));
  EXPECT_EQ(interval.Value, 5);
  EXPECT_TRUE(interval.IsUpdated());
  // The offline receipt did not count as an update, so only the real settings fired ValueUpdated.
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(platform::Preferences::GetString("settings"), R"({"idfaAuthorizationInterval":5})");
}

TEST_F(RemoteSettingsTest, ASecondRunOfflineUsesTheStoredSettings) {
  Tracker();  // its settings: the documented defaults, with "idfaAuthorizationInterval" 3
  StartClient();
  ASSERT_TRUE(StepUntilStatus(InitializationStatus::Initialized));
  const std::string stored = platform::Preferences::GetString("settings");
  ASSERT_NE(stored.find("idfaAuthorizationInterval"), std::string::npos);
  // Both values differ from the tracker's answer and from the defaults given below (3 and true),
  // so 8 and false can only have come from the store.
  platform::Preferences::SetString("settings",
                                   R"({"idfaAuthorizationInterval":8,"idfaAuthorizationEnabled":false})");

  platform::Engine::Reset();  // a new run on the same preference store
  Watch();
  SetOnline(false);
  StartClient();
  EXPECT_TRUE(Provider().IsRemoteSettingsReceived());
  // Stored settings count as a successful receipt, although this run never reached the tracker.
  EXPECT_EQ(received, std::vector<bool>{true});
  // These variables are created after the receipt and still hold the remote values at once, with
  // no further announcement.
  RemoteInt interval("idfaAuthorizationInterval", 3);
  RemoteBool enabled("idfaAuthorizationEnabled", true);
  EXPECT_EQ(interval.Value, 8);
  EXPECT_FALSE(enabled.Value);
  StepSeconds(0.1);
  EXPECT_EQ(initialized, std::vector<bool>{true});
}

TEST_F(RemoteSettingsTest, AFailedStartFallsBackToo) {
  platform::Preferences::SetString("settings", R"({"k":"v"})");
  Tracker().SetFault("initialize", StatusFault(503));
  StartClient();
  ASSERT_TRUE(StepUntilStatus(InitializationStatus::Failed));
  // The client's status is Failed, yet the provider reports success, because the stored text was
  // there to fall back on.
  EXPECT_EQ(received, std::vector<bool>{true});
  EXPECT_EQ(Provider().GetString("k"), "v");
}

TEST_F(RemoteSettingsTest, AnAnswerWithoutSettingsLeavesTheProviderUninitialized) {
  Tracker().SetFault("initialize", BodyFault(R"({"ServerReturnCode":0,"playerId":9,"gameSettings":"{}"})"));
  StartClient();
  ASSERT_TRUE(StepUntilStatus(InitializationStatus::Initialized));
  // An initialization follows its receipt by a step, so a second of frames gives a late one time
  // to show up before the lists are checked.
  StepSeconds(1);
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(initialized.empty());
  EXPECT_FALSE(Provider().IsInitialized());
  EXPECT_EQ(VelGm::StatusChanged.Count(), 1u) << "only the test's own subscriber is left";
}

TEST_F(RemoteSettingsTest, TypedGettersReadTheTextFormOfEachValue) {
  // Before any receipt a getter returns the given default and logs an error.
  EXPECT_EQ(Provider().GetInt("any", 4), 4);
  EXPECT_TRUE(log->Contains(platform::LogChannel::Error, "MoxRemoteSettings did NOT received!"));
  EXPECT_FALSE(Provider().HasKey("any"));

  Receive(
      R"({"i":"5","n":5,"f":1.5,"t":true,"T":"TRUE","one":1,"s":"text","neg":" -7 ","o":{"a":1},"l":[1]})");
  VelGmRemoteSettings& p = Provider();
  EXPECT_EQ(p.GetInt("i"), 5);
  EXPECT_EQ(p.GetInt("n"), 5);
  EXPECT_EQ(p.GetInt("neg"), -7);
  // The default stands in for a missing key only. A key that is present but does not convert gives
  // 0, as "s" does for GetFloat below.
  EXPECT_EQ(p.GetInt("f", 9), 0) << "1.5 is no integer: 0, not the default";
  EXPECT_EQ(p.GetInt("missing", 9), 9);
  EXPECT_FLOAT_EQ(p.GetFloat("f"), 1.5f);
  EXPECT_FLOAT_EQ(p.GetFloat("n"), 5.0f);
  EXPECT_FLOAT_EQ(p.GetFloat("s", 2.0f), 0.0f);
  EXPECT_TRUE(p.GetBool("t"));
  EXPECT_TRUE(p.GetBool("T"));
  EXPECT_FALSE(p.GetBool("one", true)) << "1 is not a boolean word";
  EXPECT_TRUE(p.GetBool("missing", true));
  EXPECT_EQ(p.GetString("s"), "text");
  EXPECT_EQ(p.GetString("n"), "5");
  EXPECT_EQ(p.GetString("missing", "d"), "d");
  EXPECT_EQ(p.GetObject("o", {}).Find("a")->AsInteger(), 1);
  JsonObject fallback;
  fallback.Set("b", 2);
  // Objects differ from numbers here: "l" is present but holds a list, and the fallback is
  // returned.
  EXPECT_TRUE(p.GetObject("l", fallback).Contains("b"));
  EXPECT_TRUE(p.HasKey("o"));
}

TEST_F(RemoteSettingsTest, GetArrayConvertsElementsAndSkipsTheOnesThatDoNot) {
  Receive(
      R"({"mixed":["1","x","3"],"bad":["x"],"numbers":[1,2.5,"4"],"flags":[true,"false",1,"?"],"one":7})");
  VelGmRemoteSettings& p = Provider();
  // "x" is dropped and its neighbours stay, so the result can be shorter than the list that was
  // sent.
  EXPECT_EQ(p.GetArray<int>("mixed", {9}), (std::vector<int>{1, 3}));
  // When no element converts, the default is returned instead of an empty list.
  EXPECT_EQ(p.GetArray<int>("bad", {9}), std::vector<int>{9});
  EXPECT_EQ(p.GetArray<int>("absent", {9}), std::vector<int>{9});
  EXPECT_EQ(p.GetArray<int>("numbers"), (std::vector<int>{1, 2, 4})) << "2.5 to the even neighbour";
  EXPECT_EQ(p.GetArray<double>("numbers"), (std::vector<double>{1, 2.5, 4}));
  EXPECT_EQ(p.GetArray<std::string>("numbers"), (std::vector<std::string>{"1", "2.5", "4"}));
  // The number 1 converts to true here, while GetBool reads it as false; "?" is skipped.
  EXPECT_EQ(p.GetArray<bool>("flags"), (std::vector<bool>{true, false, true}));
  log->Clear();
  EXPECT_EQ(p.GetArray<int>("one", {9}), std::vector<int>{9});
  EXPECT_TRUE(log->Contains(platform::LogChannel::Error, "Incoming object is NOT list!!!!"));
}

TEST_F(RemoteSettingsTest, RemoteVariablesOfEveryKind) {
  RemoteInt number("n", 1);
  RemoteBool flag("b", true);
  RemoteString text("s", "default");
  RemoteFloat ratio("f", 0.5f);
  RemoteInt keyless("", 11);
  // With nothing received yet, the variables give their defaults; the text form of a boolean is
  // capitalised.
  EXPECT_EQ(std::string(flag), "True");
  EXPECT_EQ(static_cast<std::string>(ratio), "0.5");
  EXPECT_EQ(number.Default(), 1);

  Receive(R"({"n":"5","b":false,"s":"remote","f":0.25})");
  EXPECT_EQ(static_cast<int>(number), 5);
  EXPECT_FALSE(static_cast<bool>(flag));
  EXPECT_EQ(std::string(flag), "False");
  EXPECT_EQ(text.Value, "remote");
  EXPECT_FLOAT_EQ(static_cast<float>(ratio), 0.25f);
  EXPECT_EQ(keyless.Value, 11);
  EXPECT_FALSE(keyless.IsUpdated());

  // Settings without a variable's key: logged, the value stays.
  log->Clear();
  Provider().SetRemoteSettingsReceived(true);  // received again, as after an offline fallback
  Receive(R"({"other":1})");
  // The variable keeps the last remote value, 5, and does not go back to its default of 1.
  EXPECT_EQ(number.Value, 5);
  EXPECT_TRUE(log->Contains(platform::LogChannel::Error, "Key: 'n' does not exist in MoxRemoteSettings."));
}

TEST_F(RemoteSettingsTest, ASecondReceiptWithinOneStepReplacesThePendingInitialization) {
  Provider().SetRemoteSettingsReceived(false);
  Provider().SetRemoteSettingsReceived(true);
  // 0.2 s is twelve frames, enough for a second initialization to show up if the first one were
  // still pending.
  StepSeconds(0.2);
  EXPECT_EQ(received, (std::vector<bool>{false, true}));
  EXPECT_EQ(initialized, std::vector<bool>{true}) << "once, with the later flag";
}

TEST_F(RemoteSettingsTest, SettingsThatAreNotAnObjectReadAsAbsent) {
  // The text is valid JSON but a list, so it counts as received while lookups find no key; "0" is
  // not taken as an index.
  Receive("[1,2]");
  EXPECT_TRUE(Provider().IsRemoteSettingsReceived());
  EXPECT_FALSE(Provider().HasKey("0"));
  EXPECT_EQ(Provider().GetInt("x", 6), 6);
  EXPECT_EQ(platform::Preferences::GetString("settings"), "[1,2]") << "stored unchanged";
}

}  // namespace
