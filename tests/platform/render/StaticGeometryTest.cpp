// What the renderers merge into one draw, what they draw on their own, and what they leave out as
// unseen, checked through the null renderer's frame (no GL context needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "platform/core/GameObject.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneBatches.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Screen.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

class StaticGeometryTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    RenderSettings::Reset();
    Screen::Reset();
    GameObject& eye = GameObject::Create("Camera");
    eye.GetTransform().SetPosition({0, 2, -10});  // looking along +z
    camera = &eye.AddComponent<Camera>();
  }

  MeshRenderer& Add(PrimitiveKind kind, Vec3 position, Transform* parent = nullptr,
                    Color color = Color{1.0f}) {
    GameObject& object = GameObject::Create("Thing");
    if (parent) object.GetTransform().SetParent(parent, false);
    object.GetTransform().SetLocalPosition(position);
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.primitive = kind;
    renderer.color = color;
    return renderer;
  }

  const FrameStats& Frame() {
    renderer.RenderFrame();
    return renderer.Stats();
  }

  Camera* camera = nullptr;
  NullRenderer renderer;
};

TEST_F(StaticGeometryTest, WhatStaysPutIsOneDrawAndWhatChangesIsDrawnOnItsOwn) {
  Transform& stand = GameObject::Create("Stand").GetTransform();
  std::vector<MeshRenderer*> seats;
  for (int i = 0; i < 30; ++i) {
    seats.push_back(&Add(PrimitiveKind::Box, {(i % 10) * 0.6f - 3, i / 10 * 0.6f, 8}, &stand));
  }
  for (int i = 0; i < 5; ++i) Add(PrimitiveKind::Sphere, {i - 2.0f, 0, 4});
  Add(PrimitiveKind::Box, {0, 1, 2}, nullptr, {1, 1, 1, 0.5f});  // glass: never merged

  FrameStats stats = Frame();
  EXPECT_EQ(stats.mergedRenderers, 35u);
  EXPECT_EQ(stats.sceneDrawCalls, 2) << "the merged scenery, the glass";
  EXPECT_EQ(stats.meshInstances, 36u);
  EXPECT_EQ(Frame().merges, 1u) << "nothing changed: nothing merged again";

  seats[0]->GetTransform().SetLocalPosition({-3, 0, 7});
  stats = Frame();
  EXPECT_EQ(stats.mergedRenderers, 34u) << "the seat that moved";
  EXPECT_EQ(stats.sceneDrawCalls, 3) << "merged, the moved seat, the glass";
  EXPECT_EQ(Frame().mergedRenderers, 34u) << "once moved, it is drawn on its own for good";

  seats[1]->SetColor({1, 0, 0, 1});
  EXPECT_EQ(Frame().mergedRenderers, 33u) << "a seat that changed colour";
  seats[2]->GetGameObject().SetActive(false);
  EXPECT_EQ(Frame().mergedRenderers, 32u) << "a hidden seat";
  seats[2]->GetGameObject().SetActive(true);
  EXPECT_EQ(Frame().mergedRenderers, 33u) << "shown again, merged again";
  Destroy(seats[3]->GetGameObject());
  Step();
  EXPECT_EQ(Frame().mergedRenderers, 32u) << "a destroyed seat";

  const std::size_t merges = Frame().merges;
  RenderSettings::Current().ambientColor = {0.2f, 0.2f, 0.2f, 1.0f};
  stats = Frame();
  EXPECT_EQ(stats.merges, merges + 1) << "the light is in the merged colours";
  EXPECT_EQ(stats.mergedRenderers, 32u);

  stand.SetLocalPosition({0, 0, 1});
  EXPECT_EQ(Frame().mergedRenderers, 5u) << "every seat moved with its stand; the spheres stay";
}

