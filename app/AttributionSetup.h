// --attribution: where the platform's attribution SDK reaches the attribution service. Set before
// the first scene loads, since the scene's attribution bridge starts the SDK.
#pragma once

#include "app/AppOptions.h"

namespace curvekick {

class AttributionSetup {
 public:
  // Without --attribution the SDK stays off (it says so once when the bridge starts it).
  static void Apply(const AppOptions& options);
};

}  // namespace curvekick
