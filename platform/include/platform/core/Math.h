// Vector, rotation and colour types shared by every module (GLM underneath).
// Conventions: y is up; in a level, z grows from the ball toward the goal.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Linear RGBA, each channel 0..1.
using Color = glm::vec4;

}  // namespace platform
