// Behaviour attached to a GameObject, with the engine's life-cycle notifications.
//
// Life cycle, as the engine drives it:
//  - Awake once, when the component exists on an object that is active in the hierarchy (for a loaded
//    scene or template: after every object and component of the file exists and references are
//    resolved); then OnEnable when it is enabled.
//  - Start once, at frame step 5 of the first frame in which it is active and enabled, before its
//    first Update. FixedUpdate, Update and LateUpdate run only for started, active, enabled components.
//  - OnDisable whenever it stops being active and enabled (disabled, object hidden, destroyed); OnEnable
//    whenever it becomes so again.
//  - On Destroy: OnDisable (when it was enabled), OnDestroy (when it had awoken), at the Destroy call;
//    the memory is released at frame step 10.
//  - Application pause, focus and quit, collision and trigger enter reach every live component of an
//    object that is active in the hierarchy, enabled or not.
// Routines started here are owned by the component: they end when it is destroyed or its object
// becomes inactive. Subscriptions handed to KeepSubscription are released when it is destroyed.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"

namespace platform {

class GameObject;
class Transform;

struct Collision {
  GameObject* other = nullptr;
  std::string otherTag;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  Vec3 relativeVelocity{0.0f};
};

namespace detail {
struct ComponentAccess;
}

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& GetGameObject() const;
  Transform& GetTransform() const;

  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;  // defined in GameObject.h

  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // Keeps a subscription for as long as the component lives; released when it is destroyed.
  void KeepSubscription(Subscription subscription);

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnTriggerEnter(GameObject& /*other*/) {}

 private:
  friend struct detail::ComponentAccess;

  GameObject* _gameObject = nullptr;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enabledNotified = false;  // OnEnable was called and OnDisable not yet
  std::vector<Subscription> _subscriptions;
};

}  // namespace platform

#include "platform/core/GameObject.h"
