/*
 * Keeps a process-wide list of mesh renderers from OnEnable until OnDisable, in the order they
 * were enabled, and resolves what each draws: its own mesh if set, otherwise its primitive.
 */
#include "platform/scene3d/MeshRenderer.h"

#include <algorithm>

namespace platform {
namespace {

std::vector<MeshRenderer*>& Registry() {
  static std::vector<MeshRenderer*> renderers;
  return renderers;
}

}  // namespace

std::shared_ptr<const Mesh> MeshRenderer::ResolvedMesh() const {
  if (mesh) return mesh;
  return Mesh::Primitive(primitive);
}

const std::vector<MeshRenderer*>& MeshRenderer::AllEnabled() {
  return Registry();
}

void MeshRenderer::OnEnable() {
  Registry().push_back(this);
}

void MeshRenderer::OnDisable() {
  std::erase(Registry(), this);
}

}  // namespace platform
