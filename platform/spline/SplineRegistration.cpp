/*
 * Registers BezierSpline with the component registry by name, giving no field bindings.
 */
#include "platform/spline/SplineRegistration.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/spline/BezierSpline.h"

namespace platform {

void RegisterSplineComponents() {
  ComponentRegistry::Register<BezierSpline>("BezierSpline");
}

}  // namespace platform
