#pragma once

namespace platform {

// Makes PointerTarget known to scene files.
void RegisterInputComponents();

}  // namespace platform
