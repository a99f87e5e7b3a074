// Turns the pointer notifications of the full-screen catcher into class-wide callback lists that the
// drawing, the trail and the tutorials listen to. Nothing fires while `isActive` is false; the level
// flow switches it on once a main level has been initialized.
//
// Positions are the pointer's screen position in pixels, carried as (x, y, 0).
#pragma once

#include "game/common/Singleton.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/input/PointerHandler.h"

namespace platform {
class PointerTarget;
}

// It sits on the full-screen catcher element and hears its notifications as a pointer handler.
class InputController : public Singleton<InputController>, public platform::PointerHandler {
 public:
  // The element that catches the pointer, on this object (taken from it when the scene leaves it unset).
  platform::Ref<platform::PointerTarget> _raycastCatcher;
  bool _multiTouchEnabled = false;
  bool isActive = true;

  static inline platform::Event<> PointerDown;
  static inline platform::Event<platform::Vec3> PointerUp;
  static inline platform::Event<platform::Vec3> DragBegin;
  static inline platform::Event<platform::Vec3> Dragging;
  static inline platform::Event<platform::Vec3> DragEnd;

  void Toggle(bool on) { isActive = on; }

  void OnPointerDown(const platform::PointerEventData& data) override;
  void OnPointerUp(const platform::PointerEventData& data) override;
  void OnBeginDrag(const platform::PointerEventData& data) override;
  void OnDrag(const platform::PointerEventData& data) override;
  void OnEndDrag(const platform::PointerEventData& data) override;

 protected:
  void Awake() override;

 private:
  static platform::Vec3 AsEventPosition(const platform::PointerEventData& data) {
    return {data.position.x, data.position.y, 0.0f};
  }
};
