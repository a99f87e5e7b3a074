// The scenery that stays put, merged into one buffer of world-space triangles so that a whole stadium
// is drawn in one call.
//
// Which renderers: every opaque one whose world pose, mesh, colour and material have not changed since
// it was merged. Nothing is declared static: the first frame that sees a renderer merges it, and a
// renderer that later moves (any transform up its chain changes, see Transform::PoseStamp) or changes
// colour, mesh or material leaves the merged geometry for good and is drawn on its own from then on;
// one that is hidden or destroyed leaves it too. Any such change, a newly shown renderer or a change
// of the scene's light merges everything anew in that frame, so what is drawn is always exactly the
// scene as it stands.
//
// The merged vertices carry their colour with the scene's light already applied (the faces are flat,
// so lighting a vertex is lighting its face), which is what the lit shader computes per pixel.
//
// Culling: the triangles are kept in clusters (up to kClusterRenderers renderers of one parent,
// in the order they were enabled, which for generated scenery is the order they stand in), and a
// cluster's triangles are sorted by the way they face: the six axis directions and the rest. Each
// frame, a cluster outside the view volume is skipped, and so is every axis-facing set whose
// triangles all face away from the eye (the back faces of a stand's boxes, about half of them). The
// remaining index ranges go nearest cluster first (what is hidden behind then fails the depth test
// rather than being filled and drawn over: the sky behind the stands comes last), are joined where
// they touch and drawn in one multi-draw.
//
// Small parts (no more than kSmallPart across: a spectator's body, head or arm) keep their own
// facing sets. When a cluster's small parts are only a few render pixels across (DetailTier::SmallFor),
// the sets that can face the eye only at a grazing angle (cosine below kGrazing anywhere in the
// cluster) are left out too: such a face is then a sliver a pixel or two wide, and the crowd of a
// stand is most of the merged scenery's triangles. The lower the render scale, the more clusters do so.
//
// Undersides that rest: a small part's downward faces are not merged at all when they lie on the top
// of an axis-aligned box merged before it in the same cluster (at most kRestGap above it, or inside
// it) and that box reaches under the whole face, as a spectator's head sits on his body. Such a face
// can only be seen through that gap: in the stands, a line of a pixel or less at the neck.
//
// Round primitives (see Mesh::PrimitiveTier) are merged apart from the clusters, once at every detail
// tier, tier after tier; each frame, one in the view volume adds the range of the tier its size in the
// render target asks for (DetailTier), so the merged scenery is never merged again for a change of
// size, and round ones drawn at the same tier join into one range.
//
// The merged geometry is never held whole on the CPU: a merge counts it first, hands the sizes to its
// sink (StaticGeometrySink, the renderer's GPU buffers), and then writes it there piece by piece from
// small scratch buffers it reuses. What stays here is only what culling needs (clusters, facing sets,
// round primitives and their ranges). Without a sink (the null renderer) the pieces go nowhere.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/DetailTier.h"
#include "platform/render/Frustum.h"
#include "platform/scene3d/MeshRenderer.h"

namespace platform {

struct RenderSettings;
class Transform;

struct StaticVertex {
  Vec3 position{0.0f};
  std::uint8_t color[4] = {255, 255, 255, 255};  // lit, as the lit shader would colour the face
};

struct IndexRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// Where a merge writes its geometry. Begin comes once per merge with the number of vertices and the
// most indices it will write (triangles that draw nothing are left out, so it may write fewer: see
// StaticGeometry::IndexCount); every vertex and every index it keeps is then written exactly once, at
// its place. The spans live only for the call.
class StaticGeometrySink {
 public:
  virtual ~StaticGeometrySink() = default;
  virtual void Begin(std::size_t vertices, std::size_t mostIndices) = 0;
  virtual void WriteVertices(std::size_t first, std::span<const StaticVertex> vertices) = 0;
  virtual void WriteIndices(std::size_t first, std::span<const std::uint32_t> indices) = 0;
};

class StaticGeometry {
 public:
  static constexpr std::size_t kClusterRenderers = 8;
  static constexpr float kSmallPart = 1.0f;  // world units, the largest side of a small part
  static constexpr float kGrazing = 0.5f;
  static constexpr float kRestGap = 0.05f;  // world units: a small part this close above a box rests on it

  StaticGeometry();
  ~StaticGeometry();
  StaticGeometry(const StaticGeometry&) = delete;
  StaticGeometry& operator=(const StaticGeometry&) = delete;

  // Takes this frame's enabled renderers: the merged ones that are unchanged stay merged, every other
  // one that can be drawn is appended to `loose` for the caller to draw on its own. Merges anew when
  // anything merged changed or something mergeable appeared.
  void Update(const std::vector<MeshRenderer*>& renderers, const RenderSettings& light,
              std::vector<const MeshRenderer*>& loose);

