/*
 * Wraps a Bullet dynamics world behind plain ids and descriptions, and reports the pairs that
 * began touching in each step. Add and Replace build Bullet shapes and a collision object whose
 * user pointer leads back to the Object. Step sweeps bodies the game moved, simulates once, sweeps
 * fast dynamic bodies, then gathers contacts from the manifolds. All of these feed AddTouch, which
 * keeps one touch per pair, and PublishEnters compares the result with the previous step. Roles
 * and groups decide which pairs may meet; layers matter to ray casts alone.
 */
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Pair filtering by role. Static colliders never meet static triggers (a pickup must not report the
// ground it stands on), and static meets static never at all.
constexpr int kStaticSolid = 1 << 6;
// The body roles cover dynamic and kinematic motion alike. These bits lie above Bullet's built-in
// filter groups, which end at 1 << 5.
constexpr int kBodySolid = 1 << 7;
constexpr int kStaticTrigger = 1 << 8;
constexpr int kBodyTrigger = 1 << 9;
constexpr int kAnyRole = kStaticSolid | kBodySolid | kStaticTrigger | kBodyTrigger;

// A solid pair counts as touching up to this separation: resting contacts hover around zero.
constexpr float kSolidTouchDistance = 0.005f;
// A body stopped by a sweep is left this far before the surface it met.
constexpr float kSweepBackoff = 0.002f;
// Longest ray: beyond this Bullet's single precision makes hits meaningless.
constexpr float kLongestRay = 100000.0f;
// Pre-allocated contact manifolds and pair algorithms. Bullet's default of 4096 each costs about
// 4 MB for scenes that touch a few dozen pairs at most; past the pool Bullet allocates per pair.
constexpr int kContactPoolSize = 256;

btDefaultCollisionConstructionInfo CollisionPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
  return info;
}

btVector3 ToBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
// The component order changes here: this Quat constructor takes w first, while Bullet's takes it
// last.
Quat FromBt(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}
btTransform ToBt(const Pose& pose) {
  return btTransform(ToBt(pose.rotation), ToBt(pose.position));
}
Pose FromBt(const btTransform& t) {
  return {FromBt(t.getOrigin()), FromBt(t.getRotation())};
}

int RoleOf(const PhysicsObjectDesc& desc) {
  const bool onBody = desc.motion != Motion::Static;
  if (desc.isTrigger) return onBody ? kBodyTrigger : kStaticTrigger;
  return onBody ? kBodySolid : kStaticSolid;
}

// Gives the roles an object accepts. A pair needs consent from both sides, so leaving the static
// roles out of the static masks is enough to drop static against static.
int MaskOf(int role) {
  switch (role) {
    case kStaticSolid:
    case kStaticTrigger:
      return kBodySolid | kBodyTrigger;
    default:
      return kAnyRole;
  }
}

// Bullet's damping is the fraction lost per second as a power law; drag here is the linear rate.
btScalar DampingFromDrag(float drag) {
  // Bullet keeps (1 - damping)^t of the speed after t seconds, which becomes exp(-drag * t) with
  // this value. Drag 1 gives about 0.632 and drag 0 gives 0; negative drag counts as 0.
  return btScalar(1.0 - std::exp(-std::max(drag, 0.0f)));
}

// Uses the size, kind and direction alone. The centre goes into the part's offset, and a capsule's
// axis is chosen by Bullet class because offsets carry no rotation.
std::unique_ptr<btConvexShape> MakeConvex(const PlacedShape& placed) {
  switch (placed.kind) {
    case ColliderShape::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(placed.halfExtents));
      // The default margin (4 cm) lies inside the box; a thinner box needs a thinner margin or its
      // inner dimensions turn negative.
      const float thinnest = std::min({placed.halfExtents.x, placed.halfExtents.y, placed.halfExtents.z});
      // A thinnest half extent of 0.1 gives a margin of 0.02; from 0.2 upwards the 0.04 limit
      // applies.
      box->setMargin(std::min(btScalar(0.04), btScalar(thinnest * 0.2f)));
      return box;
    }
    case ColliderShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(placed.radius);
    case ColliderShape::Kind::Capsule: {
      // Bullet's capsule height is the distance between the cap centres, without the caps.
      const btScalar cylinder = placed.halfSegment * 2.0f;
      if (placed.direction == 0) return std::make_unique<btCapsuleShapeX>(placed.radius, cylinder);
      if (placed.direction == 2) return std::make_unique<btCapsuleShapeZ>(placed.radius, cylinder);
      return std::make_unique<btCapsuleShape>(placed.radius, cylinder);
    }
  }
  return nullptr;
}

// The radius of the largest sphere that fits the shape around its centre: a body that moves less
// than this in one step cannot skip anything.
float InnerRadius(const PlacedShape& placed) {
  // A plate with half extents 2, 0.1 and 1 yields 0.1: its thinnest direction limits how far it
  // may move unswept.
  if (placed.kind == ColliderShape::Kind::Box) {
    return std::min({placed.halfExtents.x, placed.halfExtents.y, placed.halfExtents.z});
  }
  return placed.radius;
}

}  // namespace

