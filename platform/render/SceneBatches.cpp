/*
 * Turns the enabled mesh renderers, trails and particle systems into the lists one frame draws
 * from a camera. Renderers become instance batches: opaque ones are grouped by mesh and material,
 * transparent ones are ordered from far to near first. Blob shadows, trail triangles and particle
 * billboards are gathered separately. The fuller Build also lets static geometry take renderers
 * out of the instanced path, and shares one detail object between the merged and the loose ones.
 * The counting methods work from the finished lists.
 */
#include "SceneBatches.h"

#include "platform/render/DetailTier.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/render/Frustum.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/TrailRenderer.h"

namespace platform {
namespace {

MeshInstance InstanceOf(const MeshRenderer& renderer) {
  MeshInstance instance;
  instance.model = renderer.GetTransform().LocalToWorld();
  // The inverse transpose keeps normals perpendicular to their surface under uneven scale, where
  // the model matrix itself would tilt them.
  instance.normalMatrix = glm::transpose(glm::inverse(glm::mat3(instance.model)));
  instance.color = renderer.color;
  return instance;
}

void AddBlobShadow(const MeshRenderer& renderer, const Mesh& mesh, std::vector<BlobShadow>& shadows) {
  const RenderSettings& settings = RenderSettings::Current();
  const Transform& transform = renderer.GetTransform();
  const Vec3 position = transform.Position();
  // Mirrored objects have negative scale, which would otherwise give a negative extent and put the
  // bottom above the centre.
  const Vec3 scale = glm::abs(transform.LossyScale());
  const Vec3 extent = (mesh.BoundsMax() - mesh.BoundsMin()) * 0.5f * scale;
  const float bottom = position.y - extent.y;
  const float height = bottom - settings.shadowGroundHeight;
  // The small tolerance keeps shadows for objects resting slightly below the ground height.
  // Rejecting a fade height of zero or less also protects the division below.
  if (height < -0.05f || settings.shadowFadeHeight <= 0.0f) return;  // under the ground: no shadow
  const float fade = std::clamp(1.0f - height / settings.shadowFadeHeight, 0.0f, 1.0f);
  if (fade <= 0.0f) return;
  BlobShadow shadow;
  shadow.center = {position.x, settings.shadowGroundHeight, position.z};
  // The shadow widens as it fades: with fade height 4 and the bottom 1 above ground, fade is 0.75
  // and the radius is 1.175 times the larger horizontal extent.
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
    // The last point has no successor, so it reuses the direction of the segment that leads to it.
    const Vec3 along = i + 1 < points.size() ? points[i + 1].position - p : p - points[i - 1].position;
    Vec3 side = glm::cross(along, eye - p);
    const float length = glm::length(side);
    // The cross product vanishes when two points coincide or the trail runs straight at the eye; a
    // fixed axis avoids dividing by zero.
    side = length > 1e-6f ? side / length : Vec3{1.0f, 0.0f, 0.0f};
    const float age = trail.AgeFraction(points[i]);
    const float width = glm::mix(trail.startWidth, trail.endWidth, age);
    edges.emplace_back(p - side * (width * 0.5f), p + side * (width * 0.5f));
    colors.push_back(glm::mix(trail.startColor, trail.endColor, age));
  }
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const ColoredVertex a{edges[i].first, colors[i]}, b{edges[i].second, colors[i]};
    const ColoredVertex c{edges[i + 1].second, colors[i + 1]}, d{edges[i + 1].first, colors[i + 1]};
    // Two triangles share the diagonal from a to c, so a trail of 3 points adds 12 vertices.
    out.insert(out.end(), {a, b, c, a, c, d});
  }
}

void AddParticles(const ParticleSystem& system, std::vector<Billboard>& out) {
  for (const auto& particle : system.Particles()) {
    out.push_back({particle.position, system.SizeOf(particle), system.ColorOf(particle)});
  }
}

// Holds a transparent renderer until sorting is done. The mesh is kept here because it may be a
// detail tier instead of the renderer's own mesh.
struct TransparentItem {
  float distance;
  const MeshRenderer* renderer;
  std::shared_ptr<const Mesh> mesh;
};

