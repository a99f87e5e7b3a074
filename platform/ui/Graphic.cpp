/*
 * Makes sure a drawn element has a rectangle and, if it takes raycasts, a pointer target, and
 * passes pointer events up to an ancestor when its own object has no handler. That lets a press on
 * a label reach the button around it. The walk ends at the nearest ancestor with enabled handlers,
 * or at the canvas.
 */
#include "platform/ui/Graphic.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"

namespace platform::ui {

UiRect& Graphic::Rect() {
  if (UiRect* rect = GetComponent<UiRect>()) return *rect;
  return GetGameObject().AddComponent<UiRect>();
}

void Graphic::Awake() {
  Rect();
  if (raycastTarget && !GetComponent<PointerTarget>()) GetGameObject().AddComponent<PointerTarget>();
}

namespace {

// The enabled pointer handlers of an object that are not graphics (buttons, the game's own).
std::vector<Ref<Component>> OwnHandlers(const GameObject& object) {
  std::vector<Ref<Component>> handlers;
  for (const auto& component : object.Components()) {
    if (!component->IsAlive() || !component->IsActiveAndEnabled()) continue;
    if (dynamic_cast<Graphic*>(component.get())) continue;
    if (dynamic_cast<PointerHandler*>(component.get())) handlers.emplace_back(component.get());
  }
  return handlers;
}

const Graphic* FirstGraphic(const GameObject& object) {
  for (const auto& component : object.Components()) {
    if (auto* graphic = dynamic_cast<const Graphic*>(component.get()); graphic && graphic->IsAlive())
      return graphic;
  }
  return nullptr;
}

}  // namespace

void Graphic::Relay(PointerNotification kind, const PointerEventData& data) {
  const GameObject& own = GetGameObject();
  // One graphic speaks for the object: with an image and a text on it, only the first relays, so
  // the ancestor is notified once.
  if (FirstGraphic(own) != this || !OwnHandlers(own).empty()) return;
  for (Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
    std::vector<Ref<Component>> handlers = OwnHandlers(t->GetGameObject());
    if (!handlers.empty()) {
      for (const auto& ref : handlers) {
        Component* component = ref.Get();
        // An earlier handler may have destroyed or disabled this one, so it is checked again.
        if (component && component->IsActiveAndEnabled())
          dynamic_cast<PointerHandler*>(component)->Notify(kind, data);
      }
      return;
    }
    if (t->GetGameObject().GetComponent<Canvas>()) return;
  }
}

}  // namespace platform::ui
