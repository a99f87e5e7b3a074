// The host component in scenes of its own (content written per test), against the local tracker.
#include "gm/core/VelGmController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "gm/core/VelGm.h"
#include "gm/core/VelGmCoreTypes.h"
#include "gm/core/VelGmServices.h"
#include "platform/core/SceneManager.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/Screen.h"
#include "tests/gm/core/GmCoreFixture.h"

using ZintarGM::InitializationStatus;
using ZintarGM::VelGm;
using ZintarGM::VelGmControllerBase;
using ZintarGM::VelGmGameSettings;
using ZintarGM::VelGmServices;
using ZintarGM::VelGmServiceSlot;
using Json = nlohmann::json;

namespace {

// Scene entry for one host component. Tests that need answers replace its _trackerUrl through
// Overrides.
Json HostObject(int gameId, const std::string& secret, bool persistentProgress = false) {
  // nlohmann reads a brace list as an object when each element is a pair starting with a string,
  // and otherwise as an array. The extra brace level around the component is what makes
  // "components" an array, so keep it when adding fields.
  return {{"id", "gm"},
          {"name", "VelGmController"},
          {"components",
           {{{"type", "VelGmController"},
             {"fields",
              {{"_gameId", gameId},
               {"_secretKey", secret},
               {"_trackerUrl", "https://127.0.0.1:1/tracker"},
               {"_gameSettings",
                {{"AppStoreId", "id123"},
                 {"PersistentProgressEnabled", persistentProgress},
                 {"SubscriptionEnabled", true},
                 {"LegacyMarketingEnabled", false}}}}}}}}};
}

std::string AnswerWithMinVersion(float minClientVersion) {
  // The game settings are a JSON text inside a JSON string, hence the escaped quotes.
  // std::to_string writes six decimals, so 1.3 goes out as 1.300000.
  return R"({"ServerReturnCode":0,"playerId":5,"settings":"{}","gameSettings":"{\"minClientVersion\":)" +
         std::to_string(minClientVersion) + "}\"}";
}

// Gives each test a content folder of its own with a "Host" scene, a client of version 1.2 and a
// record of the pause announcements.
class VelGmControllerTest : public ck::test::GmCoreFixture {
 protected:
  void SetUp() override {
    GmCoreFixture::SetUp();
    // The scene names its component by type, so the types must be registered before a scene is
    // loaded.
    ZintarGM::RegisterVelGmCoreTypes();
    platform::SceneManager::SetContentRoot(_content.Path());
    WriteScene("Host", {HostObject(7, "scene-secret")});
    platform::DeviceFacts facts = platform::Device::DetectFacts();
    facts.applicationVersion = "1.2";
    platform::Device::OverrideFacts(facts);
    pauses.clear();
    _pauseSubscription = VelGmControllerBase::PauseStateChanged.SubscribeScoped([this](bool paused) {
      pauses.push_back(paused);
      // Read inside the callback, because only here can a test see whether the date was already
      // stored when the announcement fired.
      lastActiveWhenPaused = platform::Preferences::GetString("gmLastActiveAt");
    });
  }
  void TearDown() override {
    // Released before the base TearDown, so that nothing raised while the engine shuts down is
    // recorded here.
    _pauseSubscription.Release();
    platform::Screen::Reset();
    GmCoreFixture::TearDown();
  }

  void WriteScene(const std::string& name, Json objects) {
    const auto path = _content.Path() / "scenes" / (name + ".json");
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // scene is loaded. Writing an existing name replaces that scene.
    std::ofstream(path) << Json{{"objects", std::move(objects)}}.dump();
  }
  // Loads the host scene pointed at the suite's tracker (a scene cannot know its port).
  void BootWithTracker() {
    // Has to be set before the load: the host hands its settings to the client while the scene
    // loads, and a later change would miss the start.
    VelGmControllerBase::Overrides.trackerUrl = Tracker().BaseUrl();
    ASSERT_TRUE(platform::SceneManager::LoadScene("Host"));
  }
  static int LiveHosts() {
    int count = 0;
    for (platform::Component* component : platform::detail::AllComponents()) {
      // Destroyed components are left out by the IsAlive check, and the cast to the base class
      // also counts hosts of derived types.
      if (component->IsAlive() && dynamic_cast<VelGmControllerBase*>(component)) ++count;
    }
    return count;
  }

  const std::filesystem::path& ContentDir() const { return _content.Path(); }

  std::vector<bool> pauses;
  std::string lastActiveWhenPaused;

 private:
  ck::test::TempDir _content;
  platform::Subscription _pauseSubscription;
};

TEST_F(VelGmControllerTest, StartsTheClientWithItsSettingsAndBecomesInitialized) {
  Tracker();
  // The scene holds "scene-secret", so the request checked below shows that the override wins.
  VelGmControllerBase::Overrides.secretKey = "override-secret";
  BootWithTracker();
  EXPECT_EQ(VelGm::VelGmTrackerUrl, Tracker().BaseUrl());
  EXPECT_TRUE(VelGm::GameSettings().SubscriptionEnabled());
  EXPECT_EQ(VelGm::GameSettings().AppStoreId(), "") << "the iOS store id is not this platform's";

  ASSERT_TRUE(StepUntil([] { return VelGmControllerBase::IsInitialized(); }));
  EXPECT_EQ(VelGm::Status(), InitializationStatus::Initialized);
  const auto requests = Tracker().Requests("initialize");
  ASSERT_EQ(requests.size(), 1u);
  // The game id has no override and comes from the scene.
  EXPECT_EQ(*requests[0].Field("gameId"), "7");
  EXPECT_EQ(*requests[0].Field("secretKey"), "override-secret");
  EXPECT_TRUE(Logged("[VelGmController] : Initializing"));
  EXPECT_TRUE(Logged("Request Authorization is ONLY avaliable in iOS")) << "the ready step ran";
  EXPECT_TRUE(platform::FindFirst<VelGmControllerBase>()->GetGameObject().IsPersistent());
  // Neither the secret in use nor the one it replaced may appear in a captured log line.
  EXPECT_FALSE(Logged("override-secret"));
  EXPECT_FALSE(Logged("scene-secret"));
}

TEST_F(VelGmControllerTest, PauseAndFocusDuringTheFirstStepAreLoggedOnly) {
  Tracker();
  BootWithTracker();
  // Both events are raised before the host has completed its first step, the time in which it only
  // logs them.
  platform::Engine::RaisePause(true);
  platform::Engine::RaiseFocus(false);
  Step(1, kFrame);
  EXPECT_TRUE(Logged("OnApplicationPause: True"));
  EXPECT_TRUE(Logged("On first frame. Will not fire Pause event."));
  EXPECT_TRUE(Logged("OnApplicationFocus: False"));
  EXPECT_TRUE(Logged("On first frame. Will not fire Focus event."));
  EXPECT_TRUE(pauses.empty());
  // The early pause must not store a date either, so the key is still missing.
  EXPECT_FALSE(platform::Preferences::HasKey("gmLastActiveAt"));

  StepSeconds(0.2);
  EXPECT_TRUE(Logged("First frame finished!"));
  platform::Engine::RaisePause(true);
  Step(1, kFrame);
  EXPECT_EQ(pauses, std::vector<bool>{true});
  EXPECT_FALSE(lastActiveWhenPaused.empty()) << "stored before the list fires";

  // An old date serves as a marker: if resuming stored the time, this text would be replaced.
  platform::Preferences::SetString("gmLastActiveAt", "01 January 2001");
  platform::Engine::RaisePause(false);
  Step(1, kFrame);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(platform::Preferences::GetString("gmLastActiveAt"), "01 January 2001")
      << "resuming writes nothing";

  int quits = 0;
  auto quit = VelGmControllerBase::ApplicationQuit.SubscribeScoped([&] { ++quits; });
  platform::Engine::RaiseQuit();
  Step(1, kFrame);
  EXPECT_EQ(quits, 1);
  // Quitting does store the date, as pausing does, so the marker is gone.
  EXPECT_NE(platform::Preferences::GetString("gmLastActiveAt"), "01 January 2001");
}

TEST_F(VelGmControllerTest, UpdateRequiredWhenTheMinimumIsAboveTheClientVersion) {
  // The client is version 1.2. A minimum of 1.3 is above it and fires, an equal 1.2 is satisfied,
  // and 0 asks for nothing.
  struct Case {
    float minimum;
    int fired;
  } cases[] = {{1.3f, 1}, {1.2f, 0}, {0.0f, 0}};
  for (const Case& c : cases) {
    // Each case needs a newly started client. The reset comes first, and the types and the content
    // root are set again after it for the new run.
    platform::Engine::Reset();
    ZintarGM::RegisterVelGmCoreTypes();
    platform::SceneManager::SetContentRoot(ContentDir());
    Tracker().SetFault("initialize", BodyFault(AnswerWithMinVersion(c.minimum)));
    log->Clear();
    int fired = 0;
    auto subscription = VelGmControllerBase::UpdateRequired.SubscribeScoped([&] {
      // Checked inside the callback, since the order matters: the host must already count as
      // initialized when it asks for an update.
      EXPECT_TRUE(VelGmControllerBase::IsInitialized());
      ++fired;
    });
    BootWithTracker();
    ASSERT_TRUE(StepUntil([] { return VelGmControllerBase::IsInitialized(); }));
    // The extra second lets a late or repeated announcement be counted.
    StepSeconds(1);
    EXPECT_EQ(fired, c.fired) << c.minimum;
    EXPECT_EQ(Logged("Min Client Version requirement does NOT satisfied!"), c.fired == 1);
  }
}

TEST_F(VelGmControllerTest, OfflineTheHostIsInitializedAtOnceAndTheUpdateCheckIsNotRepeated) {
  // This minimum is above the client's 1.2, so an update would be asked for if the check ran again
  // once the answer is in.
  Tracker().SetFault("initialize", BodyFault(AnswerWithMinVersion(1.3f)));
  SetOnline(false);
  int updates = 0;
  auto subscription = VelGmControllerBase::UpdateRequired.SubscribeScoped([&] { ++updates; });
  BootWithTracker();
  StepSeconds(0.5);
  // The host's state is separate from the client's: it is ready for the game while the client
  // still waits for a connection.
  EXPECT_TRUE(VelGmControllerBase::IsInitialized());
  EXPECT_EQ(VelGm::Status(), InitializationStatus::WaitingToConnectInternet);
  EXPECT_TRUE(log->Contains(platform::LogChannel::Error, "Zintar GM is not initialized yet!"));

  SetOnline(true);
  ASSERT_TRUE(StepUntilStatus(InitializationStatus::Initialized));
  StepSeconds(1);
  // The check was spent on the offline start, so a minimum that arrives later in the same run
  // fires nothing.
  EXPECT_EQ(updates, 0);
}

TEST_F(VelGmControllerTest, QualityLevelsScaleTheInitialResolution) {
  // The size is set before the scene loads, because the quality levels scale the resolution the
  // host started with.
  platform::Screen::SetSize(1080, 2340);
  SetOnline(false);
  ASSERT_TRUE(platform::SceneManager::LoadScene("Host"));
  std::vector<std::pair<int, int>> changes;
  auto subscription = VelGmControllerBase::ResolutionChanged.SubscribeScoped(
      [&](int width, int height) { changes.emplace_back(width, height); });
  auto* host = platform::FindFirst<VelGmControllerBase>();
  ASSERT_NE(host, nullptr);

  // Level 10 keeps the full size, and with nothing changed there is no announcement.
  host->OnQualitySettingsApplied(10);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(platform::Screen::RenderWidth(), 1080);

  // Level 4 scales by two thirds: 1080 becomes 720 and 2340 becomes 1560.
  host->OnQualitySettingsApplied(4);
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{720, 1560}}));
  EXPECT_EQ(platform::Screen::RenderWidth(), 720);
  EXPECT_EQ(platform::Screen::RenderHeight(), 1560);
  EXPECT_TRUE(Logged("[VelGmController] [ApplyQualitySettings]: QualitySetting: 4Multiplier: 0.6666667"));
  EXPECT_TRUE(Logged("Resolution is set. W: 720, H: 1560"));
}

