#include "platform/scene3d/Mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <functional>
#include <glm/gtc/constants.hpp>

namespace platform {
namespace {

// How finely each tier of the round primitives is cut, finest (the primitive itself) first. The
// segments stay a multiple of four so that every tier reaches the same extent along x and z, and the
// sphere's rings stay even so that every tier has an equator: the bounds, and with them culling and
// blob shadows, are the same whichever tier is drawn.
struct Tessellation {
  int segments;     // around the y axis
  int sphereRings;  // pole to pole
  int capRings;     // per capsule half-sphere
};
constexpr std::array<Tessellation, Mesh::kDetailTiers> kTiers = {{
    {16, 10, 4},
    {12, 8, 3},
    {8, 6, 2},
    {8, 4, 1},
}};

std::uint64_t NextMeshId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// Collects triangles, giving each its own vertices and its face normal. Convex shapes pass the
// direction that counts as outside for a triangle, and the winding is corrected to face it, so the
// generators below need not track winding by hand.
class FlatBuilder {
 public:
  void Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 outside) {
    Vec3 normal = glm::cross(b - a, c - a);
    const float length = glm::length(normal);
    if (length < 1e-9f) return;  // degenerate (a pole of a sphere)
    normal /= length;
    if (glm::dot(normal, outside) < 0.0f) {
      std::swap(b, c);
      normal = -normal;
    }
    Push(a, normal);
    Push(b, normal);
    Push(c, normal);
  }
  // Outside = away from the origin (the shapes are convex and centred).
  void Convex(Vec3 a, Vec3 b, Vec3 c) { Triangle(a, b, c, (a + b + c) / 3.0f); }
  void ConvexQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    Convex(a, b, c);
    Convex(a, c, d);
  }
  std::shared_ptr<const Mesh> Build() {
    return std::make_shared<const Mesh>(std::move(_vertices), std::move(_indices));
  }

 private:
  void Push(Vec3 position, Vec3 normal) {
    _indices.push_back(static_cast<std::uint32_t>(_vertices.size()));
    _vertices.push_back({position, normal});
  }
  std::vector<MeshVertex> _vertices;
  std::vector<std::uint32_t> _indices;
};

Vec3 Ring(float angle, float radius, float y) {
  return {std::cos(angle) * radius, y, std::sin(angle) * radius};
}

float SegmentAngle(int i, int segments) {
  return glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
}

std::shared_ptr<const Mesh> MakeBox() {
  FlatBuilder b;
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      // The four corners of the face perpendicular to `axis` on side `sign`.
      std::array<Vec3, 4> corners;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const float us[4] = {-h, h, h, -h}, vs[4] = {-h, -h, h, h};
      for (int i = 0; i < 4; ++i) {
        Vec3 p(0.0f);
        p[axis] = sign * h;
        p[u] = us[i];
        p[v] = vs[i];
        corners[i] = p;
      }
      b.ConvexQuad(corners[0], corners[1], corners[2], corners[3]);
    }
  }
  return b.Build();
}

// A surface of revolution around y from a profile of (radius, y) points, top to bottom; `turned` of
// the `segments` around it, from the +x axis toward +z (all of them: a closed surface).
void Revolve(FlatBuilder& b, const std::vector<Vec2>& profile, int segments, int turned = -1) {
  if (turned < 0) turned = segments;
  for (size_t r = 0; r + 1 < profile.size(); ++r) {
    for (int s = 0; s < turned; ++s) {
      const float a0 = SegmentAngle(s, segments), a1 = SegmentAngle(s + 1, segments);
      const Vec3 p00 = Ring(a0, profile[r].x, profile[r].y), p01 = Ring(a1, profile[r].x, profile[r].y);
      const Vec3 p10 = Ring(a0, profile[r + 1].x, profile[r + 1].y);
      const Vec3 p11 = Ring(a1, profile[r + 1].x, profile[r + 1].y);
      b.Convex(p00, p01, p11);
      b.Convex(p00, p11, p10);
    }
  }
}

