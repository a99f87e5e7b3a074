// A Bullet dynamics world with the behaviour the engine's components expect of physics:
//
// - objects are static colliders, kinematic bodies, dynamic bodies or triggers, each made of one or
//   more collider shapes, on a layer (0..31) that ray casts can mask;
// - one Step() is one fixed step (one Bullet tick, no internal sub-stepping);
// - after a step, the pairs that started touching during it are listed once as collision or
//   trigger enters (a pair must stop touching before it enters again);
// - a body moved from outside (SetPose) is swept from where it was before (where the game last put
//   it, or where the world left it) to where it was put, so a fast body cannot skip a thin collider
//   or trigger between two steps; a dynamic body so moved stops at the first solid it meets. Fast
//   dynamic bodies left to themselves use continuous collision detection and the same sweep over
//   their own motion.
//
// Triggers are pair-caching ghost objects. A ghost's pair list holds bounding-box overlaps only, so
// a trigger counts a pair as touching only when a contact point lies below zero distance. Static
// colliders never pair with static triggers.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/ColliderShape.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btConstraintSolver;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btOverlappingPairCallback;

namespace platform {

using PhysicsObjectId = std::uint64_t;  // 0 is never an object

enum class Motion { Static, Kinematic, Dynamic };

struct PhysicsObjectDesc {
  Motion motion = Motion::Static;
  bool isTrigger = false;
  std::vector<ColliderShape> shapes;  // at least one
  Vec3 scale{1.0f};                   // lossy scale of the owning object
  Pose pose;
  float mass = 1.0f;
  bool useGravity = true;
  float drag = 0.0f;  // fraction of velocity lost per second (roughly)
  float angularDrag = 0.05f;
  int layer = 0;  // 0..31
  // Objects sharing a non-zero group never meet (the colliders and triggers of one scene object).
  std::uint64_t group = 0;
  void* owner = nullptr;  // handed back by OwnerOf; the world never touches it
};

struct ContactInfo {
  Vec3 point{0.0f};               // world contact point
  Vec3 normal{0.0f, 1.0f, 0.0f};  // from b toward a
  Vec3 relativeVelocity{0.0f};    // velocity of a minus velocity of b
};

struct CollisionEnter {
  PhysicsObjectId a = 0;
  PhysicsObjectId b = 0;
  ContactInfo contact;
};

struct TriggerEnter {
  PhysicsObjectId trigger = 0;
  PhysicsObjectId other = 0;  // a body, a static collider (for a trigger on a body) or another trigger
};

struct RayHit {
  PhysicsObjectId object = 0;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
  size_t shape = 0;  // which of the object's shapes was hit
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  PhysicsObjectId Add(const PhysicsObjectDesc& desc);
  void Remove(PhysicsObjectId id);
  // Rebuilds an object from a new description under the same id: pairs it was touching stay touching (no
  // new enter), and it is not swept to its new pose. Velocities start from zero.
  void Replace(PhysicsObjectId id, const PhysicsObjectDesc& desc);
  bool Contains(PhysicsObjectId id) const;
  size_t ObjectCount() const { return _objects.size(); }
  void* OwnerOf(PhysicsObjectId id) const;  // nullptr once removed
  const PhysicsObjectDesc& DescOf(PhysicsObjectId id) const;

  // Puts an object somewhere (teleport). Bodies are swept from their last pose at the next step.
  void SetPose(PhysicsObjectId id, const Pose& pose);
  Pose GetPose(PhysicsObjectId id) const;
  void SetLayer(PhysicsObjectId id, int layer);

  // Bodies only (ignored for static colliders and triggers).
  Vec3 Velocity(PhysicsObjectId id) const;
  void SetVelocity(PhysicsObjectId id, Vec3 velocity);
  Vec3 AngularVelocity(PhysicsObjectId id) const;  // radians per second
  void SetAngularVelocity(PhysicsObjectId id, Vec3 velocity);
  void AddImpulse(PhysicsObjectId id, Vec3 impulse);  // at the centre of mass
  void AddForce(PhysicsObjectId id, Vec3 force);      // for the next step
  void SetMass(PhysicsObjectId id, float mass);
  void SetUseGravity(PhysicsObjectId id, bool useGravity);
  void SetDrag(PhysicsObjectId id, float drag, float angularDrag);

  Vec3 Gravity() const { return _gravity; }
  void SetGravity(Vec3 gravity);

  // One fixed step; then CollisionEnters() and TriggerEnters() list what began touching in it.
  void Step(float seconds);
  const std::vector<CollisionEnter>& CollisionEnters() const { return _collisionEnters; }
  const std::vector<TriggerEnter>& TriggerEnters() const { return _triggerEnters; }

  // Nearest hit along the ray within maxDistance on a layer of layerMask (bit n = layer n).
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask, bool hitTriggers,
               RayHit& hit) const;

  // Closest point of the object's volume to `point` (the point itself inside); the nearest over all
  // of its shapes.
  Vec3 ClosestPoint(PhysicsObjectId id, Vec3 point) const;

 private:
  struct Object;
  using PairKey = std::pair<PhysicsObjectId, PhysicsObjectId>;
  struct Touch {
    PairKey key;
    bool trigger = false;
    ContactInfo contact;
  };
  class Sweep;
  class PairFilter;

  Object& Get(PhysicsObjectId id) const;
  void BuildCollisionObject(Object& object);
  void DetachCollisionObject(Object& object);
  void ApplyGravity(Object& object);
  void RecordStepVelocity(Object& object, float seconds);
  void SweepTeleportedBodies(float seconds);
  void SweepFastDynamicBodies(const std::unordered_map<PhysicsObjectId, Pose>& before, float seconds);
  void SweepBody(Object& mover, const Pose& from, const Pose& to, float seconds, bool stopAtSolid);
  void CollectManifoldTouches();
  void CollectTriggerTouches();
  void AddTouch(PhysicsObjectId a, PhysicsObjectId b, bool trigger, const ContactInfo& contact);
  void PublishEnters();
  Object* FromCollisionObject(const btCollisionObject* object) const;

  std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
  std::unique_ptr<btCollisionDispatcher> _dispatcher;
  std::unique_ptr<btOverlappingPairCallback> _ghostPairCallback;
  std::unique_ptr<PairFilter> _pairFilter;
  std::unique_ptr<btBroadphaseInterface> _broadphase;  // after its callbacks: destroyed before them
  std::unique_ptr<btConstraintSolver> _solver;
  std::unique_ptr<btDiscreteDynamicsWorld> _world;
  Vec3 _gravity{0.0f, -9.81f, 0.0f};

  std::unordered_map<PhysicsObjectId, std::unique_ptr<Object>> _objects;
  PhysicsObjectId _nextId = 1;

  std::vector<Touch> _touchesThisStep;  // in discovery order, one per pair
  std::set<PairKey> _touchingThisStep;
  std::set<PairKey> _touchingLastStep;
  std::vector<CollisionEnter> _collisionEnters;
  std::vector<TriggerEnter> _triggerEnters;
};

}  // namespace platform
