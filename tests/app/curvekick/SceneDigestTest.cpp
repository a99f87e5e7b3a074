/*
 * Checks that a scene's digest depends on its content alone: the same scene built twice gives the
 * same number, and each listed change gives another. The fixture rebuilds a two-object scene from
 * scratch, lets a callback alter it, and takes the digest at once without running a frame. Every
 * comparison is therefore between two complete builds.
 */
#include "app/SceneDigest.h"

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "tests/support/EngineFixture.h"

using curvekick::SceneDigest;
using platform::GameObject;

namespace {

class SceneDigestTest : public ck::test::EngineFixture {
 protected:
  // Two objects, the second a child of the first.
  std::uint64_t BuildAndDigest(void (*change)(GameObject& root, GameObject& child) = nullptr) {
    // Without the reset the objects of earlier builds would pile up and each digest would cover a
    // larger scene.
    platform::Engine::Reset();
    GameObject& root = GameObject::Create("Ball");
    root.GetTransform().SetPosition({1.0f, 0.5f, -3.0f});
    GameObject& child = GameObject::Create("Shadow", &root.GetTransform());
    child.GetTransform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    if (change) change(root, child);
    return SceneDigest::Compute();
  }
};

}  // namespace

TEST_F(SceneDigestTest, SameSceneSameDigestAndEveryTrackedChangeShows) {
  const std::uint64_t base = BuildAndDigest();
  EXPECT_EQ(BuildAndDigest(), base);
  // A 64-bit value takes 64 / 4 = 16 hex digits, so the text must keep its leading zeros.
  EXPECT_EQ(SceneDigest::ToText(base).size(), 16u);

  using Change = void (*)(GameObject&, GameObject&);
  // These lambdas capture nothing, which is what lets them convert to the plain function pointer
  // BuildAndDigest takes.
  const std::pair<const char*, Change> changes[] = {
      {"a moved root",
       [](GameObject& r, GameObject&) {
         // Only z moves, by 0.0001, so a digest that rounded positions coarsely would miss it.
         r.GetTransform().SetPosition({1.0f, 0.5f, -3.0001f});
       }},
      {"a turned child",
       [](GameObject&, GameObject& c) {
         c.GetTransform().SetLocalEulerAngles({0, 91, 0});
       }},
      {"a scaled child",
       [](GameObject&, GameObject& c) {
         c.GetTransform().SetLocalScale({2, 1, 1});
       }},
      {"a hidden root", [](GameObject& r, GameObject&) { r.SetActive(false); }},
      {"a renamed child", [](GameObject&, GameObject& c) { c.SetName("Shade"); }},
      {"one object more", [](GameObject&, GameObject&) { GameObject::Create("Extra"); }},
  };
  for (const auto& [what, change] : changes) EXPECT_NE(BuildAndDigest(change), base) << what;
}

TEST_F(SceneDigestTest, DestroyedObjectsNoLongerCount) {
  const std::uint64_t base = BuildAndDigest();
  const std::uint64_t withDestroyed = BuildAndDigest([](GameObject&, GameObject&) {
    // The digest is computed right after this callback, before any frame could remove the object,
    // so it has to pass over objects marked as destroyed.
    platform::Destroy(GameObject::Create("Gone"));  // still in memory until the frame ends
  });
  EXPECT_EQ(withDestroyed, base);
}
