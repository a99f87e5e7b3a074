/*
 * Passes the engine's lifecycle and quality callbacks on to VelGmControllerBase unchanged and
 * binds the four configurable fields to text names.
 */
#include "gm/core/VelGmController.h"

#include "platform/core/FieldCodec.h"

namespace ZintarGames {

void VelGmController::OnAwake() {
  VelGmControllerBase::OnAwake();
}

void VelGmController::OnApplicationPause(bool paused) {
  VelGmControllerBase::OnApplicationPause(paused);
}

void VelGmController::OnApplicationFocus(bool hasFocus) {
  VelGmControllerBase::OnApplicationFocus(hasFocus);
}

void VelGmController::OnQualitySettingsApplied(int qualityLevel) {
  VelGmControllerBase::OnQualitySettingsApplied(qualityLevel);
}

// The strings are the names the binder knows the fields by, so a member can be renamed in code
// while its string stays.
void VelGmController::DescribeFields(platform::FieldBinder<VelGmController>& fields) {
  fields.Field("_gameId", &VelGmController::_gameId)
      .Field("_secretKey", &VelGmController::_secretKey)
      .Field("_gameSettings", &VelGmController::_gameSettings)
      .Field("_trackerUrl", &VelGmController::_trackerUrl);
}

}  // namespace ZintarGames