// Whether a renderer's mesh, as placed, may touch the view volume (a bounding sphere test).
bool MayBeSeen(const MeshRenderer& renderer, const Mesh& mesh, const Frustum& frustum) {
  const Mat4 model = renderer.GetTransform().LocalToWorld();
  const Vec3 center = Vec3(model * Vec4((mesh.BoundsMin() + mesh.BoundsMax()) * 0.5f, 1.0f));
  // The longest axis sets the sphere's growth: scales 1, 2 and 3 multiply the radius by 3, so
  // uneven scaling does not cull a visible object.
  const float scale =
      std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
  return frustum.ContainsSphere(center, glm::length(mesh.BoundsMax() - mesh.BoundsMin()) * 0.5f * scale);
}

// The mesh a renderer is drawn with: its own, or for a round primitive the tier `detail` picks.
std::shared_ptr<const Mesh> DetailedMesh(const MeshRenderer& renderer, std::shared_ptr<const Mesh> mesh,
                                         DetailTier* detail) {
  // Without a detail object, with an assigned mesh, or for a primitive that has no tiers, the mesh
  // passes through unchanged.
  if (detail == nullptr || renderer.mesh || !Mesh::HasDetailTiers(renderer.primitive)) return mesh;
  return Mesh::PrimitiveTier(renderer.primitive,
                             detail->TierOf(renderer, renderer.GetTransform().LocalToWorld()));
}

// Instances grouped into batches (see the header), from the renderers in `renderers`, skipping those
// `frustum` rules out. Blob shadows are left to the caller.
void BatchInstances(const std::vector<const MeshRenderer*>& renderers, Vec3 eye, const Frustum& frustum,
                    DetailTier* detail, SceneBatches& batches) {
  // Maps mesh and material to a position in the opaque list. Positions stay valid when the vector
  // grows, whereas pointers to batches would not.
  std::map<std::pair<std::uint64_t, MaterialKind>, size_t> opaqueIndex;
  std::vector<TransparentItem> transparentItems;
  for (const MeshRenderer* renderer : renderers) {
    std::shared_ptr<const Mesh> mesh = renderer->ResolvedMesh();
    if (!mesh || mesh->Indices().empty() || renderer->color.a <= 0.0f) continue;
    // Culling uses the resolved mesh and comes before the tier choice, so renderers out of view
    // never ask for a tier.
    if (!MayBeSeen(*renderer, *mesh, frustum)) continue;
    mesh = DetailedMesh(*renderer, std::move(mesh), detail);
    if (renderer->IsTransparent()) {
      const float distance = glm::distance(renderer->GetTransform().Position(), eye);
      transparentItems.push_back({distance, renderer, std::move(mesh)});
      continue;
    }
    // The key uses the chosen tier's mesh, so one primitive drawn at two tiers with different mesh
    // ids makes two batches.
    const auto key = std::make_pair(mesh->Id(), renderer->material);
    auto [at, added] = opaqueIndex.try_emplace(key, batches.opaque.size());
    if (added) batches.opaque.push_back({mesh, renderer->material, false, {}});
    batches.opaque[at->second].instances.push_back(InstanceOf(*renderer));
  }

  // Blending needs far items drawn first. The stable sort keeps equally distant items in their
  // incoming order, so they do not swap places while that order holds.
  std::stable_sort(
      transparentItems.begin(), transparentItems.end(),
      [](const TransparentItem& a, const TransparentItem& b) { return a.distance > b.distance; });
  for (const TransparentItem& item : transparentItems) {
    // Only the last batch may be extended, since joining an earlier one would break the depth
    // order: meshes A, A, B, A with one material make three batches.
    const bool joinsLast = !batches.transparent.empty() &&
                           batches.transparent.back().mesh->Id() == item.mesh->Id() &&
                           batches.transparent.back().material == item.renderer->material;
    if (!joinsLast) batches.transparent.push_back({item.mesh, item.renderer->material, true, {}});
    batches.transparent.back().instances.push_back(InstanceOf(*item.renderer));
  }
}

