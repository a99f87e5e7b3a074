/*
 * Tells the component registry which scene3d components exist and how their fields are read. One
 * call registers four component types, each under a text name with a callback that ties field keys
 * to members. Plain members are bound directly by member pointer. The two enum choices of the mesh
 * renderer go through custom readers instead, which turn JSON text into an enum value, or fill in
 * an error message and return false.
 */
#include "platform/scene3d/Scene3dRegistration.h"

#include <string>

#include "platform/core/ComponentRegistry.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/TrailRenderer.h"

namespace platform {
namespace {

// "primitive" is written by name in files ("Box", "Sphere", ...).
bool ReadPrimitive(MeshRenderer& renderer, JsonView value, LoadContext&, std::string& error) {
  // The type test must come first: the short circuit keeps AsString from being asked of a value
  // that is not a string. PrimitiveFromName matches whole names exactly, so "box" is refused, and
  // it writes `primitive` only on a match, so a refused value leaves the renderer as it was.
  if (!value.IsString() || !PrimitiveFromName(value.AsString(), renderer.primitive)) {
    // Written out by hand, so a name added to PrimitiveFromName has to be added here too.
    error = "expected one of Box, Sphere, Cylinder, Capsule, Plane, Cone, Quad, Dome, None";
    return false;
  }
  return true;
}

// Assigns only in the two matching branches; a refused value leaves the material unchanged.
bool ReadMaterial(MeshRenderer& renderer, JsonView value, LoadContext&, std::string& error) {
  if (value == "Lit") {
    renderer.material = MaterialKind::Lit;
  } else if (value == "Unlit") {
    renderer.material = MaterialKind::Unlit;
  } else {
    error = "expected \"Lit\" or \"Unlit\"";
    return false;
  }
  return true;
}

}  // namespace

void RegisterScene3dComponents() {
  ComponentRegistry::Register<Camera>("Camera", [](FieldBinder<Camera>& f) {
    f.Field("fieldOfView", &Camera::fieldOfView);
    f.Field("nearClipPlane", &Camera::nearClipPlane);
    f.Field("farClipPlane", &Camera::farClipPlane);
    f.Field("backgroundColor", &Camera::backgroundColor);
  });
  ComponentRegistry::Register<MeshRenderer>("MeshRenderer", [](FieldBinder<MeshRenderer>& f) {
    // The renderer's `mesh` is not bound here, and one set from code wins over `primitive` in
    // ResolvedMesh.
    f.Custom("primitive", ReadPrimitive);
    f.Custom("material", ReadMaterial);
    f.Field("color", &MeshRenderer::color);
    f.Field("blobShadow", &MeshRenderer::blobShadow);
  });
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem", [](FieldBinder<ParticleSystem>& f) {
    f.Field("playOnAwake", &ParticleSystem::playOnAwake);
    f.Field("looping", &ParticleSystem::looping);
    f.Field("duration", &ParticleSystem::duration);
    f.Field("burstCount", &ParticleSystem::burstCount);
    f.Field("emissionRate", &ParticleSystem::emissionRate);
    f.Field("startLifetime", &ParticleSystem::startLifetime);
    f.Field("startSpeed", &ParticleSystem::startSpeed);
    f.Field("speedVariation", &ParticleSystem::speedVariation);
    f.Field("spreadAngle", &ParticleSystem::spreadAngle);
    f.Field("startSize", &ParticleSystem::startSize);
    f.Field("endSize", &ParticleSystem::endSize);
    f.Field("startColor", &ParticleSystem::startColor);
    f.Field("endColor", &ParticleSystem::endColor);
    f.Field("gravityModifier", &ParticleSystem::gravityModifier);
    f.Field("maxParticles", &ParticleSystem::maxParticles);
    f.Field("useUnscaledTime", &ParticleSystem::useUnscaledTime);
  });
  ComponentRegistry::Register<TrailRenderer>("TrailRenderer", [](FieldBinder<TrailRenderer>& f) {
    f.Field("time", &TrailRenderer::time);
    f.Field("startWidth", &TrailRenderer::startWidth);
    f.Field("endWidth", &TrailRenderer::endWidth);
    f.Field("startColor", &TrailRenderer::startColor);
    f.Field("endColor", &TrailRenderer::endColor);
    f.Field("minVertexDistance", &TrailRenderer::minVertexDistance);
    f.Field("emitting", &TrailRenderer::emitting);
  });
}

}  // namespace platform
