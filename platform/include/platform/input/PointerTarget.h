// An interface element that takes pointer events: a screen rectangle (or the whole screen) and a
// drawing order. A press goes to the topmost enabled target under the pointer (highest order; on equal
// orders the one enabled last), which then receives every notification of that press: down, begin
// drag, drag, end drag and up, even when the pointer has left its rectangle. Targets below it see
// nothing of that press.
//
// Each notification is sent to the target's own lists and then to every enabled PointerHandler
// component of the target's object, in component order.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/input/PointerEventData.h"
#include "platform/input/PointerHandler.h"

namespace platform {

class PointerTarget : public Component {
 public:
  Vec4 rect{0.0f};          // x, y (bottom-left corner), width, height in screen pixels
  int order = 0;            // higher is drawn above
  bool fullScreen = false;  // takes every position (a full-screen catcher)
  bool raycastTarget = true;

  Event<const PointerEventData&> PointerDown;
  Event<const PointerEventData&> PointerUp;
  Event<const PointerEventData&> BeginDrag;
  Event<const PointerEventData&> Drag;
  Event<const PointerEventData&> EndDrag;

  bool Contains(Vec2 screenPosition) const;
  // Sends one notification to the lists and the handlers of this element.
  void Send(PointerNotification kind, const PointerEventData& data);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform
