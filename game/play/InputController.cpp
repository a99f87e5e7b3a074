/*
 * Relays pointer notifications to static events, testing isActive separately for each one.
 * Switching it off in mid-drag therefore also suppresses that drag's end. Awake applies the
 * multi-touch setting and installs the callback that switches input on.
 */
#include "game/play/InputController.h"

#include "game/flow/TouchInputSwitch.h"
#include "platform/input/PointerInput.h"
#include "platform/input/PointerTarget.h"

void InputController::Awake() {
  Singleton<InputController>::Awake();
  // Leaving here keeps a duplicate from replacing the installed callback with its own.
  if (GetGameObject().DestroyBegun()) return;  // a duplicate, removed by the base
  platform::PointerInput::SetMultiTouchEnabled(_multiTouchEnabled);
  if (!_raycastCatcher) _raycastCatcher = GetComponent<platform::PointerTarget>();
  // The callback holds a checked reference because it can outlive this controller.
  TouchInputSwitch::Install([self = platform::Ref<InputController>(this)] {
    if (self) self->Toggle(true);
  });
}

void InputController::OnPointerDown(const platform::PointerEventData& /*data*/) {
  if (isActive) PointerDown.Invoke();
}

void InputController::OnPointerUp(const platform::PointerEventData& data) {
  if (isActive) PointerUp.Invoke(AsEventPosition(data));
}

void InputController::OnBeginDrag(const platform::PointerEventData& data) {
  if (isActive) DragBegin.Invoke(AsEventPosition(data));
}

void InputController::OnDrag(const platform::PointerEventData& data) {
  if (isActive) Dragging.Invoke(AsEventPosition(data));
}

void InputController::OnEndDrag(const platform::PointerEventData& data) {
  if (isActive) DragEnd.Invoke(AsEventPosition(data));
}
