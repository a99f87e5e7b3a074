// The game's GM host component, the one placed in the scene (see VelGmControllerBase).
#pragma once

#include "gm/core/VelGmControllerBase.h"
#include "platform/core/FieldBinder.h"

namespace ZintarGames {

class VelGmController final : public ZintarGM::VelGmControllerBase {
 public:
  void OnQualitySettingsApplied(int qualityLevel) override;

  // The scene fields: "_gameId", "_secretKey", "_gameSettings", "_trackerUrl".
  static void DescribeFields(platform::FieldBinder<VelGmController>& fields);

 protected:
  void OnAwake() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool hasFocus) override;
};

}  // namespace ZintarGames
