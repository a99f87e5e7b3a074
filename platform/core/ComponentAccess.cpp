/*
 * Holds the registry of live objects and takes them and their components through the life cycle:
 * staged, committed, woken, started, updated, put to sleep, destroyed and finally freed.
 * Destruction only marks things and ReleaseDestroyed frees them later, so loops can keep raw
 * pointers while handlers destroy objects. Flags on each component (_awoken, _enabledNotified,
 * _started) decide which callback is due; they change before the callback runs, so a nested call
 * does not repeat it. Callbacks go through Guarded, which keeps one failing component from
 * stopping the others.
 */
#include "ComponentAccess.h"

#include <algorithm>
#include <cassert>
#include <exception>

#include "platform/log/Log.h"
#include "platform/routine/RoutineScheduler.h"

namespace platform::detail {

namespace {

// A life-cycle call that throws is logged and the frame goes on.
template <class F>
void Guarded(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    Log::Exception(error);
  } catch (...) {
    Log::Error("A component threw something that is not an exception");
  }
}

template <class F>
void ForEachInSubtree(GameObject& object, F&& visit) {
  visit(object);
  Transform& transform = object.GetTransform();
  for (size_t i = 0; i < transform.ChildCount(); ++i)
    ForEachInSubtree(transform.Child(i).GetGameObject(), visit);
}

bool ParentActive(const GameObject& object) {
  const Transform* parent = object.GetTransform().Parent();
  return !parent || parent->GetGameObject().ActiveInHierarchy();
}

}  // namespace

World& TheWorld() {
  // Never destroyed: objects still alive when the process exits stay reachable (no leak reports) and
  // no component destructor runs after the statics it may use are gone. Engine::Shutdown frees them.
  static World& world = *new World;
  return world;
}

std::unique_ptr<GameObject> ComponentAccess::NewStagedObject(std::string name) {
  return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
}

void ComponentAccess::StageChild(GameObject& parent, GameObject& child) {
  child._transform._parent = &parent._transform;
  child._transform.Touch();
  parent._transform._children.push_back(&child._transform);
}

void ComponentAccess::StageComponent(GameObject& object, std::unique_ptr<Component> component) {
  component->_gameObject = &object;
  object._components.push_back(std::move(component));
}

// Takes ownership of the batch: after the release below, the registry's raw pointers own the
// objects until ReleaseDestroyed deletes them. Staged roots are hung under the given parent, if
// there is one; objects linked by StageChild keep theirs.
void ComponentAccess::Commit(std::vector<std::unique_ptr<GameObject>> staged, Transform* parent) {
  std::vector<GameObject*> objects;
  objects.reserve(staged.size());
  for (auto& owned : staged) {
    GameObject* object = owned.release();
    objects.push_back(object);
    if (!object->GetTransform().Parent() && parent) {
      object->_transform._parent = parent;
      object->_transform.Touch();
      parent->_children.push_back(&object->_transform);
    }
    RegisterObject(*object);
  }
  // Parents come before their children, so one pass settles active-in-hierarchy top down.
  for (GameObject* object : objects)
    object->_activeInHierarchy = object->_activeSelf && ParentActive(*object);
  // Waking begins only when the whole batch is registered and its activity settled, so an Awake
  // can find objects that come later. Alive and active are tested again for each component, since
  // an earlier handler may have destroyed or deactivated the object.
  for (GameObject* object : objects) {
    if (!object->IsAlive() || !object->_activeInHierarchy) continue;
    for (size_t i = 0; i < object->_components.size(); ++i) {
      Component& component = *object->_components[i];
      if (component.IsAlive() && object->_activeInHierarchy) Wake(component);
    }
  }
}

// Call once per object: a second call would list it and its components twice. From here on,
// _registered makes SetActive and AttachComponent act on the live scene at once.
void ComponentAccess::RegisterObject(GameObject& object) {
  World& world = TheWorld();
  object._registered = true;
  world.objects.push_back(&object);
  for (auto& component : object._components) {
    world.components.push_back(component.get());
    world.pendingStart.push_back(component.get());
  }
}

// Two passes, as a scene load does: first the whole subtree takes its new active state, then the
// components hear of it in hierarchy order. Waking object by object would let an Awake or OnEnable
// see later siblings and children as still inactive (a ball looking for its path, listed after it,
// found none).
void ComponentAccess::RefreshHierarchy(GameObject& root) {
  std::vector<GameObject*> changed;
  MarkActivity(root, changed);
  for (GameObject* object : changed) {
    if (object->IsAlive()) NotifyActivity(*object);
  }
}

