// The animator as the game's characters use it: controllers read from content files, parameters
// driving transitions and cross-fades, clips moving child objects, events reaching components, root
// motion, and bad files reported without breaking anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/anim/AnimRegistration.h"
#include "platform/anim/AnimationEvents.h"
#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorControllerReader.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace {

using platform::Animator;
using platform::GameObject;
using platform::Vec3;

// Counts the events it receives; registered as a receiver of "Tick" and "Done".
class Listener : public platform::Component {
 public:
  void Tick() { ++ticks; }
  void Done() { ++done; }
  int ticks = 0;
  int done = 0;
};

// A rig with an arm: "Rest" holds the arm where it is, "Raise" lifts it to y 2 over one second and
// sends "Done" at its end, "Wave" loops every half second sending "Tick" at 0.25, "Walk" carries the
// rig along its own +x at 2 units per second.
constexpr const char* kRig = R"({
  "parameters": [{"name": "Mode", "type": "Int", "default": 0}, {"name": "Walking", "type": "Bool"}],
  "clips": [
    {"name": "Rest", "length": 1.0, "loop": true},
    {"name": "Raise", "tracks": [{"path": "Arm", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]]]},
                                 {"path": "Arm/Hand", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 0, 90]]]}],
     "events": [{"time": 1.0, "function": "Done"}]},
    {"name": "Wave", "length": 0.5, "loop": true, "events": [{"time": 0.25, "function": "Tick"}],
     "tracks": [{"path": "Arm", "property": "scale", "keys": [[0, [1, 1, 1]], [0.25, [2, 2, 2]], [0.5, [1, 1, 1]]]}]},
    {"name": "Walk", "length": 1.0, "loop": true, "rootVelocity": [2, 0, 0]}
  ],
  "states": [{"name": "Rest", "clip": "Rest"}, {"name": "Raise", "clip": "Raise"}, {"name": "Wave", "clip": "Wave"},
             {"name": "Walk", "clip": "Walk"}],
  "defaultState": "Rest",
  "transitions": [
    {"from": "Any", "to": "Raise", "conditions": [{"parameter": "Mode", "value": 1}], "duration": 0.5},
    {"from": "Any", "to": "Wave", "conditions": [{"parameter": "Mode", "value": 2}]},
    {"from": "Raise", "to": "Rest", "exitTime": 1.5, "conditions": [{"parameter": "Mode", "mode": "NotEqual", "value": 1}]},
    {"from": "Rest", "to": "Walk", "conditions": [{"parameter": "Walking", "value": true}]}
  ]})";

// Gives each test its own content directory and a rig built from it. The clip library and the
// event registry are static and shared by the whole process, so they are cleared both before and
// after a test; otherwise a controller or receiver from one test could reach the next.
class AnimatorTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    platform::SceneManager::SetContentRoot(content.Path());
    platform::AnimationLibrary::Clear();
    platform::AnimationEvents::Clear();
    // Events are bound by the function name used in the clip files, so these strings must match
    // the "function" members in kRig.
    platform::AnimationEvents::Register<Listener>("Tick", &Listener::Tick);
    platform::AnimationEvents::Register<Listener>("Done", &Listener::Done);
    content.Write("Animations/Rig.json", kRig);
  }
  void TearDown() override {
    platform::AnimationEvents::Clear();
    platform::AnimationLibrary::Clear();
    EngineFixture::TearDown();
  }

  // A rig: root with an Animator (and a Listener), its child "Arm", and the arm's child "Hand".
  Animator& MakeRig(const char* controller = "Animations/Rig") {
    // Each call builds another rig and points arm, hand and listener at the newest one. A test
    // that makes two rigs can reach only the second through these members.
    GameObject& root = GameObject::Create("Rig");
    arm = &GameObject::Create("Arm", &root.GetTransform());
    // The offset in x tells the rest pose from the clip: Raise's keys have x 0, so 0.5 means the
    // arm is at rest and 0 means the clip fully controls it.
    arm->GetTransform().SetLocalPosition({0.5f, 0, 0});
    hand = &GameObject::Create("Hand", &arm->GetTransform());
    listener = &root.AddComponent<Listener>();
    Animator& animator = root.AddComponent<Animator>();
    animator.controller = controller;
    return animator;
  }
  // Turns seconds into frames at 60 per second. Adding 0.5 rounds to the nearest frame, so a
  // product that lands just below a whole number, as 0.3 * 60 may, still gives 18 and not 17.
  void RunFor(double seconds) { Step(static_cast<int>(seconds * 60 + 0.5)); }

  ck::test::TempDir content;
  // These pointers do not own their objects, and they stay null in a test that never calls
  // MakeRig.
  GameObject* arm = nullptr;
  GameObject* hand = nullptr;
  Listener* listener = nullptr;
};

