// The fixed order of the engine's process-wide state (see ProcessState.h), lowest first: what a holder
// is built on comes before it. Layers above the engine number their holders from their own base.
#pragma once

namespace platform {

inline constexpr int kLogStateOrder = 10;
inline constexpr int kTimeStateOrder = 20;
inline constexpr int kRoutineStateOrder = 30;
inline constexpr int kDeviceStateOrder = 40;
inline constexpr int kSceneStateOrder = 50;
inline constexpr int kPointerInputStateOrder = 60;
inline constexpr int kPhysicsStateOrder = 70;
inline constexpr int kTweenStateOrder = 80;
inline constexpr int kAnimationStateOrder = 85;
inline constexpr int kScreenStateOrder = 90;
inline constexpr int kRenderStateOrder = 100;
inline constexpr int kUiStateOrder = 110;
inline constexpr int kHttpStateOrder = 120;
inline constexpr int kAttributionStateOrder = 130;
inline constexpr int kAudioStateOrder = 140;
inline constexpr int kDebugPanelStateOrder = 150;

// Libraries built on the engine (the game-management client) number from here, applications (the
// game) from kApplicationStateOrderBase.
inline constexpr int kLibraryStateOrderBase = 1000;
inline constexpr int kApplicationStateOrderBase = 2000;

}  // namespace platform
