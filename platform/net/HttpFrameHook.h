// Connects HttpClient::Pump to the engine's frame (internal to platform/net).
#pragma once

namespace platform {

// Subscribes the pump to the frame loop the first time it is called; later calls do nothing.
void EnsureHttpFrameHook();

}  // namespace platform
