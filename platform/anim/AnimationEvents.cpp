/*
 * Keeps a process-wide table of receivers by component type and function name, and passes
 * animation events to the matching components of an object.
 */
#include "platform/anim/AnimationEvents.h"

#include <map>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"

namespace platform {

namespace {

using Receivers = std::map<std::pair<std::type_index, std::string>, AnimationEvents::Receiver, std::less<>>;

Receivers& Table() {
  static Receivers table;
  return table;
}

}  // namespace

void AnimationEvents::Add(std::type_index type, std::string function, Receiver receiver) {
  // A second registration for the same pair replaces the first.
  Table()[{type, std::move(function)}] = std::move(receiver);
}

// Returns how many components were called; Animator warns when it is 0.
int AnimationEvents::Send(GameObject& object, std::string_view function) {
  const Receivers& table = Table();
  if (table.empty()) return 0;
  // A receiver may add or destroy components: collect first, then call the ones still alive.
  std::vector<std::pair<Ref<Component>, const Receiver*>> calls;
  for (const auto& component : object.Components()) {
    if (!component->IsAlive()) continue;
    // Through the reference typeid gives the component's real class. Only that exact class
    // matches, not a base it derives from.
    const Component& candidate = *component;
    const auto found = table.find(std::make_pair(std::type_index(typeid(candidate)), std::string(function)));
    if (found != table.end()) calls.emplace_back(component.get(), &found->second);
  }
  int called = 0;
  for (auto& [component, receiver] : calls) {
    // Empty when an earlier receiver destroyed this component.
    if (Component* target = component.Get()) {
      (*receiver)(*target);
      ++called;
    }
  }
  return called;
}

void AnimationEvents::Clear() {
  Table().clear();
}

}  // namespace platform
