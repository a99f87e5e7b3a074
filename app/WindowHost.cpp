/*
 * Opens a window and forwards its touches to the pointer feed through a subscription the host
 * holds. The handler keeps a reference to the feed, so the feed must outlive the host.
 */
#include "app/WindowHost.h"

namespace curvekick {

std::unique_ptr<WindowHost> WindowHost::Open(const platform::WindowOptions& options, PointerFeed& feed,
                                             platform::WindowOpenError& error) {
  std::unique_ptr<platform::Window> window = platform::Window::Open(options, error);
  if (!window) return nullptr;
  std::unique_ptr<WindowHost> host(new WindowHost());
  host->_touches = window->Touches().SubscribeScoped(
      [&feed](const platform::WindowTouch& touch) { feed.OnWindowTouch(touch); });
  host->_window = std::move(window);
  return host;
}

}  // namespace curvekick
