/*
 * Registers GameSettings as a record and VelGmController as a component, each under a text name
 * and with its bound fields. RegisterVelGmCoreTypes has to be called before either type is looked
 * up by name, since nothing here registers itself.
 */
#include "gm/core/VelGmCoreTypes.h"

#include "gm/core/GameSettings.h"
#include "gm/core/VelGmController.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/RecordRegistry.h"

namespace ZintarGM {

void RegisterVelGmCoreTypes() {
  platform::RecordRegistry::Register<GameSettings>(
      "GameSettings", [](platform::FieldBinder<GameSettings>& f) {
        f.Field("AppStoreId", &GameSettings::AppStoreId)
            .Field("PersistentProgressEnabled", &GameSettings::PersistentProgressEnabled)
            .Field("SubscriptionEnabled", &GameSettings::SubscriptionEnabled)
            .Field("LegacyMarketingEnabled", &GameSettings::LegacyMarketingEnabled);
      });
  platform::ComponentRegistry::Register<ZintarGames::VelGmController>(
      "VelGmController", &ZintarGames::VelGmController::DescribeFields);
}

}  // namespace ZintarGM
