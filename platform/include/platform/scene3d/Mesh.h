// Triangle meshes for the renderer: the built-in primitives and meshes made from triangle lists.
//
// Meshes are flat-shaded: every triangle has its own three vertices carrying the face normal, which
// gives the faceted look of the game and keeps lighting a per-face affair. Front faces wind
// counter-clockwise seen from outside. A mesh never changes once made; the renderer keys its GPU
// copy on Id().
//
// The round primitives (sphere, capsule, cylinder, cone) also come cut more coarsely, in detail tiers
// built once and shared like the primitives: tier 0 is the primitive itself, each further tier has
// fewer triangles, and every tier has the same bounds. The renderer draws a coarser tier for what is
// small in its picture (see DetailTier), where the extra triangles would cost time and show nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

// Sizes of the primitives, all centred on the origin: Box 1 x 1 x 1; Sphere diameter 1; Cylinder
// and Capsule diameter 1, height 2 along y; Plane 10 x 10 in the xz plane facing +y; Cone base
// diameter 1 at y = -0.5, apex at y = 0.5; Quad 1 x 1 in the xy plane facing -z (toward a camera
// that looks along +z); Dome the z >= 0 half of the Sphere, the very same triangles, open at z = 0
// (for a shape whose other half is buried in another and never seen, like a patch on a ball).
enum class PrimitiveKind { Box, Sphere, Cylinder, Capsule, Plane, Cone, Quad, Dome, None };

std::string_view PrimitiveName(PrimitiveKind kind);
bool PrimitiveFromName(std::string_view name, PrimitiveKind& kind);

struct MeshVertex {
  Vec3 position{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
};

class Mesh {
 public:
  Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);

  // Shared, built once per process.
  static std::shared_ptr<const Mesh> Primitive(PrimitiveKind kind);
  // The same mesh without taking a share (for code that looks at many renderers every frame).
  static const Mesh* PrimitiveMesh(PrimitiveKind kind);

  static constexpr int kDetailTiers = 4;
  // The primitive cut at `tier` (clamped to [0, kDetailTiers - 1]); tier 0 is Primitive(kind). A
  // primitive without tiers gives the same mesh at every tier; None gives null.
  static const std::shared_ptr<const Mesh>& PrimitiveTier(PrimitiveKind kind, int tier);
  // Whether the primitive's coarser tiers differ from it (the round ones).
  static bool HasDetailTiers(PrimitiveKind kind);
  // A flat-shaded mesh from indexed triangles; each triangle's normal follows its winding.
  static std::shared_ptr<const Mesh> FromTriangles(std::span<const Vec3> positions,
                                                   std::span<const std::uint32_t> indices);

  std::uint64_t Id() const { return _id; }
  const std::vector<MeshVertex>& Vertices() const { return _vertices; }
  const std::vector<std::uint32_t>& Indices() const { return _indices; }
  Vec3 BoundsMin() const { return _min; }
  Vec3 BoundsMax() const { return _max; }

 private:
  std::uint64_t _id;
  std::vector<MeshVertex> _vertices;
  std::vector<std::uint32_t> _indices;
  Vec3 _min{0.0f};
  Vec3 _max{0.0f};
};

}  // namespace platform
