#include "platform/render/EnvironmentLighting.h"

#include <glm/geometric.hpp>

namespace platform {

void EnvironmentLighting::OnEnable() {
  RenderSettings& settings = RenderSettings::Current();
  _previous = settings;
  // A zero direction would light nothing; keep the previous one rather than divide by zero later.
  if (glm::length(lightDirection) > 0.0f) settings.lightDirection = lightDirection;
  settings.lightColor = lightColor;
  settings.ambientColor = ambientColor;
  settings.shadowStrength = shadowStrength;
}

void EnvironmentLighting::OnDisable() {
  if (!_previous) return;
  RenderSettings& settings = RenderSettings::Current();
  settings.lightDirection = _previous->lightDirection;
  settings.lightColor = _previous->lightColor;
  settings.ambientColor = _previous->ambientColor;
  settings.shadowStrength = _previous->shadowStrength;
  _previous.reset();
}

}  // namespace platform
