// A tappable interface element.
//
// A press that goes down on the button and comes up inside its rectangle is a click: onClick runs.
// While it is held the button (and what it holds) is drawn smaller by pressedScale, about its pivot.
// A button that is not interactable shows dimmed by disabledTint and does not click, but still covers
// what lies beneath it, as any element on screen does; so does a disabled Button component whose image
// is still shown. A hidden button (its object or an ancestor inactive) takes no pointer at all.
//
// A press on an image inside the button (an icon, a background) reaches the button too: the pointer
// notifications of an element with no handler of its own go to the nearest ancestor that has one.
#pragma once

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/input/PointerHandler.h"
#include "platform/ui/ClickEvent.h"

namespace platform::ui {

class UiRect;

// A call a scene file binds to a button: an operation registered with ButtonActions, on a component.
struct ButtonCall {
  Ref<Component> target;
  std::string method;
};

class Button : public Component, public PointerHandler {
 public:
  ClickEvent onClick;
  bool interactable = true;
  float pressedScale = 0.92f;  // 1 = no press effect
  Color disabledTint{0.78f, 0.78f, 0.78f, 1.0f};
  std::vector<ButtonCall> onClickCalls;  // bound in the scene file ("onClick")

  bool IsInteractable() const { return interactable; }
  void SetInteractable(bool value);
  bool IsPressed() const { return _pressed; }

  UiRect& Rect();

  // Taps the centre of the button on screen through the pointer input, at once (a pointer down and up
  // routed like a real tap: whatever is on top there takes it). True when this button clicked.
  bool Click();

  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  void BindSceneCalls();

  bool _pressed = false;
  int _pressPointer = 0;
  long _clicks = 0;
};

// Operations of component types that a scene file can bind to a button by name:
//   ButtonActions::Register<UpgradePanel>("OnIncomeButtonClicked", &UpgradePanel::OnIncomeButtonClicked);
class ButtonActions {
 public:
  using Invoker = std::function<bool(Component& target)>;  // false when the target is another type

  // Registering the same type and name again replaces the earlier entry.
  template <class T>
  static void Register(std::string method, void (T::*operation)()) {
    Add(
        std::type_index(typeid(T)), std::move(method),
        [operation](Component& target) {
          T* typed = dynamic_cast<T*>(&target);
          if (!typed) return false;
          (typed->*operation)();
          return true;
        },
        [](Component& target) { return dynamic_cast<T*>(&target) != nullptr; });
  }

  // True when `method` is registered for the type of `target`.
  static bool Has(Component& target, const std::string& method);
  // Calls it; false when the target is gone or has no such operation.
  static bool Call(Component& target, const std::string& method);
  static void Clear();  // tests

 private:
  static void Add(std::type_index type, std::string method, Invoker invoke,
                  std::function<bool(Component&)> accepts);
};

}  // namespace platform::ui
