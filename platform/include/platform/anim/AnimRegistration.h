// Registers the animation components with the scene loader.
#pragma once

namespace platform {

void RegisterAnimComponents();

}  // namespace platform