// A parent is settled before its children are looked at, so ParentActive reads the new value. When
// a root is switched off that has one active child and one child whose own flag is off, the list
// becomes the root and the first child; the second was inactive already.
void ComponentAccess::MarkActivity(GameObject& object, std::vector<GameObject*>& changed) {
  bool active = object._activeSelf && ParentActive(object);
  if (active != object._activeInHierarchy && object.IsAlive()) {
    object._activeInHierarchy = active;
    changed.push_back(&object);
  }
  Transform& transform = object._transform;
  for (size_t i = 0; i < transform.ChildCount(); ++i)
    MarkActivity(transform.Child(i).GetGameObject(), changed);
}

// Reads the object's state at the time of the call: a handler earlier in the pass may have changed it.
void ComponentAccess::NotifyActivity(GameObject& object) {
  for (size_t i = 0; i < object._components.size(); ++i) {
    Component& component = *object._components[i];
    if (!component.IsAlive()) continue;
    if (object._activeInHierarchy) {
      Wake(component);
    } else {
      Sleep(component);
      // Going inactive ends the component's routines as well; Sleep alone leaves them running.
      RoutineScheduler::StopAllOwnedBy(component.AliveTokenTarget());
    }
  }
}

// The object must be active when this is called, as Awake runs without a check of its own. A
// disabled component still gets its Awake, but no OnEnable.
void ComponentAccess::Wake(Component& component) {
  if (!component._awoken) {
    component._awoken = true;
    Guarded([&] { component.Awake(); });
  }
  const GameObject& object = *component._gameObject;
  // Everything is tested after Awake, which may have disabled, deactivated or destroyed the
  // component. DestroyBegun keeps a handler that runs during destruction from bringing on another
  // OnEnable.
  if (component.IsAlive() && !component.DestroyBegun() && component._enabled && object.ActiveInHierarchy() &&
      !component._enabledNotified) {
    component._enabledNotified = true;
    Guarded([&] { component.OnEnable(); });
  }
}

void ComponentAccess::Sleep(Component& component) {
  if (!component._enabledNotified) return;
  component._enabledNotified = false;
  Guarded([&] { component.OnDisable(); });
}

void ComponentAccess::DestroyComponent(Component& component) {
  if (!component.IsAlive() || component.DestroyBegun()) return;
  // BeginDestroy comes first, so a handler that destroys the component again returns at the check
  // above. Routines are stopped after OnDestroy, which also ends those the handlers started. A
  // component that never awoke gets no OnDestroy.
  component.BeginDestroy();
  Sleep(component);
  if (component._awoken) Guarded([&] { component.OnDestroy(); });
  RoutineScheduler::StopAllOwnedBy(component.AliveTokenTarget());
  component.MarkDestroyed();
  component._subscriptions.clear();
  TheWorld().anythingDestroyed = true;
}

void ComponentAccess::DestroyObject(GameObject& object) {
  if (!object.IsAlive() || object.DestroyBegun()) return;
  // The subtree is collected and marked before any handler runs, so handlers cannot alter the
  // list, and destroying one of its objects from a handler does nothing. The objects are marked
  // destroyed only after their components have had their callbacks.
  std::vector<GameObject*> subtree;
  ForEachInSubtree(object, [&](GameObject& each) {
    if (each.IsAlive() && !each.DestroyBegun()) subtree.push_back(&each);
  });
  for (GameObject* each : subtree) each->BeginDestroy();
  for (GameObject* each : subtree) {
    for (size_t i = 0; i < each->_components.size(); ++i) DestroyComponent(*each->_components[i]);
  }
  for (GameObject* each : subtree) each->MarkDestroyed();
  TheWorld().anythingDestroyed = true;
}

void ComponentAccess::DestroyAll() {
  // Destroy callbacks may create objects; keep going until nothing is left alive.
  for (int round = 0; round < 8; ++round) {
    std::vector<GameObject*> roots;
    for (GameObject* object : TheWorld().objects) {
      if (object->IsAlive() && !object->GetTransform().Parent()) roots.push_back(object);
    }
    if (roots.empty()) break;
    for (GameObject* root : roots) DestroyObject(*root);
  }
  ReleaseDestroyed();
}

