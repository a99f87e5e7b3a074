#include "SceneBatches.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/TrailRenderer.h"

namespace platform {
namespace {

MeshInstance InstanceOf(const MeshRenderer& renderer) {
  MeshInstance instance;
  instance.model = renderer.GetTransform().LocalToWorld();
  instance.normalMatrix = glm::transpose(glm::inverse(glm::mat3(instance.model)));
  instance.color = renderer.color;
  return instance;
}

void AddBlobShadow(const MeshRenderer& renderer, const Mesh& mesh, std::vector<BlobShadow>& shadows) {
  const RenderSettings& settings = RenderSettings::Current();
  const Transform& transform = renderer.GetTransform();
  const Vec3 position = transform.Position();
  const Vec3 scale = glm::abs(transform.LossyScale());
  const Vec3 extent = (mesh.BoundsMax() - mesh.BoundsMin()) * 0.5f * scale;
  const float bottom = position.y - extent.y;
  const float height = bottom - settings.shadowGroundHeight;
  if (height < -0.05f || settings.shadowFadeHeight <= 0.0f) return;  // under the ground: no shadow
  const float fade = std::clamp(1.0f - height / settings.shadowFadeHeight, 0.0f, 1.0f);
  if (fade <= 0.0f) return;
  BlobShadow shadow;
  shadow.center = {position.x, settings.shadowGroundHeight, position.z};
  shadow.radius = std::max(extent.x, extent.z) * (1.1f + 0.3f * (1.0f - fade));
  shadow.alpha = settings.shadowStrength * fade * std::min(renderer.color.a, 1.0f);
  shadows.push_back(shadow);
}

void AddTrail(const TrailRenderer& trail, Vec3 eye, std::vector<ColoredVertex>& out) {
  const auto& points = trail.Points();
  if (points.size() < 2) return;
  // One quad per segment, each edge widened across the view so the ribbon faces the camera.
  std::vector<std::pair<Vec3, Vec3>> edges;  // (left, right) at each point
  std::vector<Color> colors;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3 p = points[i].position;
    const Vec3 along = i + 1 < points.size() ? points[i + 1].position - p : p - points[i - 1].position;
    Vec3 side = glm::cross(along, eye - p);
    const float length = glm::length(side);
    side = length > 1e-6f ? side / length : Vec3{1.0f, 0.0f, 0.0f};
    const float age = trail.AgeFraction(points[i]);
    const float width = glm::mix(trail.startWidth, trail.endWidth, age);
    edges.emplace_back(p - side * (width * 0.5f), p + side * (width * 0.5f));
    colors.push_back(glm::mix(trail.startColor, trail.endColor, age));
  }
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const ColoredVertex a{edges[i].first, colors[i]}, b{edges[i].second, colors[i]};
    const ColoredVertex c{edges[i + 1].second, colors[i + 1]}, d{edges[i + 1].first, colors[i + 1]};
    out.insert(out.end(), {a, b, c, a, c, d});
  }
}

void AddParticles(const ParticleSystem& system, std::vector<Billboard>& out) {
  for (const auto& particle : system.Particles()) {
    out.push_back({particle.position, system.SizeOf(particle), system.ColorOf(particle)});
  }
}

struct TransparentItem {
  float distance;
  const MeshRenderer* renderer;
  std::shared_ptr<const Mesh> mesh;
};

}  // namespace

int SceneBatches::DrawCalls() const {
  return static_cast<int>(opaque.size() + transparent.size()) + (shadows.empty() ? 0 : 1) +
         (trailTriangles.empty() ? 0 : 1) + (particles.empty() ? 0 : 1);
}

size_t SceneBatches::InstanceCount() const {
  size_t count = 0;
  for (const auto& batch : opaque) count += batch.instances.size();
  for (const auto& batch : transparent) count += batch.instances.size();
  return count;
}

SceneBatches SceneBatches::Build(const Camera& camera) {
  SceneBatches batches;
  const Vec3 eye = camera.GetTransform().Position();
  std::map<std::pair<std::uint64_t, MaterialKind>, size_t> opaqueIndex;
  std::vector<TransparentItem> transparentItems;

  for (const MeshRenderer* renderer : MeshRenderer::AllEnabled()) {
    if (!renderer->IsActiveAndEnabled()) continue;
    std::shared_ptr<const Mesh> mesh = renderer->ResolvedMesh();
    if (!mesh || mesh->Indices().empty() || renderer->color.a <= 0.0f) continue;
    if (renderer->blobShadow) AddBlobShadow(*renderer, *mesh, batches.shadows);
    if (renderer->IsTransparent()) {
      const float distance = glm::distance(renderer->GetTransform().Position(), eye);
      transparentItems.push_back({distance, renderer, std::move(mesh)});
      continue;
    }
    const auto key = std::make_pair(mesh->Id(), renderer->material);
    auto [at, added] = opaqueIndex.try_emplace(key, batches.opaque.size());
    if (added) batches.opaque.push_back({mesh, renderer->material, false, {}});
    batches.opaque[at->second].instances.push_back(InstanceOf(*renderer));
  }

  std::stable_sort(
      transparentItems.begin(), transparentItems.end(),
      [](const TransparentItem& a, const TransparentItem& b) { return a.distance > b.distance; });
  for (const TransparentItem& item : transparentItems) {
    const bool joinsLast = !batches.transparent.empty() &&
                           batches.transparent.back().mesh->Id() == item.mesh->Id() &&
                           batches.transparent.back().material == item.renderer->material;
    if (!joinsLast) batches.transparent.push_back({item.mesh, item.renderer->material, true, {}});
    batches.transparent.back().instances.push_back(InstanceOf(*item.renderer));
  }

  for (const TrailRenderer* trail : TrailRenderer::AllEnabled()) {
    if (trail->IsActiveAndEnabled()) AddTrail(*trail, eye, batches.trailTriangles);
  }
  for (const ParticleSystem* system : ParticleSystem::AllEnabled()) {
    if (system->IsActiveAndEnabled()) AddParticles(*system, batches.particles);
  }
  return batches;
}

}  // namespace platform
