#pragma once

namespace platform {

// Makes Rigidbody, BoxCollider, SphereCollider and CapsuleCollider known to scene files.
void RegisterPhysicsComponents();

}  // namespace platform
