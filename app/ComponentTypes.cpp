/*
 * Calls the registration function of each engine and game module in turn, so that scene files can
 * name their component types. Application::Run does this before loading the first scene; a type
 * registered later would be unknown to that load.
 */
#include "app/ComponentTypes.h"

#include "game/flow/FlowRegistration.h"
#include "game/play/PlayRegistration.h"
#include "game/ui/UiPanelRegistration.h"
#include "gm/core/VelGmCoreTypes.h"
#include "gm/livetune/VelGmLiveTune.h"
#include "gm/reporting/ReportingServices.h"
#include "gm/reporting/VelGMAppsFlyerController.h"
#include "platform/anim/AnimRegistration.h"
#include "platform/input/InputRegistration.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/render/RenderRegistration.h"
#include "platform/scene3d/Scene3dRegistration.h"
#include "platform/spline/SplineRegistration.h"
#include "platform/ui/UiRegistration.h"

namespace curvekick {

// The one place where component types are registered, engine first, in a fixed order.
void RegisterComponentTypes() {
  platform::RegisterPhysicsComponents();
  platform::RegisterSplineComponents();
  platform::RegisterScene3dComponents();
  platform::RegisterAnimComponents();
  platform::RegisterRenderComponents();
  platform::RegisterInputComponents();
  platform::ui::RegisterUiComponents();
  ::RegisterFlowComponents();
  ::RegisterPlayComponents();
  ::RegisterUiPanelComponents();
  ZintarGM::RegisterVelGmCoreTypes();
  ZintarGM::RegisterReportingServices();
  // These last two register through a static method of their own class, not through a module's
  // function, so each needs its own line here.
  ZintarGM::VelGmLiveTune::Register();
  ZintarGMAppsFlyer::VelGMAppsFlyerController::RegisterType();
}

}  // namespace curvekick
