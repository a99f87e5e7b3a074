// Implemented by components that react to the pointer notifications of the element they sit on
// (a component deriving from Component and PointerHandler, on the object of a PointerTarget).
#pragma once

#include "platform/input/PointerEventData.h"

namespace platform {

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;

  virtual void OnPointerDown(const PointerEventData& /*data*/) {}
  virtual void OnPointerUp(const PointerEventData& /*data*/) {}
  virtual void OnBeginDrag(const PointerEventData& /*data*/) {}
  virtual void OnDrag(const PointerEventData& /*data*/) {}
  virtual void OnEndDrag(const PointerEventData& /*data*/) {}
};

}  // namespace platform
