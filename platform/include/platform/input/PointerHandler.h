// Implemented by components that react to the pointer notifications of the element they sit on
// (a component deriving from Component and PointerHandler, on the object of a PointerTarget).
#pragma once

#include "platform/input/PointerEventData.h"

namespace platform {

enum class PointerNotification { Down, Up, BeginDrag, Drag, EndDrag };

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;

  virtual void OnPointerDown(const PointerEventData& /*data*/) {}
  virtual void OnPointerUp(const PointerEventData& /*data*/) {}
  virtual void OnBeginDrag(const PointerEventData& /*data*/) {}
  virtual void OnDrag(const PointerEventData& /*data*/) {}
  virtual void OnEndDrag(const PointerEventData& /*data*/) {}

  // Calls the operation that matches `kind`.
  void Notify(PointerNotification kind, const PointerEventData& data) {
    switch (kind) {
      case PointerNotification::Down:
        OnPointerDown(data);
        break;
      case PointerNotification::Up:
        OnPointerUp(data);
        break;
      case PointerNotification::BeginDrag:
        OnBeginDrag(data);
        break;
      case PointerNotification::Drag:
        OnDrag(data);
        break;
      case PointerNotification::EndDrag:
        OnEndDrag(data);
        break;
    }
  }
};

}  // namespace platform
