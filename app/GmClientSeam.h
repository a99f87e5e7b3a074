// Fills the game's seam to the GM client (game/flow/GmClientBridge) with the real client: a main
// level's progress start and stop go to the player progress of the facade the scene's host component
// made, and a level reached goes to the scene's attribution bridge. Before the host exists (or in a
// process without one) the progress calls do nothing.
//
// A stop names the level its start was given, not the client's own level counter: the game stores its
// level and the client its counter separately, so a crash between the two writes (or a level set from
// the debug page) would otherwise leave every later stop looking for a step that is not running.
#pragma once

namespace curvekick {

class GmClientSeam {
 public:
  // Installs the calls; an engine reset takes them away (the bridge's own rule).
  static void Install();
};

}  // namespace curvekick
