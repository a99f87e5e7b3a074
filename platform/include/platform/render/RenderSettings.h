// Scene-wide lighting and renderer switches, read by the renderer every frame.
#pragma once

#include "platform/core/Math.h"

namespace platform {

struct RenderSettings {
  Vec3 lightDirection{-0.35f, -1.0f, 0.45f};  // the way the light travels
  Color lightColor{1.0f, 0.97f, 0.9f, 1.0f};
  Color ambientColor{0.45f, 0.48f, 0.55f, 1.0f};
  float shadowGroundHeight = 0.0f;  // blob shadows lie on this y
  float shadowStrength = 0.4f;      // darkness of a shadow under an object resting on the ground
  float shadowFadeHeight = 4.0f;    // a shadow vanishes when its object is this high above the ground
  bool showStats = false;           // the draw-call and frame-rate overlay

  static RenderSettings& Current();
  static void Reset();
};

}  // namespace platform