// One simulated object together with the Bullet pieces it owns. The compound and the collision
// object keep raw pointers to the shapes, and the collision object's user pointer is this Object's
// address, so it must stay put on the heap for as long as it is in the world.
struct PhysicsWorld::Object {
  PhysicsObjectId id = 0;
  PhysicsObjectDesc desc;
  int role = kStaticSolid;
  std::vector<std::unique_ptr<btConvexShape>> parts;
  std::vector<btTransform> partOffsets;  // each part's pose in the object's frame
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionObject> collisionObject;
  // Plain pointers into collisionObject. After a build, body is set for solids and ghost for
  // triggers, with the other null.
  btRigidBody* body = nullptr;
  btPairCachingGhostObject* ghost = nullptr;
  // The smallest inner radius among the parts, since the thinnest part is the first that could
  // skip through something.
  float innerRadius = 0.0f;
  // Where the next sweep of a moved body starts: where the game last put it when it did so in the
  // last step (a body the game drives along a path is swept along that path, not from wherever its
  // velocity carried it in between), else where the world left it.
  Pose sweepFrom;
  bool teleported = false;  // SetPose since the last step
  Pose placedAt;            // where this step's SetPose (or the sweep stopping it) left it
  Vec3 stepVelocity{0.0f};  // its velocity as the step began (contacts report the impact speed)

  // Static solids are btRigidBody objects as well, so the motion has to be checked in addition to
  // the pointer.
  bool IsBody() const { return body != nullptr && desc.motion != Motion::Static; }
  bool IsSolid() const { return ghost == nullptr; }
  // Needs at least one part. A single centred part serves directly and spares the compound.
  btCollisionShape* Shape() const {
    return compound ? static_cast<btCollisionShape*>(compound.get()) : parts.front().get();
  }
};

// Keeps apart the pairs that roles or groups exclude.
class PhysicsWorld::PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    // An installed filter callback replaces Bullet's own group and mask test, so that test is
    // repeated here, in both directions.
    if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
        (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0) {
      return false;
    }
    return !SameGroup(ObjectOf(proxy0), ObjectOf(proxy1));
  }

  static const Object* ObjectOf(const btBroadphaseProxy* proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object ? static_cast<const Object*>(object->getUserPointer()) : nullptr;
  }
  static bool SameGroup(const Object* a, const Object* b) {
    // Group 0 means no group: two objects that both have 0 may still meet.
    return a && b && a->desc.group != 0 && a->desc.group == b->desc.group;
  }
};

PhysicsWorld::PhysicsWorld()
    : _configuration(std::make_unique<btDefaultCollisionConfiguration>(CollisionPools())),
      _dispatcher(std::make_unique<btCollisionDispatcher>(_configuration.get())),
      _ghostPairCallback(std::make_unique<btGhostPairCallback>()),
      _pairFilter(std::make_unique<PairFilter>()) {
  _broadphase = std::make_unique<btDbvtBroadphase>();
  // Without this callback the ghost objects' own overlap lists stay empty and
  // CollectTriggerTouches would find nothing. It must be in place before the first trigger is
  // added.
  _broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(_ghostPairCallback.get());
  _broadphase->getOverlappingPairCache()->setOverlapFilterCallback(_pairFilter.get());
  _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                     _configuration.get());
  _world->setGravity(ToBt(_gravity));
}

PhysicsWorld::~PhysicsWorld() {
  // The Bullet world holds raw pointers to the collision objects, so they leave it while it still
  // exists.
  for (auto& [id, object] : _objects) DetachCollisionObject(*object);
  _objects.clear();
}

// For ids the caller knows to be live; an unknown one trips the assertion. Contains, OwnerOf and
// Remove accept ids that are already gone.
PhysicsWorld::Object& PhysicsWorld::Get(PhysicsObjectId id) const {
  const auto found = _objects.find(id);
  assert(found != _objects.end() && "unknown physics object");
  return *found->second;
}

bool PhysicsWorld::Contains(PhysicsObjectId id) const {
  return _objects.count(id) != 0;
}

void* PhysicsWorld::OwnerOf(PhysicsObjectId id) const {
  const auto found = _objects.find(id);
  return found == _objects.end() ? nullptr : found->second->desc.owner;
}

const PhysicsObjectDesc& PhysicsWorld::DescOf(PhysicsObjectId id) const {
  return Get(id).desc;
}

PhysicsWorld::Object* PhysicsWorld::FromCollisionObject(const btCollisionObject* object) const {
  return object ? static_cast<Object*>(object->getUserPointer()) : nullptr;
}

