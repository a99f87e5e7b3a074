// The bridge between scene objects and the physics world.
//
// One entry per GameObject that has colliders or a body. Its solid colliders form one world object
// (a body when the object has a Rigidbody, else a static collider, or a kinematic one when an
// ancestor has a Rigidbody); each trigger collider is a world object of its own. Entries are rebuilt
// lazily (before the next step, ray cast or body access) whenever a collider or body is enabled,
// disabled or reconfigured.
//
// Each fixed step: every Transform that moved is pushed to the world (bodies are swept from their
// last pose), the world steps, dynamic bodies write their pose back to their Transform, and the
// collision and trigger enters of the step are sent to the components of both objects.
//
// The world is created when the first collider or body appears and dropped on Engine::Reset.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

class Collider;
class Component;
class GameObject;
class Rigidbody;
struct RaycastHit;

class PhysicsSystem {
 public:
  static PhysicsSystem& Instance();

  // A collider or body of the object was enabled or disabled (`leaving` is on its way out).
  void MarkChanged(GameObject& object, const Component* leaving = nullptr);

  // Pushes every pending change and moved Transform to the world.
  void SyncTransforms();
  void Step(float seconds);
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, std::uint32_t layerMask,
               bool hitTriggers);
  Vec3 Gravity() const { return _gravity; }
  void SetGravity(Vec3 gravity);

  // The world object of a body, or 0 while it has none (no collider, inactive).
  PhysicsObjectId BodyOf(const Rigidbody& body);
  PhysicsWorld* World() { return _world.get(); }

  // Drops the world and every entry (Engine::Reset).
  void Reset();

 private:
  struct Entry;
  struct Binding {  // the owner of one world object
    Entry* entry = nullptr;
    std::vector<Ref<Collider>> colliders;
  };
  struct Entry {
    Ref<GameObject> object;
    std::uint64_t group = 0;
    bool dirty = true;
    Ref<Rigidbody> body;
    Motion motion = Motion::Static;
    PhysicsObjectId solid = 0;
    std::unique_ptr<Binding> solidBinding;
    std::vector<std::pair<PhysicsObjectId, std::unique_ptr<Binding>>> triggers;
    // What the world objects were built from, to see changes.
    std::vector<ColliderShape> builtShapes;
    std::vector<bool> builtTriggers;
    Vec3 builtScale{1.0f};
    bool builtKinematic = false;
    float mass = 1.0f;
    bool useGravity = true;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    int layer = 0;
    Pose pose;
  };

  PhysicsSystem() = default;
  void EnsureHooks();
  PhysicsWorld& EnsureWorld();
  Entry* FindEntry(const GameObject& object);
  void SaveVelocity(Entry& entry);
  void ForgetBuild(Entry& entry);
  void RemoveWorldObjects(Entry& entry);
  // False when the entry has nothing left and should go.
  bool Rebuild(Entry& entry, const Component* leaving);
  bool Sync(Entry& entry);
  bool NeedsRebuild(const Entry& entry, const GameObject& object) const;
  void WriteBack(Entry& entry);
  void Dispatch();
  GameObject* ObjectOf(PhysicsObjectId id) const;

  std::unique_ptr<PhysicsWorld> _world;
  Vec3 _gravity{0.0f, -9.81f, 0.0f};
  std::vector<std::unique_ptr<Entry>> _entries;  // creation order keeps the world deterministic
  std::uint64_t _nextGroup = 1;
  std::uint64_t _generation = 0;  // counts resets
  Subscription _stepHook;
};

}  // namespace platform
