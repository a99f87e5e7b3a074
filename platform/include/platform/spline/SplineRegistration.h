#pragma once

namespace platform {

// Makes BezierSpline known to scene files (its points are its child objects; it has no fields).
void RegisterSplineComponents();

}  // namespace platform