PhysicsObjectId PhysicsWorld::Add(const PhysicsObjectDesc& desc) {
  assert(!desc.shapes.empty() && "a physics object needs a shape");
  auto object = std::make_unique<Object>();
  // Ids count upwards, so a removed object's id is not handed to a later one and a stale id finds
  // nothing.
  object->id = _nextId++;
  object->desc = desc;
  // Ray casts shift a 32-bit mask by the layer, so it has to stay within 0 to 31.
  object->desc.layer = std::clamp(desc.layer, 0, 31);
  // When assertions are compiled out, an empty list still gets one default shape, because Shape()
  // reads the first part.
  if (object->desc.shapes.empty()) object->desc.shapes.push_back(ColliderShape{});
  object->role = RoleOf(object->desc);
  object->sweepFrom = desc.pose;
  // The user pointer set here stays right after the emplace, which moves the owning pointer and
  // not the Object.
  BuildCollisionObject(*object);
  const PhysicsObjectId id = object->id;
  _objects.emplace(id, std::move(object));
  return id;
}

// Creates shapes, collision object and world registration from object.desc, for Add and Replace
// alike. The object must hold no Bullet pieces yet, and its role must already be set, because the
// filter bits are fixed when it enters the world.
void PhysicsWorld::BuildCollisionObject(Object& object) {
  const PhysicsObjectDesc& desc = object.desc;
  object.innerRadius = std::numeric_limits<float>::max();
  bool needsCompound = desc.shapes.size() > 1;
  for (const ColliderShape& shape : desc.shapes) {
    // Placed at the origin, the shape's centre is its offset within the object.
    const PlacedShape placed = PlaceShape(shape, Pose{}, desc.scale);
    object.parts.push_back(MakeConvex(placed));
    btTransform offset;
    offset.setIdentity();
    offset.setOrigin(ToBt(placed.center));
    object.partOffsets.push_back(offset);
    object.innerRadius = std::min(object.innerRadius, InnerRadius(placed));
    // A bare shape sits at the object's origin, so even a single part needs a compound once it is
    // off centre.
    if (placed.center != Vec3(0.0f)) needsCompound = true;
  }
  if (needsCompound) {
    object.compound = std::make_unique<btCompoundShape>();
    // Children are added in the order of desc.shapes, so a child index from a ray cast is also a
    // shape index.
    for (size_t i = 0; i < object.parts.size(); ++i) {
      object.compound->addChildShape(object.partOffsets[i], object.parts[i].get());
    }
  }

  const btTransform start = ToBt(desc.pose);
  if (desc.isTrigger) {
    auto ghost = std::make_unique<btPairCachingGhostObject>();
    ghost->setCollisionShape(object.Shape());
    ghost->setWorldTransform(start);
    // Contacts are still computed for a trigger, but nothing is pushed by it. The ray callback
    // also tells triggers apart by this flag.
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Bullet skips the contact test of a pair when both sides are inactive; a trigger that stays
    // active keeps its pairs tested.
    ghost->setActivationState(DISABLE_DEACTIVATION);
    ghost->setUserPointer(&object);
    ghost->setUserIndex(object.desc.layer);
    object.ghost = ghost.get();
    object.collisionObject = std::move(ghost);
    _world->addCollisionObject(object.collisionObject.get(), object.role, MaskOf(object.role));
    return;
  }

  const bool dynamic = desc.motion == Motion::Dynamic;
  // Bullet takes mass 0 to mean immovable, so a dynamic body given 0 is raised to 0.0001.
  const btScalar mass = dynamic ? std::max(desc.mass, 1e-4f) : 0.0f;
  btVector3 inertia(0, 0, 0);
  if (dynamic) object.Shape()->calculateLocalInertia(mass, inertia);
  // No motion state is passed: poses are read from and written to the body's world transform
  // directly.
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, object.Shape(), inertia);
  info.m_startWorldTransform = start;
  auto body = std::make_unique<btRigidBody>(info);
  body->setUserPointer(&object);
  body->setUserIndex(object.desc.layer);
  if (desc.motion == Motion::Kinematic) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  // Moving bodies do not go to sleep, so they keep reacting when something they rest on is moved
  // or removed.
  if (desc.motion != Motion::Static) body->setActivationState(DISABLE_DEACTIVATION);
  if (dynamic) {
    body->setDamping(DampingFromDrag(desc.drag), DampingFromDrag(desc.angularDrag));
    // Bullet's own continuous detection clamps a fast body's motion at the first thing its inner
    // sphere would hit; the sweep after the step reports the contact.
    body->setCcdMotionThreshold(object.innerRadius * 0.5f);
    // With a smallest half extent of 0.5, motion beyond 0.25 in a step is tested using a sphere of
    // radius 0.45.
    body->setCcdSweptSphereRadius(object.innerRadius * 0.9f);
  }
  object.body = body.get();
  object.collisionObject = std::move(body);
  _world->addRigidBody(object.body, object.role, MaskOf(object.role));
  // Must follow addRigidBody, which gives the body the world's gravity unless its flag forbids it.
  if (dynamic) ApplyGravity(object);
}