void ComponentAccess::ReleaseDestroyed() {
  World& world = TheWorld();
  if (!world.anythingDestroyed) return;
  world.anythingDestroyed = false;
  auto dead = [](const Object* each) { return !each->IsAlive(); };
  // The lists must drop dead components before the owners free them, as the test reads through the
  // pointers.
  std::erase_if(world.components, dead);
  std::erase_if(world.pendingStart, dead);
  for (GameObject* object : world.objects) {
    if (object->IsAlive()) {
      std::erase_if(object->_components,
                    [](const std::unique_ptr<Component>& each) { return !each->IsAlive(); });
    }
  }
  // Deleting waits until the loop is over, because a child still looks at its dead parent to test
  // whether that is alive.
  std::vector<GameObject*> released;
  for (GameObject* object : world.objects) {
    if (object->IsAlive()) {
      // Never left pointing at a freed parent (a child attached while its parent was being destroyed).
      Transform* parent = object->_transform._parent;
      if (parent && !parent->GetGameObject().IsAlive()) {
        object->_transform._parent = nullptr;
        object->_transform.Touch();
      }
      continue;
    }
    Transform* parent = object->_transform.Parent();
    if (parent && parent->GetGameObject().IsAlive()) parent->DetachChild(object->_transform);
    released.push_back(object);
  }
  std::erase_if(world.objects, [](const GameObject* each) { return !each->IsAlive(); });
  for (GameObject* object : released) delete object;
}

void ComponentAccess::RunStarts() {
  World& world = TheWorld();
  // Components created by a Start (a template instantiated there) start in this same step.
  while (!world.pendingStart.empty()) {
    world.startScratch.clear();
    std::swap(world.startScratch, world.pendingStart);
    // A pass that starts nothing ends the loop, or components waiting to be enabled would keep it
    // going for ever. With A enabled and B disabled, the first pass starts A and puts B back, the
    // second only puts B back and stops; B stays pending for the next frame.
    bool startedAny = false;
    for (size_t i = 0; i < world.startScratch.size(); ++i) {
      Component* component = world.startScratch[i];
      if (!component->IsAlive() || component->_started) continue;
      if (!component->_enabledNotified) {
        world.pendingStart.push_back(component);  // waits until it is active and enabled
        continue;
      }
      component->_started = true;
      startedAny = true;
      Guarded([&] { component->Start(); });
    }
    if (!startedAny) break;
  }
}

void ComponentAccess::RunFixedUpdates() {
  auto& components = TheWorld().components;
  // Indexed because a handler may add components and make the vector grow. The new ones are
  // reached but skipped, since Runnable asks for a Start first.
  for (size_t i = 0; i < components.size(); ++i) {
    Component* component = components[i];
    if (Runnable(*component)) Guarded([&] { component->FixedUpdate(); });
  }
}

void ComponentAccess::RunUpdates() {
  auto& components = TheWorld().components;
  for (size_t i = 0; i < components.size(); ++i) {
    Component* component = components[i];
    if (Runnable(*component)) Guarded([&] { component->Update(); });
  }
}

void ComponentAccess::RunLateUpdates() {
  auto& components = TheWorld().components;
  for (size_t i = 0; i < components.size(); ++i) {
    Component* component = components[i];
    if (Runnable(*component)) Guarded([&] { component->LateUpdate(); });
  }
}

namespace {
// Unlike the update phases, these messages need neither a Start nor an enabled component: having
// awoken on an active object is enough.
template <class F>
void ForEachListening(F&& call) {
  auto& components = TheWorld().components;
  for (size_t i = 0; i < components.size(); ++i) {
    Component* component = components[i];
    if (component->IsAlive() && ComponentAccess::Awoken(*component) &&
        component->GetGameObject().ActiveInHierarchy()) {
      Guarded([&] { call(*component); });
    }
  }
}
}  // namespace

void ComponentAccess::SendPause(bool paused) {
  ForEachListening([paused](Component& component) { component.OnApplicationPause(paused); });
}

void ComponentAccess::SendFocus(bool focused) {
  ForEachListening([focused](Component& component) { component.OnApplicationFocus(focused); });
}

void ComponentAccess::SendQuit() {
  ForEachListening([](Component& component) { component.OnApplicationQuit(); });
}

void ComponentAccess::CallCollisionEnter(Component& component, const Collision& collision) {
  Guarded([&] { component.OnCollisionEnter(collision); });
}

void ComponentAccess::CallTriggerEnter(Component& component, GameObject& other) {
  Guarded([&] { component.OnTriggerEnter(other); });
}

}  // namespace platform::detail
