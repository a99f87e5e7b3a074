// Engine-side access to objects and components: the registry of live objects and the life-cycle
// transitions. Not for game code; the frame loop, the scene loader and GameObject use it.
//
// The registry keeps flat lists in creation order, so the frame loop walks components by index with
// no allocation; destroyed entries stay in the lists (skipped) until the release step of the frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace platform::detail {

struct World {
  std::vector<GameObject*> objects;      // owned; creation order
  std::vector<Component*> components;    // creation order
  std::vector<Component*> pendingStart;  // attached, not started yet
  std::vector<Component*> startScratch;  // reused by the start step
  bool anythingDestroyed = false;
};

World& TheWorld();

struct ComponentAccess {
  // Objects of a scene file under construction: not registered, no life cycle yet.
  static std::unique_ptr<GameObject> NewStagedObject(std::string name);
  static void StageChild(GameObject& parent, GameObject& child);
  static void StageComponent(GameObject& object, std::unique_ptr<Component> component);
  // Registers staged objects (parents before children) and wakes them, in order.
  static void Commit(std::vector<std::unique_ptr<GameObject>> staged, Transform* parent);

  static void RegisterObject(GameObject& object);
  // Recomputes active-in-hierarchy below `object` and sends the enable and disable notifications.
  static void RefreshHierarchy(GameObject& object);
  static void MarkActivity(GameObject& object, std::vector<GameObject*>& changed);
  static void NotifyActivity(GameObject& object);

  static void Wake(Component& component);   // Awake once, then OnEnable when active and enabled
  static void Sleep(Component& component);  // OnDisable when it was enabled
  static void DestroyComponent(Component& component);
  static void DestroyObject(GameObject& object);
  static void DestroyAll();
  // Frees what was destroyed (frame step 10).
  static void ReleaseDestroyed();

  // Frame phases over the registry.
  static void RunStarts();
  static void RunFixedUpdates();
  static void RunUpdates();
  static void RunLateUpdates();
  static void SendPause(bool paused);
  static void SendFocus(bool focused);
  static void SendQuit();

  static bool Runnable(const Component& component) {
    return component._started && component._enabledNotified && component.IsAlive();
  }
  static bool Awoken(const Component& component) { return component._awoken; }
  static bool InScene(const GameObject& object) { return object._registered; }
  static void CallCollisionEnter(Component& component, const Collision& collision);
  static void CallTriggerEnter(Component& component, GameObject& other);
};

}  // namespace platform::detail
