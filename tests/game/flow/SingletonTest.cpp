/*
 * Checks how the one shared instance of a component type is found, created, replaced and given up,
 * using a small component derived from the singleton template. A lookup first takes a component
 * already in the scene and otherwise makes an object for it; a second component is removed as it
 * is added. The instance and the quitting flag belong to the class and outlive a single lookup, so
 * the last test checks that an engine reset clears both.
 */
#include "game/common/Singleton.h"

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "tests/support/EngineFixture.h"

namespace {

class Counter : public Singleton<Counter> {
 public:
  int awakeCount = 0;

 protected:
  void Awake() override {
    Singleton<Counter>::Awake();
    // The base call may just have removed this component as a duplicate, so the count rises only
    // for one that survived it.
    if (IsAlive() && !DestroyBegun()) ++awakeCount;
  }
};

class SingletonTest : public ck::test::EngineFixture {};

TEST_F(SingletonTest, FindsTheSceneInstanceBeforeCreatingOne) {
  auto& object = platform::GameObject::Create("Holder");
  Counter& placed = object.AddComponent<Counter>();
  EXPECT_EQ(Singleton<Counter>::instance(), &placed);
}

TEST_F(SingletonTest, CreatesAnObjectNamedAfterTheTypeWhenNoneExists) {
  Counter* created = Singleton<Counter>::instance();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->GetGameObject().Name(), "Counter");
  EXPECT_EQ(Singleton<Counter>::instance(), created);
}

TEST_F(SingletonTest, SecondComponentIsRemovedWithAnError) {
  auto& first = platform::GameObject::Create("First").AddComponent<Counter>();
  // The capture opens before the second component is added, because the removal and its error
  // happen inside that call.
  platform::LogCapture log;
  auto& secondObject = platform::GameObject::Create("Second");
  secondObject.AddComponent<Counter>();
  EXPECT_FALSE(secondObject.IsAlive());
  EXPECT_EQ(Singleton<Counter>::instance(), &first);
  std::string expected = "Instance of " + Singleton<Counter>::FullTypeName() +
                         " already exists, removing Second (" + Singleton<Counter>::FullTypeName() + ")";
  EXPECT_TRUE(log.Contains(platform::LogChannel::Error, expected));
}

TEST_F(SingletonTest, DestroyedInstanceIsReplacedOnNextUse) {
  Counter* first = Singleton<Counter>::instance();
  platform::Destroy(first->GetGameObject());
  Step();
  Counter* second = Singleton<Counter>::instance();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsAlive());
}

TEST_F(SingletonTest, NothingIsCreatedOnceQuittingBegan) {
  Counter* first = Singleton<Counter>::instance();
  platform::Engine::RaiseQuit();
  Step();
  EXPECT_TRUE(Singleton<Counter>::IsQuitting());
  // With the instance gone, a lookup would normally make a new one, as the test above shows; null
  // here proves that quitting prevents it.
  platform::Destroy(first->GetGameObject());
  EXPECT_EQ(Singleton<Counter>::instance(), nullptr);
}

TEST_F(SingletonTest, EngineResetClearsTheClassState) {
  Singleton<Counter>::instance();
  platform::Engine::RaiseQuit();
  Step();
  platform::Engine::Reset();
  EXPECT_FALSE(Singleton<Counter>::IsQuitting());
  EXPECT_FALSE(Singleton<Counter>::HasInstance());
}

}  // namespace
