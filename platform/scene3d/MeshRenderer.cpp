#include "platform/scene3d/MeshRenderer.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace platform {
namespace {

// The enabled renderers in the order they were enabled. A renderer that leaves leaves a hole, and the
// holes close at the next look at the list: removing each one at once shifted the rest, so a
// stadium's 1,600 renderers going together (an environment swap, the end of a run) cost 1,600
// passes over the list.
struct EnabledList {
  std::vector<MeshRenderer*> renderers;
  std::size_t holes = 0;
};

EnabledList& Registry() {
  static EnabledList list;
  return list;
}

}  // namespace

std::uint64_t MeshRenderer::NextSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

void MeshRenderer::CloseHoles() {
  EnabledList& list = Registry();
  std::erase(list.renderers, nullptr);
  for (std::size_t i = 0; i < list.renderers.size(); ++i) list.renderers[i]->_enabledIndex = i;
  list.holes = 0;
}

std::shared_ptr<const Mesh> MeshRenderer::ResolvedMesh() const {
  if (mesh) return mesh;
  return Mesh::Primitive(primitive);
}

const std::vector<MeshRenderer*>& MeshRenderer::AllEnabled() {
  if (Registry().holes > 0) CloseHoles();
  return Registry().renderers;
}

void MeshRenderer::OnEnable() {
  EnabledList& list = Registry();
  _enabledIndex = list.renderers.size();
  list.renderers.push_back(this);
}

void MeshRenderer::OnDisable() {
  EnabledList& list = Registry();
  assert(_enabledIndex < list.renderers.size() && list.renderers[_enabledIndex] == this);
  if (_enabledIndex < list.renderers.size() && list.renderers[_enabledIndex] == this) {
    list.renderers[_enabledIndex] = nullptr;
    // Also closed when most of the list is holes, so that a run that never looks (headless) keeps
    // a list no longer than twice what is enabled.
    if (++list.holes > list.renderers.size() / 2) CloseHoles();
  } else {
    std::erase(list.renderers, this);
  }
}

}  // namespace platform
