// SIGINT and SIGTERM ask the main loop to quit instead of killing the process, so the game can save
// on quit. The handler only sets a flag; a second signal of the same kind terminates at once (the
// handler resets itself), in case shutting down hangs.
#pragma once

namespace curvekick {

class QuitSignals {
 public:
  static void Install();
  static bool Requested();
  static void Clear();  // tests
};

}  // namespace curvekick
