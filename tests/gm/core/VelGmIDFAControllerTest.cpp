/*
 * Exercises the IDFA authorization flow where no authorization is needed: an attempt completes at
 * once and the status ends as NotNecessary. The tests feed remote settings to the facade first and
 * initialize the controller afterwards, then watch three traces: the stored request flag, the
 * custom UI event and the log. Together these show whether the controller asked for itself, left
 * the asking to the game's own UI, or did nothing.
 */
#include "gm/core/VelGmIDFAController.h"

#include <gtest/gtest.h>

#include "gm/core/VelGm.h"
#include "gm/core/VelGmRemoteSettings.h"
#include "gm/utils/Json.h"
#include "platform/prefs/Preferences.h"
#include "tests/gm/core/GmCoreFixture.h"

using ZintarGM::VelGm;
using ZintarGM::VelGmGameSettings;
using ZintarGM::VelGmIDFAController;

namespace {

class VelGmIDFAControllerTest : public ck::test::GmCoreFixture {
 protected:
  // Remote settings received with `settings`, then the controller's variables made.
  void Initialize(const std::string& settings) {
    ZintarUtils::JsonObject parameters;
    parameters.Set("settings", settings);
    VelGm::RemoteSettings().MoxGmOnInitialized(parameters, VelGmGameSettings());
    VelGmIDFAController::Initialize();
  }
  // Counts requests by the log line they leave, so the fragment must match the logged text letter
  // for letter.
  size_t NeededLines() const {
    size_t count = 0;
    for (const auto& line : log->Lines())
      count += line.text.find("Request Authorization is ONLY avaliable in iOS") != std::string::npos;
    return count;
  }
};

TEST_F(VelGmIDFAControllerTest, TheFlowCompletesAtOnceWithItsCallbackRunOnce) {
  int calls = 0;
  VelGmIDFAController::TryToInitiateAuthorization(true, true, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(NeededLines(), 1u);
  VelGmIDFAController::TryToInitiateAuthorization();
  EXPECT_EQ(calls, 1) << "a call without a callback runs nothing";
  EXPECT_FALSE(VelGmIDFAController::IsAuthorizationNeeded());
  EXPECT_EQ(VelGmIDFAController::IDFAAuthorizationStatus,
            ZintarGM::Models::IDFAAuthorizationStatus::NotNecessary);
}

TEST_F(VelGmIDFAControllerTest, AuthorizationIsRequestedOncePerInstallation) {
  Initialize("{}");
  VelGmIDFAController::RequestAuthorization();
  // The default of -1 tells a missing key from a stored 0.
  EXPECT_EQ(platform::Preferences::GetInt("idfaAuthorizationRequested", -1), 1);
  EXPECT_TRUE(VelGmIDFAController::IDFAAuthorizationRequested());
  // The stored flag stops this second request, so the line count stays at one.
  VelGmIDFAController::RequestAuthorization();
  EXPECT_EQ(NeededLines(), 1u);
}

TEST_F(VelGmIDFAControllerTest, RemoteSettingsDecideWhoAsks) {
  struct Case {
    const char* settings;
    bool customUiFired;
    bool requested;
  } cases[] = {
      {R"({"idfaAuthorizationWithCustomUi":true})", true, false},
      {R"({"idfaAuthorizationWithCustomUi":false})", false, true},
      {R"({"idfaAuthorizationWithCustomUi":false,"idfaAuthorizationEnabled":false})", false, false},
  };
  for (const Case& c : cases) {
    // The flag stored by the second case would otherwise make the third look as if it had
    // requested too.
    platform::Engine::Reset();
    platform::Preferences::DeleteAll();
    Initialize(c.settings);
    std::vector<std::pair<bool, bool>> fired;
    // Declared after `fired`, so it unsubscribes before the vector its handler writes to is
    // destroyed.
    auto subscription = VelGmIDFAController::IDFACustomUiAuthorizationInitiated.SubscribeScoped(
        [&](bool atStart, bool isInitial) { fired.emplace_back(atStart, isInitial); });
    VelGmIDFAController::TriggerRequestAuthorization(true, false);
    EXPECT_EQ(fired.empty(), !c.customUiFired) << c.settings;
    if (c.customUiFired) {
      EXPECT_EQ(fired.front(), (std::pair<bool, bool>{true, false}));
    }
    EXPECT_EQ(VelGmIDFAController::IDFAAuthorizationRequested(), c.requested) << c.settings;
  }
}

}  // namespace
