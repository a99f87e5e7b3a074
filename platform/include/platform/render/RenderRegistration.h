// Registers the renderer's scene-file component types (environment lighting).
#pragma once

namespace platform {

void RegisterRenderComponents();

}  // namespace platform