// Takes the object out of the world before freeing anything, then frees the collision object
// before the shapes it points to. The id, description and sweep state remain, which lets Replace
// build again in the same Object.
void PhysicsWorld::DetachCollisionObject(Object& object) {
  if (object.body) {
    _world->removeRigidBody(object.body);
  } else {
    _world->removeCollisionObject(object.collisionObject.get());
  }
  object.collisionObject.reset();
  object.body = nullptr;
  object.ghost = nullptr;
  object.compound.reset();
  object.parts.clear();
  object.partOffsets.clear();
}

// An id that is already gone is ignored.
void PhysicsWorld::Remove(PhysicsObjectId id) {
  const auto found = _objects.find(id);
  if (found == _objects.end()) return;
  DetachCollisionObject(*found->second);
  // Drops the object's pairs as well, so the set kept from the last step names no removed object.
  for (auto it = _touchingLastStep.begin(); it != _touchingLastStep.end();) {
    it = (it->first == id || it->second == id) ? _touchingLastStep.erase(it) : std::next(it);
  }
  _objects.erase(found);
}

// Swaps shape and settings under the same id. Unlike Remove it leaves the touching pairs alone, so
// an object still in contact afterwards gets no second enter. The new body starts without
// velocity; PhysicsSystem sets it again.
void PhysicsWorld::Replace(PhysicsObjectId id, const PhysicsObjectDesc& desc) {
  assert(!desc.shapes.empty() && "a physics object needs a shape");
  Object& object = Get(id);
  DetachCollisionObject(object);
  object.desc = desc;
  object.desc.layer = std::clamp(desc.layer, 0, 31);
  if (object.desc.shapes.empty()) object.desc.shapes.push_back(ColliderShape{});
  object.role = RoleOf(object.desc);
  // Starting from the new pose with the mark cleared means a move that comes with the replacement
  // is not swept.
  object.sweepFrom = desc.pose;
  object.teleported = false;
  BuildCollisionObject(object);
}

// Moves the object at once but leaves sweepFrom as it was. Two calls before a step, from 0 to 1
// and then to 3, are therefore swept as a single move from 0 to 3.
void PhysicsWorld::SetPose(PhysicsObjectId id, const Pose& pose) {
  Object& object = Get(id);
  const btTransform transform = ToBt(pose);
  object.collisionObject->setWorldTransform(transform);
  if (object.body && object.desc.motion == Motion::Dynamic) {
    object.body->setInterpolationWorldTransform(transform);
  }
  // A kinematic body keeps its interpolation pose: Bullet derives the velocity it pushes others
  // with from the move.
  if (object.IsBody()) object.teleported = true;
  // Refreshes the broadphase bounds now, so a ray cast before the next step finds the object in
  // its new place.
  _world->updateSingleAabb(object.collisionObject.get());
}

Pose PhysicsWorld::GetPose(PhysicsObjectId id) const {
  return FromBt(Get(id).collisionObject->getWorldTransform());
}

// Layers play no part in the collision filter, so no pair has to be dropped or formed again.
void PhysicsWorld::SetLayer(PhysicsObjectId id, int layer) {
  Object& object = Get(id);
  object.desc.layer = std::clamp(layer, 0, 31);
  object.collisionObject->setUserIndex(object.desc.layer);  // read by ray casts
}

// Triggers and static objects report zero.
Vec3 PhysicsWorld::Velocity(PhysicsObjectId id) const {
  const Object& object = Get(id);
  return object.IsBody() ? FromBt(object.body->getLinearVelocity()) : Vec3(0.0f);
}

// Ignored unless the object is a dynamic solid; the other setters and pushes of motion below
// follow the same rule.
void PhysicsWorld::SetVelocity(PhysicsObjectId id, Vec3 velocity) {
  Object& object = Get(id);
  if (object.desc.motion != Motion::Dynamic || !object.body) return;
  object.body->setLinearVelocity(ToBt(velocity));
  object.body->activate(true);
}

Vec3 PhysicsWorld::AngularVelocity(PhysicsObjectId id) const {
  const Object& object = Get(id);
  return object.IsBody() ? FromBt(object.body->getAngularVelocity()) : Vec3(0.0f);
}

void PhysicsWorld::SetAngularVelocity(PhysicsObjectId id, Vec3 velocity) {
  Object& object = Get(id);
  if (object.desc.motion != Motion::Dynamic || !object.body) return;
  object.body->setAngularVelocity(ToBt(velocity));
  object.body->activate(true);
}

// Changes the velocity at once by impulse divided by mass: 10 on a mass of 2 adds 5.
void PhysicsWorld::AddImpulse(PhysicsObjectId id, Vec3 impulse) {
  Object& object = Get(id);
  if (object.desc.motion != Motion::Dynamic || !object.body) return;
  object.body->applyCentralImpulse(ToBt(impulse));
  object.body->activate(true);
}

