/*
 * Registers the play components under the names that scene files use and ties field names to C++
 * members. The names are plain strings, so a member can be renamed freely, but changing a string
 * breaks the scene files that use it.
 */
#include "game/play/PlayRegistration.h"

#include "game/play/ActorRegistration.h"
#include "game/play/AimBehaviour.h"
#include "game/play/BallBehavior.h"
#include "game/play/CameraController.h"
#include "game/play/InputController.h"
#include "game/play/Painter.h"
#include "game/play/PainterGuide.h"
#include "game/play/ShootingController.h"
#include "game/play/TargetScoreDeterminator.h"
#include "game/play/VirtualCamera.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/input/PointerTarget.h"
#include "platform/physics/Collider.h"
#include "platform/spline/BezierSpline.h"
#include "platform/ui/UiRect.h"

using platform::ComponentRegistry;
using platform::FieldBinder;

void RegisterPlayComponents() {
  ComponentRegistry::Register<InputController>("InputController", [](FieldBinder<InputController>& f) {
    f.Field("_raycastCatcher", &InputController::_raycastCatcher);
    f.Field("_multiTouchEnabled", &InputController::_multiTouchEnabled);
    f.Field("isActive", &InputController::isActive);
  });
  ComponentRegistry::Register<ShootingController>(
      "ShootingController", [](FieldBinder<ShootingController>& f) {
        // Only the ball and the two colliders are bound. The start, curve and target points come
        // from the spline that the controller looks up in its Start.
        f.Field("initialBallTransform", &ShootingController::initialBallTransform);
        f.Field("gateBoxCollider", &ShootingController::gateBoxCollider);
        f.Field("backgroundCollider", &ShootingController::backgroundCollider);
      });
  // Nothing to bind: the painter's Start resets `isDrawable` and finds the trail on its own
  // object.
  ComponentRegistry::Register<Painter>("Painter");
  ComponentRegistry::Register<PainterGuide>("PainterGuide", [](FieldBinder<PainterGuide>& f) {
    // May stay empty: the guide then draws its ribbon without a mark.
    f.Field("landingMark", &PainterGuide::landingMark);
    // The guide reads the widths once, in Start, but the colours at each drag and fade step, so a
    // width changed later does not reach the trails. The rim has to be the wider one to show: the
    // defaults of 0.5 and 0.34 leave an edge of 0.08 on each side.
    f.Field("ribbonWidth", &PainterGuide::ribbonWidth);
    f.Field("ribbonColor", &PainterGuide::ribbonColor);
    f.Field("rimWidth", &PainterGuide::rimWidth);
    f.Field("rimColor", &PainterGuide::rimColor);
  });
  ComponentRegistry::Register<BallBehavior>("BallBehavior", [](FieldBinder<BallBehavior>& f) {
    f.Field("speed", &BallBehavior::speed);
    f.Field("forceCoefficient", &BallBehavior::forceCoefficient);
    f.Field("angularCoefficient", &BallBehavior::angularCoefficient);
    f.Field("rotationLerpModifier", &BallBehavior::rotationLerpModifier);
  });
  ComponentRegistry::Register<TargetScoreDeterminator>("TargetScoreDeterminator");
  ComponentRegistry::Register<AimBehaviour>(
      "AimBehaviour", [](FieldBinder<AimBehaviour>& f) { f.Field("aimObject", &AimBehaviour::aimObject); });
  ComponentRegistry::Register<CameraController>(
      "CameraController", [](FieldBinder<CameraController>& f) { f.Field("vC", &CameraController::vC); });
  ComponentRegistry::Register<VirtualCamera>("VirtualCamera", [](FieldBinder<VirtualCamera>& f) {
    f.Field("follow", &VirtualCamera::follow);
    f.Field("lookAt", &VirtualCamera::lookAt);
    f.Field("followOffset", &VirtualCamera::followOffset);
    f.Field("lookAtOffset", &VirtualCamera::lookAtOffset);
    f.Field("followLimitMin", &VirtualCamera::followLimitMin);
    f.Field("followLimitMax", &VirtualCamera::followLimitMax);
  });
  // The actor components are registered from here too, so a caller needs only this one function.
  RegisterActorComponents();
}