TEST_F(AnimatorTest, AParameterStartsACrossFadeAndTheClipMovesTheChildren) {
  Animator& animator = MakeRig();
  Step();
  EXPECT_EQ(animator.CurrentStateName(), "Rest");
  // "Rest" animates nothing of the arm, and Raise's rest pose is where the arm stood.
  EXPECT_EQ(arm->GetTransform().LocalPosition(), Vec3(0.5f, 0, 0));

  animator.SetInteger("Mode", 1);
  // The fade lasts 0.5 s, so after 0.25 s Rest is still the current state and Raise the next one.
  RunFor(0.25);
  EXPECT_TRUE(animator.IsInTransition());
  EXPECT_EQ(animator.NextStateName(), "Raise");
  // Half-way through the fade, Raise at 0.25 s holds y 0.5: the blend is half of it.
  EXPECT_NEAR(arm->GetTransform().LocalPosition().y, 0.25f, 0.03f);
  RunFor(0.5);
  EXPECT_FALSE(animator.IsInTransition());
  EXPECT_EQ(animator.CurrentStateName(), "Raise");
  // Raise's clock starts with the fade, not after it: 0.25 + 0.5 = 0.75 s into the clip, at 2
  // units per second, gives y 1.5.
  EXPECT_NEAR(arm->GetTransform().LocalPosition().y, 1.5f, 0.03f);
  EXPECT_NEAR(arm->GetTransform().LocalPosition().x, 0.0f, 1e-5f) << "the clip's value, not the rest pose";
  RunFor(0.5);
  EXPECT_NEAR(arm->GetTransform().LocalPosition().y, 2.0f, 1e-5f) << "held at the end";
  // The hand's track is addressed by the path "Arm/Hand" from the rig's root, so this also checks
  // that a nested child is found.
  EXPECT_NEAR(hand->GetTransform().LocalEulerAngles().z, 90.0f, 0.01f);
  EXPECT_EQ(listener->done, 1);

  // The exit time (1.5 lengths) passes, but the condition keeps it in Raise.
  RunFor(1.0);
  // Raise has now run for about 2.25 s in a clip one second long, well past the exit time.
  EXPECT_EQ(animator.CurrentStateName(), "Raise");
  EXPECT_EQ(listener->done, 1) << "an event of a clip that does not loop comes once";
  animator.SetInteger("Mode", 0);
  // One frame is enough: the exit time is already behind, Mode is no longer 1, and this transition
  // has no duration, so there is no fade to wait for.
  Step();
  EXPECT_EQ(animator.CurrentStateName(), "Rest");
  EXPECT_EQ(arm->GetTransform().LocalPosition(), Vec3(0.5f, 0, 0)) << "back to the rest pose";
}

TEST_F(AnimatorTest, ALoopingClipSendsItsEventOnEveryPassAndAnAnyStateTransitionDoesNotRestartItself) {
  Animator& animator = MakeRig();
  animator.SetInteger("Mode", 2);  // before the first frame
  RunFor(1.0);                     // two passes of 0.5 s
  EXPECT_EQ(animator.CurrentStateName(), "Wave");
  // The ticks fall at 0.25 s and 0.75 s. A state restarted on every frame would never get as far
  // as 0.25 s, so the count also shows that Wave kept running while Mode stayed 2.
  EXPECT_EQ(listener->ticks, 2);
  EXPECT_LT(animator.CurrentStateTime(), 1.05f)
      << "the condition still holds, yet the state was not restarted";
  RunFor(0.3);  // past the third tick, at 1.25 s
  EXPECT_EQ(listener->ticks, 3);
  // At 1.3 s the third pass is at 0.3 s, between the keys 2 at 0.25 s and 1 at 0.5 s: 2 - 0.05 /
  // 0.25 = 1.8.
  EXPECT_NEAR(arm->GetTransform().LocalScale().x, 1.8f, 0.1f);
}

