// The fixed order of the client library's process-wide state (see platform/state/ProcessState.h),
// lowest first, above the engine's own holders. Reset runs from the highest down.
#pragma once

#include "platform/state/StateOrder.h"

namespace ZintarGM {

inline constexpr int kClientRoutineStateOrder = platform::kLibraryStateOrderBase + 10;
inline constexpr int kConnectivityStateOrder = platform::kLibraryStateOrderBase + 20;
// Services of the client (the facade, configuration, reporting, live tune) from here, in the order
// the facade makes them.
inline constexpr int kClientServicesStateOrderBase = platform::kLibraryStateOrderBase + 100;
// The calendar clock the services read (a test seam), below them all.
inline constexpr int kUtcClockStateOrder = platform::kLibraryStateOrderBase + 30;
inline constexpr int kFacadeStateOrder = kClientServicesStateOrderBase;
// The services the facade's constructor made (VelGmServices); each service's own class-wide state
// numbers from kClientServicesStateOrderBase + 10 up, in the same order.
inline constexpr int kServiceSlotsStateOrder = kClientServicesStateOrderBase + 5;
inline constexpr int kReportingStateOrder = kClientServicesStateOrderBase + 10;
inline constexpr int kTrackingAuthorizationStateOrder = kClientServicesStateOrderBase + 60;
// The attribution bridge's class-wide authorization-prompt facts.
inline constexpr int kAttributionBridgeStateOrder = kClientServicesStateOrderBase + 70;
inline constexpr int kHostStateOrder = kClientServicesStateOrderBase + 90;

}  // namespace ZintarGM
