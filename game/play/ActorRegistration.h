// The level actors (keeper, defenders, kicker, turrets and bullets, moving obstacles, breakables,
// pickups) for the scene loader, with the operations their animation clips call, and the physics
// layer of their volumes.
#pragma once

// A layer that neither the drawing ray nor the aiming ray sees: the volumes only actors feel (save
// areas, walker borders, breakables) and the turrets' bullets lie on it.
inline constexpr int kIgnoreRaycastLayer = 3;
inline constexpr const char* kIgnoreRaycastLayerName = "IgnoreRaycast";

void RegisterActorComponents();
