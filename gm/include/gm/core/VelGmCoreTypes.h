// Makes the client core's scene types known to scene files: the host component "VelGmController"
// and its "GameSettings" record. Called at start-up before the first scene loads; calling it again
// changes nothing.
#pragma once

namespace ZintarGM {

void RegisterVelGmCoreTypes();

}  // namespace ZintarGM
