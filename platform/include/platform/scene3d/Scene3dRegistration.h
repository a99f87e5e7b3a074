// Makes the camera and the render components loadable from scene and template files.
#pragma once

namespace platform {

void RegisterScene3dComponents();

}  // namespace platform
