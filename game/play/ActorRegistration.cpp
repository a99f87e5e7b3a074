/*
 * Makes the level actors known to the engine by name. RegisterActorComponents defines the physics
 * layer, registers the methods that animation clips call, and then registers each component type
 * together with a binder that ties field names to C++ members. The strings are the link to scene
 * and clip data, so renaming a member in C++ does not require changing its string, whereas
 * changing a string cuts the link to data that still uses the old one.
 */
#include "game/play/ActorRegistration.h"

#include "game/play/BarrageBehavior.h"
#include "game/play/BreakableObject.h"
#include "game/play/BulletBehavior.h"
#include "game/play/CollectableAnimation.h"
#include "game/play/GoalKeeperBehavior.h"
#include "game/play/GoalKeeperTouch.h"
#include "game/play/GunBehavior.h"
#include "game/play/KickerBehavior.h"
#include "game/play/MovingObstacleBehavior.h"
#include "platform/anim/AnimationEvents.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Layers.h"
#include "platform/physics/Collider.h"
#include "platform/scene3d/ParticleSystem.h"

using platform::AnimationEvents;
using platform::ComponentRegistry;
using platform::FieldBinder;

namespace {

void RegisterAnimationEvents() {
  // Each entry pairs a component type and an event name with a member function. The compiler
  // checks the function but not the string, so a misspelt name would still build.
  AnimationEvents::Register<GoalKeeperBehavior>("SetAnimToIdle", &GoalKeeperBehavior::SetAnimToIdle);
  // Two events go to the same component type, told apart by name.
  AnimationEvents::Register<BarrageBehavior>("HandleNextAnimationState",
                                             &BarrageBehavior::HandleNextAnimationState);
  AnimationEvents::Register<BarrageBehavior>("SetJumpToFalse", &BarrageBehavior::SetJumpToFalse);
  AnimationEvents::Register<KickerBehavior>("OnPreparationFinish", &KickerBehavior::OnPreparationFinish);
}

}  // namespace

// Has to run before a scene that uses these types is loaded, since the loader finds them by the
// names registered here.
void RegisterActorComponents() {
  // Number and name come from the header's constants, so code that uses the constant and data that
  // uses the name mean the same layer.
  platform::Layers::Define(kIgnoreRaycastLayer, kIgnoreRaycastLayerName);
  RegisterAnimationEvents();
  // The binder names the fields that scene data may fill; a public member left out of it is not
  // reachable by name through this registration.
  ComponentRegistry::Register<GoalKeeperBehavior>(
      "GoalKeeperBehavior",
      [](FieldBinder<GoalKeeperBehavior>& f) { f.Field("keeperAreas", &GoalKeeperBehavior::keeperAreas); });
  // Registered without a binder, so it offers no fields to scene data.
  ComponentRegistry::Register<GoalKeeperTouch>("GoalKeeperTouch");
  ComponentRegistry::Register<BarrageBehavior>("BarrageBehavior", [](FieldBinder<BarrageBehavior>& f) {
    f.Field("idleMotion", &BarrageBehavior::idleMotion);
    f.Field("walkingDir", &BarrageBehavior::walkingDir);
    f.Field("isRandom", &BarrageBehavior::isRandom);
  });
  ComponentRegistry::Register<KickerBehavior>("KickerBehavior", [](FieldBinder<KickerBehavior>& f) {
    f.Field("levelUpParticle", &KickerBehavior::levelUpParticle);
  });
  // A new field that scenes should set needs its own line here as well as its declaration in the
  // class.
  ComponentRegistry::Register<GunBehavior>("GunBehavior", [](FieldBinder<GunBehavior>& f) {
    f.Field("bullet", &GunBehavior::bullet);
    f.Field("spawnTime", &GunBehavior::spawnTime);
    f.Field("spawnPoint", &GunBehavior::spawnPoint);
    f.Field("bulletLifeTime", &GunBehavior::bulletLifeTime);
  });
  ComponentRegistry::Register<BulletBehavior>(
      "BulletBehavior", [](FieldBinder<BulletBehavior>& f) { f.Field("speed", &BulletBehavior::speed); });
  // This speed and the one of BulletBehavior do not clash, because each binder belongs to one
  // component type.
  ComponentRegistry::Register<MovingObstacleBehavior>(
      "MovingObstacleBehavior", [](FieldBinder<MovingObstacleBehavior>& f) {
        f.Field("startPoint", &MovingObstacleBehavior::startPoint);
        f.Field("endPoint", &MovingObstacleBehavior::endPoint);
        f.Field("movingObject", &MovingObstacleBehavior::movingObject);
        f.Field("speed", &MovingObstacleBehavior::speed);
      });
  ComponentRegistry::Register<BreakableObject>("BreakableObject", [](FieldBinder<BreakableObject>& f) {
    f.Field("brokenObject", &BreakableObject::brokenObject);
    f.Field("fullObject", &BreakableObject::fullObject);
  });
  // The names are bound one by one, so a field's place in this list carries no meaning for the
  // member it reaches.
  ComponentRegistry::Register<CollectableAnimation>(
      "CollectableAnimation", [](FieldBinder<CollectableAnimation>& f) {
        f.Field("isAnimated", &CollectableAnimation::isAnimated);
        f.Field("isRotating", &CollectableAnimation::isRotating);
        f.Field("isFloating", &CollectableAnimation::isFloating);
        f.Field("isScaling", &CollectableAnimation::isScaling);
        f.Field("rotationAngle", &CollectableAnimation::rotationAngle);
        f.Field("rotationSpeed", &CollectableAnimation::rotationSpeed);
        f.Field("floatSpeed", &CollectableAnimation::floatSpeed);
        f.Field("floatRate", &CollectableAnimation::floatRate);
        f.Field("startScale", &CollectableAnimation::startScale);
        f.Field("endScale", &CollectableAnimation::endScale);
        f.Field("scaleSpeed", &CollectableAnimation::scaleSpeed);
        f.Field("scaleRate", &CollectableAnimation::scaleRate);
        f.Field("explosionParticle", &CollectableAnimation::explosionParticle);
      });
}