// Adds up until the next step, which spreads it over the step time and then clears it. Force 10 on
// mass 2 over 0.02 seconds adds about 0.1 to the speed.
void PhysicsWorld::AddForce(PhysicsObjectId id, Vec3 force) {
  Object& object = Get(id);
  if (object.desc.motion != Motion::Dynamic || !object.body) return;
  object.body->applyCentralForce(ToBt(force));
  object.body->activate(true);
}

void PhysicsWorld::SetMass(PhysicsObjectId id, float mass) {
  Object& object = Get(id);
  // The description keeps the value as given, even for objects that are not dynamic; the lower
  // limit applies only to what Bullet receives.
  object.desc.mass = mass;
  if (object.desc.motion != Motion::Dynamic || !object.body) return;
  const btScalar clamped = std::max(mass, 1e-4f);
  btVector3 inertia(0, 0, 0);
  // Inertia scales with mass, so it is recomputed along with it, and the world-space tensor is
  // refreshed from the result.
  object.Shape()->calculateLocalInertia(clamped, inertia);
  object.body->setMassProps(clamped, inertia);
  object.body->updateInertiaTensor();
  ApplyGravity(object);  // setMassProps rescales gravity
}

void PhysicsWorld::SetUseGravity(PhysicsObjectId id, bool useGravity) {
  Object& object = Get(id);
  object.desc.useGravity = useGravity;
  ApplyGravity(object);
}

// Sets both the flag and the body's own gravity. The flag stops Bullet from giving the body world
// gravity later; the explicit value takes effect now. It runs again after each operation here that
// lets Bullet touch a body's gravity.
void PhysicsWorld::ApplyGravity(Object& object) {
  if (object.desc.motion != Motion::Dynamic || !object.body) return;
  int flags = object.body->getFlags();
  flags = object.desc.useGravity ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY);
  object.body->setFlags(flags);
  object.body->setGravity(object.desc.useGravity ? ToBt(_gravity) : btVector3(0, 0, 0));
}

void PhysicsWorld::SetDrag(PhysicsObjectId id, float drag, float angularDrag) {
  Object& object = Get(id);
  object.desc.drag = drag;
  object.desc.angularDrag = angularDrag;
  if (object.desc.motion != Motion::Dynamic || !object.body) return;
  object.body->setDamping(DampingFromDrag(drag), DampingFromDrag(angularDrag));
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
  _gravity = gravity;
  _world->setGravity(ToBt(gravity));
  // Reapplied to each object so that bodies without gravity stay at zero and the others take the
  // new value.
  for (auto& entry : _objects) {
    ApplyGravity(*entry.second);
  }
}

// Collects every object a moving convex part meets, not only the nearest.
class PhysicsWorld::Sweep final : public btCollisionWorld::ConvexResultCallback {
 public:
  struct Hit {
    Object* object;
    // Position along the swept path, from 0 at the start to 1 at the end.
    float fraction;
    ContactInfo contact;
  };

  Sweep(const PhysicsWorld& world, const Object& mover) : _world(world), _mover(mover) {
    // Takes over the mover's own role and mask, so a sweep meets the same roles that the
    // broadphase would pair with it.
    m_collisionFilterGroup = mover.role;
    m_collisionFilterMask = MaskOf(mover.role);
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ConvexResultCallback::needsCollision(proxy)) return false;
    const Object* other = _world.FromCollisionObject(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (other == nullptr || other == &_mover || PairFilter::SameGroup(other, &_mover)) return false;
    // A pair already in contact is not met again; its surface must not stop the body either.
    const PairKey key = std::minmax(_mover.id, other->id);
    // A crate sliding along the floor it already rests on is thus not halted by that floor, and a
    // body moving within a trigger does not meet it again.
    return _world._touchingLastStep.count(key) == 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    Object* other = _world.FromCollisionObject(result.m_hitCollisionObject);
    if (other == nullptr) return m_closestHitFraction;
    btVector3 normal = result.m_hitNormalLocal;
    // Bullet may deliver the normal in the hit object's frame; the rotation brings it into world
    // space.
    if (!normalInWorldSpace) normal = result.m_hitCollisionObject->getWorldTransform().getBasis() * normal;
    Hit hit{other, float(result.m_hitFraction), {}};
    // In spite of the member's name, a convex sweep delivers this point in world space.
    hit.contact.point = FromBt(result.m_hitPointLocal);
    // Normalizing a zero vector would give NaN, so a missing normal becomes straight up.
    hit.contact.normal = glm::length(FromBt(normal)) > 0.0f ? glm::normalize(FromBt(normal)) : Vec3(0, 1, 0);
    hits.push_back(hit);
    return m_closestHitFraction;  // stays 1: every object along the way is reported
  }

