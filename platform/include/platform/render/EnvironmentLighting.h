// Lighting that belongs to a piece of scenery: while the component is active and enabled its values
// are the scene's light (RenderSettings::Current()); when it goes away the previous light returns.
// Environments (day stadium, night stadium) carry one on their root, so swapping the environment
// swaps the light without any code knowing about either.
#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/render/RenderSettings.h"

namespace platform {

class EnvironmentLighting : public Component {
 public:
  Vec3 lightDirection{-0.35f, -1.0f, 0.45f};
  Color lightColor{1.0f, 0.97f, 0.9f, 1.0f};
  Color ambientColor{0.45f, 0.48f, 0.55f, 1.0f};
  float shadowStrength = 0.4f;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::optional<RenderSettings> _previous;
};

}  // namespace platform
