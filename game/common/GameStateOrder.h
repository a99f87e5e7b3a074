// The fixed order of the game's process-wide state (see platform/state/ProcessState.h), lowest first,
// above the engine and the client library. Reset runs from the highest down: the single-instance
// components' class state first, the live record before the stored one.
#pragma once

#include "platform/state/StateOrder.h"

inline constexpr int kPlayerStatStateOrder = platform::kApplicationStateOrderBase + 10;
inline constexpr int kPlayerDataStateOrder = platform::kApplicationStateOrderBase + 20;
inline constexpr int kGameSeamsStateOrder = platform::kApplicationStateOrderBase + 30;
inline constexpr int kSingletonStateOrder = platform::kApplicationStateOrderBase + 40;
inline constexpr int kDebugOptionsStateOrder = platform::kApplicationStateOrderBase + 50;