void HalfSphereProfile(std::vector<Vec2>& profile, float centreY, bool top, float radius, int rings) {
  for (int i = 0; i <= rings; ++i) {
    const int step = top ? rings - i : i;  // from the equator
    const float t = glm::half_pi<float>() * static_cast<float>(step) / static_cast<float>(rings);
    // Exactly on the axis at the pole, so that the pole's triangles come out degenerate and are
    // dropped rather than kept as invisible slivers.
    const float ring = step == rings ? 0.0f : std::cos(t) * radius;
    profile.push_back({ring, centreY + (top ? 1.0f : -1.0f) * std::sin(t) * radius});
  }
}

// The sphere, or with `dome` its first half turn (z >= 0): the segments are a multiple of four, so
// that half is whole segments, each the same triangles as in the sphere.
std::shared_ptr<const Mesh> MakeSphere(const Tessellation& cut, bool dome = false) {
  FlatBuilder b;
  std::vector<Vec2> profile;
  for (int i = 0; i <= cut.sphereRings; ++i) {
    const float t = glm::pi<float>() * static_cast<float>(i) / static_cast<float>(cut.sphereRings);
    const bool pole = i == 0 || i == cut.sphereRings;  // on the axis exactly (see HalfSphereProfile)
    profile.push_back({pole ? 0.0f : std::sin(t) * 0.5f, std::cos(t) * 0.5f});
  }
  Revolve(b, profile, cut.segments, dome ? cut.segments / 2 : cut.segments);
  return b.Build();
}

std::shared_ptr<const Mesh> MakeCylinder(const Tessellation& cut) {
  FlatBuilder b;
  Revolve(b, {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, -1.0f}, {0.0f, -1.0f}}, cut.segments);
  return b.Build();
}

std::shared_ptr<const Mesh> MakeCapsule(const Tessellation& cut) {
  FlatBuilder b;
  std::vector<Vec2> profile;
  HalfSphereProfile(profile, 0.5f, true, 0.5f, cut.capRings);
  HalfSphereProfile(profile, -0.5f, false, 0.5f, cut.capRings);
  Revolve(b, profile, cut.segments);
  return b.Build();
}

std::shared_ptr<const Mesh> MakeCone(const Tessellation& cut) {
  FlatBuilder b;
  Revolve(b, {{0.0f, 0.5f}, {0.5f, -0.5f}, {0.0f, -0.5f}}, cut.segments);
  return b.Build();
}

