/*
 * Keeps physics world objects in step with scene objects and carries results back. Changes arrive
 * in two ways: MarkChanged flags an entry, and Sync compares the current components with the
 * values recorded at the last build, so plain field writes are noticed too. Sync either rebuilds
 * the world objects or pushes single values in place. Step runs sync, simulation, write-back and
 * dispatch in that order, while ray casts and body access sync first. World objects point back to
 * their entry through a Binding, which has to outlive its use as owner.
 */
#include "PhysicsSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

namespace platform {

namespace {

// Compares exactly, and includes fields the kind does not use: a new size on a sphere still counts
// as a change.
bool SameShape(const ColliderShape& a, const ColliderShape& b) {
  return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
         a.height == b.height && a.direction == b.direction;
}

// The leaving component is ruled out by address, whatever its alive and enabled state says at that
// moment.
bool Takes(const Component* component, const Component* leaving) {
  return component != leaving && component->IsAlive() && component->IsActiveAndEnabled();
}

// With several active bodies on one object, the first in component order is used and the others
// are ignored.
Rigidbody* ActiveBodyOf(const GameObject& object, const Component* leaving) {
  for (Rigidbody* body : object.GetComponents<Rigidbody>()) {
    if (Takes(body, leaving)) return body;
  }
  return nullptr;
}

// Keeps component order. NeedsRebuild compares by index against the last build, so the order has
// to be stable between calls.
std::vector<Collider*> ActiveCollidersOf(const GameObject& object, const Component* leaving) {
  std::vector<Collider*> result;
  for (Collider* collider : object.GetComponents<Collider>()) {
    if (Takes(collider, leaving)) result.push_back(collider);
  }
  return result;
}

// Starts at the parent, so the object's own body does not count. Inactive bodies on ancestors are
// passed over.
bool HasBodyAbove(const GameObject& object) {
  for (const Transform* at = object.GetTransform().Parent(); at; at = at->Parent()) {
    if (ActiveBodyOf(at->GetGameObject(), nullptr)) return true;
  }
  return false;
}

Pose PoseOf(const GameObject& object) {
  return {object.GetTransform().Position(), object.GetTransform().Rotation()};
}

// Exact equality is enough because WriteBack records the pose as the Transform returns it,
// rounding included.
bool SamePose(const Pose& a, const Pose& b) {
  return a.position == b.position && a.rotation == b.rotation;
}

}  // namespace

PhysicsSystem& PhysicsSystem::Instance() {
  // Never destroyed: components may still leave the world while the process exits.
  static PhysicsSystem* const system = new PhysicsSystem();
  return *system;
}

// Runs on every MarkChanged. The guard keeps a single step subscription; a second one would
// simulate each engine step twice.
void PhysicsSystem::EnsureHooks() {
  if (!_stepHook) _stepHook = Engine::PhysicsStep().SubscribeScoped([this](float seconds) { Step(seconds); });
  ProcessState::Register({"platform.physics", kPhysicsStateOrder, [] { Instance().Reset(); }});
}

// Gravity set before the world existed was only stored, so it is handed over here.
PhysicsWorld& PhysicsSystem::EnsureWorld() {
  if (!_world) {
    _world = std::make_unique<PhysicsWorld>();
    _world->SetGravity(_gravity);
  }
  return *_world;
}

// A linear search by object address. Entries are held by pointer, so the result survives growth of
// the vector, as do the entry pointers inside bindings.
PhysicsSystem::Entry* PhysicsSystem::FindEntry(const GameObject& object) {
  for (auto& entry : _entries) {
    if (entry->object.Get() == &object) return entry.get();
  }
  return nullptr;
}

// Without a leaving component this only flags the entry, and the work waits for the next sync.
// Several changes in a row thus cost one rebuild.
void PhysicsSystem::MarkChanged(GameObject& object, const Component* leaving) {
  EnsureHooks();
  Entry* entry = FindEntry(object);
  if (entry == nullptr) {
    if (!object.IsAlive()) return;
    auto created = std::make_unique<Entry>();
    created->object = &object;
    // Gives the object a nonzero group of its own, which keeps its solids and triggers from
    // meeting each other.
    created->group = _nextGroup++;
    entry = created.get();
    _entries.push_back(std::move(created));
  }
  entry->dirty = true;
  // A leaving component must be out of the world now: its memory may go before the next step.
  if (leaving != nullptr && !Rebuild(*entry, leaving)) {
    std::erase_if(_entries, [entry](const auto& e) { return e.get() == entry; });
  }
}

// Copies the simulated velocity into the component. It has to run while the old solid id, body and
// motion are still in the entry, and before the world object is removed or replaced.
void PhysicsSystem::SaveVelocity(Entry& entry) {
  Rigidbody* body = entry.body.Get();
  if (_world && entry.solid != 0 && body && entry.motion == Motion::Dynamic) {
    body->_velocity = _world->Velocity(entry.solid);
    body->_angularVelocity = _world->AngularVelocity(entry.solid);
  }
}

// Clears the entry's records without touching the world. The bindings die here while world objects
// may still name them as owner, so the caller must already have removed those objects, or must
// replace or remove them before owners are looked up again.
void PhysicsSystem::ForgetBuild(Entry& entry) {
  entry.solid = 0;
  entry.solidBinding.reset();
  entry.triggers.clear();
  entry.builtShapes.clear();
  entry.builtTriggers.clear();
}

void PhysicsSystem::RemoveWorldObjects(Entry& entry) {
  SaveVelocity(entry);
  if (_world) {
    if (entry.solid != 0) _world->Remove(entry.solid);
    for (auto& [id, binding] : entry.triggers) _world->Remove(id);
  }
  ForgetBuild(entry);
}

// Collects the active body and colliders, then describes them afresh to the world: solids merged
// into one object, triggers one by one. Old ids are reused where possible and the remainder
// removed. An inactive or vanished object counts as having no components, which takes its world
// objects away.
bool PhysicsSystem::Rebuild(Entry& entry, const Component* leaving) {
  entry.dirty = false;
  GameObject* object = entry.object.Get();
  Rigidbody* body = object && object->ActiveInHierarchy() ? ActiveBodyOf(*object, leaving) : nullptr;
  const std::vector<Collider*> colliders =
      object && object->ActiveInHierarchy() ? ActiveCollidersOf(*object, leaving) : std::vector<Collider*>{};
  if (colliders.empty()) {
    RemoveWorldObjects(entry);
    entry.body = body;
    return body != nullptr;  // a body alone keeps its velocity for later
  }

  // The world objects built before are reused in order, so what they were touching they still touch
  // (a trigger shrinking under a scale tween must not enter its visitor again at every step).
  SaveVelocity(entry);
  // The ids are copied out first, since ForgetBuild clears them from the entry.
  PhysicsObjectId oldSolid = entry.solid;
  std::vector<PhysicsObjectId> oldTriggers;
  for (auto& [id, binding] : entry.triggers) oldTriggers.push_back(id);
  ForgetBuild(entry);
  PhysicsWorld& world = EnsureWorld();
  // Returns the id now in use and zeroes the reusable slot when it was taken. Slots still nonzero
  // at the end mark world objects to remove.
  const auto place = [&world](PhysicsObjectId& reusable, const PhysicsObjectDesc& desc) {
    if (reusable == 0) return world.Add(desc);
    const PhysicsObjectId id = reusable;
    reusable = 0;
    world.Replace(id, desc);
    return id;
  };

  entry.body = body;
  // A body decides by its isKinematic flag. Without one, a collider under an active body is
  // kinematic because it is carried along, and otherwise static.
  entry.motion = body ? (body->isKinematic ? Motion::Kinematic : Motion::Dynamic)
                      : (HasBodyAbove(*object) ? Motion::Kinematic : Motion::Static);
  entry.pose = PoseOf(*object);
  entry.builtScale = object->GetTransform().LossyScale();
  entry.layer = object->Layer();
  // Recorded so that Sync can later push just the value that differs, without a rebuild.
  if (body) {
    entry.builtKinematic = body->isKinematic;
    entry.mass = body->mass;
    entry.useGravity = body->useGravity;
    entry.drag = body->drag;
    entry.angularDrag = body->angularDrag;
  }

  PhysicsObjectDesc base;
  base.scale = entry.builtScale;
  base.pose = entry.pose;
  base.layer = entry.layer;
  base.group = entry.group;
  base.mass = entry.mass;
  base.useGravity = entry.useGravity;
  base.drag = entry.drag;
  base.angularDrag = entry.angularDrag;

  PhysicsObjectDesc solid = base;
  solid.motion = entry.motion;
  auto solidBinding = std::make_unique<Binding>();
  solidBinding->entry = &entry;
  size_t nextTrigger = 0;
  for (Collider* collider : colliders) {
    const ColliderShape shape = collider->Shape();
    entry.builtShapes.push_back(shape);
    entry.builtTriggers.push_back(collider->isTrigger);
    if (collider->isTrigger) {
      PhysicsObjectDesc trigger = base;
      // A trigger of a dynamic body is kinematic: the simulation does not move it, and WriteBack
      // places it after the step. A static one stays static, so it ignores static solids.
      trigger.motion = entry.motion == Motion::Static ? Motion::Static : Motion::Kinematic;
      trigger.isTrigger = true;
      trigger.shapes = {shape};
      auto binding = std::make_unique<Binding>();
      binding->entry = &entry;
      binding->colliders.emplace_back(collider);
      trigger.owner = binding.get();
      // Triggers are matched by position in the list. With three old triggers and two now, the
      // first two ids are replaced and the third is removed below.
      PhysicsObjectId reusable = nextTrigger < oldTriggers.size() ? oldTriggers[nextTrigger] : 0;
      const PhysicsObjectId id = place(reusable, trigger);
      if (nextTrigger < oldTriggers.size()) oldTriggers[nextTrigger] = reusable;
      ++nextTrigger;
      entry.triggers.emplace_back(id, std::move(binding));
    } else {
      // Shapes and colliders grow together, so the shape index reported by a ray cast also finds
      // the collider.
      solid.shapes.push_back(shape);
      solidBinding->colliders.emplace_back(collider);
    }
  }
  if (!solid.shapes.empty()) {
    // Moving the unique_ptr into the entry below leaves the Binding at the same address, so the
    // owner pointer stays valid.
    solid.owner = solidBinding.get();
    entry.solid = place(oldSolid, solid);
    entry.solidBinding = std::move(solidBinding);
    // A new or replaced world body starts at rest, so the velocity saved on the component is put
    // back.
    if (body && entry.motion == Motion::Dynamic) {
      world.SetVelocity(entry.solid, body->_velocity);
      world.SetAngularVelocity(entry.solid, body->_angularVelocity);
    }
  }
  // What was not reused goes.
  if (oldSolid != 0) world.Remove(oldSolid);
  for (const PhysicsObjectId id : oldTriggers) {
    if (id != 0) world.Remove(id);
  }
  return true;
}

// Looks for changes baked into the built objects: the collider list, shapes, trigger flags, scale
// and the kinematic flag. Mass, drag, gravity use, layer and pose are left to Sync, which can
// update them in place.
bool PhysicsSystem::NeedsRebuild(const Entry& entry, const GameObject& object) const {
  if (entry.dirty) return true;
  const std::vector<Collider*> colliders = ActiveCollidersOf(object, nullptr);
  if (colliders.size() != entry.builtShapes.size()) return true;
  for (size_t i = 0; i < colliders.size(); ++i) {
    if (colliders[i]->isTrigger != entry.builtTriggers[i] ||
        !SameShape(colliders[i]->Shape(), entry.builtShapes[i])) {
      return true;
    }
  }
  if (object.GetTransform().LossyScale() != entry.builtScale) return true;
  const Rigidbody* body = entry.body.Get();
  return body != nullptr && body->isKinematic != entry.builtKinematic;
}

// Returns false when the entry should be dropped; the caller decides whether to erase it. A
// rebuild already reads every current value, so nothing more is pushed after one.
bool PhysicsSystem::Sync(Entry& entry) {
  GameObject* object = entry.object.Get();
  if (object == nullptr) {
    RemoveWorldObjects(entry);
    return false;
  }
  if (NeedsRebuild(entry, *object)) return Rebuild(entry, nullptr);
  if (!_world || (entry.solid == 0 && entry.triggers.empty())) return true;

  if (object->Layer() != entry.layer) {
    entry.layer = object->Layer();
    if (entry.solid != 0) _world->SetLayer(entry.solid, entry.layer);
    for (auto& [id, binding] : entry.triggers) _world->SetLayer(id, entry.layer);
  }
  if (const Rigidbody* body = entry.body.Get(); body && entry.solid != 0) {
    // The assignment inside the call updates the record and passes the new value at once, so the
    // next sync sees no difference.
    if (body->mass != entry.mass) _world->SetMass(entry.solid, entry.mass = body->mass);
    if (body->useGravity != entry.useGravity)
      _world->SetUseGravity(entry.solid, entry.useGravity = body->useGravity);
    if (body->drag != entry.drag || body->angularDrag != entry.angularDrag) {
      _world->SetDrag(entry.solid, entry.drag = body->drag, entry.angularDrag = body->angularDrag);
    }
  }
  const Pose pose = PoseOf(*object);
  // A difference means something outside the simulation moved the Transform. SetPose then marks a
  // body for sweeping in the next step.
  if (!SamePose(pose, entry.pose)) {
    entry.pose = pose;
    if (entry.solid != 0) _world->SetPose(entry.solid, pose);
    for (auto& [id, binding] : entry.triggers) _world->SetPose(id, pose);
  }
  return true;
}

void PhysicsSystem::SyncTransforms() {
  for (size_t i = 0; i < _entries.size();) {
    if (Sync(*_entries[i])) {
      ++i;
    } else {
      // The next entry slides into this index, so it is not advanced. Erasing in place keeps the
      // remaining entries in creation order.
      _entries.erase(_entries.begin() + std::ptrdiff_t(i));
    }
  }
}

// Called from Step once the world is known to exist. Static and kinematic objects are skipped
// because their Transform is the source of their pose.
void PhysicsSystem::WriteBack(Entry& entry) {
  if (entry.motion != Motion::Dynamic || entry.solid == 0) return;
  GameObject* object = entry.object.Get();
  if (object == nullptr) return;
  const Pose pose = _world->GetPose(entry.solid);
  Transform& transform = object->GetTransform();
  transform.SetPosition(pose.position);
  transform.SetRotation(pose.rotation);
  // Read back what the Transform holds, so the next sync sees no move of its own making.
  entry.pose = PoseOf(*object);
  // Brings the object's triggers along with the body the simulation has just moved.
  for (auto& [id, binding] : entry.triggers) _world->SetPose(id, entry.pose);
}

// The world is tested after the sync, which may be what creates it. Write-back finishes for all
// entries before Dispatch, so handlers see the end-of-step poses of both objects.
void PhysicsSystem::Step(float seconds) {
  SyncTransforms();
  if (!_world) return;
  _world->Step(seconds);
  for (auto& entry : _entries) WriteBack(*entry);
  Dispatch();
}

// Gives null for an id that has since left the world, which happens when an earlier handler
// removed it.
GameObject* PhysicsSystem::ObjectOf(PhysicsObjectId id) const {
  if (!_world) return nullptr;
  const auto* binding = static_cast<const Binding*>(_world->OwnerOf(id));
  return binding ? binding->entry->object.Get() : nullptr;
}

void PhysicsSystem::Dispatch() {
  // Handlers may hide or destroy objects: work from copies. Both objects of a pair are looked up before
  // either is told, so the second still hears of the first when the first's handler hid or destroyed
  // itself (its memory lasts until the end of the frame). An engine reset stops the dispatch.
  const std::uint64_t generation = _generation;
  const std::vector<CollisionEnter> collisions = _world->CollisionEnters();
  const std::vector<TriggerEnter> triggers = _world->TriggerEnters();
  for (const CollisionEnter& enter : collisions) {
    if (_generation != generation) return;
    GameObject* a = ObjectOf(enter.a);
    GameObject* b = ObjectOf(enter.b);
    if (a == nullptr || b == nullptr) continue;
    const Ref<GameObject> second = b;
    // The normal points towards the first object and the velocity is first minus second; the
    // second object gets both negated, so each side sees the contact from its own view.
    a->SendCollisionEnter(
        {b, b->Tag(), enter.contact.point, enter.contact.normal, enter.contact.relativeVelocity});
    if (_generation != generation) return;
    if (second) {
      b->SendCollisionEnter(
          {a, a->Tag(), enter.contact.point, -enter.contact.normal, -enter.contact.relativeVelocity});
    }
  }
  for (const TriggerEnter& enter : triggers) {
    if (_generation != generation) return;
    GameObject* trigger = ObjectOf(enter.trigger);
    GameObject* other = ObjectOf(enter.other);
    if (trigger == nullptr || other == nullptr) continue;
    const Ref<GameObject> second = other;
    trigger->SendTriggerEnter(*other);
    if (_generation != generation) return;
    if (second) other->SendTriggerEnter(*trigger);
  }
}

// Syncs first, so the ray meets objects where their Transforms are now and not where the last step
// left them. The caller's hit is written only on success.
bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                            std::uint32_t layerMask, bool hitTriggers) {
  SyncTransforms();
  if (!_world) return false;
  RayHit found;
  if (!_world->Raycast(origin, direction, maxDistance, layerMask, hitTriggers, found)) return false;
  const auto* binding = static_cast<const Binding*>(_world->OwnerOf(found.object));
  GameObject* object = binding ? binding->entry->object.Get() : nullptr;
  if (object == nullptr) return false;
  hit = RaycastHit{};
  hit.point = found.point;
  hit.normal = found.normal;
  hit.distance = found.distance;
  if (found.shape < binding->colliders.size()) hit.collider = binding->colliders[found.shape].Get();
  hit.rigidbody = hit.collider ? hit.collider->AttachedRigidbody() : binding->entry->body.Get();
  hit.gameObject = object;
  hit.transform = &object->GetTransform();
  return true;
}

