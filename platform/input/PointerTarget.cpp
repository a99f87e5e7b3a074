/*
 * Ties a pointer target to the input routing while it is enabled, tests points against its
 * rectangle, and delivers each notification first to its own events, then to the handler
 * components on its object.
 */
#include "platform/input/PointerTarget.h"

#include "platform/core/GameObject.h"
#include "platform/input/PointerHandler.h"
#include "platform/input/PointerInput.h"

namespace platform {

bool PointerTarget::Contains(Vec2 p) const {
  if (fullScreen) return true;
  // Right and top edges are outside, so touching rectangles never share a point: with x 0 and
  // width 100, 99.5 hits and 100 misses.
  return p.x >= rect.x && p.y >= rect.y && p.x < rect.x + rect.z && p.y < rect.y + rect.w;
}

void PointerTarget::OnEnable() {
  PointerInput::Register(*this);
}
void PointerTarget::OnDisable() {
  PointerInput::Unregister(*this);
}

void PointerTarget::Send(PointerNotification kind, const PointerEventData& data) {
  switch (kind) {
    case PointerNotification::Down:
      PointerDown.Invoke(data);
      break;
    case PointerNotification::Up:
      PointerUp.Invoke(data);
      break;
    case PointerNotification::BeginDrag:
      BeginDrag.Invoke(data);
      break;
    case PointerNotification::Drag:
      Drag.Invoke(data);
      break;
    case PointerNotification::EndDrag:
      EndDrag.Invoke(data);
      break;
  }
  // An event listener may have destroyed this target; its object's handlers are then not called.
  if (!IsAlive()) return;
  // A handler may destroy components of this object: collect first, check each before its call.
  std::vector<Ref<Component>> handlers;
  for (const auto& component : GetGameObject().Components()) {
    if (component->IsAlive() && dynamic_cast<PointerHandler*>(component.get()))
      handlers.emplace_back(component.get());
  }
  for (const auto& ref : handlers) {
    Component* component = ref.Get();
    // Checked at call time, so a handler disabled by an earlier one is skipped.
    if (!component || !component->IsActiveAndEnabled()) continue;
    dynamic_cast<PointerHandler*>(component)->Notify(kind, data);
  }
}

}  // namespace platform
