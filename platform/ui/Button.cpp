/*
 * Turns a press and release on one element into a click and runs its listeners. A shared table
 * maps a component and a method name to an operation; Awake looks up the calls in onClickCalls
 * there and adds them to onClick. A press is remembered with its pointer, and the matching release
 * over the rectangle counts the click and invokes onClick.
 */
#include "platform/ui/Button.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/input/PointerTarget.h"
#include "platform/log/Log.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace platform::ui {

namespace {

struct Action {
  std::type_index type;
  std::string method;
  ButtonActions::Invoker invoke;
  std::function<bool(Component&)> accepts;
};

std::vector<Action>& Actions() {
  static std::vector<Action> actions;
  return actions;
}

// Takes the first entry, in order of adding, whose name matches and whose accepts test passes; the
// stored type is not compared. The pointer holds only until the table next changes.
const Action* FindAction(Component& target, const std::string& method) {
  for (const Action& action : Actions()) {
    if (action.method == method && action.accepts(target)) return &action;
  }
  return nullptr;
}

bool Contains(Vec4 rect, Vec2 p) {
  return p.x >= rect.x && p.y >= rect.y && p.x <= rect.x + rect.z && p.y <= rect.y + rect.w;
}

}  // namespace

void ButtonActions::Add(std::type_index type, std::string method, Invoker invoke,
                        std::function<bool(Component&)> accepts) {
  // Adding the same type and method again replaces the earlier entry.
  std::erase_if(Actions(), [&](const Action& a) { return a.type == type && a.method == method; });
  Actions().push_back({type, std::move(method), std::move(invoke), std::move(accepts)});
}

bool ButtonActions::Has(Component& target, const std::string& method) {
  return FindAction(target, method);
}

bool ButtonActions::Call(Component& target, const std::string& method) {
  if (!target.IsAlive()) return false;
  const Action* action = FindAction(target, method);
  return action && action->invoke(target);
}

void ButtonActions::Clear() {
  Actions().clear();
}

UiRect& Button::Rect() {
  if (UiRect* rect = GetComponent<UiRect>()) return *rect;
  return GetGameObject().AddComponent<UiRect>();
}

void Button::SetInteractable(bool value) {
  interactable = value;
  if (!value) _pressed = false;
}

void Button::Awake() {
  Rect();
  if (!GetComponent<PointerTarget>()) GetGameObject().AddComponent<PointerTarget>();
  BindSceneCalls();
}

// Operations must be in the table before the button wakes, since a call not found here is logged
// and skipped.
void Button::BindSceneCalls() {
  for (const ButtonCall& call : onClickCalls) {
    Component* target = call.target.Get();
    if (!target || !ButtonActions::Has(*target, call.method)) {
      Log::Error("Button '" + GetGameObject().Name() + "': no operation '" + call.method +
                 "' on its click target; the call is left out");
      continue;
    }
    // The listener looks its target up again at each click, so one that is gone by then is passed
    // over.
    Ref<Component> ref(target);
    onClick.AddPersistentCall([ref, method = call.method] {
      if (Component* live = ref.Get()) ButtonActions::Call(*live, method);
    });
  }
}

void Button::OnDisable() {
  _pressed = false;
}

void Button::OnPointerDown(const PointerEventData& data) {
  if (!interactable || _pressed) return;
  _pressed = true;
  _pressPointer = data.pointerId;
}

void Button::OnPointerUp(const PointerEventData& data) {
  // Another finger lifting does not end the press.
  if (!_pressed || data.pointerId != _pressPointer) return;
  _pressed = false;
  if (!interactable || !IsActiveAndEnabled()) return;
  if (!Contains(Rect().ScreenRect(), data.position)) return;  // slid off before lifting: no click
  ++_clicks;
  onClick.Invoke();
}

// Compares the click count before and after, so the result is true only if the tap reached this
// button and passed the checks in OnPointerUp.
bool Button::Click() {
  UiSystem::Refresh();
  Vec2 center = Rect().ScreenCenter();
  long before = _clicks;
  // The button's memory outlives this call even if a listener destroys it (freed at frame end).
  UiSystem::TapAt(center);
  return _clicks > before;
}

}  // namespace platform::ui
