#include "platform/scene3d/Mesh.h"

#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <functional>
#include <glm/gtc/constants.hpp>

namespace platform {
namespace {

constexpr int kRoundSegments = 16;  // around the y axis
constexpr int kSphereRings = 10;    // pole to pole
constexpr int kCapRings = 4;        // per capsule half-sphere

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

float SegmentAngle(int i) {
  return glm::two_pi<float>() * static_cast<float>(i) / kRoundSegments;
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

// A surface of revolution around y from a profile of (radius, y) points, top to bottom.
void Revolve(FlatBuilder& b, const std::vector<Vec2>& profile) {
  for (size_t r = 0; r + 1 < profile.size(); ++r) {
    for (int s = 0; s < kRoundSegments; ++s) {
      const float a0 = SegmentAngle(s), a1 = SegmentAngle(s + 1);
      const Vec3 p00 = Ring(a0, profile[r].x, profile[r].y), p01 = Ring(a1, profile[r].x, profile[r].y);
      const Vec3 p10 = Ring(a0, profile[r + 1].x, profile[r + 1].y);
      const Vec3 p11 = Ring(a1, profile[r + 1].x, profile[r + 1].y);
      b.Convex(p00, p01, p11);
      b.Convex(p00, p11, p10);
    }
  }
}

void HalfSphereProfile(std::vector<Vec2>& profile, float centreY, bool top, float radius) {
  for (int i = 0; i <= kCapRings; ++i) {
    const float t = glm::half_pi<float>() * static_cast<float>(top ? kCapRings - i : i) / kCapRings;
    profile.push_back({std::cos(t) * radius, centreY + (top ? 1.0f : -1.0f) * std::sin(t) * radius});
  }
}

std::shared_ptr<const Mesh> MakeSphere() {
  FlatBuilder b;
  std::vector<Vec2> profile;
  for (int i = 0; i <= kSphereRings; ++i) {
    const float t = glm::pi<float>() * static_cast<float>(i) / kSphereRings;
    profile.push_back({std::sin(t) * 0.5f, std::cos(t) * 0.5f});
  }
  Revolve(b, profile);
  return b.Build();
}

std::shared_ptr<const Mesh> MakeCylinder() {
  FlatBuilder b;
  Revolve(b, {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, -1.0f}, {0.0f, -1.0f}});
  return b.Build();
}

std::shared_ptr<const Mesh> MakeCapsule() {
  FlatBuilder b;
  std::vector<Vec2> profile;
  HalfSphereProfile(profile, 0.5f, true, 0.5f);
  HalfSphereProfile(profile, -0.5f, false, 0.5f);
  Revolve(b, profile);
  return b.Build();
}

std::shared_ptr<const Mesh> MakeCone() {
  FlatBuilder b;
  Revolve(b, {{0.0f, 0.5f}, {0.5f, -0.5f}, {0.0f, -0.5f}});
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

constexpr std::array<std::string_view, 7> kPrimitiveNames = {"Box",   "Sphere", "Cylinder", "Capsule",
                                                             "Plane", "Cone",   "Quad"};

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

const std::array<std::shared_ptr<const Mesh>, 7>& Primitives() {
  static const std::array<std::shared_ptr<const Mesh>, 7> primitives = {
      MakeBox(), MakeSphere(), MakeCylinder(), MakeCapsule(), MakePlane(), MakeCone(), MakeQuad()};
  return primitives;
}

}  // namespace

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveKind kind) {
  const auto index = static_cast<size_t>(kind);
  return index < Primitives().size() ? Primitives()[index] : nullptr;
}

const Mesh* Mesh::PrimitiveMesh(PrimitiveKind kind) {
  const auto index = static_cast<size_t>(kind);
  return index < Primitives().size() ? Primitives()[index].get() : nullptr;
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