TEST_F(StaticGeometryTest, WhatTheCameraCannotSeeIsLeftOut) {
  // A row of boxes in front, a moving ball in front, one behind the camera, one far to the side.
  for (int i = 0; i < 8; ++i) Add(PrimitiveKind::Box, {i - 4.0f, 0, 6});
  MeshRenderer& front = Add(PrimitiveKind::Sphere, {0, 1, 2});
  MeshRenderer& behind = Add(PrimitiveKind::Sphere, {0, 1, -20});
  MeshRenderer& aside = Add(PrimitiveKind::Sphere, {80, 1, 2});
  StaticGeometry statics;
  SceneBatches::Build(*camera, statics, Screen::Aspect());  // everything is merged at first sight
  for (MeshRenderer* ball : {&front, &behind, &aside}) {
    ball->GetTransform().SetLocalPosition(ball->GetTransform().LocalPosition() + Vec3(0.1f, 0, 0));
  }
  const SceneBatches moving = SceneBatches::Build(*camera, statics, Screen::Aspect());
  ASSERT_EQ(moving.opaque.size(), 1u);
  EXPECT_EQ(moving.opaque[0].instances.size(), 1u) << "only the ball in front is drawn";
  EXPECT_EQ(moving.opaque[0].instances[0].model[3].x, front.GetTransform().Position().x);

  // Of the merged boxes only the faces that can face the eye are drawn: no backs, no bottoms.
  std::size_t drawn = 0;
  for (const IndexRange& range : moving.staticRanges) drawn += range.count;
  EXPECT_GT(drawn, 0u);
  EXPECT_LT(drawn, statics.IndexCount());

  // Turned away from the boxes, the camera draws none of them.
  camera->GetTransform().SetEulerAngles({0, 180, 0});
  EXPECT_TRUE(SceneBatches::Build(*camera, statics, Screen::Aspect()).staticRanges.empty());
}

TEST_F(StaticGeometryTest, AnUndersideRestingOnABoxIsNotMerged) {
  // Two spectators, a body and a head each: the first head just above its body (only a sliver of
  // a gap), the second well above it; a body standing on a wider box; a head turned off the axes.
  Transform& stand = GameObject::Create("Stand").GetTransform();
  auto box = [&](Vec3 position, Vec3 scale, Vec3 euler = Vec3(0.0f)) {
    MeshRenderer& part = Add(PrimitiveKind::Box, position, &stand);
    part.GetTransform().SetLocalScale(scale);
    part.GetTransform().SetLocalEulerAngles(euler);
  };
  const Vec3 body{0.6f, 0.6f, 0.4f}, head{0.32f, 0.34f, 0.32f};
  box({-3, 0, 6}, body);
  box({-3, 0.3f + 0.03f + 0.17f, 6}, head);  // resting: its underside is left out
  box({0, 0, 6}, body);
  box({0, 0.3f + 0.2f + 0.17f, 6}, head);  // room beneath: kept
  box({3, 0, 6}, {2, 0.4f, 2});
  box({3, 0.2f + 0.3f, 6}, body);  // on a wider box: left out
  box({-6, 0.2f + 0.3f, 6}, body);
  box({-6, 0.2f + 0.3f + 0.03f + 0.17f, 6}, head, {0, 0, 30});  // turned: kept
  box({-6, 0, 6}, {2, 0.4f, 2});  // comes after the body on it: the body keeps its underside

  StaticGeometry statics;
  SceneBatches::Build(*camera, statics, Screen::Aspect());
  EXPECT_EQ(statics.MergedRenderers(), 9u);
  EXPECT_EQ(statics.IndexCount(), 9u * 36u - 2u * 6u) << "two undersides of two triangles each";
}

// Nearest first, wherever the eye is: hidden pixels then fail the depth test instead of being drawn
// over. Two rows of boxes, the far one merged first; seen from the other side, the order turns.
TEST_F(StaticGeometryTest, NearerSceneryIsDrawnFirst) {
  Transform& far = GameObject::Create("Far").GetTransform();
  Transform& near = GameObject::Create("Near").GetTransform();
  for (int i = 0; i < 4; ++i) Add(PrimitiveKind::Box, {i - 2.0f, 0, 30}, &far);
  for (int i = 0; i < 4; ++i) Add(PrimitiveKind::Box, {i - 2.0f, 0, 5}, &near);
  StaticGeometry statics;
  const auto firstRangeStart = [&] {
    const SceneBatches scene = SceneBatches::Build(*camera, statics, Screen::Aspect());
    EXPECT_GE(scene.staticRanges.size(), 2u);
    return scene.staticRanges.empty() ? 0u : scene.staticRanges.front().first;
  };
  const std::uint32_t fromFront = firstRangeStart();
  EXPECT_GT(fromFront, 0u) << "the near row, merged second, comes first";
  camera->GetTransform().SetPosition({0, 2, 45});
  camera->GetTransform().SetEulerAngles({0, 180, 0});
  EXPECT_EQ(firstRangeStart(), 0u) << "from behind, the far row is the near one";
}

