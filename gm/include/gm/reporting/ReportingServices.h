// Registers the reporting service and the player progress with the facade's service slots, so the
// facade's constructor makes them in their order (reporting first, player progress last, with the
// local PersistentProgressEnabled). The host application calls it once at start-up, before the host
// component is created; tests call it before they make a facade. Calling it again changes nothing.
#pragma once

namespace ZintarGM {

void RegisterReportingServices();

}  // namespace ZintarGM
