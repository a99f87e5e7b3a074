// Base of the game's components that exist once per scene (LevelController, LevelManager,
// UpgradeController, InputController, PanelManager, LoadingPanel, TutorialController, ...).
//
// Class-wide state, one set per type T: the registered instance (a weak reference, so a destroyed
// instance reads as none and the next `instance()` finds or creates a new one), the lock taken by
// `instance()` only, and the quitting flag that stops `instance()` from creating objects while the
// application shuts down.
//
// A derived component that overrides Awake (the create step) calls Singleton<T>::Awake() first; one
// that overrides OnApplicationQuit calls Singleton<T>::OnApplicationQuit() first.
#pragma once

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "game/common/GameStateOrder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/TypeName.h"
#include "platform/log/Log.h"
#include "platform/state/ProcessState.h"

namespace singleton_detail {

// The name without its namespace or enclosing class ("a::b::LevelController" -> "LevelController").
inline std::string ShortTypeName(const std::string& fullName) {
  size_t cut = fullName.rfind("::");
  return cut == std::string::npos ? fullName : fullName.substr(cut + 2);
}

}  // namespace singleton_detail

template <class T>
class Singleton : public platform::Component {
 public:
  // The registered instance; found in the scene or created on first use. Empty once quitting began.
  static T* instance() {
    std::lock_guard<std::recursive_mutex> lock(State().instanceLock);
    State().EnsureResetHook();
    if (!State().instance && !State().quitting) {
      T* found = platform::FindFirst<T>();
      if (!found) found = &CreateInstanceObject();
      State().instance = found;
    }
    return State().instance.Get();
  }

  // True while a live instance is registered (does not search or create one).
  static bool HasInstance() { return static_cast<bool>(State().instance); }
  static bool IsQuitting() { return State().quitting; }

  // Drops the registration and the quitting flag (the engine's reset does this too).
  static void ResetClassState() {
    State().instance.Reset();
    State().quitting = false;
  }

  static std::string FullTypeName() { return platform::ReadableTypeName(typeid(T)); }

 protected:
  void Awake() override {
    State().EnsureResetHook();
    T* self = static_cast<T*>(this);
    T* registered = State().instance.Get();
    if (!registered) {
      State().instance = self;
      return;
    }
    if (registered == self) return;
    std::string text = TextForm();
    platform::Destroy(GetGameObject());
    platform::Log::Error("Instance of " + FullTypeName() + " already exists, removing " + text);
  }

  void OnApplicationQuit() override { State().quitting = true; }

 private:
  struct ClassState {
    platform::Ref<T> instance;
    std::recursive_mutex instanceLock;
    bool quitting = false;
    bool resetHooked = false;

    void EnsureResetHook() {
      if (resetHooked) return;
      resetHooked = true;
      const std::string name = "game.singleton." + FullTypeName();
      platform::ProcessState::Register({name, kSingletonStateOrder, [] { Singleton<T>::ResetClassState(); }});
    }
  };

  static ClassState& State() {
    static ClassState state;
    return state;
  }

  static T& CreateInstanceObject() {
    platform::GameObject& object = platform::GameObject::Create(singleton_detail::ShortTypeName(FullTypeName()));
    return object.AddComponent<T>();
  }

  // "ObjectName (TypeName)", the way a component is shown in messages.
  std::string TextForm() const { return GetGameObject().Name() + " (" + FullTypeName() + ")"; }
};
