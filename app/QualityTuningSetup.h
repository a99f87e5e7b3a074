// --tune-quality: the game runs the live tune's measuring loop once the scene is up, and says in its
// log what the loop settled on (the client's own lines show only at the debug log level).
#pragma once

#include "app/AppOptions.h"

namespace curvekick {

class QualityTuningSetup {
 public:
  // Called once the first scene has loaded (the GM host has made the client and its live tune).
  // Does nothing without --tune-quality.
  static void Start(const AppOptions& options);
};

}  // namespace curvekick
