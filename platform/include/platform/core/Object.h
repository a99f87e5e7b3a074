// Base of scene objects and components, and the weak reference to them.
//
// Every Object owns a small "alive token". Destroy() drops the token at once, so weak references and
// routines owned by the object see the end immediately, even though the memory itself is released
// later in the frame (frame step 10), when nobody is iterating over it any more.
#pragma once

#include <cassert>
#include <memory>
#include <type_traits>

namespace platform {

class Object {
 public:
  Object() : _alive(std::make_shared<char>(0)) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // False once Destroy was called on it (or on an object that owns it).
  bool IsAlive() const { return _alive != nullptr; }
  // Expires when the object is destroyed. Used as the owner token of routines.
  std::weak_ptr<void> AliveToken() const { return _alive; }
  // The address the token points to (what RoutineScheduler::StopAllOwnedBy takes).
  const void* AliveTokenTarget() const { return _alive.get(); }
  // True from the moment Destroy is called, while its OnDisable/OnDestroy notifications still run.
  bool DestroyBegun() const { return _destroyBegun; }

 protected:
  // Destruction runs in two steps: begun (notifications under way, still alive), then marked.
  void BeginDestroy() { _destroyBegun = true; }
  void MarkDestroyed() {
    _destroyBegun = true;
    _alive.reset();
  }

 private:
  std::shared_ptr<char> _alive;
  bool _destroyBegun = false;
};

// Weak reference to an Object: reads as empty once the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Assign(target); }
  Ref& operator=(T* target) {
    Assign(target);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  T* Get() const { return _token.expired() ? nullptr : _target; }
  T* operator->() const {
    T* target = Get();
    assert(target && "Ref: target is empty or destroyed");
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() {
    _target = nullptr;
    _token.reset();
  }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }

 private:
  void Assign(T* target) {
    static_assert(std::is_base_of_v<Object, T>, "Ref<T> needs T derived from platform::Object");
    _target = target;
    // Through the base: a type may have an IsAlive of its own meaning something else (a particle
    // system that still shows particles).
    if (target && static_cast<const Object*>(target)->IsAlive()) {
      _token = static_cast<const Object*>(target)->AliveToken();
    } else {
      _target = nullptr;
      _token.reset();
    }
  }

  T* _target = nullptr;
  std::weak_ptr<void> _token;
};

}  // namespace platform
