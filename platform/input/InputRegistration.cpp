/*
 * Registers PointerTarget with the component registry under its own name and binds its rectangle,
 * order, full-screen and raycast fields, each under its member's name.
 */
#include "platform/input/InputRegistration.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/input/PointerTarget.h"

namespace platform {

void RegisterInputComponents() {
  ComponentRegistry::Register<PointerTarget>("PointerTarget", [](FieldBinder<PointerTarget>& f) {
    f.Field("rect", &PointerTarget::rect);
    f.Field("order", &PointerTarget::order);
    f.Field("fullScreen", &PointerTarget::fullScreen);
    f.Field("raycastTarget", &PointerTarget::raycastTarget);
  });
}

}  // namespace platform
