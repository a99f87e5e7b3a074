// Scene objects: a name, a tag, a physics layer, an active flag, a Transform and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace platform {

class GameObject final : public Object {
 public:
  // Creates an active object in the active scene (under parent, keeping a zero local pose).
  static GameObject& Create(std::string name, Transform* parent = nullptr);

  ~GameObject() override;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  const std::string& Tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return _tag == tag; }
  int Layer() const { return _layer; }
  void SetLayer(int layer);

  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const { return _activeInHierarchy; }
  // Shows or hides the object and, through it, its children.
  void SetActive(bool active);

  Transform& GetTransform() { return _transform; }
  const Transform& GetTransform() const { return _transform; }

  template <class T, class... A>
  T& AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T> needs T derived from Component");
    auto component = std::make_unique<T>(std::forward<A>(args)...);
    T& result = *component;
    AttachComponent(std::move(component));
    return result;
  }
  // Takes a component built elsewhere (the scene loader, a registry factory).
  Component& AttachComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (const auto& component : _components) {
      if (!component->IsAlive()) continue;
      if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> result;
    for (const auto& component : _components) {
      if (!component->IsAlive()) continue;
      if (auto* typed = dynamic_cast<T*>(component.get())) result.push_back(typed);
    }
    return result;
  }
  // Self first, then the children depth first; inactive objects are skipped unless asked for.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!IsAlive() || (!includeInactive && !_activeInHierarchy)) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (size_t i = 0; i < _transform.ChildCount(); ++i) {
      if (T* found = _transform.Child(i).GetGameObject().GetComponentInChildren<T>(includeInactive)) {
        return found;
      }
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> result;
    CollectInChildren<T>(includeInactive, result);
    return result;
  }
  // Self first, then up the parent chain.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const Transform* at = &_transform; at; at = at->Parent()) {
      const GameObject& object = at->GetGameObject();
      if (!includeInactive && !object._activeInHierarchy) continue;
      if (T* found = object.GetComponent<T>()) return found;
    }
    return nullptr;
  }

  // Keeps the object (its root, with everything under it) across scene loads.
  void DontDestroyOnLoad();
  bool IsPersistent() const;

  // Notifications from the physics layer, to every live component of this object while it is active.
  void SendCollisionEnter(const Collision& collision);
  void SendTriggerEnter(GameObject& other);

  // Components in the order they were added (destroyed ones included until released).
  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

 private:
  friend struct detail::ComponentAccess;
  friend class Transform;
  explicit GameObject(std::string name);

  template <class T>
  void CollectInChildren(bool includeInactive, std::vector<T*>& out) const {
    if (!IsAlive() || (!includeInactive && !_activeInHierarchy)) return;
    for (const auto& component : _components) {
      if (!component->IsAlive()) continue;
      if (auto* typed = dynamic_cast<T*>(component.get())) out.push_back(typed);
    }
    for (size_t i = 0; i < _transform.ChildCount(); ++i) {
      _transform.Child(i).GetGameObject().CollectInChildren<T>(includeInactive, out);
    }
  }

  std::string _name;
  std::string _tag = "Untagged";
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;
  bool _persistent = false;
  bool _registered = false;  // false while a scene file is still being built
  Transform _transform{*this};
  std::vector<std::unique_ptr<Component>> _components;
};

template <class T>
T* Component::GetComponent() const {
  return GetGameObject().GetComponent<T>();
}

// Destroys the object with its children and components (notified at once, released at frame step 10).
void Destroy(GameObject& object);
void Destroy(Component& component);

namespace detail {
// Every live component in creation order (the engine's list; destroyed ones are skipped).
const std::vector<Component*>& AllComponents();
const std::vector<GameObject*>& AllObjects();
}  // namespace detail

// Calls `visit(GameObject&)` for every live object, in creation order.
template <class Visit>
void ForEachLiveObject(Visit&& visit) {
  for (GameObject* object : detail::AllObjects()) {
    if (object && object->IsAlive()) visit(*object);
  }
}

// First live component of type T on an object that is active in the hierarchy, enabled or not, in
// creation order.
template <class T>
T* FindFirstOnActiveObject() {
  for (Component* component : detail::AllComponents()) {
    if (!component->IsAlive() || !component->GetGameObject().ActiveInHierarchy()) continue;
    if (auto* typed = dynamic_cast<T*>(component)) return typed;
  }
  return nullptr;
}

// First live, active-and-enabled component of type T, in creation order.
template <class T>
T* FindFirst() {
  for (Component* component : detail::AllComponents()) {
    if (!component->IsActiveAndEnabled()) continue;
    if (auto* typed = dynamic_cast<T*>(component)) return typed;
  }
  return nullptr;
}

// First live object that is active in the hierarchy and carries the tag.
GameObject* FindWithTag(std::string_view tag);
// First live object that is active in the hierarchy and has the name.
GameObject* FindByName(std::string_view name);

}  // namespace platform
