// Base of components that travel along a Bezier spline. The walker itself decides how it moves each
// frame (Execute); the base fixes the questions everyone can ask of a walker.
#pragma once

#include "platform/core/Component.h"

namespace platform {

class BezierSpline;

class SplineWalker : public Component {
 public:
  virtual BezierSpline* Spline() const = 0;  // the spline being followed (may be none)
  virtual bool MovingForward() const = 0;    // travelling toward t = 1
  virtual float NormalizedT() const = 0;     // 0 at the spline's start, 1 at its end
  virtual void SetNormalizedT(float t) = 0;
  virtual void Execute(float deltaTime) = 0;  // advance one frame
};

}  // namespace platform
