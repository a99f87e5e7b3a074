// The debug options panel drawn over the game in its window, with Dear ImGui: F1 shows and hides it.
// It lists every registered options container (DebugPanel) by category: properties as steppers with
// their step, actions as buttons. Widgets ask the panel model to act (DebugPanel::Request), so an
// input takes effect in the next frame, as a replayed one does.
//
// One view per window, and one ImGui context for the process: the view owns it. While shown it takes
// the pointer over its own window (a press there is not a touch of the game) and draws after the
// game's renderer in the render phase, so a screenshot shows it. Hidden, it costs nothing but the F1
// check. Headless runs have no window and so no view; the model works without it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Math.h"

union SDL_Event;

namespace platform {

class Window;

class DebugPanelView {
 public:
  // Null with a reason when ImGui cannot draw in the window's context.
  static std::unique_ptr<DebugPanelView> Create(Window& window, std::string& error);
  ~DebugPanelView();
  DebugPanelView(const DebugPanelView&) = delete;
  DebugPanelView& operator=(const DebugPanelView&) = delete;

  bool IsVisible() const { return _visible; }
  void SetVisible(bool visible);
  // Told each time F1 (or the panel's close box) shows or hides the panel.
  std::function<void(bool)> onShownByUser;

  // The window's events, before the game sees them: true when the panel took the event.
  bool HandleEvent(const SDL_Event& event);

  // Where a widget was last drawn, in window units from the top left (x, y, width, height); for tests
  // that click it. Empty while hidden or before the first draw.
  std::optional<Vec4> WidgetRect(const std::string& name) const;

 private:
  DebugPanelView() = default;
  void Draw();

  Window* _window = nullptr;
  bool _visible = false;
  bool _initialised = false;
  Subscription _renderPhase;
  std::map<std::string, Vec4> _widgetRects;
  Vec4 _panelRect{0.0f};  // the panel's window as last drawn (x, y, width, height)
};

}  // namespace platform
