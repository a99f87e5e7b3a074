/*
 * Queues raw pointer actions and, at the engine's input phase, turns them into notifications for
 * the target each pointer went down on. A Down picks the topmost target under the point and stores
 * a press under its pointer id; later Moves and Ups look up that press, so they follow the first
 * target wherever the pointer goes. Queue, presses, settings and enabled targets share one state
 * object, which handlers may change while actions are being routed.
 */
#include "platform/input/PointerInput.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/input/PointerTarget.h"

namespace platform {

namespace {

struct RawAction {
  PointerAction action;
  int pointerId;
  Vec2 position;
};

struct Press {
  Ref<PointerTarget> target;
  Vec2 pressPosition{0.0f};
  Vec2 lastPosition{0.0f};
  bool dragging = false;
};

struct InputState {
  std::vector<RawAction> pending;
  std::map<int, Press> presses;
  std::vector<Ref<PointerTarget>> targets;  // in the order they were enabled
  bool multiTouchEnabled = true;
  float dragThreshold = PointerInput::kDefaultDragThreshold;
  bool hooked = false;
};

InputState& State() {
  static InputState state;
  return state;
}

// Subscribes routing and the state reset once; Inject, Register and the setters call it, so
// whichever comes first does the hooking.
void EnsureHooked() {
  InputState& state = State();
  if (state.hooked) return;
  state.hooked = true;
  Engine::InputPhase().Subscribe([] { PointerInput::ProcessPending(); });
  ProcessState::Register({"platform.pointer-input", kPointerInputStateOrder, [] { PointerInput::Reset(); }});
}

PointerEventData MakeData(int pointerId, const Press& press, Vec2 position, Vec2 delta) {
  PointerEventData data;
  data.pointerId = pointerId;
  data.position = position;
  data.pressPosition = press.pressPosition;
  data.delta = delta;
  data.dragging = press.dragging;
  return data;
}

// A press over empty space, or one whose target has since gone, sends nothing.
void Send(const Press& press, PointerNotification kind, const PointerEventData& data) {
  if (PointerTarget* target = press.target.Get()) target->Send(kind, data);
}

void HandleDown(int pointerId, Vec2 position) {
  InputState& state = State();
  if (state.presses.count(pointerId)) return;  // already held: a repeated down changes nothing
  // With multi-touch off, a second pointer is dropped while any press is held, even one that hit
  // no target.
  if (!state.multiTouchEnabled && !state.presses.empty()) return;
  Press press;
  press.target = PointerInput::TargetAt(position);
  press.pressPosition = position;
  press.lastPosition = position;
  // Stored before sending, so a handler of the Down already sees IsPressed return true.
  Press& held = state.presses[pointerId] = press;
  Send(held, PointerNotification::Down, MakeData(pointerId, held, position, Vec2(0.0f)));
}

void HandleMove(int pointerId, Vec2 position) {
  InputState& state = State();
  auto found = state.presses.find(pointerId);
  if (found == state.presses.end()) return;  // a hover, or a pointer that is not followed
  Press& press = found->second;
  Vec2 delta = position - press.lastPosition;
  press.lastPosition = position;
  // Distance is measured from the press point, not the last move. With a threshold of 10 and a
  // press at (100, 100), a move to (106, 100) sends nothing; one to (112, 100) sends BeginDrag and
  // then Drag, both with delta (6, 0).
  if (!press.dragging && press.target && glm::length(position - press.pressPosition) >= state.dragThreshold) {
    press.dragging = true;
    Send(press, PointerNotification::BeginDrag, MakeData(pointerId, press, position, delta));
  }
  // Sending may have ended the press (a handler reset the input): look it up again.
  found = state.presses.find(pointerId);
  if (found == state.presses.end()) return;
  if (found->second.dragging && delta != Vec2(0.0f)) {
    Send(found->second, PointerNotification::Drag, MakeData(pointerId, found->second, position, delta));
  }
}

void HandleUp(int pointerId, Vec2 position) {
  InputState& state = State();
  auto found = state.presses.find(pointerId);
  if (found == state.presses.end()) return;
  // Copied and erased before sending, so handlers find the pointer released and a Reset from one
  // cannot disturb the EndDrag that follows Up.
  Press press = found->second;
  state.presses.erase(found);
  Vec2 delta = position - press.lastPosition;
  Send(press, PointerNotification::Up, MakeData(pointerId, press, position, delta));
  if (press.dragging) Send(press, PointerNotification::EndDrag, MakeData(pointerId, press, position, delta));
}

}  // namespace

void PointerInput::Inject(PointerAction action, int pointerId, Vec2 screenPosition) {
  EnsureHooked();
  State().pending.push_back({action, pointerId, screenPosition});
}

void PointerInput::SetMultiTouchEnabled(bool enabled) {
  EnsureHooked();
  State().multiTouchEnabled = enabled;
}
bool PointerInput::MultiTouchEnabled() {
  return State().multiTouchEnabled;
}

void PointerInput::SetDragThreshold(float pixels) {
  EnsureHooked();
  State().dragThreshold = std::max(pixels, 0.0f);
}
float PointerInput::DragThreshold() {
  return State().dragThreshold;
}

PointerTarget* PointerInput::TargetAt(Vec2 screenPosition) {
  PointerTarget* best = nullptr;
  for (const auto& ref : State().targets) {
    PointerTarget* target = ref.Get();
    if (!target || !target->raycastTarget || !target->IsActiveAndEnabled()) continue;
    if (!target->Contains(screenPosition)) continue;
    // On equal order the later entry wins: targets enabled with orders 5, 5 and 3 give the second.
    if (!best || target->order >= best->order) best = target;
  }
  return best;
}

bool PointerInput::IsPressed(int pointerId) {
  return State().presses.count(pointerId) != 0;
}
std::size_t PointerInput::PendingCount() {
  return State().pending.size();
}

Event<>& PointerInput::RoutingBegins() {
  static Event<> event;
  return event;
}

void PointerInput::ProcessPending() {
  if (State().pending.empty()) return;
  // Runs before the queue is taken, so listeners can still move targets, and actions they inject
  // join this batch.
  RoutingBegins().Invoke();
  // Actions injected by a handler while this runs wait for the next frame.
  std::vector<RawAction> actions;
  actions.swap(State().pending);
  for (const RawAction& raw : actions) {
    switch (raw.action) {
      case PointerAction::Down:
        HandleDown(raw.pointerId, raw.position);
        break;
      case PointerAction::Move:
        HandleMove(raw.pointerId, raw.position);
        break;
      case PointerAction::Up:
        HandleUp(raw.pointerId, raw.position);
        break;
    }
  }
}

// Held presses are dropped without Up or EndDrag. Live targets stay registered and the frame hook
// stays in place, so input works on without hooking again.
void PointerInput::Reset() {
  InputState& state = State();
  state.pending.clear();
  state.presses.clear();
  state.multiTouchEnabled = true;
  state.dragThreshold = kDefaultDragThreshold;
  std::erase_if(state.targets, [](const Ref<PointerTarget>& ref) { return !ref; });
}

void PointerInput::Register(PointerTarget& target) {
  EnsureHooked();
  // Keeps one entry per target and moves a re-enabled one to the end, where it wins ties of order.
  Unregister(target);
  State().targets.emplace_back(&target);
}

void PointerInput::Unregister(PointerTarget& target) {
  std::erase_if(State().targets,
                [&target](const Ref<PointerTarget>& ref) { return !ref || ref.Get() == &target; });
}

}  // namespace platform