void PhysicsSystem::SetGravity(Vec3 gravity) {
  _gravity = gravity;
  if (_world) _world->SetGravity(gravity);
}

// Syncs this one entry so that a body just enabled already has its world object. A second body
// that the entry does not use gets 0, as does one whose object has only triggers.
PhysicsObjectId PhysicsSystem::BodyOf(const Rigidbody& body) {
  Entry* entry = FindEntry(body.GetGameObject());
  if (entry == nullptr || !Sync(*entry)) return 0;
  if (entry->body.Get() != &body || entry->motion == Motion::Static) return 0;
  return entry->solid;
}

// Raising the generation tells a Dispatch further up the call stack to stop. The step subscription
// and the group counter carry on.
void PhysicsSystem::Reset() {
  ++_generation;
  _entries.clear();
  _world.reset();
  _gravity = Vec3(0.0f, -9.81f, 0.0f);
}

// The Physics functions forward to the single PhysicsSystem and hold no state of their own.
bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask, bool hitTriggers) {
  return PhysicsSystem::Instance().Raycast(origin, direction, hit, maxDistance, layerMask, hitTriggers);
}

Vec3 Physics::Gravity() {
  return PhysicsSystem::Instance().Gravity();
}

void Physics::SetGravity(Vec3 gravity) {
  PhysicsSystem::Instance().SetGravity(gravity);
}

void Physics::SyncTransforms() {
  PhysicsSystem::Instance().SyncTransforms();
}

}  // namespace platform
