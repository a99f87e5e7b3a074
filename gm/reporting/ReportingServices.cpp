/*
 * Registers factories for the reporting and player progress services and defines the VelGm
 * accessors that look them up. The accessors depend on that registration. The progress service
 * gets its persistence switch from the game settings when it is created.
 */
#include "gm/reporting/ReportingServices.h"

#include <memory>

#include "gm/core/VelGm.h"
#include "gm/core/VelGmGameSettings.h"
#include "gm/core/VelGmServices.h"
#include "gm/reporting/VelGmPlayerProgress.h"
#include "gm/reporting/VelGmReporting.h"

namespace ZintarGM {

void RegisterReportingServices() {
  VelGmServices::Register(VelGmServiceSlot::Reporting,
                          [](const VelGmGameSettings&) { return std::make_shared<VelGmReporting>(); });
  VelGmServices::Register(VelGmServiceSlot::PlayerProgress, [](const VelGmGameSettings& settings) {
    return std::make_shared<VelGmPlayerProgress>(settings.PersistentProgressEnabled);
  });
}

VelGmReporting* VelGm::Reporting() {
  return VelGmServices::Get<VelGmReporting>(VelGmServiceSlot::Reporting);
}

VelGmPlayerProgress* VelGm::PlayerProgress() {
  return VelGmServices::Get<VelGmPlayerProgress>(VelGmServiceSlot::PlayerProgress);
}

}  // namespace ZintarGM