// Walks the enabled renderers itself instead of the loose list, so merged ones get shadows too.
// The shadow is tested against the view, not its caster, because an object out of view can still
// shade visible ground.
void AddShadows(const Frustum& frustum, std::vector<BlobShadow>& shadows) {
  for (const MeshRenderer* renderer : MeshRenderer::AllEnabled()) {
    if (!renderer->blobShadow || !renderer->IsActiveAndEnabled() || renderer->color.a <= 0.0f) continue;
    const Mesh* mesh = renderer->ResolvedMeshPointer();
    if (mesh == nullptr || mesh->Indices().empty()) continue;
    const size_t before = shadows.size();
    AddBlobShadow(*renderer, *mesh, shadows);
    // The size check matters because no shadow may have been added, and back() would then be an
    // earlier renderer's shadow or an empty vector's.
    if (shadows.size() > before && !frustum.ContainsSphere(shadows.back().center, shadows.back().radius)) {
      shadows.pop_back();
    }
  }
}

void AddTrailsAndParticles(Vec3 eye, SceneBatches& batches) {
  for (const TrailRenderer* trail : TrailRenderer::AllEnabled()) {
    if (trail->IsActiveAndEnabled()) AddTrail(*trail, eye, batches.trailTriangles);
  }
  for (const ParticleSystem* system : ParticleSystem::AllEnabled()) {
    if (system->IsActiveAndEnabled()) AddParticles(*system, batches.particles);
  }
}

}  // namespace

int SceneBatches::DrawCalls() const {
  // Mesh batches cost one draw each, while static ranges, shadows, trails and particles cost one
  // per non-empty list, however long.
  return static_cast<int>(opaque.size() + transparent.size()) + (staticRanges.empty() ? 0 : 1) +
         (shadows.empty() ? 0 : 1) + (trailTriangles.empty() ? 0 : 1) + (particles.empty() ? 0 : 1);
}

size_t SceneBatches::Triangles() const {
  size_t indices = 0;
  for (const auto* list : {&opaque, &transparent}) {
    for (const MeshBatch& batch : *list) indices += batch.mesh->Indices().size() * batch.instances.size();
  }
  for (const IndexRange& range : staticRanges) indices += range.count;
  // Shadows and particles are quads of two triangles; trails are unindexed, three vertices to a
  // triangle. For example, 36 indices, 1 shadow and 6 trail vertices give 12 + 2 + 2 = 16.
  return indices / 3 + 2 * (shadows.size() + particles.size()) + trailTriangles.size() / 3;
}

size_t SceneBatches::InstanceCount() const {
  size_t count = staticInstances;
  for (const auto& batch : opaque) count += batch.instances.size();
  for (const auto& batch : transparent) count += batch.instances.size();
  return count;
}

// The plain form sends active renderers through instancing, with no static merging and no detail
// tiers.
SceneBatches SceneBatches::Build(const Camera& camera) {
  SceneBatches batches;
  const Vec3 eye = camera.GetTransform().Position();
  std::vector<const MeshRenderer*> renderers;
  for (const MeshRenderer* renderer : MeshRenderer::AllEnabled()) {
    if (renderer->IsActiveAndEnabled()) renderers.push_back(renderer);
  }
  const Frustum everything;
  BatchInstances(renderers, eye, everything, nullptr, batches);
  AddShadows(everything, batches.shadows);
  AddTrailsAndParticles(eye, batches);
  return batches;
}

SceneBatches SceneBatches::Build(const Camera& camera, StaticGeometry& statics, float aspect,
                                 DetailTier* detail, int renderHeight) {
  SceneBatches batches;
  const Vec3 eye = camera.GetTransform().Position();
  const Frustum frustum(camera.ProjectionMatrix(aspect) * camera.ViewMatrix());
  std::vector<const MeshRenderer*> loose;
  // This must come first: it fills the loose list that BatchInstances draws, and updates the
  // static geometry before Visible picks ranges from it.
  statics.Update(MeshRenderer::AllEnabled(), RenderSettings::Current(), loose);
  // Tiers are asked for by both Visible and BatchInstances, so the detail frame opens before the
  // first and closes after the second.
  if (detail != nullptr) detail->BeginFrame(camera, renderHeight);
  statics.Visible(frustum, eye, batches.staticRanges, detail);
  batches.staticInstances = statics.MergedRenderers();
  BatchInstances(loose, eye, frustum, detail, batches);
  if (detail != nullptr) detail->EndFrame();
  AddShadows(frustum, batches.shadows);
  AddTrailsAndParticles(eye, batches);
  return batches;
}

}  // namespace platform
