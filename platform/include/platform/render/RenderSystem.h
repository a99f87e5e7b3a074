// Holds the process's renderer and runs it at the engine's render phase. Nothing is drawn (and the
// phase is not even subscribed) until a renderer is installed, so tests and headless runs without one
// pay nothing.
#pragma once

#include <memory>

#include "platform/render/Renderer.h"

namespace platform {

class RenderSystem {
 public:
  static void Install(std::unique_ptr<Renderer> renderer);
  static void Uninstall();
  static Renderer* Current();
  // Stats of the installed renderer's last frame (zeros without one).
  static FrameStats LastStats();
};

}  // namespace platform
