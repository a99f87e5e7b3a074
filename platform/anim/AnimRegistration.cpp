/*
 * Registers the animator with the component registry and binds three of its fields by name, so
 * they can be set from data.
 */
#include "platform/anim/AnimRegistration.h"

#include "platform/anim/Animator.h"
#include "platform/core/ComponentRegistry.h"

namespace platform {

void RegisterAnimComponents() {
  ComponentRegistry::Register<Animator>("Animator", [](FieldBinder<Animator>& f) {
    f.Field("controller", &Animator::controller);
    f.Field("speed", &Animator::speed);
    f.Field("applyRootMotion", &Animator::applyRootMotion);
  });
}

}  // namespace platform