TEST_F(AnimatorTest, RootMotionCarriesTheObjectAlongItsOwnAxesAtTheScaledPace) {
  Animator& animator = MakeRig();
  platform::Transform& rig = animator.GetTransform();
  rig.SetLocalEulerAngles({0, 180, 0});  // its own +x is the world's -x
  animator.SetBool("Walking", true);
  RunFor(1.0);
  EXPECT_EQ(animator.CurrentStateName(), "Walk");
  // The tolerance of 0.05 is wider than the distance of one frame, 2 / 60 or about 0.033, so a
  // start one frame late still passes.
  EXPECT_NEAR(rig.Position().x, -2.0f, 0.05f);

  platform::Time::SetTimeScale(0.0f);
  RunFor(1.0);
  EXPECT_NEAR(rig.Position().x, -2.0f, 0.05f) << "game time stands still";
  platform::Time::SetTimeScale(0.5f);
  RunFor(1.0);
  // Half pace for one second adds 2 * 0.5 = 1 unit to the 2 already covered.
  EXPECT_NEAR(rig.Position().x, -3.0f, 0.05f);
}

TEST_F(AnimatorTest, UnknownNamesAndEventsWithoutReceiverAreReportedOnceAndChangeNothing) {
  content.Write("Animations/Lonely.json", R"({"parameters": [{"name": "On", "type": "Bool"}],
    "clips": [{"name": "Idle", "length": 0.2, "loop": true, "events": [{"time": 0.1, "function": "Nobody"}]}],
    "states": [{"name": "Idle", "clip": "Idle"}]})");
  // Created before the rig, so warnings from reading the controller would be counted as well.
  platform::LogCapture log;
  Animator& animator = MakeRig("Animations/Lonely");
  animator.SetInteger("Missing", 3);
  animator.SetInteger("Missing", 4);
  animator.SetInteger("On", 1);  // a bool set as an integer
  EXPECT_EQ(animator.GetInteger("Missing"), 0);
  EXPECT_FALSE(animator.GetBool("On"));
  RunFor(1.0);  // five passes of the clip
  // One warning for "Missing" although it is set twice and read once, one for setting "On" with
  // the wrong type, and one for "Nobody" although its event comes round on each pass.
  EXPECT_EQ(log.Count(platform::LogChannel::Warning), 3u);
  EXPECT_TRUE(log.Contains(platform::LogChannel::Warning, "\"Missing\""));
  EXPECT_TRUE(log.Contains(platform::LogChannel::Warning, "\"Nobody\""));
}

TEST_F(AnimatorTest, AMissingOrBadControllerIsOneErrorAndTheRigHoldsItsPose) {
  // The document is valid JSON, but its state refers to a clip "B" that is not in the list.
  // "Absent" is never written, so the two paths cover a bad file and a file that does not exist.
  content.Write("Animations/Broken.json",
                R"({"clips": [{"name": "A"}], "states": [{"name": "S", "clip": "B"}]})");
  // Nothing destroys the rigs of the first round, so they are still stepped during the second. The
  // fresh capture must nevertheless see one error, which means a failed controller is not read
  // again on later frames.
  for (const char* path : {"Animations/Absent", "Animations/Broken"}) {
    SCOPED_TRACE(path);
    platform::LogCapture log;
    Animator& first = MakeRig(path);
    Animator& second = MakeRig(path);
    // Setting a parameter without a usable controller must not add an error of its own to the
    // single one expected below.
    first.SetBool("Walking", true);
    RunFor(0.5);
    EXPECT_FALSE(first.IsReady());
    EXPECT_FALSE(second.IsReady());
    EXPECT_EQ(first.CurrentStateName(), "");
    EXPECT_EQ(arm->GetTransform().LocalPosition(), Vec3(0.5f, 0, 0));
    EXPECT_EQ(log.Count(platform::LogChannel::Error), 1u) << "read once, for both animators";
    EXPECT_TRUE(log.Contains(platform::LogChannel::Error, path));
  }
}

