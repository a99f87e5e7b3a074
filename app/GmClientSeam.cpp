#include "app/GmClientSeam.h"

#include <memory>
#include <optional>
#include <utility>

#include "game/flow/GmClientBridge.h"
#include "gm/core/VelGm.h"
#include "gm/reporting/VelGMAppsFlyerController.h"
#include "gm/reporting/VelGmPlayerProgress.h"

namespace curvekick {

void GmClientSeam::Install() {
  // The level of the step that runs, shared by the two calls.
  auto started = std::make_shared<std::optional<int>>();
  GmClientBridge::SetStartProgress([started](int level) {
    ZintarGM::VelGmPlayerProgress* progress = ZintarGM::VelGm::PlayerProgress();
    if (progress == nullptr) return;
    *started = level;
    progress->StartProgress(level);
  });
  GmClientBridge::SetStopProgress([started](int status) {
    ZintarGM::VelGmPlayerProgress* progress = ZintarGM::VelGm::PlayerProgress();
    if (progress == nullptr) return;
    if (std::optional<int> level = std::exchange(*started, std::nullopt)) {
      progress->StopProgress(*level, status);
    } else {
      progress->StopProgress(status);
    }
  });
  // Saving the player level reports the levels reached to the attribution service.
  GmClientBridge::SetSendLevelReachedEvent([](int level) {
    if (auto* attribution = ZintarGMAppsFlyer::VelGMAppsFlyerController::Instance()) {
      attribution->SendLevelReachedEvent(level);
    }
  });
}

}  // namespace curvekick
