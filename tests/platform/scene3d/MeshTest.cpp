// Every primitive is a closed, outward-facing, flat-shaded shell of the documented size; meshes
// made from triangle lists follow their winding and drop bad indices.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/scene3d/Mesh.h"

namespace platform {
namespace {

// Checks the geometry of the built-in primitives at every detail tier, and of meshes built from
// raw triangle lists, using only their vertices and indices. Each case pairs a kind with its
// expected extent along the axes and whether its surface is closed, which decides if the volume
// test applies. The tests walk the indices three at a time and use cross products for facing and
// area. Meshes are also compared by pointer and id, because sharing one mesh is part of what the
// tiers promise.
struct PrimitiveCase {
  PrimitiveKind kind;
  Vec3 size;
  bool closed;
};

TEST(MeshTest, PrimitivesHaveTheirSizeFaceOutwardAndAreFlat) {
  const PrimitiveCase cases[] = {
      {PrimitiveKind::Box, {1, 1, 1}, true},      {PrimitiveKind::Sphere, {1, 1, 1}, true},
      {PrimitiveKind::Cylinder, {1, 2, 1}, true}, {PrimitiveKind::Capsule, {1, 2, 1}, true},
      {PrimitiveKind::Cone, {1, 1, 1}, true},     {PrimitiveKind::Plane, {10, 0, 10}, false},
      {PrimitiveKind::Quad, {1, 1, 0}, false},    {PrimitiveKind::Dome, {1, 1, 0.5f}, false},
  };
  // The size must hold at each tier, so a coarser mesh has to keep vertices at its outermost
  // points. Kinds without tiers return the same mesh each time and are simply checked again.
  for (int tier = 0; tier < Mesh::kDetailTiers; ++tier) {
    for (const PrimitiveCase& c : cases) {
      SCOPED_TRACE(std::string(PrimitiveName(c.kind)) + " tier " + std::to_string(tier));
      const auto mesh = Mesh::PrimitiveTier(c.kind, tier);
      ASSERT_TRUE(mesh);
      ASSERT_FALSE(mesh->Indices().empty());
      ASSERT_EQ(mesh->Indices().size() % 3, 0u);
      const Vec3 size = mesh->BoundsMax() - mesh->BoundsMin();
      EXPECT_NEAR(size.x, c.size.x, 1e-4f);
      EXPECT_NEAR(size.y, c.size.y, 1e-4f);
      EXPECT_NEAR(size.z, c.size.z, 1e-4f);

      // Divergence theorem: a closed outward shell encloses a positive volume; its signed area sums to 0.
      float volume = 0.0f;
      Vec3 areaSum{0.0f};
      const auto& v = mesh->Vertices();
      const auto& idx = mesh->Indices();
      for (size_t i = 0; i < idx.size(); i += 3) {
        const Vec3 a = v[idx[i]].position, b = v[idx[i + 1]].position, cc = v[idx[i + 2]].position;
        const Vec3 cross = glm::cross(b - a, cc - a);
        // The signed volume of the tetrahedron between the origin and this triangle. Over a closed
        // shell the parts outside cancel, so an outward unit box sums to 1, and one wound inwards
        // to -1.
        volume += glm::dot(a, glm::cross(b, cc)) / 6.0f;
        areaSum += cross;
        // Flat: each corner carries the face normal, which agrees with the winding.
        for (size_t k = 0; k < 3; ++k) EXPECT_GT(glm::dot(v[idx[i + k]].normal, cross), 0.0f);
      }
      if (c.closed) {
        EXPECT_GT(volume, 0.0f);
        EXPECT_NEAR(glm::length(areaSum), 0.0f, 1e-3f);
      }
    }
  }
  // Open sheets enclose no volume, so the facing of these two is pinned directly: the plane looks
  // up along +y and the quad towards -z.
  EXPECT_GT(glm::dot(Mesh::Primitive(PrimitiveKind::Plane)->Vertices()[0].normal, Vec3{0, 1, 0}), 0.99f);
  EXPECT_GT(glm::dot(Mesh::Primitive(PrimitiveKind::Quad)->Vertices()[0].normal, Vec3{0, 0, -1}), 0.99f);
  EXPECT_EQ(Mesh::Primitive(PrimitiveKind::None), nullptr);
}

TEST(MeshTest, RoundPrimitivesGetCoarserByTierAndTheRestStayAsTheyAre) {
  for (PrimitiveKind kind : {PrimitiveKind::Sphere, PrimitiveKind::Capsule, PrimitiveKind::Cylinder,
                             PrimitiveKind::Cone, PrimitiveKind::Dome}) {
    SCOPED_TRACE(std::string(PrimitiveName(kind)));
    ASSERT_TRUE(Mesh::HasDetailTiers(kind));
    EXPECT_EQ(Mesh::PrimitiveTier(kind, 0), Mesh::Primitive(kind)) << "tier 0 is the primitive itself";
    for (int tier = 1; tier < Mesh::kDetailTiers; ++tier) {
      const auto& finer = Mesh::PrimitiveTier(kind, tier - 1);
      const auto& coarser = Mesh::PrimitiveTier(kind, tier);
      // Either a new, smaller mesh or the same one (never a copy that would split a batch).
      if (coarser != finer) {
        EXPECT_LT(coarser->Indices().size(), finer->Indices().size());
      }
      // Ids and pointers must agree on what is the same mesh, whichever of the two a caller
      // compares.
      EXPECT_EQ(coarser->Id() == finer->Id(), coarser == finer);
    }
    const auto& coarsest = Mesh::PrimitiveTier(kind, Mesh::kDetailTiers - 1);
    // Single steps may repeat a mesh, but over the whole range the triangle count must fall to
    // half or less.
    EXPECT_LE(coarsest->Indices().size() * 2, Mesh::Primitive(kind)->Indices().size());
    EXPECT_EQ(Mesh::PrimitiveTier(kind, 99), coarsest) << "tiers past the last are the last";
    EXPECT_EQ(Mesh::PrimitiveTier(kind, -1), Mesh::Primitive(kind));
  }
  // No sliver triangles at the poles: every triangle of every tier has an area.
  for (int tier = 0; tier < Mesh::kDetailTiers; ++tier) {
    for (PrimitiveKind kind : {PrimitiveKind::Sphere, PrimitiveKind::Capsule, PrimitiveKind::Dome}) {
      const auto& mesh = *Mesh::PrimitiveTier(kind, tier);
      for (size_t i = 0; i < mesh.Indices().size(); i += 3) {
        const Vec3 a = mesh.Vertices()[mesh.Indices()[i]].position;
        const Vec3 b = mesh.Vertices()[mesh.Indices()[i + 1]].position;
        const Vec3 c = mesh.Vertices()[mesh.Indices()[i + 2]].position;
        // The cross product's length is twice the triangle's area. Where a ring of vertices
        // shrinks to a single pole point, splitting its quads in two would leave one triangle with
        // two equal corners and a length of 0.
        ASSERT_GT(glm::length(glm::cross(b - a, c - a)), 1e-4f) << PrimitiveName(kind) << " tier " << tier;
      }
    }
  }
  for (PrimitiveKind kind : {PrimitiveKind::Box, PrimitiveKind::Plane, PrimitiveKind::Quad}) {
    EXPECT_FALSE(Mesh::HasDetailTiers(kind));
    EXPECT_EQ(Mesh::PrimitiveTier(kind, 3), Mesh::Primitive(kind));
  }
  EXPECT_EQ(Mesh::PrimitiveTier(PrimitiveKind::None, 1), nullptr);
}

// Drawn where the other half would be buried, the dome must be exactly what the sphere shows there:
// its triangles are the sphere's own on the z >= 0 side, every one of them, at every tier.
TEST(MeshTest, TheDomeIsTheSpheresOwnFrontHalf) {
  using Triangle = std::array<Vec3, 3>;
  // Collects corner positions only, in index order, so normals and vertex numbering play no part
  // in the comparison.
  const auto trianglesOf = [](const Mesh& mesh) {
    std::vector<Triangle> triangles;
    for (size_t i = 0; i < mesh.Indices().size(); i += 3) {
      triangles.push_back({mesh.Vertices()[mesh.Indices()[i]].position,
                           mesh.Vertices()[mesh.Indices()[i + 1]].position,
                           mesh.Vertices()[mesh.Indices()[i + 2]].position});
    }
    return triangles;
  };
  for (int tier = 0; tier < Mesh::kDetailTiers; ++tier) {
    SCOPED_TRACE("tier " + std::to_string(tier));
    const std::vector<Triangle> dome = trianglesOf(*Mesh::PrimitiveTier(PrimitiveKind::Dome, tier));
    std::vector<Triangle> front;
    for (const Triangle& t : trianglesOf(*Mesh::PrimitiveTier(PrimitiveKind::Sphere, tier))) {
      // The sum is three times the z of the triangle's centre. Corners at z 0, 0 and 0.2 count as
      // front and 0, 0 and -0.2 as back, so triangles that merely touch the dividing plane land on
      // the right side.
      if (t[0].z + t[1].z + t[2].z > 0.0f) front.push_back(t);
    }
    ASSERT_FALSE(front.empty());
    // Compares floats exactly and in order: the dome has to list the same triangles in the
    // sphere's sequence, each starting at the same corner.
    EXPECT_EQ(dome, front);
  }
}

TEST(MeshTest, NamesRoundTrip) {
  for (PrimitiveKind kind : {PrimitiveKind::Box, PrimitiveKind::Cone, PrimitiveKind::Quad,
                             PrimitiveKind::Dome, PrimitiveKind::None}) {
    // Starts as a kind that is not in the list, so a lookup that returned true without writing its
    // result would be caught.
    PrimitiveKind read = PrimitiveKind::Sphere;
    ASSERT_TRUE(PrimitiveFromName(PrimitiveName(kind), read));
    EXPECT_EQ(read, kind);
  }
  PrimitiveKind unchanged = PrimitiveKind::Box;
  EXPECT_FALSE(PrimitiveFromName("box", unchanged));
}

TEST(MeshTest, FromTrianglesIsFlatAndSkipsOutOfRangeIndices) {
  const std::array<Vec3, 3> positions = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}};
  // The first triangle winds counter-clockwise seen from +z, the second names corner 7 of only 3
  // positions, and the third is the first one reversed. Dropping the whole second triangle leaves
  // 6 indices.
  const std::array<std::uint32_t, 9> indices = {0, 1, 2, 0, 2, 7, 2, 1, 0};
  const auto mesh = Mesh::FromTriangles(positions, indices);
  ASSERT_EQ(mesh->Indices().size(), 6u);
  EXPECT_EQ(mesh->Vertices()[0].normal, (Vec3{0, 0, 1}));
  // Vertex 3 is the first corner of the reversed triangle, since the dropped one leaves no gap.
  // The two triangles use the same positions but cannot share vertices, as their flat normals are
  // opposite.
  EXPECT_EQ(mesh->Vertices()[3].normal, (Vec3{0, 0, -1}));
  // Equal input still gives a new mesh with its own id; nothing is looked up by content.
  EXPECT_NE(mesh->Id(), Mesh::FromTriangles(positions, indices)->Id());
}

}  // namespace
}  // namespace platform
