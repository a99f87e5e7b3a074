/*
 * Draws the registered debug options as an ImGui window over the game and turns clicks and typing
 * into panel requests. Create sets up ImGui and hooks the view into the engine's render phase and
 * the window's event filter. HandleEvent records the pointer between frames and decides which
 * events are kept from the game; Draw feeds that record to ImGui and notes where each widget
 * landed. Those rectangles serve WidgetRect, and the panel's own rectangle serves the next hit
 * test.
 */
#include "platform/debugui/DebugPanelView.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/debugui/DebugPanel.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

constexpr float kFontScale = 1.4f;
constexpr float kValueWidth = 90.0f;

// The categories of a container in the order they first appear.
std::vector<std::string> CategoriesOf(const DebugOptionsContainer& container) {
  std::vector<std::string> categories;
  auto add = [&](const std::string& category) {
    if (std::find(categories.begin(), categories.end(), category) == categories.end()) {
      categories.push_back(category);
    }
  };
  // Properties go first, so a category used only by actions comes after every property category.
  for (const DebugProperty& property : container.properties) add(property.category);
  for (const DebugAction& action : container.actions) add(action.category);
  return categories;
}

bool IsPointerPress(const SDL_Event& event) {
  return event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEWHEEL;
}

// The view's own record of the pointer, from the window's events: SDL's polled mouse state (which the
// ImGui backend reads) only follows a real pointer in a focused window.
struct Pointer {
  ImVec2 position{-FLT_MAX, -FLT_MAX};
  bool down = false;
  // Remembers a press that was released again before the next Draw, which would otherwise see the
  // button up and miss the click.
  bool pressedSinceDraw = false;
};
Pointer& ThePointer() {
  static Pointer pointer;
  return pointer;
}

}  // namespace

std::unique_ptr<DebugPanelView> DebugPanelView::Create(Window& window, std::string& error) {
  std::unique_ptr<DebugPanelView> view(new DebugPanelView());
  view->_window = &window;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini beside the game
  io.LogFilename = nullptr;
  io.FontGlobalScale = kFontScale;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().WindowRounding = 6.0f;
  if (!ImGui_ImplSDL2_InitForOpenGL(window.NativeWindow(), window.GlContext()) ||
      !ImGui_ImplOpenGL3_Init("#version 330")) {
    error = "the debug panel cannot draw in this window's OpenGL context";
    ImGui::DestroyContext();
    return nullptr;
  }
  // Set only once both backends are running. On the failure path above it stays false, so the
  // destructor does not destroy the context a second time.
  view->_initialised = true;
  ThePointer() = Pointer{};
  // Both callbacks keep this raw pointer. It holds because the view stays at one heap address and
  // its destructor removes both.
  DebugPanelView* self = view.get();
  view->_renderPhase = Engine::RenderPhase().SubscribeScoped([self] {
    if (self->_visible) self->Draw();
  });
  window.SetEventFilter([self](const SDL_Event& event) { return self->HandleEvent(event); });
  return view;
}

// The callbacks go first so that neither can reach a view being torn down. The backends then shut
// down before the context they use.
DebugPanelView::~DebugPanelView() {
  _renderPhase.Release();
  if (_window) _window->SetEventFilter({});
  if (!_initialised) return;
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

// Returns true to keep an event from the game. Held-key repeats of F1 are kept too but do not
// toggle again. The pointer is recorded even while the panel is hidden, so its position is current
// when the panel opens.
bool DebugPanelView::HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1) {
    if (!event.key.repeat) {
      SetVisible(!_visible);
      if (onShownByUser) onShownByUser(_visible);
    }
    return true;
  }
  Pointer& pointer = ThePointer();
  switch (event.type) {
    case SDL_MOUSEMOTION:
      pointer.position = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) {
        pointer.position = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        pointer.down = true;
        pointer.pressedSinceDraw = true;
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) pointer.down = false;
      break;
    default:
      break;
  }
  if (!_visible) return false;
  ImGui_ImplSDL2_ProcessEvent(&event);
  // A press on the panel is the panel's; moves and releases still reach the game, which ignores them
  // unless it was touched first.
  if (!IsPointerPress(event)) return false;
  // ImGui knows it is hovered only from the frame after the pointer got there; the panel's own last
  // rectangle answers at once.
  const ImVec2& at = pointer.position;
  // The rectangle is x, y, width, height, with the far edges left out: from x = 10 with width 300,
  // 309 is inside and 310 is not.
  const bool onPanel = at.x >= _panelRect.x && at.y >= _panelRect.y && at.x < _panelRect.x + _panelRect.z &&
                       at.y < _panelRect.y + _panelRect.w;
  return onPanel || ImGui::GetIO().WantCaptureMouse;
}

