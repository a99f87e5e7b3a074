#include "platform/anim/AnimRegistration.h"

#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"

namespace platform {

void RegisterAnimComponents() {
  ComponentRegistry::Register<Animator>("Animator", [](FieldBinder<Animator>& f) {
    f.Field("controller", &Animator::controller);
    f.Field("speed", &Animator::speed);
    f.Field("applyRootMotion", &Animator::applyRootMotion);
  });
  // An engine reset may come with other content (tests): controllers are read again.
  static Subscription onReset = Engine::ResetRequested().SubscribeScoped([] { AnimationLibrary::Clear(); });
}

}  // namespace platform
