// Every component type that the game's scene and level templates name, made known to scene files
// before the first scene loads: the engine's, then the level flow's, the play code's and the
// interface's. The application, the test harness and the benchmarks all register through here.
#pragma once

namespace curvekick {

// Safe to call more than once.
void RegisterComponentTypes();

}  // namespace curvekick