  // This frame's index ranges: clusters in the view volume, nearest to the eye first, without the
  // sets that face away from it, then the round primitives in it at the tier `detail` picks (the
  // finest without one); ranges that touch are joined.
  void Visible(const Frustum& frustum, Vec3 eye, std::vector<IndexRange>& out,
               DetailTier* detail = nullptr) const;

  // Where the merges from now on write their geometry (none: it is dropped); not owned.
  void SetSink(StaticGeometrySink* sink) { _sink = sink; }

  // True after a merge until the caller has seen it (GeometryTaken).
  bool Changed() const { return _changed; }
  void GeometryTaken() { _changed = false; }

  std::size_t MergedRenderers() const { return _members.size(); }
  std::size_t VertexCount() const { return _vertexCount; }
  std::size_t IndexCount() const { return _indexCount; }
  // How many times the geometry was merged since this object was made.
  std::size_t Merges() const { return _merges; }

 private:
  struct Member {
    const MeshRenderer* renderer = nullptr;
    std::uint64_t meshId = 0;
    Color color{1.0f};
    MaterialKind material = MaterialKind::Lit;
  };

  struct Slot {
    std::uint64_t frame = 0;
    std::int64_t member = -1;  // in _members, while merged
    bool changes = false;      // left the merged geometry by changing: drawn on its own for good
  };

  // The triangles of one cluster that face one way.
  struct Facing {
    IndexRange range;
    std::uint32_t cluster = 0;
    Vec3 axis{0.0f};       // zero for the triangles facing no axis direction (never culled by facing)
    float nearest = 0.0f;  // the least dot(axis, p) over the triangles' planes
    float slack = 0.0f;    // the most any triangle's normal strays from the axis
    bool small = false;    // the triangles of small parts
  };

  struct Cluster {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 center{0.0f};
    float radius = 0.0f;
    const MeshRenderer* smallKey = nullptr;            // its first small part: the key of its small form
    float smallSize = 0.0f;                            // its largest small part's largest side
    Vec3 smallMin{std::numeric_limits<float>::max()};  // the box around its small parts
    Vec3 smallMax{-std::numeric_limits<float>::max()};
  };

  // A merged round primitive: where it is, and its triangles at each tier.
  struct Round {
    const MeshRenderer* renderer = nullptr;
    Mat4 model{1.0f};
    Vec3 center{0.0f};
    float radius = 0.0f;
    std::array<IndexRange, Mesh::kDetailTiers> tiers{};
  };

  // A mesh with the vertices its flat triangles share merged: a box face is four vertices, not six.
  struct Welded {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
  };

  struct Box {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
  };

  bool Mergeable(const MeshRenderer& renderer, const Mesh& mesh) const;
  // Whether the merged part whose placed vertices start at `placed` is a box primitive with its faces
  // on the axes (a solid that fills its bounds).
  static bool IsAxisBox(const MeshRenderer& renderer, const Welded& welded, const StaticVertex* placed);
  // Whether a downward triangle lies on the top of one of `boxes` (or at most kRestGap above it, or
  // inside it) with the box reaching under all of it: then nothing can see it but through that gap.
  static bool RestsOnBox(Vec3 a, Vec3 b, Vec3 c, const std::vector<Box>& boxes);
  void Merge(const std::vector<MeshRenderer*>& renderers, const RenderSettings& light,
             std::vector<const MeshRenderer*>& loose);
  struct Output;  // the merge's pieces on their way to the sink
  void MergeRounds(const std::vector<const MeshRenderer*>& rounds, Vec3 toLight, Vec3 lightColor,
                   Vec3 ambient, std::vector<std::uint64_t>& usedMeshes, Output& out);
  void VisibleRounds(const Frustum& frustum, DetailTier* detail, std::vector<IndexRange>& out) const;
  static void Append(IndexRange range, std::vector<IndexRange>& out);
  // Whether the facing set's triangles can face `eye` only at a grazing angle.
  static bool Grazing(const Facing& facing, const Cluster& cluster, Vec3 eye);
  const Welded& WeldedOf(const Mesh& mesh);

  // By MeshRenderer::Serial, not by address: a renderer made in a destroyed one's place is new here
  // (keyed by address, it took over the old one's slot and, if that one had moved, was never merged).
  std::unordered_map<std::uint64_t, Slot> _slots;
  std::vector<Member> _members;
  std::vector<Cluster> _clusters;
  std::vector<Facing> _facings;
  std::vector<Round> _rounds;
  std::unordered_map<std::uint64_t, Welded> _welded;
  StaticGeometrySink* _sink = nullptr;
  std::size_t _vertexCount = 0;
  std::size_t _indexCount = 0;
  std::uint64_t _mergedAt = 0;  // the pose clock when last merged
  Vec3 _light[3]{};             // direction, colour and ambient when last merged
  std::uint64_t _frame = 0;
  std::size_t _merges = 0;
  bool _changed = false;
};

}  // namespace platform
