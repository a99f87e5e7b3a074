// What the scene looks like this frame, in the shape the GPU wants it: instances grouped by mesh and
// material, blob shadows, particle billboards and trail ribbons. Built on the CPU from the enabled
// render components, so it can be checked (and draw calls counted) without a GL context.
//
// Grouping: opaque instances of one mesh and one material are one batch whatever their colours (the
// colour is per instance). Transparent instances are sorted back to front from the camera and only
// neighbours in that order share a batch, so blending stays right.
//
// The renderers build their frames with a StaticGeometry: what stays put is drawn from its merged
// buffer (one draw for all of it, see StaticGeometry), only the rest becomes instance batches, and
// instances and blob shadows outside the camera's view volume are left out. Given a DetailTier, each
// round primitive drawn as an instance is drawn at the tier its size in the render target asks for
// (the tiers are different meshes, so each tier in use is a batch of its own).
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/StaticGeometry.h"
#include "platform/scene3d/Mesh.h"
#include "platform/scene3d/MeshRenderer.h"

namespace platform {

class Camera;
class DetailTier;

struct MeshInstance {
  Mat4 model{1.0f};
  glm::mat3 normalMatrix{1.0f};
  Color color{1.0f};
};

struct MeshBatch {
  std::shared_ptr<const Mesh> mesh;
  MaterialKind material = MaterialKind::Lit;
  bool transparent = false;
  std::vector<MeshInstance> instances;
};

struct BlobShadow {
  Vec3 center{0.0f};  // on the ground
  float radius = 0.5f;
  float alpha = 0.4f;
};

struct Billboard {
  Vec3 position{0.0f};
  float size = 0.1f;
  Color color{1.0f};
};

struct ColoredVertex {
  Vec3 position{0.0f};
  Color color{1.0f};
};

struct SceneBatches {
  std::vector<IndexRange> staticRanges;  // of the merged scenery, drawn together
  size_t staticInstances = 0;            // renderers in the merged scenery
  std::vector<MeshBatch> opaque;
  std::vector<MeshBatch> transparent;  // back to front
  std::vector<BlobShadow> shadows;
  std::vector<ColoredVertex> trailTriangles;
  std::vector<Billboard> particles;

  // One per mesh batch, and one each for the merged scenery, shadows, trails and particles when
  // there are any.
  int DrawCalls() const;
  size_t InstanceCount() const;
  // The triangles these draws submit (each instance's, the merged scenery's ranges, two per shadow
  // and particle, the trails').
  size_t Triangles() const;

  // Gathers every enabled render component on an active object, seen from `camera`, each renderer
  // as an instance of a batch.
  static SceneBatches Build(const Camera& camera);
  // The frame as the renderers draw it: what stays put from `statics`, the rest as instances, with
  // what lies outside the view volume (picture aspect `aspect`) left out. With `detail`, the round
  // primitives among the instances are drawn at their tier for a render target `renderHeight` high.
  static SceneBatches Build(const Camera& camera, StaticGeometry& statics, float aspect,
                            DetailTier* detail = nullptr, int renderHeight = 0);
};

}  // namespace platform