// Does not call onShownByUser; only F1 and the close box do. Hiding empties the rectangles, so
// WidgetRect finds nothing and the zero-sized panel contains no point.
void DebugPanelView::SetVisible(bool visible) {
  _visible = visible;
  if (!visible) {
    _widgetRects.clear();
    _panelRect = Vec4(0.0f);
  }
}

std::optional<Vec4> DebugPanelView::WidgetRect(const std::string& name) const {
  auto found = _widgetRects.find(name);
  if (found == _widgetRects.end()) return std::nullopt;
  return found->second;
}

void DebugPanelView::Draw() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  Pointer& pointer = ThePointer();
  // Must come after the SDL backend's NewFrame, which writes its own polled mouse state, and
  // before ImGui::NewFrame, which reads these fields.
  io.MousePos = pointer.position;
  io.MouseDown[0] = pointer.down || pointer.pressedSinceDraw;
  pointer.pressedSinceDraw = false;
  ImGui::NewFrame();

  // Reads the rectangle of the last item submitted, so each call must directly follow its widget.
  auto remember = [this](const std::string& name) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    _widgetRects[name] = Vec4(min.x, min.y, max.x - min.x, max.y - min.y);
  };
  ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.9f);
  bool open = true;
  ImGui::Begin("Debug options (F1)", &open, ImGuiWindowFlags_AlwaysAutoResize);
  const ImVec2 panelAt = ImGui::GetWindowPos(), panelSize = ImGui::GetWindowSize();
  _panelRect = Vec4(panelAt.x, panelAt.y, panelSize.x, panelSize.y);
  for (const DebugOptionsContainer* container : DebugPanel::Containers()) {
    // ImGui tells widgets apart by label within the ID stack. This level separates containers, and
    // the one per property lets every row reuse "-", "+" and "##value".
    ImGui::PushID(container->name.c_str());
    if (ImGui::CollapsingHeader(container->name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      for (const std::string& category : CategoriesOf(*container)) {
        ImGui::TextDisabled("%s", category.c_str());
        ImGui::Separator();
        for (const DebugProperty& property : container->properties) {
          if (property.category != category) continue;
          ImGui::PushID(property.name.c_str());
          int value = property.get ? property.get() : 0;
          // Requests an absolute value: 10 with a step of 5 asks for 5. Queuing instead of
          // applying keeps the containers unchanged while this loop walks them.
          if (ImGui::Button("-"))
            DebugPanel::Request({DebugInput::Kind::Set, property.name, value - property.step});
          remember(property.name + "/-");
          ImGui::SameLine();
          ImGui::SetNextItemWidth(kValueWidth);
          // Zero steps hide ImGui's own buttons. Edits are requested as they are typed, so
          // entering 25 can ask for 2 and then 25.
          if (ImGui::InputInt("##value", &value, 0, 0))
            DebugPanel::Request({DebugInput::Kind::Set, property.name, value});
          remember(property.name);
          ImGui::SameLine();
          if (ImGui::Button("+"))
            DebugPanel::Request({DebugInput::Kind::Set, property.name, value + property.step});
          remember(property.name + "/+");
          ImGui::SameLine();
          ImGui::Text("%s  (step %d)", property.name.c_str(), property.step);
          ImGui::PopID();
        }
        for (const DebugAction& action : container->actions) {
          if (action.category != category) continue;
          if (ImGui::Button(action.name.c_str()))
            DebugPanel::Request({DebugInput::Kind::Press, action.name, 0});
          remember(action.name);
        }
        ImGui::Spacing();
      }
    }
    ImGui::PopID();
  }
  if (!DebugPanel::LastChanged().empty())
    ImGui::TextDisabled("changed: %s", DebugPanel::LastChanged().c_str());
  ImGui::End();
  ImGui::Render();
  // Handled after the loop because SetVisible clears the rectangles that the loop has just filled.
  // This last frame is still drawn below.
  if (!open) {  // the close box
    SetVisible(false);
    if (onShownByUser) onShownByUser(false);
  }
  // Over the finished picture, on the window's own framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace platform
