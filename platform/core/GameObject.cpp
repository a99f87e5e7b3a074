/*
 * Implements the public operations on game objects and leaves the life-cycle work to
 * ComponentAccess. For SetActive and AttachComponent the effect depends on _registered: a staged
 * object only records the change, a registered one also updates the registry or sends
 * notifications. The searches and message senders work on the same objects and skip those that are
 * destroyed or inactive.
 */
#include "platform/core/GameObject.h"

#include <cassert>

#include "ComponentAccess.h"
#include "platform/core/Layers.h"
#include "platform/log/Log.h"

namespace platform {

using detail::ComponentAccess;

GameObject::GameObject(std::string name) : _name(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name, Transform* parent) {
  auto owned = ComponentAccess::NewStagedObject(std::move(name));
  GameObject& object = *owned.release();
  ComponentAccess::RegisterObject(object);
  if (parent) object._transform.SetParent(parent, false);
  // Comes after the parent is set, so that the activity is worked out against it.
  ComponentAccess::RefreshHierarchy(object);
  return object;
}

void GameObject::SetLayer(int layer) {
  assert(layer >= 0 && layer < Layers::kCount && "layer out of range");
  if (layer < 0 || layer >= Layers::kCount) {
    Log::Error("Layer " + std::to_string(layer) + " is out of range (object \"" + _name + "\")");
    return;
  }
  _layer = layer;
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  if (_registered && IsAlive()) ComponentAccess::RefreshHierarchy(*this);
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component) {
  assert(component && "AttachComponent: no component");
  Component& attached = *component;
  if (!_registered) {
    ComponentAccess::StageComponent(*this, std::move(component));
    return attached;
  }
  ComponentAccess::StageComponent(*this, std::move(component));
  auto& world = detail::TheWorld();
  world.components.push_back(&attached);
  world.pendingStart.push_back(&attached);
  // The component is owned and listed by now, so destroying it here leaves the clean-up to the
  // release step, and the returned reference stays valid until then.
  if (!IsAlive() || DestroyBegun()) {
    Log::Error("A component was added to the destroyed object \"" + _name + "\"");
    ComponentAccess::DestroyComponent(attached);
  } else if (_activeInHierarchy) {
    ComponentAccess::Wake(attached);
  }
  return attached;
}

// The flag goes on the root of the moment, and IsPersistent also asks the root of the moment, so
// moving an object under another root can change the answer.
void GameObject::DontDestroyOnLoad() {
  GameObject& root = _transform.Root().GetGameObject();
  root._persistent = true;
}

bool GameObject::IsPersistent() const {
  const Transform* at = &_transform;
  while (at->Parent()) at = at->Parent();
  return at->GetGameObject()._persistent;
}

void GameObject::SendCollisionEnter(const Collision& collision) {
  if (!IsAlive() || !_activeInHierarchy) return;
  for (size_t i = 0; i < _components.size(); ++i) {
    Component& component = *_components[i];
    // Disabled components hear of collisions too; being alive and having awoken is enough.
    if (component.IsAlive() && ComponentAccess::Awoken(component)) {
      ComponentAccess::CallCollisionEnter(component, collision);
    }
  }
}

void GameObject::SendTriggerEnter(GameObject& other) {
  if (!IsAlive() || !_activeInHierarchy) return;
  for (size_t i = 0; i < _components.size(); ++i) {
    Component& component = *_components[i];
    if (component.IsAlive() && ComponentAccess::Awoken(component))
      ComponentAccess::CallTriggerEnter(component, other);
  }
}

void Destroy(GameObject& object) {
  ComponentAccess::DestroyObject(object);
}

void Destroy(Component& component) {
  ComponentAccess::DestroyComponent(component);
}

namespace detail {
const std::vector<Component*>& AllComponents() {
  return TheWorld().components;
}
const std::vector<GameObject*>& AllObjects() {
  return TheWorld().objects;
}
}  // namespace detail

// Returns the first match in creation order; inactive objects are passed over.
GameObject* FindWithTag(std::string_view tag) {
  for (GameObject* object : detail::TheWorld().objects) {
    if (object->IsAlive() && object->ActiveInHierarchy() && object->CompareTag(tag)) return object;
  }
  return nullptr;
}

GameObject* FindByName(std::string_view name) {
  for (GameObject* object : detail::TheWorld().objects) {
    if (object->IsAlive() && object->ActiveInHierarchy() && object->Name() == name) return object;
  }
  return nullptr;
}

}  // namespace platform