  std::vector<Hit> hits;

 private:
  const PhysicsWorld& _world;
  const Object& _mover;
};

// Casts the mover's parts along the straight path, records a touch for what they meet and, when
// stopAtSolid is set, puts the body back just before the first solid that faces it. The pose
// changes in that case alone, and the velocity is left as it was.
void PhysicsWorld::SweepBody(Object& mover, const Pose& from, const Pose& to, float seconds,
                             bool stopAtSolid) {
  const Vec3 motion = to.position - from.position;
  const float distance = glm::length(motion);
  // Short moves are left to the ordinary contact test. For a sphere of radius 0.5 that means
  // anything up to 0.25.
  if (distance <= mover.innerRadius * 0.5f) return;

  Sweep sweep(*this, mover);
  const btTransform fromTransform = ToBt(from);
  const btTransform toTransform = ToBt(to);
  // Bullet sweeps convex shapes only, so a compound goes part by part, with each offset applied at
  // both ends. The hits share one list.
  for (size_t i = 0; i < mover.parts.size(); ++i) {
    _world->convexSweepTest(mover.parts[i].get(), fromTransform * mover.partOffsets[i],
                            toTransform * mover.partOffsets[i], sweep);
  }
  if (sweep.hits.empty()) return;
  // Hits arrive in no useful order and from several parts. Sorting puts the nearest first, which
  // matters because AddTouch keeps the first contact of a pair.
  std::stable_sort(sweep.hits.begin(), sweep.hits.end(),
                   [](const Sweep::Hit& l, const Sweep::Hit& r) { return l.fraction < r.fraction; });

  // Taken from the path itself, not from the body: a move of 1 in 0.02 seconds counts as speed 50,
  // even if the game did the moving.
  const Vec3 velocity = seconds > 0.0f ? motion / seconds : Vec3(0.0f);
  float stopFraction = 2.0f;  // past the end: nothing stops the body
  for (const Sweep::Hit& hit : sweep.hits) {
    // With a stop at 0.4, a trigger at 0.3 is reported and one at 0.7 is not. Hits exactly at the
    // stop still count.
    if (hit.fraction > stopFraction) break;
    ContactInfo contact = hit.contact;
    contact.relativeVelocity = velocity - hit.object->stepVelocity;
    const bool solid = hit.object->IsSolid();
    AddTouch(mover.id, hit.object->id, !solid, contact);
    // A body that can be stopped meets only the first solid on its way.
    if (solid && stopAtSolid && glm::dot(contact.normal, motion) < 0.0f) stopFraction = hit.fraction;
  }
  // Surfaces the motion runs along or away from do not stop the body, so it may have touched
  // solids and still keep its end pose.
  if (stopFraction > 1.0f) return;

  // Dividing by the distance turns the gap into a fraction. A move of 2 hit at 0.5 gives 0.5 -
  // 0.001 = 0.499, which is 0.002 short of the surface. The lower bound keeps the body from ending
  // up behind its start.
  const float safeFraction = std::max(0.0f, stopFraction - kSweepBackoff / distance);
  Pose stopped{from.position + motion * safeFraction, to.rotation};
  const btTransform transform = ToBt(stopped);
  // The interpolation pose is set too, so both transforms agree on where the body stopped.
  mover.body->setWorldTransform(transform);
  mover.body->setInterpolationWorldTransform(transform);
  _world->updateSingleAabb(mover.body);
}

// Handles moves made through SetPose, before the simulation runs. Dynamic bodies stop at solids in
// the way; kinematic ones go where they were put and only report what they passed.
void PhysicsWorld::SweepTeleportedBodies(float seconds) {
  for (auto& [id, object] : _objects) {
    if (!object->teleported) continue;
    if (object->IsSolid()) {
      SweepBody(*object, object->sweepFrom, GetPose(id), seconds, object->desc.motion == Motion::Dynamic);
    }
    // Read after the sweep, so it holds the stopped pose if there was one.
    object->placedAt = GetPose(id);
  }
}

// Finds what dynamic bodies passed during the simulation itself, by comparing the poses from
// before with those after it.
void PhysicsWorld::SweepFastDynamicBodies(const std::unordered_map<PhysicsObjectId, Pose>& before,
                                          float seconds) {
  for (const auto& [id, from] : before) {
    Object& object = Get(id);
    // A body the game moved this step goes where the game puts it next; its own motion in between
    // meets nothing, as with any discrete step.
    if (object.teleported) continue;
    SweepBody(object, from, GetPose(id), seconds, true);
  }
}