// A level played again: its scenery is made anew where the last one was destroyed, and what is new
// must be merged, whatever the renderers it replaces did (here: one moved, so was drawn on its own).
TEST_F(StaticGeometryTest, SceneryMadeAgainIsMergedAgain) {
  StaticGeometry statics;
  for (int play = 0; play < 20; ++play) {
    SCOPED_TRACE("play " + std::to_string(play));
    GameObject& level = GameObject::Create("Level");
    std::vector<MeshRenderer*> parts;
    for (int i = 0; i < 12; ++i)
      parts.push_back(&Add(PrimitiveKind::Box, {i - 6.0f, 0, 6}, &level.GetTransform()));
    SceneBatches::Build(*camera, statics, Screen::Aspect());
    EXPECT_EQ(statics.MergedRenderers(), 12u);
    for (int i = 0; i < 12; i += 3) parts[i]->GetTransform().SetLocalPosition({i - 6.0f, 1, 6});
    SceneBatches::Build(*camera, statics, Screen::Aspect());
    EXPECT_EQ(statics.MergedRenderers(), 8u);
    Destroy(level);
    Step();
  }
}

// What a renderer's buffers would receive: the sizes once per merge, then the pieces, each element
// counted as it is written.
class RecordingSink final : public StaticGeometrySink {
 public:
  void Begin(std::size_t vertices, std::size_t mostIndices) override {
    ++begins;
    this->vertices.assign(vertices, {});
    indices.assign(mostIndices, 0);
    vertexWrites.assign(vertices, 0);
    indexWrites.assign(mostIndices, 0);
    largestPieceBytes = 0;
  }
  void WriteVertices(std::size_t first, std::span<const StaticVertex> piece) override {
    ASSERT_LE(first + piece.size(), vertices.size());
    std::copy(piece.begin(), piece.end(), vertices.begin() + static_cast<std::ptrdiff_t>(first));
    for (std::size_t i = 0; i < piece.size(); ++i) ++vertexWrites[first + i];
    largestPieceBytes = std::max(largestPieceBytes, piece.size_bytes());
  }
  void WriteIndices(std::size_t first, std::span<const std::uint32_t> piece) override {
    ASSERT_LE(first + piece.size(), indices.size());
    std::copy(piece.begin(), piece.end(), indices.begin() + static_cast<std::ptrdiff_t>(first));
    for (std::size_t i = 0; i < piece.size(); ++i) ++indexWrites[first + i];
    largestPieceBytes = std::max(largestPieceBytes, piece.size_bytes());
  }

  int begins = 0;
  std::vector<StaticVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<int> vertexWrites, indexWrites;
  std::size_t largestPieceBytes = 0;
};

