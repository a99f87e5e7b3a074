/*
 * Registers the rigid body and the three collider components with the component registry, each
 * under a string name with a callback that binds field names to data members.
 */
#include "platform/physics/PhysicsRegistration.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace platform {

namespace {

// Binds what the three colliders share; T needs members called isTrigger and center. Each caller
// then adds the fields of its own shape.
template <class T>
void ColliderFields(FieldBinder<T>& f) {
  f.Field("isTrigger", &T::isTrigger);
  f.Field("center", &T::center);
}

}  // namespace

// The strings are independent of the C++ identifiers, so renaming a member leaves its registered
// name as it is.
void RegisterPhysicsComponents() {
  ComponentRegistry::Register<Rigidbody>("Rigidbody", [](FieldBinder<Rigidbody>& f) {
    f.Field("mass", &Rigidbody::mass);
    f.Field("useGravity", &Rigidbody::useGravity);
    f.Field("isKinematic", &Rigidbody::isKinematic);
    f.Field("drag", &Rigidbody::drag);
    f.Field("angularDrag", &Rigidbody::angularDrag);
  });
  ComponentRegistry::Register<BoxCollider>("BoxCollider", [](FieldBinder<BoxCollider>& f) {
    ColliderFields(f);
    f.Field("size", &BoxCollider::size);
  });
  ComponentRegistry::Register<SphereCollider>("SphereCollider", [](FieldBinder<SphereCollider>& f) {
    ColliderFields(f);
    f.Field("radius", &SphereCollider::radius);
  });
  ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider", [](FieldBinder<CapsuleCollider>& f) {
    ColliderFields(f);
    f.Field("radius", &CapsuleCollider::radius);
    f.Field("height", &CapsuleCollider::height);
    f.Field("direction", &CapsuleCollider::direction);
  });
}

}  // namespace platform
