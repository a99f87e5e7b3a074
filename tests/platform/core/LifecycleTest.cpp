/*
 * Pins down which calls components get, and in which order, as objects are created, hidden, moved
 * and destroyed, and what finders and references return in each of these states. A typical test
 * builds a small hierarchy, clears the shared log, makes one change or runs frames with Step, and
 * compares the log with an exact list, filtered by Only where other calls do not matter. Small
 * component types between the tests act from inside a call, for example by destroying or creating
 * objects in the middle of a frame. Destruction has two moments that the tests keep apart: calls
 * and empty references come at once, release comes at the end of the frame.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/routine/Waits.h"
#include "tests/platform/core/CallLog.h"
#include "tests/support/EngineFixture.h"

using namespace platform;
using ck::test::CallLog;
using ck::test::Only;
using ck::test::Recorder;
using Calls = std::vector<std::string>;

namespace {

class Lifecycle : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The log still holds the entries of the tests that ran before, so without this the exact
    // comparisons would fail.
    CallLog().clear();
  }
};

TEST_F(Lifecycle, FrameOrderOfOneComponent) {
  auto& object = GameObject::Create("a");
  object.AddComponent<Recorder>("a");
  EXPECT_EQ(CallLog(), (Calls{"a.Awake", "a.OnEnable"}));  // at AddComponent, before any frame
  CallLog().clear();
  Step(1, 0.02);  // exactly one fixed step is due, but Start has not run yet: no FixedUpdate
  EXPECT_EQ(CallLog(), (Calls{"a.Start", "a.Update", "a.LateUpdate"}));
  CallLog().clear();
  Step(1, 0.02);
  EXPECT_EQ(CallLog(), (Calls{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  CallLog().clear();
  Step(1, 0.05);  // 0.05 + no remainder: two fixed steps before the update
  EXPECT_EQ(CallLog(), (Calls{"a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, UpdatesRunInCreationOrderAndStartsComeFirst) {
  GameObject::Create("a").AddComponent<Recorder>("a");
  Step();
  GameObject::Create("b").AddComponent<Recorder>("b");
  CallLog().clear();
  Step();
  // b.Start comes before a.Update although a is the older object: pending starts form a pass of
  // their own ahead of the updates, and the late updates wait until both updates are done.
  EXPECT_EQ(Only(CallLog(), {"Start", "Update", "LateUpdate"}),
            (Calls{"b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(Lifecycle, ComponentOnInactiveObjectWaitsUntilShown) {
  auto& object = GameObject::Create("a");
  // Must come before AddComponent, which on an active object would call Awake and OnEnable
  // immediately.
  object.SetActive(false);
  object.AddComponent<Recorder>("a");
  Step(2);
  EXPECT_TRUE(CallLog().empty());
  object.SetActive(true);
  EXPECT_EQ(CallLog(), (Calls{"a.Awake", "a.OnEnable"}));
  CallLog().clear();
  Step();
  EXPECT_EQ(CallLog(), (Calls{"a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, DisabledComponentAwakesButStartsOnlyWhenEnabled) {
  auto& object = GameObject::Create("a");
  auto& recorder = object.AddComponent<Recorder>("a");
  recorder.SetEnabled(false);
  Step();
  // AddComponent had already enabled the component, so disabling it is answered by OnDisable. The
  // frame that follows brings no Start.
  EXPECT_EQ(CallLog(), (Calls{"a.Awake", "a.OnEnable", "a.OnDisable"}));
  CallLog().clear();

  auto& later = GameObject::Create("b");
  auto& pending = later.AddComponent<Recorder>("b");
  pending.SetEnabled(false);
  recorder.SetEnabled(true);
  recorder.SetEnabled(true);  // no change, no call
  Step();
  // The first four entries are written by the calls above, before the frame. Start was held back
  // for a until now, and b, still disabled, gets none.
  EXPECT_EQ(CallLog(), (Calls{"b.Awake", "b.OnEnable", "b.OnDisable", "a.OnEnable", "a.Start", "a.Update",
                              "a.LateUpdate"}));
  EXPECT_FALSE(pending.IsActiveAndEnabled());
  EXPECT_TRUE(recorder.IsActiveAndEnabled());
}

TEST_F(Lifecycle, HidingAParentDisablesTheWholeSubtreeOnce) {
  auto& parent = GameObject::Create("parent");
  auto& child = GameObject::Create("child", &parent.GetTransform());
  auto& grandchild = GameObject::Create("grandchild", &child.GetTransform());
  parent.AddComponent<Recorder>("parent");
  child.AddComponent<Recorder>("child");
  grandchild.AddComponent<Recorder>("grandchild");
  Step();
  grandchild.SetActive(false);  // already hidden itself when the parent hides
  CallLog().clear();

  parent.SetActive(false);
  // The grandchild has no entry because it had its OnDisable when it was hidden alone, and hiding
  // the parent changes nothing for it.
  EXPECT_EQ(CallLog(), (Calls{"parent.OnDisable", "child.OnDisable"}));
  EXPECT_FALSE(child.ActiveInHierarchy());
  // Hiding a parent leaves the child's own flag set, which is how the child comes back when the
  // parent is shown.
  EXPECT_TRUE(child.ActiveSelf());
  CallLog().clear();
  Step();
  EXPECT_TRUE(CallLog().empty());  // nothing updates while hidden

  parent.SetActive(true);
  EXPECT_EQ(CallLog(), (Calls{"parent.OnEnable", "child.OnEnable"}));
  EXPECT_FALSE(grandchild.ActiveInHierarchy());  // still hidden by its own flag
  CallLog().clear();

  // Moving a hidden object under a shown parent does not show it; moving a shown one under a hidden
  // parent hides it.
  auto& hidden = GameObject::Create("hidden");
  hidden.SetActive(false);
  hidden.GetTransform().SetParent(&parent.GetTransform());
  EXPECT_FALSE(hidden.ActiveInHierarchy());
  child.GetTransform().SetParent(&hidden.GetTransform());
  // The object named "hidden" carries no recorder, so the one entry comes from the child, whose
  // effective state changed through its new parent.
  EXPECT_EQ(CallLog(), (Calls{"child.OnDisable"}));
}

TEST_F(Lifecycle, DestroyNotifiesAtOnceAndReleasesAtTheEndOfTheFrame) {
  auto& parent = GameObject::Create("parent");
  auto& child = GameObject::Create("child", &parent.GetTransform());
  Ref<GameObject> parentRef = &parent;
  Ref<Recorder> childRecorder = &child.AddComponent<Recorder>("child");
  parent.AddComponent<Recorder>("parent");
  Step();
  CallLog().clear();

  Destroy(parent);
  // The parent gets both of its calls before the child gets its first, so a child's OnDestroy runs
  // when its parent has already been notified.
  EXPECT_EQ(CallLog(), (Calls{"parent.OnDisable", "parent.OnDestroy", "child.OnDisable", "child.OnDestroy"}));
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRecorder);
  EXPECT_EQ(childRecorder.Get(), nullptr);
  EXPECT_EQ(parentRef, Ref<GameObject>());
  // Has to stand before the next Step: until then the object's memory still exists, afterwards
  // this C++ reference would dangle.
  Destroy(parent);  // twice: nothing more
  CallLog().clear();
  Step();
  EXPECT_TRUE(CallLog().empty());
  EXPECT_TRUE(detail::AllObjects().empty());
  EXPECT_TRUE(detail::AllComponents().empty());
}

TEST_F(Lifecycle, DestroyingOneComponentKeepsTheOthers) {
  auto& object = GameObject::Create("a");
  auto& first = object.AddComponent<Recorder>("first");
  auto& second = object.AddComponent<Recorder>("second");
  Step();
  Destroy(first);
  EXPECT_EQ(object.GetComponent<Recorder>(), &second);  // the destroyed one no longer counts
  Step();
  // Read after the frame, when the destroyed component has left the list. The lookup above already
  // ignored it before that.
  EXPECT_EQ(object.Components().size(), 1u);
  EXPECT_TRUE(object.IsAlive());
}

// Destroys its target during its own Update: the frame goes on without touching freed memory.
class Destroyer : public Component {
 public:
  Ref<GameObject> target;
  bool destroySelf = false;
  void Update() override {
    // The reference reads empty once the target is destroyed, so a later Update would not destroy
    // it again.
    if (target) Destroy(*target);
    // Possible from inside the object's own Update because release waits for the end of the frame,
    // so this component still exists when the call returns.
    if (destroySelf) Destroy(GetGameObject());
  }
};

TEST_F(Lifecycle, DestroyDuringUpdateSkipsTheRestOfTheFrame) {
  auto& killer = GameObject::Create("killer").AddComponent<Destroyer>();
  // Created after the killer on purpose, since updates run in creation order and the victim's turn
  // must still be ahead when it is destroyed.
  auto& victim = GameObject::Create("victim");
  victim.AddComponent<Recorder>("victim");
  killer.target = &victim;
  killer.destroySelf = true;
  Step();  // Start of both; the victim's Update comes after the killer's, so it never runs
  EXPECT_EQ(Only(CallLog(), {"Update", "OnDestroy"}), (Calls{"victim.OnDestroy"}));
  Step();
  EXPECT_TRUE(detail::AllObjects().empty());
}

// Counts before it waits, so the frame that starts it is included: started in the first of three
// frames, it reaches 3. The counter must stay valid while the routine runs.
Routine CountFrames(int* counter) {
  for (;;) {
    ++*counter;
    co_await NextFrame{};
  }
}

class Subscriber : public Component {
 public:
  // Has to be set before the first frame, because Start uses it unchecked. Setting it after
  // AddComponent is early enough, as Start waits for a frame.
  Event<>* event = nullptr;
  int heard = 0;
  int frames = 0;
  void Start() override {
    // Ties the handle to the component. Ignoring the returned handle would end the subscription
    // with the statement, and keeping it past the component would leave a handler with a dead
    // this.
    KeepSubscription(event->SubscribeScoped([this] { ++heard; }));
    StartRoutine(CountFrames(&frames));
  }
};

TEST_F(Lifecycle, DestroyEndsRoutinesAndSubscriptions) {
  Event<> event;
  auto& object = GameObject::Create("a");
  auto& subscriber = object.AddComponent<Subscriber>();
  subscriber.event = &event;
  Step(3);
  event.Invoke();
  EXPECT_EQ(subscriber.heard, 1);
  EXPECT_EQ(subscriber.frames, 3);
  EXPECT_EQ(RoutineScheduler::Count(), 1u);

  Destroy(object);
  EXPECT_EQ(event.Count(), 0u);  // at once, not at the end of the frame
  event.Invoke();
  // Reading the component is still valid here because no frame has ended since Destroy. After the
  // Step below the test no longer touches it.
  EXPECT_EQ(subscriber.heard, 1);
  Step(2);
  EXPECT_EQ(RoutineScheduler::Count(), 0u);
}

TEST_F(Lifecycle, HidingAnObjectStopsItsRoutines) {
  auto& object = GameObject::Create("a");
  Event<> event;
  auto& subscriber = object.AddComponent<Subscriber>();
  subscriber.event = &event;
  Step(2);
  object.SetActive(false);
  object.SetActive(true);
  Step(2);
  // Still the count from before the hiding: showing the object again does not bring the routine
  // back, and Start, which launched it, does not run a second time.
  EXPECT_EQ(subscriber.frames, 2);
  EXPECT_EQ(RoutineScheduler::Count(), 0u);

  object.SetActive(false);
  auto handle = subscriber.StartRoutine(CountFrames(&subscriber.frames));  // refused on a hidden object
  EXPECT_FALSE(handle.IsRunning());
  // The routine would raise the counter before its first wait, so an unchanged 2 shows that its
  // body never began.
  EXPECT_EQ(subscriber.frames, 2);
}

TEST_F(Lifecycle, ApplicationEventsReachEveryLiveComponentOfActiveObjectsAtTheNextFrame) {
  auto& shown = GameObject::Create("shown");
  shown.AddComponent<Recorder>("shown");
  shown.AddComponent<Recorder>("disabled").SetEnabled(false);  // disabled ones hear them too
  auto& hidden = GameObject::Create("hidden");
  hidden.AddComponent<Recorder>("hidden");
  hidden.SetActive(false);
  Step();
  CallLog().clear();

  Engine::RaisePause(true);
  Engine::RaiseFocus(false);
  EXPECT_TRUE(CallLog().empty());  // queued
  Step();
  // Events are delivered in the order they were raised, and each one reaches all receivers before
  // the next begins. The hidden object's recorder gets neither.
  EXPECT_EQ(
      Only(CallLog(), {"Pause(true)", "Focus(false)"}),
      (Calls{"shown.Pause(true)", "disabled.Pause(true)", "shown.Focus(false)", "disabled.Focus(false)"}));
  EXPECT_EQ(CallLog().front(), "shown.Pause(true)");  // step 2 comes before the updates

  CallLog().clear();
  Engine::RaiseQuit();
  Engine::Shutdown();  // no frame follows: delivered here, once, then everything goes
  EXPECT_EQ(Only(CallLog(), {"Quit"}), (Calls{"shown.Quit", "disabled.Quit"}));
  EXPECT_TRUE(detail::AllObjects().empty());
}

TEST_F(Lifecycle, CollisionAndTriggerNotificationsGoToEveryComponentOfTheObject) {
  auto& ball = GameObject::Create("ball");
  ball.AddComponent<Recorder>("first");
  ball.AddComponent<Recorder>("second");
  auto& wall = GameObject::Create("wall");
  wall.SetTag("Wall");
  CallLog().clear();
  // The recorder logs the tag for a collision and the name for a trigger, hence "Wall" and "wall"
  // in the expected list. No frame is needed, since both sends deliver directly.
  ball.SendCollisionEnter(Collision{&wall, wall.Tag(), {}, {}, {}});
  ball.SendTriggerEnter(wall);
  EXPECT_EQ(CallLog(), (Calls{"first.Collision(Wall)", "second.Collision(Wall)", "first.Trigger(wall)",
                              "second.Trigger(wall)"}));
}

// Tries to hang a new object under its own object while that is being destroyed.
class Orphaner : public Component {
 public:
  // Runs while Destroy is still at work on the parent, so the parent is on its way out but not yet
  // freed.
  void OnDestroy() override { GameObject::Create("orphan", &GetTransform()); }
};

TEST_F(Lifecycle, AnObjectCannotBeAttachedToAParentBeingDestroyed) {
  LogCapture capture;
  auto& doomed = GameObject::Create("doomed");
  doomed.AddComponent<Orphaner>();
  Destroy(doomed);
  EXPECT_EQ(capture.Count(LogChannel::Error), 1u);
  // OnDestroy is called inside Destroy, so the new object can be looked up without running a
  // frame.
  GameObject* orphan = FindByName("orphan");
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->GetTransform().Parent(), nullptr);  // left at the root, alive
  Step();  // the parent is freed; the orphan must not point at it
  EXPECT_EQ(FindByName("orphan"), orphan);
  EXPECT_EQ(orphan->GetTransform().Position(), Vec3(0.0f));
}

class Thrower : public Component {
 public:
  void Update() override { throw std::runtime_error("boom in Update"); }
};

TEST_F(Lifecycle, AThrowingComponentIsLoggedAndTheFrameGoesOn) {
  LogCapture capture;
  // Created first so that it throws before the other object has its turn, which makes the later
  // LateUpdate proof that the frame continued.
  GameObject::Create("bad").AddComponent<Thrower>();
  GameObject::Create("good").AddComponent<Recorder>("good");
  Step();
  EXPECT_TRUE(capture.Contains(LogChannel::Exception, "boom in Update"));
  EXPECT_EQ(Only(CallLog(), {"LateUpdate"}), (Calls{"good.LateUpdate"}));
}

class Spawner : public Component {
 public:
  void Start() override { GameObject::Create("spawned").AddComponent<Recorder>("spawned"); }
};

TEST_F(Lifecycle, ObjectsCreatedInStartStartInTheSameFrame) {
  GameObject::Create("spawner").AddComponent<Spawner>();
  Step();
  // The new object appears while starts are being handled, and it must still be started before the
  // updates begin. The spawner is no recorder and leaves no entry.
  EXPECT_EQ(Only(CallLog(), {"Start", "Update"}), (Calls{"spawned.Start", "spawned.Update"}));
}

TEST_F(Lifecycle, FindersSkipInactiveDisabledAndDestroyed) {
  // The three unsuitable objects are created before the live one, so a finder that failed to skip
  // them would meet them first. No frame runs, so the destroyed object has not been released yet.
  auto& hidden = GameObject::Create("hidden");
  hidden.SetTag("Ball");
  auto& hiddenRecorder = hidden.AddComponent<Recorder>("hidden");
  hidden.SetActive(false);
  auto& destroyed = GameObject::Create("destroyed");
  destroyed.SetTag("Ball");
  destroyed.AddComponent<Recorder>("destroyed");
  auto& disabled = GameObject::Create("disabled");
  disabled.AddComponent<Recorder>("disabled").SetEnabled(false);
  auto& live = GameObject::Create("live");
  live.SetTag("Ball");
  auto& liveRecorder = live.AddComponent<Recorder>("live");
  Destroy(destroyed);

  EXPECT_EQ(FindFirst<Recorder>(), &liveRecorder);
  EXPECT_EQ(FindWithTag("Ball"), &live);
  EXPECT_EQ(FindWithTag("Nothing"), nullptr);
  EXPECT_EQ(FindByName("live"), &live);
  EXPECT_TRUE(live.CompareTag("Ball"));
  EXPECT_EQ(hidden.GetComponentInChildren<Recorder>(), nullptr);
  // Passing true includes inactive objects. The call without it finds nothing, although the
  // recorder sits on the very object that is asked.
  EXPECT_EQ(hidden.GetComponentInChildren<Recorder>(true), &hiddenRecorder);
}

TEST_F(Lifecycle, ComponentQueriesWalkTheHierarchy) {
  auto& root = GameObject::Create("root");
  auto& a = GameObject::Create("a", &root.GetTransform());
  auto& b = GameObject::Create("b", &root.GetTransform());
  auto& bChild = GameObject::Create("bChild", &b.GetTransform());
  auto& onA = a.AddComponent<Recorder>("a");
  auto& onBChild = bChild.AddComponent<Recorder>("bChild");
  // Added last but expected first in the results below, because they follow the hierarchy and not
  // the order in which components were added.
  auto& onRoot = root.AddComponent<Recorder>("root");
  a.SetActive(false);

  EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &onRoot);  // self first
  EXPECT_EQ(b.GetComponentInChildren<Recorder>(), &onBChild);
  EXPECT_EQ(root.GetComponentsInChildren<Recorder>(), (std::vector<Recorder*>{&onRoot, &onBChild}));
  // With inactive objects included, the recorder on a comes between the others, as a is listed
  // before b under the root.
  EXPECT_EQ(root.GetComponentsInChildren<Recorder>(true), (std::vector<Recorder*>{&onRoot, &onA, &onBChild}));
  EXPECT_EQ(bChild.GetComponentInParent<Recorder>(), &onBChild);
  // b has no recorder of its own, so the search climbs to the root. In the line above it stops at
  // the object where it began.
  EXPECT_EQ(b.GetComponentInParent<Recorder>(), &onRoot);
  EXPECT_EQ(onBChild.GetComponent<Recorder>(), &onBChild);
  EXPECT_EQ(root.GetTransform().Find("b"), &b.GetTransform());
  EXPECT_EQ(root.GetTransform().Find("missing"), nullptr);
}

TEST_F(Lifecycle, RefReadsEmptyAfterDestroyAndCompares) {
  auto& object = GameObject::Create("a");
  Ref<GameObject> ref = &object;
  Ref<GameObject> same = &object;
  Ref<GameObject> none;
  EXPECT_TRUE(ref);
  EXPECT_EQ(ref, same);
  EXPECT_FALSE(ref == none);
  EXPECT_EQ(ref->Name(), "a");
  Destroy(object);
  EXPECT_FALSE(ref);
  // A reference whose target was destroyed equals one that was never set, so comparison goes by
  // the live target and not by the stored address.
  EXPECT_EQ(ref, none);
  Step();  // memory released: the reference stays empty, never dangling
  EXPECT_EQ(ref.Get(), nullptr);
  ref = nullptr;
  EXPECT_FALSE(ref);
}

// A component with an IsAlive of its own (a particle system says whether it still shows anything).
struct Busy : Component {
  // Returns false although the component exists: a reference that relied on this method would read
  // empty at once.
  bool IsAlive() const { return false; }
};

TEST_F(Lifecycle, ARefTakesAComponentWhoseOwnIsAliveMeansSomethingElse) {
  auto& busy = GameObject::Create("a").AddComponent<Busy>();
  Ref<Busy> ref = &busy;
  EXPECT_EQ(ref.Get(), &busy);
}

}  // namespace

namespace {

struct Marker : Component {};

// Looks, when it wakes, for a Marker anywhere that is shown: the way a ball finds its path.
struct Seeker : Component {
  bool found = false;
  // Runs inside the SetActive call that shows the group, so the result depends on which objects
  // already count as active at that moment.
  void Awake() override { found = FindFirst<Marker>() != nullptr; }
};

TEST_F(Lifecycle, ShowingAParentActivatesTheWholeSubtreeBeforeAnyComponentWakes) {
  auto& group = GameObject::Create("group");
  group.SetActive(false);
  auto& seekerObject = GameObject::Create("seeker", &group.GetTransform());
  auto& seeker = seekerObject.AddComponent<Seeker>();
  auto& markerObject = GameObject::Create("marker", &group.GetTransform());  // listed after the seeker
  // Both components are added while the group is hidden, which delays their Awake until it is
  // shown. If each object were activated and woken in turn, the seeker would look while the marker
  // was still inactive and find nothing.
  markerObject.AddComponent<Marker>();

  group.SetActive(true);
  EXPECT_TRUE(seeker.found);
  EXPECT_TRUE(markerObject.ActiveInHierarchy());
}

}  // namespace