std::shared_ptr<const Mesh> MakePlane() {
  FlatBuilder b;
  const Vec3 up{0.0f, 1.0f, 0.0f};
  b.Triangle({-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, up);
  b.Triangle({-5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, up);
  return b.Build();
}

std::shared_ptr<const Mesh> MakeQuad() {
  FlatBuilder b;
  const Vec3 toward{0.0f, 0.0f, -1.0f};
  b.Triangle({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, toward);
  b.Triangle({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, toward);
  return b.Build();
}

constexpr std::array<std::string_view, 8> kPrimitiveNames = {"Box",   "Sphere", "Cylinder", "Capsule",
                                                             "Plane", "Cone",   "Quad",     "Dome"};

}  // namespace

std::string_view PrimitiveName(PrimitiveKind kind) {
  const auto index = static_cast<size_t>(kind);
  return index < kPrimitiveNames.size() ? kPrimitiveNames[index] : "None";
}

bool PrimitiveFromName(std::string_view name, PrimitiveKind& kind) {
  for (size_t i = 0; i < kPrimitiveNames.size(); ++i) {
    if (kPrimitiveNames[i] == name) {
      kind = static_cast<PrimitiveKind>(i);
      return true;
    }
  }
  if (name == "None") {
    kind = PrimitiveKind::None;
    return true;
  }
  return false;
}

Mesh::Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices)
    : _id(NextMeshId()), _vertices(std::move(vertices)), _indices(std::move(indices)) {
  if (_vertices.empty()) return;
  _min = _max = _vertices.front().position;
  for (const MeshVertex& vertex : _vertices) {
    _min = glm::min(_min, vertex.position);
    _max = glm::max(_max, vertex.position);
  }
}

namespace {

using TierSet = std::array<std::shared_ptr<const Mesh>, Mesh::kDetailTiers>;

std::shared_ptr<const Mesh> MakePrimitive(PrimitiveKind kind, const Tessellation& cut) {
  switch (kind) {
    case PrimitiveKind::Box:
      return MakeBox();
    case PrimitiveKind::Sphere:
      return MakeSphere(cut);
    case PrimitiveKind::Cylinder:
      return MakeCylinder(cut);
    case PrimitiveKind::Capsule:
      return MakeCapsule(cut);
    case PrimitiveKind::Plane:
      return MakePlane();
    case PrimitiveKind::Cone:
      return MakeCone(cut);
    case PrimitiveKind::Quad:
      return MakeQuad();
    case PrimitiveKind::Dome:
      return MakeSphere(cut, true);
    case PrimitiveKind::None:
      break;
  }
  return nullptr;
}

// Whether two cuts give the same mesh of `kind` (a cylinder has no rings to lose).
bool SameCut(PrimitiveKind kind, const Tessellation& a, const Tessellation& b) {
  if (!Mesh::HasDetailTiers(kind)) return true;
  if (a.segments != b.segments) return false;
  if (kind == PrimitiveKind::Sphere || kind == PrimitiveKind::Dome) return a.sphereRings == b.sphereRings;
  if (kind == PrimitiveKind::Capsule) return a.capRings == b.capRings;
  return true;
}

// A tier no coarser than the one before it repeats that mesh, so that equal meshes stay one batch.
TierSet MakeTiers(PrimitiveKind kind) {
  TierSet tiers;
  tiers[0] = MakePrimitive(kind, kTiers[0]);
  for (size_t tier = 1; tier < tiers.size(); ++tier) {
    tiers[tier] =
        SameCut(kind, kTiers[tier], kTiers[tier - 1]) ? tiers[tier - 1] : MakePrimitive(kind, kTiers[tier]);
  }
  return tiers;
}

const std::array<TierSet, 8>& Primitives() {
  static const std::array<TierSet, 8> primitives = {
      MakeTiers(PrimitiveKind::Box),     MakeTiers(PrimitiveKind::Sphere), MakeTiers(PrimitiveKind::Cylinder),
      MakeTiers(PrimitiveKind::Capsule), MakeTiers(PrimitiveKind::Plane),  MakeTiers(PrimitiveKind::Cone),
      MakeTiers(PrimitiveKind::Quad),    MakeTiers(PrimitiveKind::Dome)};
  return primitives;
}

}  // namespace

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveKind kind) {
  return PrimitiveTier(kind, 0);
}

const Mesh* Mesh::PrimitiveMesh(PrimitiveKind kind) {
  const auto index = static_cast<size_t>(kind);
  return index < Primitives().size() ? Primitives()[index][0].get() : nullptr;
}

const std::shared_ptr<const Mesh>& Mesh::PrimitiveTier(PrimitiveKind kind, int tier) {
  static const std::shared_ptr<const Mesh> none;
  const auto index = static_cast<size_t>(kind);
  if (index >= Primitives().size()) return none;
  return Primitives()[index][static_cast<size_t>(std::clamp(tier, 0, kDetailTiers - 1))];
}

bool Mesh::HasDetailTiers(PrimitiveKind kind) {
  return kind == PrimitiveKind::Sphere || kind == PrimitiveKind::Capsule || kind == PrimitiveKind::Cylinder ||
         kind == PrimitiveKind::Cone || kind == PrimitiveKind::Dome;
}

std::shared_ptr<const Mesh> Mesh::FromTriangles(std::span<const Vec3> positions,
                                                std::span<const std::uint32_t> indices) {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> flatIndices;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    if (indices[i] >= positions.size() || indices[i + 1] >= positions.size() ||
        indices[i + 2] >= positions.size()) {
      continue;  // a bad index drops its triangle rather than reading out of bounds
    }
    const Vec3 a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
    Vec3 normal = glm::cross(b - a, c - a);
    const float length = glm::length(normal);
    normal = length > 1e-9f ? normal / length : Vec3{0.0f, 1.0f, 0.0f};
    for (const Vec3& p : {a, b, c}) {
      flatIndices.push_back(static_cast<std::uint32_t>(vertices.size()));
      vertices.push_back({p, normal});
    }
  }
  return std::make_shared<const Mesh>(std::move(vertices), std::move(flatIndices));
}

}  // namespace platform