TEST_F(VelGmControllerTest, ASecondHostInALaterSceneDestroysItselfAndTheServicesAreMadeOnceInOrder) {
  std::vector<std::string> made;
  bool persistentProgress = false;
  // Progress is registered before reporting on purpose: the order checked below is reporting
  // first, so it cannot come from the order of registration.
  VelGmServices::Register(VelGmServiceSlot::PlayerProgress, [&](const VelGmGameSettings& settings) {
    made.push_back("progress");
    // The factory is given the host's game settings, and the flag is true only because the scene
    // written below says so.
    persistentProgress = settings.PersistentProgressEnabled;
    return std::make_shared<int>(3);
  });
  VelGmServices::Register(VelGmServiceSlot::Reporting, [&](const VelGmGameSettings&) {
    made.push_back("reporting");
    return std::make_shared<int>(1);
  });
  // Replaces the scene written by SetUp, so the first host has persistent progress turned on.
  WriteScene("Host", {HostObject(7, "k", true)});
  // The marker object shows that the rest of the later scene loads even though its host removes
  // itself.
  WriteScene("Later", {HostObject(8, "other"), {{"name", "Marker"}}});
  SetOnline(false);
  ASSERT_TRUE(platform::SceneManager::LoadScene("Host"));
  Step(2, kFrame);
  ASSERT_TRUE(platform::SceneManager::LoadScene("Later"));
  Step(2, kFrame);

  EXPECT_EQ(LiveHosts(), 1);
  EXPECT_NE(platform::FindByName("Marker"), nullptr);
  // The second host carries id 8, so 7 shows that it did not restart the client or replace its
  // configuration.
  EXPECT_EQ(VelGm::Config()->GameId(), 7) << "the first host's client";
  EXPECT_EQ(made, (std::vector<std::string>{"reporting", "progress"}));
  EXPECT_TRUE(persistentProgress);
  EXPECT_EQ(*VelGmServices::Get<int>(VelGmServiceSlot::PlayerProgress), 3);
  // No factory was registered for this slot, and asking for its service gives null.
  EXPECT_EQ(VelGmServices::Get<int>(VelGmServiceSlot::LiveTune), nullptr);

  // The registry outlives the test, and both factories capture its local variables by reference,
  // so they have to be removed before it returns.
  VelGmServices::Register(VelGmServiceSlot::PlayerProgress, nullptr);
  VelGmServices::Register(VelGmServiceSlot::Reporting, nullptr);
}

