// Base of components of which one instance exists: `class Host : public SingletonBehaviour<Host>`.
//
// The instance is found lazily: the first reader of Instance() (whoever it is, possibly before the
// instance's own Awake) searches the scene, records what it finds and calls its OnAwake, so OnAwake
// runs once per surviving instance. A component created while a live instance is recorded destroys
// its own scene object. Subclasses put their one-time set-up in OnAwake, not in Awake.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/TypeName.h"
#include "platform/log/Log.h"

namespace ZintarUtils {

template <class T>
class SingletonBehaviour : public platform::Component {
 public:
  // The recorded live instance, else the first one found in the scene (then initialized), else none.
  static T* Instance() {
    if (T* live = _instance.Get()) return live;
    return RecordAndInitialize(FindInScene());
  }

  static void SetInstance(T* instance) { _instance = instance; }

 protected:
  // The subclass's one-time initialization, run when the instance is first found.
  virtual void OnAwake() {}

  void Awake() final {
    if (Instance() == nullptr) {
      RecordAndInitialize(FindInScene());
      return;
    }
    if (_instance.Get() != static_cast<T*>(this)) platform::Destroy(GetGameObject());
  }

 private:
  static T* RecordAndInitialize(T* found) {
    _instance = found;
    if (found != nullptr) {
      static_cast<SingletonBehaviour*>(found)->OnAwake();
    } else {
      platform::Log::Error("An instance of " + TypeName() + " is needed in the scene, but there is none.");
    }
    return _instance.Get();
  }

  // A live component of type T on an object that is active in the hierarchy, enabled or not.
  static T* FindInScene() { return platform::FindFirstOnActiveObject<T>(); }

  static std::string TypeName() { return platform::ReadableTypeName(typeid(T)); }

  static inline platform::Ref<T> _instance;
};

}  // namespace ZintarUtils