// Needs no fixture: the reader works on a parsed document and touches neither scene nor content
// directory.
TEST(AnimatorControllerReader, AnErrorNamesTheMemberThatIsWrong) {
  struct Case {
    const char* document;
    // Compared as the whole message, which is the path of the member with indices from zero, a
    // colon and the reason. With key times 0.5 and 0.5 the error names keys[1], the later of the
    // two, since equal times do not count as increasing.
    const char* expected;
  };
  const std::vector<Case> cases = {
      {R"({"states": []})", "states: a controller needs at least one state"},
      {R"({"clips": [{"name": "A"}], "states": [{"name": "S", "clip": "B"}]})",
       "states[0].clip: no clip \"B\""},
      {R"({"clips": [{"name": "A", "tracks": [{"path": "X", "property": "position",
           "keys": [[0.5, [0, 0, 0]], [0.5, [1, 1, 1]]]}]}], "states": [{"name": "S", "clip": "A"}]})",
       "clips[0].tracks[0].keys[1]: key times must increase"},
      {R"({"clips": [{"name": "A", "tracks": [{"property": "colour", "keys": [[0, [0, 0, 0]]]}]}],
           "states": [{"name": "S", "clip": "A"}]})",
       "clips[0].tracks[0].property: expected \"position\", \"rotation\" or \"scale\""},
      {R"({"clips": [{"name": "A"}], "states": [{"name": "S", "clip": "A"}],
           "transitions": [{"from": "Any", "to": "S", "conditions": [{"parameter": "P", "value": 1}]}]})",
       "transitions[0].conditions[0].parameter: no parameter \"P\""},
      {R"({"parameters": [{"name": "B", "type": "Bool"}], "clips": [{"name": "A"}], "states": [{"name": "S", "clip": "A"}],
           "transitions": [{"from": "Any", "to": "S", "conditions": [{"parameter": "B", "value": 1}]}]})",
       "transitions[0].conditions[0].value: expected true or false"},
      {R"({"clips": [{"name": "A"}], "states": [{"name": "S", "clip": "A"}], "transitions": [{"from": "Any", "to": "S"}]})",
       "transitions[0]: a transition from any state needs a condition"},
      {R"({"clips": [{"name": "A", "loop": true}], "states": [{"name": "S", "clip": "A"}]})",
       "clips[0].length: a looping clip needs a length"},
      {R"({"clips": [{"name": "A", "lenght": 1}], "states": [{"name": "S", "clip": "A"}]})",
       "clips[0].lenght: unknown member"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    // A new controller and error string for each case, so nothing from an earlier document can
    // satisfy a later check.
    platform::AnimatorController controller;
    std::string error;
    EXPECT_FALSE(
        platform::AnimatorControllerReader::Read(nlohmann::json::parse(c.document), controller, error));
    EXPECT_EQ(error, c.expected);
  }
}

TEST_F(AnimatorTest, ALoadedSceneObjectNamesItsControllerInTheFile) {
  // The scene file names the component by the string "Animator", so the type must be registered
  // before the scene is loaded.
  platform::RegisterAnimComponents();
  content.Write("scenes/Rigs.json", R"({"objects": [{"id": "rig", "name": "Rig",
    "components": [{"type": "Animator", "fields": {"controller": "Animations/Rig", "speed": 2.0}}],
    "children": [{"name": "Arm"}]}]})");
  ASSERT_TRUE(platform::SceneManager::LoadScene("Rigs"));
  Animator* animator = platform::FindFirst<Animator>();
  ASSERT_NE(animator, nullptr);
  animator->SetInteger("Mode", 1);
  RunFor(0.75);  // twice as fast: the fade is over and Raise is at its end
  // Looked up by name because this rig comes from the file and the fixture's arm is null. The
  // scene has no "Hand", so Raise's track for "Arm/Hand" has no target here, and the arm's own
  // track must work regardless.
  GameObject* loadedArm = platform::FindByName("Arm");
  ASSERT_NE(loadedArm, nullptr);
  EXPECT_NEAR(loadedArm->GetTransform().LocalPosition().y, 2.0f, 1e-4f);
}

}  // namespace
