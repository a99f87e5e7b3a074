/*
 * Bakes opaque renderers that hold still into one stream of world-space vertices and indices, with
 * the lighting already in the vertex colours, and picks the index ranges to draw for a view.
 * Update runs once a frame: it checks renderers against the last merge, passes the unmerged ones
 * back as loose and calls Merge when members or light changed. Merge fills clusters by parent and
 * sorts their triangles by facing, while MergeRounds lays out round primitives tier by tier.
 * Visible culls what the last merge left behind. Clusters and rounds keep plain renderer pointers,
 * so Update must run after a renderer goes away and before Visible.
 */
#include "platform/render/StaticGeometry.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderSettings.h"

namespace platform {

namespace {

constexpr int kFacings = 7;  // +x -x +y -y +z -z, and the rest
// A cosine, so a normal may lean about 0.08 degrees and still count as lying on its axis. The lean
// is not ignored: Merge records it as the facing's slack.
constexpr float kAxisDot = 0.999999f;

// In the order FacingOf numbers them, positive before negative on each axis. The two must change
// together.
const std::array<Vec3, 6> kAxes = {Vec3{1, 0, 0},  Vec3{-1, 0, 0}, Vec3{0, 1, 0},
                                   Vec3{0, -1, 0}, Vec3{0, 0, 1},  Vec3{0, 0, -1}};

// Expects a unit normal. (0, -1, 0) passes x, then matches the negative test on axis 1 and gives 1
// * 2 + 1 = 3. A slanted normal falls through to 6.
int FacingOf(Vec3 normal) {
  for (int axis = 0; axis < 3; ++axis) {
    if (normal[axis] >= kAxisDot) return axis * 2;
    if (normal[axis] <= -kAxisDot) return axis * 2 + 1;
  }
  return 6;
}

// Lit colours can exceed 1 once ambient and light are added, so they are clamped before rounding;
// without that the cast would wrap. 0.5 becomes 127.5 and rounds to 128.
std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Exact on purpose of the comparison in Update: any difference in a channel, however small, means
// the baked colour is out of date.
bool SameColor(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The bits of a position and a normal, which is all PlacedVertex reads from a mesh vertex.
// Comparing bits means 0.0 and -0.0 count as different, which costs a spare vertex but never joins
// two that differ.
struct VertexKey {
  std::array<std::uint32_t, 6> bits;
  bool operator==(const VertexKey&) const = default;
};

struct VertexKeyHash {
  // Each word is mixed into the running product, so the same values in another order generally
  // hash differently. Collisions are settled by the key's equality.
  std::size_t operator()(const VertexKey& key) const {
    std::size_t h = 0;
    for (std::uint32_t bits : key.bits) h = (h ^ bits) * 0x100000001B3ULL;
    return h;
  }
};

// A mesh vertex placed by `model`, coloured as the lit shader would colour its face.
StaticVertex PlacedVertex(const MeshVertex& vertex, const Mat4& model, const glm::mat3& normalMatrix,
                          const MeshRenderer& renderer, Vec3 toLight, Vec3 lightColor, Vec3 ambient) {
  StaticVertex out;
  out.position = Vec3(model * Vec4(vertex.position, 1.0f));
  Vec3 color(renderer.color);
  if (renderer.material == MaterialKind::Lit) {
    // The inverse transpose keeps the normal perpendicular to its surface under uneven scale, but
    // not its length, hence the normalising.
    const Vec3 normal = glm::normalize(normalMatrix * vertex.normal);
    // A face turned from the light has a negative dot product; held at 0, it keeps the ambient
    // part alone.
    color *= ambient + lightColor * std::max(glm::dot(normal, toLight), 0.0f);
  }
  out.color[0] = ToByte(color.r);
  out.color[1] = ToByte(color.g);
  out.color[2] = ToByte(color.b);
  return out;
}

// The length of the cross product is twice the triangle's area. Written as "greater than", the
// test also rejects a triangle with NaN positions.
bool NonDegenerate(Vec3 a, Vec3 b, Vec3 c) {
  return glm::length(glm::cross(b - a, c - a)) > 1e-12f;
}

// Whether a renderer draws a round primitive, which is merged at every detail tier.
bool IsRound(const MeshRenderer& renderer) {
  return !renderer.mesh && Mesh::HasDetailTiers(renderer.primitive);
}

// Whether a round primitive's tier is the tier before it again (no coarser), merged only once.
bool SameAsTierBefore(PrimitiveKind primitive, int tier) {
  // The tier test comes first, so tier -1 is never asked for.
  return tier > 0 && Mesh::PrimitiveTier(primitive, tier) == Mesh::PrimitiveTier(primitive, tier - 1);
}

// The merged vertices or indices on their way to the sink: appended to a piece that is handed over
// and reused once it is full, so that no more than about a piece of them is ever held here. What was
// appended since the last hand-over can still be read (a cluster's triangles read its vertices).
template <typename T>
class PieceWriter {
 public:
  using Write = void (StaticGeometrySink::*)(std::size_t, std::span<const T>);
  // Counted in elements: 64 KiB of 4-byte indices is 16384. It is a threshold rather than a hard
  // limit, since a piece can grow past it until HandOverIfFull is next called.
  static constexpr std::size_t kPiece = (64 * 1024) / sizeof(T);

  PieceWriter(StaticGeometrySink* sink, Write write) : _sink(sink), _write(write) { _piece.reserve(kPiece); }
  // Whoever fills a writer must finish with HandOver, as Merge does, or the tail would be lost.
  ~PieceWriter() { assert(_piece.empty() && "the last piece was never handed over"); }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // The place of the next one appended.
  std::size_t Next() const { return _first + _piece.size(); }
  void Append(const T& value) { _piece.push_back(value); }
  void Append(const std::vector<T>& values) { _piece.insert(_piece.end(), values.begin(), values.end()); }
  // One appended since the last hand-over, by its place.
  const T& At(std::size_t place) const {
    assert(place >= _first && place < Next());
    return _piece[place - _first];
  }
  // Points into the piece, so it holds only until the next Append or hand-over.
  const T* Data(std::size_t place) const { return &At(place); }
  void HandOverIfFull() {
    if (_piece.size() >= kPiece) HandOver();
  }
  // The place moves on even without a sink, so indices and totals come out the same whether or not
  // anything receives the data.
  void HandOver() {
    if (_sink != nullptr && !_piece.empty()) (_sink->*_write)(_first, _piece);
    _first += _piece.size();
    _piece.clear();
  }

 private:
  StaticGeometrySink* _sink;
  Write _write;
  // The place in the whole stream of the piece's first element.
  std::size_t _first = 0;
  std::vector<T> _piece;
};

// Relies on Vec3 being three packed 32-bit floats: the position fills words 0 to 2 and the normal
// words 3 to 5.
VertexKey KeyOf(const MeshVertex& vertex) {
  VertexKey key;
  std::memcpy(key.bits.data(), &vertex.position, sizeof(Vec3));
  std::memcpy(key.bits.data() + 3, &vertex.normal, sizeof(Vec3));
  return key;
}

}  // namespace

// The two streams of one merge. Merge hands the same pair to MergeRounds, so places run on from
// the clusters into the rounds.
struct StaticGeometry::Output {
  explicit Output(StaticGeometrySink* sink)
      : vertices(sink, &StaticGeometrySink::WriteVertices),
        indices(sink, &StaticGeometrySink::WriteIndices) {}
  PieceWriter<StaticVertex> vertices;
  PieceWriter<std::uint32_t> indices;
};

// Judges the placed triangles instead of the transform, so a box turned by 90 degrees still passes
// and a tilted one fails. `placed` must point at the part's first vertex, because the welded
// indices count from there.
bool StaticGeometry::IsAxisBox(const MeshRenderer& renderer, const Welded& welded,
                               const StaticVertex* placed) {
  if (renderer.mesh || renderer.primitive != PrimitiveKind::Box) return false;
  for (std::size_t t = 0; t + 2 < welded.indices.size(); t += 3) {
    const Vec3 a = placed[welded.indices[t]].position;
    const Vec3 b = placed[welded.indices[t + 1]].position;
    const Vec3 c = placed[welded.indices[t + 2]].position;
    const Vec3 cross = glm::cross(b - a, c - a);
    const float area = glm::length(cross);
    // A flattened box fails here too; the negated test also catches NaN, and the division never
    // sees a zero area.
    if (!(area > 1e-12f) || FacingOf(cross / area) == 6) return false;
  }
  return true;
}

// Tells whether a downward triangle is covered by a box under or around it. Its corners share
// nearly one height, so a.y stands for all three. With a box spanning 0 to 4 in x and z and its
// top at y = 1, a triangle at y = 1 spanning 1 to 2 is covered; one reaching x = 5 is not.
bool StaticGeometry::RestsOnBox(Vec3 a, Vec3 b, Vec3 c, const std::vector<Box>& boxes) {
  const Vec3 lo = glm::min(a, glm::min(b, c)), hi = glm::max(a, glm::max(b, c));
  const float y = a.y;
  constexpr float kEpsilon = 1e-4f;
  for (const Box& box : boxes) {
    // Accepts heights from the box's bottom up to kRestGap above its top, so a part sunk into the
    // box counts as well as one standing on it.
    if (y < box.min.y - kEpsilon || y > box.max.y + kRestGap) continue;
    if (lo.x >= box.min.x - kEpsilon && hi.x <= box.max.x + kEpsilon && lo.z >= box.min.z - kEpsilon &&
        hi.z <= box.max.z + kEpsilon) {
      return true;
    }
  }
  return false;
}

StaticGeometry::StaticGeometry() = default;
StaticGeometry::~StaticGeometry() = default;

// Update and Merge both ask this. If they disagreed, Update could request a merge each frame for a
// renderer that Merge keeps leaving loose.
bool StaticGeometry::Mergeable(const MeshRenderer& renderer, const Mesh& mesh) const {
  if (renderer.IsTransparent() || mesh.Indices().empty()) return false;
  const Color& c = renderer.color;
  // The merged colours are bytes: a colour outside [0, 1] keeps the exact per-pixel path.
  return c.r >= 0.0f && c.r <= 1.0f && c.g >= 0.0f && c.g <= 1.0f && c.b >= 0.0f && c.b <= 1.0f;
}

// Appends to `loose` and leaves what the caller already had there. Hidden, fully clear and empty
// renderers go neither into the merge nor into `loose`.
void StaticGeometry::Update(const std::vector<MeshRenderer*>& renderers, const RenderSettings& light,
                            std::vector<const MeshRenderer*>& loose) {
  ++_frame;
  const std::size_t looseBefore = loose.size();
  // The light is baked into the vertex colours, so a new direction, colour or ambient makes them
  // all stale.
  bool merge = light.lightDirection != _light[0] || Vec3(light.lightColor) != _light[1] ||
               Vec3(light.ambientColor) != _light[2];
  std::size_t mergedSeen = 0;
  std::size_t seen = 0;
  for (const MeshRenderer* renderer : renderers) {
    if (!renderer->IsActiveAndEnabled()) continue;
    const Mesh* mesh = renderer->ResolvedMeshPointer();
    if (mesh == nullptr || mesh->Indices().empty() || renderer->color.a <= 0.0f) continue;
    Slot& slot = _slots[renderer->Serial()];
    slot.frame = _frame;
    ++seen;
    if (slot.member >= 0) {
      const Member& member = _members[static_cast<std::size_t>(slot.member)];
      // A pose stamp later than the clock reading taken at the merge means the placed vertices no
      // longer match.
      const bool still = renderer->GetTransform().ChainPoseStamp() <= _mergedAt;
      if (still && member.meshId == mesh->Id() && member.material == renderer->material &&
          SameColor(member.color, renderer->color)) {
        ++mergedSeen;
        continue;
      }
      // Stays set for as long as the slot lives, so a renderer that changed once is drawn loose
      // from then on instead of forcing a merge at each change. Its slot is dropped when it goes
      // unseen for a frame, which gives it a fresh start.
      slot.changes = true;
      slot.member = -1;
      // Its old triangles are still in the merged data and would be drawn beside the loose copy.
      merge = true;
    } else if (!slot.changes && Mergeable(*renderer, *mesh)) {
      merge = true;  // new here, or back from hiding
    }
    loose.push_back(renderer);
  }
  // With 10 members merged and 9 met unchanged, one is still in the buffers but should not be
  // drawn.
  if (mergedSeen != _members.size()) merge = true;  // merged ones hidden or gone
  if (_slots.size() > seen)
    std::erase_if(_slots, [this](const auto& entry) { return entry.second.frame != _frame; });
  if (merge) {
    // The list gathered above assumed the old merge. Merge builds it again, using the `changes`
    // flags the loop has just set.
    loose.resize(looseBefore);
    Merge(renderers, light, loose);
  }
}

// Gives a mesh with vertices of equal position and normal joined, worked out once per mesh id. A
// quad stored as 6 separate vertices comes out as 4, still with 6 indices. Vertices no index uses
// are left out.
const StaticGeometry::Welded& StaticGeometry::WeldedOf(const Mesh& mesh) {
  auto [at, added] = _welded.try_emplace(mesh.Id());
  if (!added) return at->second;
  Welded& welded = at->second;
  std::unordered_map<VertexKey, std::uint32_t, VertexKeyHash> index;
  welded.indices.reserve(mesh.Indices().size());
  for (std::uint32_t original : mesh.Indices()) {
    const MeshVertex& vertex = mesh.Vertices()[original];
    auto [found, isNew] =
        index.try_emplace(KeyOf(vertex), static_cast<std::uint32_t>(welded.vertices.size()));
    if (isNew) welded.vertices.push_back(vertex);
    welded.indices.push_back(found->second);
  }
  return welded;
}

// Rebuilds everything from nothing: members, clusters, facings, rounds and both streams. Slots are
// read for `changes` and given their new member numbers.
void StaticGeometry::Merge(const std::vector<MeshRenderer*>& renderers, const RenderSettings& light,
                           std::vector<const MeshRenderer*>& loose) {
  ++_merges;
  _changed = true;
  _members.clear();
  _clusters.clear();
  _facings.clear();
  _rounds.clear();
  // Read before any pose is used; Update measures later movement against it.
  _mergedAt = Transform::PoseClock();
  _light[0] = light.lightDirection;
  _light[1] = Vec3(light.lightColor);
  _light[2] = Vec3(light.ambientColor);
  // The light direction points the way the light travels, while the shading needs the way back to
  // it.
  const Vec3 toLight = -glm::normalize(light.lightDirection);
  const Vec3 lightColor(light.lightColor), ambient(light.ambientColor);

  // Renderers grouped by parent, groups in the order their first renderer comes; the round ones
  // apart.
  std::vector<std::vector<const MeshRenderer*>> groups;
  std::vector<const MeshRenderer*> rounds;
  std::unordered_map<const Transform*, std::size_t> groupOf;
  for (const MeshRenderer* renderer : renderers) {
    if (!renderer->IsActiveAndEnabled()) continue;
    const Mesh* mesh = renderer->ResolvedMeshPointer();
    if (mesh == nullptr || mesh->Indices().empty() || renderer->color.a <= 0.0f) continue;
    Slot& slot = _slots[renderer->Serial()];
    slot.frame = _frame;
    slot.member = -1;
    if (slot.changes || !Mergeable(*renderer, *mesh)) {
      loose.push_back(renderer);
      continue;
    }
    if (IsRound(*renderer)) {
      rounds.push_back(renderer);
      continue;
    }
    const Transform* parent = renderer->GetTransform().Parent();
    // The index offered is that of the group about to be added; a parent seen before keeps its
    // own.
    auto [at, added] = groupOf.try_emplace(parent, groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(renderer);
  }

  // Counted first, so that the sink can make room for all of it before any piece comes.
  std::size_t vertexTotal = 0, mostIndices = 0;
  // The vertex count is exact, but the index count is an upper bound, as degenerate and covered
  // triangles are dropped later. The assertion at the end of Merge holds the two to this.
  const auto count = [&vertexTotal, &mostIndices](const Welded& welded) {
    vertexTotal += welded.vertices.size();
    mostIndices += welded.indices.size();
  };
  for (const auto& group : groups) {
    for (const MeshRenderer* renderer : group) count(WeldedOf(*renderer->ResolvedMeshPointer()));
  }
  for (const MeshRenderer* renderer : rounds) {
    for (int tier = 0; tier < Mesh::kDetailTiers; ++tier) {
      // Must skip the same tiers as MergeRounds, or the announced vertex total would be wrong.
      if (!SameAsTierBefore(renderer->primitive, tier))
        count(WeldedOf(*Mesh::PrimitiveTier(renderer->primitive, tier)));
    }
  }
  if (_sink != nullptr) _sink->Begin(vertexTotal, mostIndices);
  Output out(_sink);

  std::vector<std::uint64_t> usedMeshes;
  // Per cluster, the facing sets of its other parts, then those of its small parts.
  std::vector<std::array<std::vector<std::uint32_t>, 2 * kFacings>> facingIndices;
  std::vector<std::array<Facing, 2 * kFacings>> facings;
  std::vector<Box> boxes;  // the cluster's axis-aligned boxes merged so far
  for (const auto& group : groups) {
    // Rounds up: kClusterRenderers + 1 renderers make two clusters, the second holding one.
    const std::size_t clusterCount = (group.size() + kClusterRenderers - 1) / kClusterRenderers;
    const auto firstCluster = static_cast<std::uint32_t>(_clusters.size());
    facingIndices.assign(clusterCount, {});
    facings.assign(clusterCount, {});
    for (std::size_t c = 0; c < clusterCount; ++c) {
      boxes.clear();
      Cluster cluster;
      // An inside-out box, so that the first part's bounds replace it whole.
      cluster.min = Vec3(std::numeric_limits<float>::max());
      cluster.max = Vec3(-std::numeric_limits<float>::max());
      for (int f = 0; f < 2 * kFacings; ++f) {
        facings[c][f].cluster = firstCluster + static_cast<std::uint32_t>(c);
        facings[c][f].axis = f % kFacings < 6 ? kAxes[f % kFacings] : Vec3(0.0f);
        facings[c][f].nearest = std::numeric_limits<float>::max();
        facings[c][f].small = f >= kFacings;
      }
      const std::size_t end = std::min(group.size(), (c + 1) * kClusterRenderers);
      for (std::size_t m = c * kClusterRenderers; m < end; ++m) {
        const MeshRenderer& renderer = *group[m];
        const Mesh& mesh = *renderer.ResolvedMeshPointer();
        _slots[renderer.Serial()].member = static_cast<std::int64_t>(_members.size());
        _members.push_back({&renderer, mesh.Id(), renderer.color, renderer.material});
        usedMeshes.push_back(mesh.Id());
        const Welded& welded = WeldedOf(mesh);
        const Mat4 model = renderer.GetTransform().LocalToWorld();
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
        // Welded indices start at 0 for each mesh; adding this turns them into places in the whole
        // vertex stream.
        const auto base = static_cast<std::uint32_t>(out.vertices.Next());
        Vec3 partMin(std::numeric_limits<float>::max()), partMax(-std::numeric_limits<float>::max());
        for (const MeshVertex& vertex : welded.vertices) {
          const StaticVertex placed =
              PlacedVertex(vertex, model, normalMatrix, renderer, toLight, lightColor, ambient);
          out.vertices.Append(placed);
          partMin = glm::min(partMin, placed.position);
          partMax = glm::max(partMax, placed.position);
        }
        cluster.min = glm::min(cluster.min, partMin);
        cluster.max = glm::max(cluster.max, partMax);
        const Vec3 extent = partMax - partMin;
        const float side = std::max({extent.x, extent.y, extent.z});
        const bool small = side <= kSmallPart;
        if (small) {
          // The first small part answers for all the small parts of the cluster when Visible asks
          // for their detail, with the size of the largest one.
          if (cluster.smallKey == nullptr) cluster.smallKey = &renderer;
          cluster.smallSize = std::max(cluster.smallSize, side);
          cluster.smallMin = glm::min(cluster.smallMin, partMin);
          cluster.smallMax = glm::max(cluster.smallMax, partMax);
        }
        for (std::size_t t = 0; t + 2 < welded.indices.size(); t += 3) {
          const std::uint32_t i0 = base + welded.indices[t], i1 = base + welded.indices[t + 1],
                              i2 = base + welded.indices[t + 2];
          const Vec3 a = out.vertices.At(i0).position, b = out.vertices.At(i1).position,
                     c2 = out.vertices.At(i2).position;
          // The winding decides what the rasteriser culls, so the facing comes from the world-space
          // triangle, not from the stored normal.
          const Vec3 cross = glm::cross(b - a, c2 - a);
          const float area = glm::length(cross);
          if (!(area > 1e-12f)) continue;  // degenerate: draws nothing
          const Vec3 normal = cross / area;
          // Small parts use the upper half of the sets. A small part's downward face is 3 + 7 =
          // 10, the set the next line tests.
          const int f = FacingOf(normal) + (small ? kFacings : 0);
          // An underside covered by a box cannot be seen, so its triangles are left out for good.
          // This depends on order: only boxes merged earlier in the same cluster count.
          if (small && f == kFacings + 3 && RestsOnBox(a, b, c2, boxes)) continue;
          Facing& facing = facings[c][f];
          if (f % kFacings < 6) {
            // The lowest plane of the set along its axis. For upward faces at heights 2 and 5 it
            // is 2, and an eye at or below 2 sees neither.
            facing.nearest = std::min(facing.nearest, glm::dot(facing.axis, a));
            // How far the true normals stray from the axis at most, so that the culling in Visible
            // can allow for it.
            facing.slack = std::max(facing.slack, glm::length(normal - facing.axis));
          }
          facingIndices[c][f].insert(facingIndices[c][f].end(), {i0, i1, i2});
        }
        // Added after the part's own triangles; earlier, a small box would find its own underside
        // covered by itself and lose it.
        if (!welded.vertices.empty() && IsAxisBox(renderer, welded, out.vertices.Data(base)))
          boxes.push_back({partMin, partMax});
      }
      out.vertices.HandOverIfFull();  // the cluster's triangles no longer read its vertices
      cluster.center = (cluster.min + cluster.max) * 0.5f;
      cluster.radius = glm::length(cluster.max - cluster.center);
      _clusters.push_back(cluster);
    }
    // Facing-major within the group, so that the same facing of neighbouring clusters joins up.
    for (int f = 0; f < 2 * kFacings; ++f) {
      for (std::size_t c = 0; c < clusterCount; ++c) {
        const auto& indices = facingIndices[c][f];
        if (indices.empty()) continue;
        // A set without triangles gets no entry, so each stored facing has a range that is not
        // empty.
        Facing facing = facings[c][f];
        facing.range = {static_cast<std::uint32_t>(out.indices.Next()),
                        static_cast<std::uint32_t>(indices.size())};
        out.indices.Append(indices);
        out.indices.HandOverIfFull();
        _facings.push_back(facing);
      }
    }
  }
  MergeRounds(rounds, toLight, lightColor, ambient, usedMeshes, out);
  out.vertices.HandOver();
  out.indices.HandOver();
  _vertexCount = out.vertices.Next();
  _indexCount = out.indices.Next();
  assert(_vertexCount == vertexTotal && _indexCount <= mostIndices);

  // Keep the welded forms of the meshes still in use only.
  std::sort(usedMeshes.begin(), usedMeshes.end());
  std::erase_if(_welded, [&usedMeshes](const auto& entry) {
    return !std::binary_search(usedMeshes.begin(), usedMeshes.end(), entry.first);
  });
}

// First records each round member with its bounding sphere, then writes the geometry of the tiers.
// The model matrix is kept in the record so that both passes, and later the tier choice, use the
// same pose.
void StaticGeometry::MergeRounds(const std::vector<const MeshRenderer*>& rounds, Vec3 toLight,
                                 Vec3 lightColor, Vec3 ambient, std::vector<std::uint64_t>& usedMeshes,
                                 Output& out) {
  for (const MeshRenderer* renderer : rounds) {
    _slots[renderer->Serial()].member = static_cast<std::int64_t>(_members.size());
    const Mesh& mesh = *renderer->ResolvedMeshPointer();
    _members.push_back({renderer, mesh.Id(), renderer->color, renderer->material});
    Round round;
    round.renderer = renderer;
    round.model = renderer->GetTransform().LocalToWorld();
    // The model's column lengths are its scales along each axis. Taking the largest keeps the
    // sphere big enough under uneven scale: with scales 1, 3 and 1 the radius is tripled.
    const float scale = std::max({glm::length(Vec3(round.model[0])), glm::length(Vec3(round.model[1])),
                                  glm::length(Vec3(round.model[2]))});
    round.center = Vec3(round.model * Vec4((mesh.BoundsMin() + mesh.BoundsMax()) * 0.5f, 1.0f));
    round.radius = glm::length(mesh.BoundsMax() - mesh.BoundsMin()) * 0.5f * scale;
    _rounds.push_back(round);
  }
  // Tier by tier, so that the members drawn at one tier lie side by side and their ranges join.
  for (int tier = 0; tier < Mesh::kDetailTiers; ++tier) {
    for (Round& round : _rounds) {
      const MeshRenderer& renderer = *round.renderer;
      const std::shared_ptr<const Mesh>& mesh = Mesh::PrimitiveTier(renderer.primitive, tier);
      const auto t = static_cast<std::size_t>(tier);
      if (SameAsTierBefore(renderer.primitive, tier)) {
        // Already filled in, because the tiers are walked upward. Both tiers then point at the
        // same indices.
        round.tiers[t] = round.tiers[t - 1];  // no coarser than the tier before
        continue;
      }
      usedMeshes.push_back(mesh->Id());
      const Welded& welded = WeldedOf(*mesh);
      const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(round.model)));
      const auto base = static_cast<std::uint32_t>(out.vertices.Next());
      for (const MeshVertex& vertex : welded.vertices) {
        out.vertices.Append(
            PlacedVertex(vertex, round.model, normalMatrix, renderer, toLight, lightColor, ambient));
      }
      round.tiers[t].first = static_cast<std::uint32_t>(out.indices.Next());
      for (std::size_t i = 0; i + 2 < welded.indices.size(); i += 3) {
        const std::uint32_t i0 = base + welded.indices[i], i1 = base + welded.indices[i + 1],
                            i2 = base + welded.indices[i + 2];
        if (!NonDegenerate(out.vertices.At(i0).position, out.vertices.At(i1).position,
                           out.vertices.At(i2).position)) {
          continue;
        }
        out.indices.Append(i0);
        out.indices.Append(i1);
        out.indices.Append(i2);
      }
      // Taken from the stream's position, since skipped triangles make it smaller than the mesh's
      // own index count.
      round.tiers[t].count = static_cast<std::uint32_t>(out.indices.Next()) - round.tiers[t].first;
      // Can be done after each member here: its triangles read no vertices but its own.
      out.vertices.HandOverIfFull();
      out.indices.HandOverIfFull();
    }
  }
}

// Replaces `out` with the ranges to draw. Without `detail`, small parts keep all their facings and
// rounds use tier 0.
void StaticGeometry::Visible(const Frustum& frustum, Vec3 eye, std::vector<IndexRange>& out,
                             DetailTier* detail) const {
  out.clear();
  std::vector<char> inView(_clusters.size());
  std::vector<char> smallForm(_clusters.size());
  std::vector<float> reach(_clusters.size());
  for (std::size_t c = 0; c < _clusters.size(); ++c) {
    const Cluster& cluster = _clusters[c];
    inView[c] = frustum.ContainsBox(cluster.min, cluster.max) ? 1 : 0;
    const float distance = glm::distance(eye, cluster.center);
    // No point of the cluster's box is farther from the eye than this.
    reach[c] = distance + cluster.radius;
    if (inView[c] && detail != nullptr && cluster.smallKey != nullptr) {
      const float pixels = detail->PixelsInBox(cluster.smallSize, cluster.smallMin, cluster.smallMax);
      smallForm[c] = detail->SmallFor(*cluster.smallKey, pixels) ? 1 : 0;
    }
  }
  // Nearest first: what lies behind then fails the depth test instead of being drawn over.
  std::vector<float> gap(_clusters.size());
  for (std::size_t c = 0; c < _clusters.size(); ++c) {
    // Per axis, how far the eye is outside the box, and 0 within its span. With the box from 0 to
    // 2 and the eye at 5, that is max(0 - 5, 5 - 2) = 3.
    const Vec3 outside = glm::max(glm::max(_clusters[c].min - eye, eye - _clusters[c].max), Vec3(0.0f));
    gap[c] = glm::length(outside);
  }
  std::vector<std::pair<float, IndexRange>> drawn;
  for (const Facing& facing : _facings) {
    if (!inView[facing.cluster]) continue;
    // Every triangle faces away when the eye lies behind all of their planes.
    if (facing.axis != Vec3(0.0f) &&
        glm::dot(facing.axis, eye) + facing.slack * reach[facing.cluster] <= facing.nearest) {
      continue;
    }
    if (facing.small && smallForm[facing.cluster] && Grazing(facing, _clusters[facing.cluster], eye))
      continue;
    drawn.push_back({gap[facing.cluster], facing.range});
  }
  // Stable, so that clusters at equal distance, such as several around the eye, keep the merge's
  // order and their neighbouring ranges can still join.
  std::stable_sort(drawn.begin(), drawn.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : drawn) Append(entry.second, out);
  VisibleRounds(frustum, detail, out);
}

void StaticGeometry::VisibleRounds(const Frustum& frustum, DetailTier* detail,
                                   std::vector<IndexRange>& out) const {
  if (_rounds.empty()) return;
  std::vector<int> tiers(_rounds.size(), -1);  // -1: not in view
  for (std::size_t r = 0; r < _rounds.size(); ++r) {
    const Round& round = _rounds[r];
    if (!frustum.ContainsSphere(round.center, round.radius)) continue;
    // Asked once per member in view, and kept for the passes below.
    tiers[r] = detail ? detail->TierOf(*round.renderer, round.model) : 0;
  }
  // Follows the order MergeRounds wrote them in, so members side by side at one tier become a
  // single range.
  for (int tier = 0; tier < Mesh::kDetailTiers; ++tier) {
    for (std::size_t r = 0; r < _rounds.size(); ++r) {
      if (tiers[r] == tier) Append(_rounds[r].tiers[static_cast<std::size_t>(tier)], out);
    }
  }
}

// True when the small parts' faces of this set are seen so nearly edge-on that Visible may drop
// them.
bool StaticGeometry::Grazing(const Facing& facing, const Cluster& cluster, Vec3 eye) {
  if (facing.axis == Vec3(0.0f)) return false;
  // The most the cosine between the axis and the way to the eye can be over the small parts' box:
  // the most the eye can lie in front of a point of the box, over the least distance to the box.
  const Vec3 outside = glm::max(glm::max(cluster.smallMin - eye, eye - cluster.smallMax), Vec3(0.0f));
  const float room = glm::length(outside);
  // With the eye inside the box there is no least distance to divide by, so the set stays.
  if (room <= 0.0f) return false;
  // Picks the box corner lowest along the axis: the minimum where the axis is positive, the
  // maximum where it is negative. Components where the axis is 0 do not affect the dot product.
  const Vec3 farthestBack = glm::mix(cluster.smallMax, cluster.smallMin, glm::step(0.0f, facing.axis));
  const float along = glm::dot(facing.axis, eye - farthestBack) + facing.slack * room;
  // Compares the cosine without dividing. For upward faces in a box from y = 0 to 1, with the eye
  // at y = 1.2 and 10 away sideways, along is 1.2 and room about 10, a bound of about 0.12.
  return along < kGrazing * room;
}

// Joins a range to the last one when it starts where that one ends, which saves a draw range: {0,
// 30} then {30, 12} gives {0, 42}, while {60, 6} after that starts a new entry.
void StaticGeometry::Append(IndexRange range, std::vector<IndexRange>& out) {
  if (range.count == 0) return;
  if (!out.empty() && out.back().first + out.back().count == range.first) {
    out.back().count += range.count;
  } else {
    out.push_back(range);
  }
}

}  // namespace platform
