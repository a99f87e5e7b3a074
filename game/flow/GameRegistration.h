#pragma once

// Makes every component type that the game's scene and level templates use known to scene files:
// the engine's (physics, spline, 3D scene, pointer input, interface) and the game's own. Called once
// at start-up, before the first scene loads; calling it again changes nothing.
void RegisterGameComponents();
