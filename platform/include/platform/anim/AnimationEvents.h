// The operations an animation clip may call by name (its events), per component type:
//
//   AnimationEvents::Register<GoalKeeperBehavior>("SetAnimToIdle", &GoalKeeperBehavior::SetAnimToIdle);
//
// When a clip passes an event, its animator calls the operation of that name on every component of
// its own object whose type registered one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/core/Component.h"

namespace platform {

class GameObject;

class AnimationEvents {
 public:
  using Receiver = std::function<void(Component&)>;

  template <class T>
  static void Register(std::string function, void (T::*operation)()) {
    static_assert(std::is_base_of_v<Component, T>, "animation events reach components");
    Add(std::type_index(typeid(T)), std::move(function),
        [operation](Component& component) { (static_cast<T&>(component).*operation)(); });
  }

  // Calls `function` on every live component of the object that receives it; the number called.
  static int Send(GameObject& object, std::string_view function);
  static void Clear();  // tests

 private:
  static void Add(std::type_index type, std::string function, Receiver receiver);
};

}  // namespace platform
