/*
 * Registers the lighting component under a string name and binds four of its members to field
 * names. The strings are separate from the C++ identifiers, so renaming a member leaves its
 * registered name unchanged.
 */
#include "platform/render/RenderRegistration.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/render/EnvironmentLighting.h"

namespace platform {

void RegisterRenderComponents() {
  ComponentRegistry::Register<EnvironmentLighting>(
      "EnvironmentLighting", [](FieldBinder<EnvironmentLighting>& f) {
        f.Field("lightDirection", &EnvironmentLighting::lightDirection);
        f.Field("lightColor", &EnvironmentLighting::lightColor);
        f.Field("ambientColor", &EnvironmentLighting::ambientColor);
        f.Field("shadowStrength", &EnvironmentLighting::shadowStrength);
      });
}

}  // namespace platform
