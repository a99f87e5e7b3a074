/*
 * Runs the whole application headless against a temporary content and data directory, and checks
 * its exit code, error stream and log. Scenes are small JSON texts written by each test, whose
 * components are probes registered by the fixture. Application::Run leaves process-wide scene and
 * preference state behind, which the fixture clears after each test.
 */
#include "app/Application.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

using curvekick::Application;
using curvekick::AppOptions;

namespace {

// The scene creates the probe and the test never holds it, so the counts are static and can still
// be read after the run.
class QuitProbe final : public platform::Component {
 public:
  static inline int quits = 0;
  static inline int updates = 0;

 protected:
  void Update() override { ++updates; }
  void OnApplicationQuit() override { ++quits; }
};

// Builds a template that is not there when the scene starts, as a level controller would.
class TemplateLoader final : public platform::Component {
 protected:
  void Start() override { platform::Instantiate("Levels/Level_Missing"); }
};

class ApplicationTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The component registry is shared by the process while SetUp runs for each test; the static
    // initialiser registers the types just once.
    static const bool registered = [] {
      platform::ComponentRegistry::Register<QuitProbe>("QuitProbe", [](platform::FieldBinder<QuitProbe>&) {});
      platform::ComponentRegistry::Register<TemplateLoader>("TemplateLoader",
                                                            [](platform::FieldBinder<TemplateLoader>&) {});
      return true;
    }();
    (void)registered;
    // The counters are static and would otherwise carry over from the test before.
    QuitProbe::quits = QuitProbe::updates = 0;
    // The directory starts empty, so a test that writes no scene gets the run without one.
    platform::SceneManager::SetContentRoot(dir / "content");
    options.headless = true;
    options.frames = 3;
    options.dataDirectory = dir / "data";
  }
  void TearDown() override {
    platform::SceneManager::Reset();
    // Run points the store at a file in this test's directory, which goes away with the fixture,
    // so the store must not outlive it.
    platform::Preferences::SetStore(nullptr);
    EngineFixture::TearDown();
  }

  int Run() { return Application::Run(options, out, err); }

  ck::test::TempDir dir;
  AppOptions options;
  std::ostringstream out, err;
};

}  // namespace

TEST_F(ApplicationTest, LoadsTheFirstSceneRunsItAndDeliversQuitAtTheEnd) {
  dir.Write("content/scenes/SampleScene.json",
            R"({"objects":[{"id":"probe","name":"Probe","components":[{"type":"QuitProbe"}]}]})");
  platform::LogCapture capture;
  EXPECT_EQ(Run(), 0) << err.str();
  EXPECT_EQ(platform::SceneManager::ActiveSceneName(), "SampleScene");
  EXPECT_EQ(QuitProbe::updates, 3);
  EXPECT_EQ(QuitProbe::quits, 1) << "ending after --frames is a quit too: the game saves on quit";
  EXPECT_FALSE(capture.Contains(platform::LogChannel::Warning, "No scene to load"));
  EXPECT_EQ(platform::Preferences::Store()->Path(), dir / "data" / platform::Preferences::kFileName);
}

TEST_F(ApplicationTest, MissingSceneIsAWarningBrokenSceneAFailure) {
  {
    // The inner scope limits the capture to the first run, before a scene file exists. The second
    // run finds the file but cannot parse it.
    platform::LogCapture capture;
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(capture.Contains(platform::LogChannel::Warning, "No scene to load"));
  }
  dir.Write("content/scenes/SampleScene.json", "{ not json");
  EXPECT_EQ(Run(), Application::kStartupFailureExitCode);
  EXPECT_NE(err.str().find("SampleScene could not be loaded"), std::string::npos) << err.str();
}

TEST_F(ApplicationTest, AnUnattendedRunThatMetAContentErrorFailsAtItsEnd) {
  dir.Write(
      "content/scenes/SampleScene.json",
      R"({"objects":[{"name":"Loader","components":[{"type":"TemplateLoader"},{"type":"QuitProbe"}]}]})");
  platform::LogCapture capture;
  EXPECT_EQ(Run(), Application::kStartupFailureExitCode) << "it used to end with 0 on an empty pitch";
  EXPECT_EQ(QuitProbe::updates, 3) << "the run itself goes on to its end";
  EXPECT_TRUE(capture.Contains(platform::LogChannel::Error, "Level_Missing.json"));
  // The whole text is compared, which also fixes the singular form for a count of one.
  EXPECT_EQ(err.str(), "curvekick: the run met 1 content error (see the log)\n");
}

TEST_F(ApplicationTest, HeadlessRunIsPacedAtSixtyFramesPerSecond) {
  options.frames = 7;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The first frame needs no wait, so seven frames span 6 / 60 = 0.1 s, and 5 ms of slack puts the
  // limit at 0.095 s. There is no upper limit, so start-up time or a slow machine cannot fail the
  // test.
  EXPECT_GE(seconds, 6.0 / 60 - 0.005) << "seven frames at 60 per second take six periods";
}
