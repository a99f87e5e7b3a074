// Every component type that the game's scene and level templates name, made known to scene files
// before the first scene loads: the engine's and the game's.
#pragma once

namespace curvekick {

// Safe to call more than once.
void RegisterComponentTypes();

}  // namespace curvekick
