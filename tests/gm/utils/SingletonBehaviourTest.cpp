/*
 * Checks that one instance of a singleton component survives, whichever way it is first reached. A
 * host can become the instance when it awakes, or earlier, when another component asks for it
 * through Instance(); later hosts then destroy their own objects. The test components record what
 * happened in static members, which the fixture clears before each test because they outlive the
 * scene.
 */
#include "gm/utils/SingletonBehaviour.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace singleton_test {

// Shaped like the client's host component: the singleton is over the base, the scene holds a subclass.
class HostBase : public ZintarUtils::SingletonBehaviour<HostBase> {
 public:
  // Holds plain pointers that stay here after their objects are destroyed, so entries may be
  // compared and counted but not dereferenced without knowing the host is alive.
  static inline std::vector<HostBase*> awoken;

 protected:
  void OnAwake() override { awoken.push_back(this); }
};

class Host final : public HostBase {
 public:
  static inline int subclassAwakes = 0;

 protected:
  void OnAwake() override {
    ++subclassAwakes;
    // The base override does the recording; without this call the awoken list would stay empty for
    // every Host.
    HostBase::OnAwake();
  }
};

// Reads the instance from its own Awake, before the host of the same scene file has awoken.
class EarlyReader final : public platform::Component {
 public:
  static inline HostBase* seen = nullptr;

 protected:
  // Keeps what the lookup returned at that moment, so the test can compare it with the instance
  // after loading.
  void Awake() override { seen = HostBase::Instance(); }
};

}  // namespace singleton_test

using singleton_test::EarlyReader;
using singleton_test::Host;
using singleton_test::HostBase;

class SingletonBehaviourTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    HostBase::awoken.clear();
    Host::subclassAwakes = 0;
    EarlyReader::seen = nullptr;
  }
  void TearDown() override {
    platform::SceneManager::Reset();
    EngineFixture::TearDown();
  }
};

TEST_F(SingletonBehaviourTest, SecondInstanceDestroysItsOwnObjectAndTheFirstStays) {
  auto& first = platform::GameObject::Create("GM");
  Host& kept = first.AddComponent<Host>();
  auto& second = platform::GameObject::Create("GM (2)");
  second.AddComponent<Host>();

  EXPECT_TRUE(first.IsAlive());
  EXPECT_FALSE(second.IsAlive()) << "the duplicate removes its scene object when it is created";
  EXPECT_EQ(HostBase::Instance(), &kept);
  EXPECT_EQ(HostBase::awoken, std::vector<HostBase*>{&kept}) << "OnAwake runs once, on the survivor";
  EXPECT_EQ(Host::subclassAwakes, 1) << "the subclass's OnAwake is the one called";
  Step();
  EXPECT_EQ(HostBase::Instance(), &kept);
}

TEST_F(SingletonBehaviourTest, InASceneFileTheFirstReaderInitializesTheInstanceAndLaterHostsGo) {
  // A static local runs its initializer once per process, so repeating the test does not register
  // the types again.
  static const bool registered = [] {
    platform::ComponentRegistry::Register<EarlyReader>("EarlyReader", {});
    platform::ComponentRegistry::Register<Host>("SingletonHost", {});
    return true;
  }();
  (void)registered;
  ck::test::TempDir content;
  content.Write("scenes/Start.json", R"json({"objects":[
      {"id":"reader","name":"Reader","components":[{"type":"EarlyReader"}]},
      {"id":"gm","name":"GM","components":[{"type":"SingletonHost"}]},
      {"id":"gm2","name":"GM (2)","components":[{"type":"SingletonHost"}]}]})json");
  platform::SceneManager::SetContentRoot(content.Path());
  // The reader comes first in the file, so its Awake asks for the instance before "GM" has awoken.
  // When "GM" awakes later it must recognise itself as the instance already found, and its OnAwake
  // must still run only once in total.
  ASSERT_TRUE(platform::SceneManager::LoadScene("Start"));

  ASSERT_NE(EarlyReader::seen, nullptr);
  EXPECT_EQ(EarlyReader::seen, HostBase::Instance());
  EXPECT_TRUE(EarlyReader::seen->GetGameObject().IsAlive())
      << "the host must not take itself for a duplicate";
  EXPECT_EQ(HostBase::awoken.size(), 1u);
  EXPECT_EQ(EarlyReader::seen->GetGameObject().Name(), "GM");
  EXPECT_EQ(platform::FindByName("GM (2)"), nullptr) << "the later host of the same file removed itself";
}

TEST_F(SingletonBehaviourTest, MissingInstanceIsAnErrorAndADestroyedOneIsReplaced) {
  platform::LogCapture capture;
  EXPECT_EQ(HostBase::Instance(), nullptr);
  // The message contains the qualified class name, so renaming the class or its namespace changes
  // the expected text.
  EXPECT_TRUE(
      capture.Contains(platform::LogChannel::Error,
                       "An instance of singleton_test::HostBase is needed in the scene, but there is none."));

  auto& old = platform::GameObject::Create("GM");
  old.AddComponent<Host>();
  platform::Destroy(old);
  // Lets a frame pass after Destroy before the replacement is created.
  Step();
  auto& next = platform::GameObject::Create("GM");
  Host& replacement = next.AddComponent<Host>();
  EXPECT_TRUE(next.IsAlive()) << "a destroyed instance does not count as the first";
  EXPECT_EQ(HostBase::Instance(), &replacement);
  // One entry for the destroyed host and one for its replacement.
  EXPECT_EQ(HostBase::awoken.size(), 2u);
}
