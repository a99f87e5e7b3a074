// The pointer input of the process: raw pointer actions (from the window, or injected by a test)
// are queued and turned into element notifications at the input step of the next frame.
//
// A pointer that goes down and then moves at least DragThreshold() pixels from where it went down
// begins a drag; every further move is a drag; lifting it sends up, then end drag when it was
// dragging. The mouse is one more pointer (id -1): a move with no button held is a hover and sends
// nothing. With multi-touch off, only one pointer is followed at a time: a second pointer going down
// while one is held is ignored until it lifts.
#pragma once

#include <cstddef>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/input/PointerEventData.h"

namespace platform {

class PointerTarget;

enum class PointerAction { Down, Move, Up };

class PointerInput {
 public:
  static constexpr float kDefaultDragThreshold = 10.0f;

  // Queues one raw action of a pointer (touch id 0 and up, or PointerEventData::kMousePointerId).
  static void Inject(PointerAction action, int pointerId, Vec2 screenPosition);
  static void MouseDown(Vec2 screenPosition) {
    Inject(PointerAction::Down, PointerEventData::kMousePointerId, screenPosition);
  }
  static void MouseMove(Vec2 screenPosition) {
    Inject(PointerAction::Move, PointerEventData::kMousePointerId, screenPosition);
  }
  static void MouseUp(Vec2 screenPosition) {
    Inject(PointerAction::Up, PointerEventData::kMousePointerId, screenPosition);
  }

  static void SetMultiTouchEnabled(bool enabled);
  static bool MultiTouchEnabled();
  static void SetDragThreshold(float pixels);
  static float DragThreshold();

  // The element a press at this position would go to (nullptr when none takes it).
  static PointerTarget* TargetAt(Vec2 screenPosition);
  static bool IsPressed(int pointerId);
  static std::size_t PendingCount();

  // Turns the queued actions into notifications (the frame loop's input step calls this).
  static void ProcessPending();
  // Fired by ProcessPending before the first queued action is routed, only when there is one: the
  // interface lays itself out afresh here, so that routing sees what is on screen now.
  static Event<>& RoutingBegins();
  // Drops queued actions and held pointers; multi-touch on, default threshold (the engine's reset).
  static void Reset();

  // Called by PointerTarget as it is enabled and disabled.
  static void Register(PointerTarget& target);
  static void Unregister(PointerTarget& target);
};

}  // namespace platform