// Records a pair once per step under its ordered ids; the first contact wins. Sweeps run before
// the manifolds are read, so their contact data take precedence.
void PhysicsWorld::AddTouch(PhysicsObjectId a, PhysicsObjectId b, bool trigger, const ContactInfo& contact) {
  const PairKey key = std::minmax(a, b);
  if (!_touchingThisStep.insert(key).second) return;
  Touch touch{key, trigger, contact};
  // Stored contacts are seen from the smaller id. A touch of 7 with 3 is kept as (3, 7), with
  // normal and relative velocity reversed.
  if (key.first != a) {  // the contact was seen from b's side
    touch.contact.normal = -contact.normal;
    touch.contact.relativeVelocity = -contact.relativeVelocity;
  }
  _touchesThisStep.push_back(touch);
}

// Reads the simulation's contacts between solids and keeps the deepest point of each manifold.
// Distances are negative on penetration: 0.004 apart still counts as touching, 0.006 does not.
void PhysicsWorld::CollectManifoldTouches() {
  const int count = _dispatcher->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
    Object* a = FromCollisionObject(manifold->getBody0());
    Object* b = FromCollisionObject(manifold->getBody1());
    // Pairs with a trigger are left to CollectTriggerTouches, which applies a stricter distance.
    if (a == nullptr || b == nullptr || !a->IsSolid() || !b->IsSolid()) continue;
    const btManifoldPoint* deepest = nullptr;
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold->getContactPoint(p);
      if (point.getDistance() < kSolidTouchDistance &&
          (!deepest || point.getDistance() < deepest->getDistance())) {
        deepest = &point;
      }
    }
    if (deepest == nullptr) continue;
    ContactInfo contact;
    contact.point = FromBt(deepest->getPositionWorldOnB());
    // Bullet's normal on B points towards A, so it fits the order in which a and b are passed on.
    contact.normal = FromBt(deepest->m_normalWorldOnB);
    contact.relativeVelocity = a->stepVelocity - b->stepVelocity;
    AddTouch(a->id, b->id, false, contact);
  }
}

void PhysicsWorld::CollectTriggerTouches() {
  btManifoldArray manifolds;
  for (auto& [id, object] : _objects) {
    if (object->ghost == nullptr) continue;
    btBroadphasePairArray& pairs = object->ghost->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      // The ghost's own list knows the overlapping proxies but not their contact algorithm; the
      // world's pair cache has it. An overlap of bounds alone is not yet a touch.
      const btBroadphasePair* pair = _world->getPairCache()->findPair(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
      if (pair == nullptr || pair->m_algorithm == nullptr) continue;
      // getAllContactManifolds appends, so contacts of the previous pair must go first.
      manifolds.clear();
      pair->m_algorithm->getAllContactManifolds(manifolds);
      for (int m = 0; m < manifolds.size(); ++m) {
        const btPersistentManifold* manifold = manifolds[m];
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
          const btManifoldPoint& point = manifold->getContactPoint(p);
          // A trigger needs real penetration; the tolerance that solids have does not apply.
          if (point.getDistance() >= 0.0f) continue;
          const bool ghostIsFirst = manifold->getBody0() == object->ghost;
          Object* other = FromCollisionObject(ghostIsFirst ? manifold->getBody1() : manifold->getBody0());
          if (other == nullptr) break;
          ContactInfo contact;
          contact.point = FromBt(point.getPositionWorldOnB());
          // Turned where needed so that it points towards the trigger, the first object passed to
          // AddTouch.
          contact.normal = ghostIsFirst ? FromBt(point.m_normalWorldOnB) : -FromBt(point.m_normalWorldOnB);
          AddTouch(id, other->id, true, contact);
          break;
        }
      }
    }
  }
}

// Turns this step's touches into enters by leaving out the pairs that were already touching, then
// keeps the current set for the next step. A pair that is apart for one step enters again on its
// return.
void PhysicsWorld::PublishEnters() {
  for (const Touch& touch : _touchesThisStep) {
    if (_touchingLastStep.count(touch.key) != 0) continue;
    if (touch.trigger) {
      // Keys are ordered by id, so the trigger can be on either side. When both are triggers, the
      // one with the smaller id is named as the trigger.
      const bool firstIsTrigger = !Get(touch.key.first).IsSolid();
      _triggerEnters.push_back(firstIsTrigger ? TriggerEnter{touch.key.first, touch.key.second}
                                              : TriggerEnter{touch.key.second, touch.key.first});
    } else {
      _collisionEnters.push_back({touch.key.first, touch.key.second, touch.contact});
    }
  }
  _touchingLastStep = _touchingThisStep;
}

void PhysicsWorld::RecordStepVelocity(Object& object, float seconds) {
  if (object.desc.motion == Motion::Dynamic && object.body) {
    object.stepVelocity = FromBt(object.body->getLinearVelocity());
  } else if (object.desc.motion == Motion::Kinematic && object.teleported) {
    // Bullet has not yet derived a kinematic body's speed at this point, so it comes from the
    // move: 0.1 in 0.02 seconds gives 5. Step guarantees that seconds is above zero.
    object.stepVelocity = (GetPose(object.id).position - object.sweepFrom.position) / seconds;
  } else {
    object.stepVelocity = Vec3(0.0f);
  }
}