// The merged geometry goes to the renderer's buffers in pieces, never whole, and lands in its place:
// every vertex and kept index written exactly once, every drawn triangle inside the part it came from,
// and the same ranges drawn as without a sink (the null renderer's merge).
TEST_F(StaticGeometryTest, TheMergedSceneryReachesItsBuffersPieceByPieceInItsPlace) {
  std::vector<const MeshRenderer*> parts;
  Transform& stand = GameObject::Create("Stand").GetTransform();
  for (int i = 0; i < 900; ++i) {  // a crowd: bodies with heads resting on them (undersides left out)
    const Vec3 seat{(i % 30) * 1.2f - 18.0f, (i / 30) * 1.5f, 20.0f + (i / 30) * 1.0f};
    MeshRenderer& body = Add(PrimitiveKind::Box, seat, &stand, {0.2f, 0.4f, 0.8f, 1.0f});
    body.GetTransform().SetLocalScale({0.6f, 0.8f, 0.4f});
    MeshRenderer& head = Add(PrimitiveKind::Box, seat + Vec3{0, 0.6f, 0}, &stand, {0.9f, 0.7f, 0.6f, 1.0f});
    head.GetTransform().SetLocalScale({0.3f, 0.4f, 0.3f});
    parts.push_back(&body);
    parts.push_back(&head);
  }
  for (int i = 0; i < 6; ++i) parts.push_back(&Add(PrimitiveKind::Sphere, {i * 2.0f - 5.0f, 0, 6}));

  RecordingSink sink;
  StaticGeometry statics;
  statics.SetSink(&sink);
  StaticGeometry headless;
  for (int merge = 1; merge <= 2; ++merge) {
    SCOPED_TRACE("merge " + std::to_string(merge));
    const SceneBatches scene = SceneBatches::Build(*camera, statics, Screen::Aspect());
    const SceneBatches unsunk = SceneBatches::Build(*camera, headless, Screen::Aspect());
    EXPECT_EQ(sink.begins, merge);
    ASSERT_EQ(statics.MergedRenderers(), parts.size());
    ASSERT_EQ(sink.vertices.size(), statics.VertexCount());
    EXPECT_LT(statics.IndexCount(), sink.indices.size()) << "the heads' undersides are left out";
    EXPECT_TRUE(
        std::all_of(sink.vertexWrites.begin(), sink.vertexWrites.end(), [](int n) { return n == 1; }));
    for (std::size_t i = 0; i < sink.indices.size(); ++i) {
      ASSERT_EQ(sink.indexWrites[i], i < statics.IndexCount() ? 1 : 0) << "index " << i;
    }
    const std::size_t wholeBytes =
        statics.VertexCount() * sizeof(StaticVertex) + statics.IndexCount() * sizeof(std::uint32_t);
    EXPECT_LT(sink.largestPieceBytes * 4, wholeBytes) << "never held whole";

    ASSERT_FALSE(scene.staticRanges.empty());
    ASSERT_EQ(scene.staticRanges.size(), unsunk.staticRanges.size());
    for (std::size_t r = 0; r < scene.staticRanges.size(); ++r) {
      EXPECT_EQ(scene.staticRanges[r].first, unsunk.staticRanges[r].first);
      EXPECT_EQ(scene.staticRanges[r].count, unsunk.staticRanges[r].count);
    }
    std::size_t drawn = 0;
    for (const IndexRange& range : scene.staticRanges) {
      ASSERT_LE(range.first + range.count, statics.IndexCount());
      for (std::uint32_t i = range.first; i + 2 < range.first + range.count; i += 3, ++drawn) {
        const Vec3 a = sink.vertices.at(sink.indices[i]).position,
                   b = sink.vertices.at(sink.indices[i + 1]).position,
                   c = sink.vertices.at(sink.indices[i + 2]).position;
        const Vec3 lo = glm::min(a, glm::min(b, c)), hi = glm::max(a, glm::max(b, c));
        const bool inOnePart = std::any_of(parts.begin(), parts.end(), [&](const MeshRenderer* part) {
          const Mat4 model = part->GetTransform().LocalToWorld();
          const Mesh& mesh = *part->ResolvedMeshPointer();
          const Vec3 min = Vec3(model * Vec4(mesh.BoundsMin(), 1.0f)) - Vec3(1e-4f);
          const Vec3 max = Vec3(model * Vec4(mesh.BoundsMax(), 1.0f)) + Vec3(1e-4f);
          return glm::all(glm::greaterThanEqual(lo, min)) && glm::all(glm::lessThanEqual(hi, max));
        });
        ASSERT_TRUE(inOnePart) << "triangle at index " << i;
        ASSERT_GT(glm::length(glm::cross(b - a, c - a)), 0.0f) << "triangle at index " << i;
      }
    }
    EXPECT_GT(drawn, 1000u);
    RenderSettings::Current().ambientColor = {0.3f, 0.3f, 0.3f, 1.0f};  // merged anew next time
  }
}

}  // namespace
}  // namespace platform