TEST(ShippedScene, HoldsTheGmHostWithSampleSettingsForTheLocalTracker) {
  // Reads the scene from the source tree, not from the temporary folder that the tests above use.
  std::ifstream in(std::filesystem::path(CK_SOURCE_DIR) / "content" / "scenes" / "SampleScene.json");
  const Json scene = Json::parse(in);
  const Json* host = nullptr;
  for (const Json& object : scene["objects"]) {
    // Indexing a const nlohmann object with a missing key is undefined, so objects without
    // components are skipped before the lookup.
    if (!object.contains("components")) continue;
    for (const Json& component : object["components"]) {
      // The pointer refers into scene, which must stay alive and unchanged while host is used.
      if (component["type"] == "VelGmController") host = &component;
    }
  }
  ASSERT_NE(host, nullptr);
  const Json& fields = (*host)["fields"];
  EXPECT_GT(fields["_gameId"].get<int>(), 0);
  EXPECT_FALSE(fields["_secretKey"].get<std::string>().empty());
  // The prefix ends at the colon, so the test fixes the scheme and the local address but accepts
  // any port.
  EXPECT_TRUE(fields["_trackerUrl"].get<std::string>().starts_with("https://127.0.0.1:"));
  EXPECT_TRUE(fields["_gameSettings"].is_object());
}

}  // namespace