// Runs one fixed step. The order matters: velocities are recorded before anything moves or
// collides, moved bodies are swept before the simulation and fast ones after it, and enters are
// published once all touches are in.
void PhysicsWorld::Step(float seconds) {
  _touchesThisStep.clear();
  _touchingThisStep.clear();
  _collisionEnters.clear();
  _triggerEnters.clear();
  // Written as a negation so that NaN is refused as well. The old enters are already cleared, so
  // an empty step reports none.
  if (!(seconds > 0.0f)) return;

  // Done for all objects first, because a sweep reads the step velocity of both mover and target.
  for (auto& [id, object] : _objects) RecordStepVelocity(*object, seconds);
  SweepTeleportedBodies(seconds);
  std::unordered_map<PhysicsObjectId, Pose> dynamicBefore;
  // Taken after the first sweep, so a body it stopped starts its simulated path from the stopped
  // pose.
  for (auto& [id, object] : _objects) {
    if (object->desc.motion == Motion::Dynamic && object->IsSolid()) dynamicBefore.emplace(id, GetPose(id));
  }
  _world->stepSimulation(seconds, 0);  // no sub-steps: this call is the fixed step
  SweepFastDynamicBodies(dynamicBefore, seconds);
  CollectManifoldTouches();
  CollectTriggerTouches();
  PublishEnters();

  for (auto& [id, object] : _objects) {
    // The next sweep of a body the game moved starts at the game's place for it, and for any other
    // object where the simulation left it.
    object->sweepFrom = object->teleported ? object->placedAt : GetPose(id);
    object->teleported = false;
  }
}

namespace {

// Finds the nearest hit among the accepted layers. It replaces the role filter entirely, so static
// and moving objects are equally visible to a ray.
class LayerRayCallback final : public btCollisionWorld::ClosestRayResultCallback {
 public:
  LayerRayCallback(const btVector3& from, const btVector3& to, std::uint32_t layerMask, bool hitTriggers)
      : ClosestRayResultCallback(from, to), _layerMask(layerMask), _hitTriggers(hitTriggers) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == nullptr || object->getUserPointer() == nullptr) return false;
    if (!_hitTriggers && !object->hasContactResponse()) return false;
    // The user index holds the clamped layer: layer 3 tests the bit with value 8.
    return (_layerMask & (1u << object->getUserIndex())) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    // A compound object names the child it hit in the triangle index.
    shape = result.m_localShapeInfo ? std::max(result.m_localShapeInfo->m_triangleIndex, 0) : 0;
    // The base class lowers the closest fraction, after which Bullet passes on only nearer hits,
    // so the last shape stored belongs to the final hit.
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
  }

  size_t shape = 0;

 private:
  std::uint32_t _layerMask;
  bool _hitTriggers;
};

}  // namespace

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
                           bool hitTriggers, RayHit& hit) const {
  const float length = glm::length(direction);
  // Refuses a zero direction, which cannot be normalized, a reach that is not positive, NaN in
  // either, and a mask that selects no layer. The caller's hit stays untouched on failure.
  if (!(length > 0.0f) || !(maxDistance > 0.0f) || layerMask == 0) return false;
  // An infinite distance is allowed and becomes the longest ray.
  const float reach = std::min(maxDistance, kLongestRay);
  const Vec3 unit = direction / length;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + unit * reach);
  LayerRayCallback callback(from, to, layerMask, hitTriggers);
  _world->rayTest(from, to, callback);
  if (!callback.hasHit()) return false;
  const Object* object = FromCollisionObject(callback.m_collisionObject);
  if (object == nullptr) return false;
  hit.object = object->id;
  hit.point = FromBt(callback.m_hitPointWorld);
  hit.normal = glm::normalize(FromBt(callback.m_hitNormalWorld));
  // The fraction refers to the shortened ray: 0.25 of a reach of 40 is a distance of 10.
  hit.distance = callback.m_closestHitFraction * reach;
  // The child index has meaning for compounds only. The upper bound keeps it within the shape
  // list.
  hit.shape = object->compound ? std::min(callback.shape, object->desc.shapes.size() - 1) : 0;
  return true;
}

// Computed from the stored shapes at the current pose, without asking Bullet. The nearest result
// over all shapes wins, and a point inside any of them comes back as itself at distance zero.
Vec3 PhysicsWorld::ClosestPoint(PhysicsObjectId id, Vec3 point) const {
  const Object& object = Get(id);
  const Pose pose = GetPose(id);
  Vec3 best = point;
  float bestDistance = std::numeric_limits<float>::max();
  for (const ColliderShape& shape : object.desc.shapes) {
    const Vec3 candidate = ClosestPointOnShape(PlaceShape(shape, pose, object.desc.scale), point);
    const float distance = glm::distance(candidate, point);
    // The strict comparison keeps the earlier shape when two are equally near.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

}  // namespace platform
