/*
 * Gives a component access to its object, an enabled switch, and routines and subscriptions tied
 * to its life. Most calls check that the component is alive and attached before acting, and
 * routines are started and stopped in bulk through the same alive token.
 */
#include "platform/core/Component.h"

#include <cassert>

#include "ComponentAccess.h"
#include "platform/log/Log.h"

namespace platform {

GameObject& Component::GetGameObject() const {
  assert(_gameObject && "component is not attached to an object yet (constructor?)");
  return *_gameObject;
}

Transform& Component::GetTransform() const {
  return GetGameObject().GetTransform();
}

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  // Set before Wake or Sleep, so code they run sees the new value. Without a scene only the flag
  // changes.
  _enabled = enabled;
  if (!_gameObject || !detail::ComponentAccess::InScene(*_gameObject) || !IsAlive() || DestroyBegun()) return;
  if (enabled) {
    // Enabling under an inactive object just records the wish; nothing is woken.
    if (_gameObject->ActiveInHierarchy() && _gameObject->IsAlive()) detail::ComponentAccess::Wake(*this);
  } else {
    detail::ComponentAccess::Sleep(*this);
  }
}

bool Component::IsActiveAndEnabled() const {
  return _enabled && _gameObject && IsAlive() && _gameObject->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!IsAlive() || !_gameObject || !_gameObject->ActiveInHierarchy()) {
    Log::Warning("A routine was not started: its object \"" + (_gameObject ? _gameObject->Name() : "") +
                 "\" is inactive or destroyed");
    return {};
  }
  // The token marks this component as owner, which is how StopAllRoutines finds the routine.
  return RoutineScheduler::Start(std::move(routine), AliveToken());
}

void Component::StopRoutine(const RoutineHandle& handle) {
  RoutineScheduler::Stop(handle);
}

void Component::StopAllRoutines() {
  if (IsAlive()) RoutineScheduler::StopAllOwnedBy(AliveTokenTarget());
}

void Component::KeepSubscription(Subscription subscription) {
  if (!IsAlive()) return;  // released at once: the component is gone
  _subscriptions.push_back(std::move(subscription));
}

}  // namespace platform
