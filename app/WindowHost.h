// The frame host of a windowed run: the platform window with its GL renderer, its touches handed to
// the pointer feed.
#pragma once

#include <memory>

#include "app/FrameHost.h"
#include "app/PointerFeed.h"
#include "platform/window/Window.h"

namespace curvekick {

class WindowHost final : public FrameHost {
 public:
  // Null with the window's one-line reason when no usable GL context can be had.
  static std::unique_ptr<WindowHost> Open(const platform::WindowOptions& options, PointerFeed& feed,
                                          platform::WindowOpenError& error);

  bool PumpEvents() override { return _window->PumpEvents(); }
  void Present() override { _window->Present(); }
  bool PresentWaitsForVSync() const override { return _window->PresentWaitsForVSync(); }
  bool SaveScreenshot(const std::filesystem::path& path) override { return _window->SaveScreenshot(path); }

  platform::Window& Window() { return *_window; }

 private:
  WindowHost() = default;

  std::unique_ptr<platform::Window> _window;
  platform::Subscription _touches;
};

}  // namespace curvekick
