/*
 * Exercises loading scenes and templates from JSON into live game objects. The fixture points the
 * content root at a temporary folder and registers two components: Mover, which has a field of
 * many bindable kinds, and Prober, which logs what it can see when it awakes. The tests write JSON
 * there or pass it as text, load or instantiate it, and then inspect the objects, the call log and
 * the captured errors. Load failures are expected to return false or null, log an error and leave
 * the running scene as it was.
 */
#include "platform/core/SceneManager.h"

#include <gtest/gtest.h>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/log/Log.h"
#include "tests/platform/core/CallLog.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

using namespace platform;
using ck::test::CallLog;
using ck::test::Only;
using ck::test::Recorder;
using Calls = std::vector<std::string>;

namespace {

// The scene text stores a mode as its number, so 2 in kFullScene has to arrive as Run.
enum class Mode { Idle = 0, Walk = 1, Run = 2 };

// A record nested in a component, used by Mover both singly and in a list. It holds a reference of
// its own, so references have to be resolved inside records too, not just directly in components.
struct Settings {
  float delay = 0.5f;
  Ref<GameObject> anchor;
};

// One field for each kind of value the binder is tested with. The initial values matter: a field
// the scene text leaves out is expected to keep them, as goalMover does with its label "default".
class Mover : public Component {
 public:
  float speed = 1.0f;
  int count = 0;
  std::string label = "default";
  bool flag = false;
  Vec3 offset{0.0f};
  Color tint{1.0f};
  Quat turn{1, 0, 0, 0};
  Mode mode = Mode::Idle;
  Ref<GameObject> target;
  Ref<Mover> partner;
  std::vector<Vec3> waypoints;
  std::vector<Ref<GameObject>> targets;
  Settings settings;
  std::vector<Settings> stages;
};

// Notes, when it awakes, what its reference points at and how many objects exist by then.
class Prober : public Recorder {
 public:
  // Stays empty when the scene gives null, which Awake notes as "none".
  Ref<GameObject> other;
  void Awake() override {
    Note("Awake(" + (other ? other->Name() : std::string("none")) + "," +
         std::to_string(detail::AllObjects().size()) + ")");
  }
};

// Ties the type and field names used in the JSON texts to the C++ members. A field missing here is
// refused as unknown at load, so a new Mover member needs a line here before a scene can set it.
void RegisterTestComponents() {
  RecordRegistry::Register<Settings>("Settings", [](FieldBinder<Settings>& f) {
    f.Field("delay", &Settings::delay);
    f.Field("anchor", &Settings::anchor);
  });
  ComponentRegistry::Register<Mover>("Mover", [](FieldBinder<Mover>& f) {
    f.Field("speed", &Mover::speed);
    f.Field("count", &Mover::count);
    f.Field("label", &Mover::label);
    f.Field("flag", &Mover::flag);
    f.Field("offset", &Mover::offset);
    f.Field("tint", &Mover::tint);
    f.Field("turn", &Mover::turn);
    f.Field("mode", &Mover::mode);
    f.Field("target", &Mover::target);
    f.Field("partner", &Mover::partner);
    f.Field("waypoints", &Mover::waypoints);
    f.Field("targets", &Mover::targets);
    f.Field("settings", &Mover::settings);
    f.Field("stages", &Mover::stages);
  });
  ComponentRegistry::Register<Prober>("Prober", [](FieldBinder<Prober>& f) {
    f.Field("label", &Prober::label);  // a field of the base class
    f.Field("other", &Prober::other);
  });
}

// Gives each test a content folder of its own and an empty call log. The base SetUp runs first,
// and the registration must come before any load, since a component type that is not registered
// fails the whole file.
class SceneFiles : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    RegisterTestComponents();
    SceneManager::SetContentRoot(content.Path());
    // Drops whatever was noted earlier, because the tests compare the log as a whole.
    CallLog().clear();
  }

  ck::test::TempDir content;
};

// The values differ from Mover's defaults, so a field that is silently skipped shows up as a
// failed check. The ball refers to "goal" and "goalMover" before either appears in the text, which
// works only if references are resolved after all objects have been read.
const char* const kFullScene = R"({"objects":[
  {"id":"ball","name":"Ball","tag":"Ball","layer":"NonTargatableRayObj","position":[1,2,3],"rotation":[0,90,0],
   "scale":[2,2,2],
   "components":[{"type":"Mover","id":"ballMover","fields":{
     "speed":2.5,"count":-3,"label":"hi","flag":true,"offset":[1,0,-1],"tint":[0.1,0.2,0.3,0.4],
     "turn":[0,0,90],"mode":2,"target":"goal","partner":"goalMover","waypoints":[[0,0,0],[0,1,2]],
     "targets":["goal",null,"ball"],"settings":{"delay":1.5,"anchor":"goal"},
     "stages":[{"delay":2},{"anchor":"ball"}]}}],
   "children":[{"id":"shadow","name":"Shadow","active":false,"position":[0,-1,0]}]},
  {"id":"goal","name":"Goal","components":[{"type":"Mover","id":"goalMover","enabled":false}]}
]})";

TEST_F(SceneFiles, LoadsObjectsComponentsFieldsAndReferences) {
  content.Write("scenes/Main.json", kFullScene);
  ASSERT_TRUE(SceneManager::LoadScene("Main"));
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Main");

  GameObject* ball = FindWithTag("Ball");
  GameObject* goal = FindByName("Goal");
  ASSERT_TRUE(ball && goal);
  EXPECT_EQ(ball->Name(), "Ball");
  EXPECT_EQ(ball->Layer(), Layers::NameToLayer("NonTargatableRayObj"));
  Transform& shadow = *ball->GetTransform().Find("Shadow");
  EXPECT_FALSE(shadow.GetGameObject().ActiveSelf());
  EXPECT_NEAR(shadow.Position().y, 0.0f, 1e-5f);  // local -1, times the parent's scale 2, plus 2
  // A turn of 90 degrees about y carries the forward axis from +z to +x.
  EXPECT_NEAR(ball->GetTransform().Forward().x, 1.0f, 1e-5f);
  EXPECT_EQ(ball->GetTransform().LocalScale(), Vec3(2, 2, 2));

  auto* mover = ball->GetComponent<Mover>();
  auto* goalMover = goal->GetComponent<Mover>();
  ASSERT_TRUE(mover && goalMover);
  EXPECT_FLOAT_EQ(mover->speed, 2.5f);
  EXPECT_EQ(mover->count, -3);
  EXPECT_EQ(mover->label, "hi");
  EXPECT_TRUE(mover->flag);
  EXPECT_EQ(mover->offset, Vec3(1, 0, -1));
  EXPECT_FLOAT_EQ(mover->tint.a, 0.4f);
  // The text gives three angles in degrees, not four quaternion parts; 90 about z takes the x axis
  // to the y axis.
  EXPECT_NEAR((mover->turn * Vec3(1, 0, 0)).y, 1.0f, 1e-5f);
  EXPECT_EQ(mover->mode, Mode::Run);
  EXPECT_EQ(mover->target.Get(), goal);
  EXPECT_EQ(mover->partner.Get(), goalMover);
  EXPECT_EQ(mover->waypoints, (std::vector<Vec3>{{0, 0, 0}, {0, 1, 2}}));
  ASSERT_EQ(mover->targets.size(), 3u);
  EXPECT_EQ(mover->targets[0].Get(), goal);
  // A null in a list of references keeps its place as an empty entry, so "ball" stays at index 2.
  EXPECT_FALSE(mover->targets[1]);
  EXPECT_EQ(mover->targets[2].Get(), ball);
  EXPECT_FLOAT_EQ(mover->settings.delay, 1.5f);
  EXPECT_EQ(mover->settings.anchor.Get(), goal);
  ASSERT_EQ(mover->stages.size(), 2u);
  EXPECT_FLOAT_EQ(mover->stages[0].delay, 2.0f);
  EXPECT_FLOAT_EQ(mover->stages[1].delay, 0.5f);  // missing fields keep their defaults
  EXPECT_EQ(mover->stages[1].anchor.Get(), ball);
  EXPECT_FALSE(goalMover->Enabled());
  EXPECT_EQ(goalMover->label, "default");
}

// The 3 in each note is the object count at that moment: already in the first Awake all three
// objects exist, and First can read the name of Third, which comes later in the file. Second is
// inactive and must stay silent until it is switched on.
TEST_F(SceneFiles, EveryObjectExistsBeforeAnyComponentAwakes) {
  content.Write("scenes/Probe.json", R"({"objects":[
    {"id":"first","name":"First","components":[{"type":"Prober","fields":{"label":"first","other":"third"}}]},
    {"id":"second","name":"Second","active":false,
     "components":[{"type":"Prober","fields":{"label":"second","other":"first"}}]},
    {"id":"third","name":"Third","components":[{"type":"Prober","fields":{"label":"third","other":null}}]}]})");
  ASSERT_TRUE(SceneManager::LoadScene("Probe"));
  EXPECT_EQ(CallLog(),
            (Calls{"first.Awake(Third,3)", "first.OnEnable", "third.Awake(none,3)", "third.OnEnable"}));
  CallLog().clear();
  Step();
  // Start does not belong to the load; it comes with the next step, and again only for the active
  // objects.
  EXPECT_EQ(Only(CallLog(), {"Start"}), (Calls{"first.Start", "third.Start"}));
  CallLog().clear();
  FindByName("First")->GetTransform();  // still there
  GameObject* second = nullptr;
  // The full list holds inactive objects as well, so Second can be fetched while it is still
  // switched off.
  for (GameObject* object : detail::AllObjects()) {
    if (object->Name() == "Second") second = object;
  }
  ASSERT_TRUE(second);
  // Activation runs the postponed Awake and then OnEnable at once, within the call and without a
  // step.
  second->SetActive(true);
  EXPECT_EQ(CallLog(), (Calls{"second.Awake(First,3)", "second.OnEnable"}));
}

// Loading B has to remove both the objects that came from A and those made by code, except for a
// root marked persistent and what hangs below it.
TEST_F(SceneFiles, LoadingReplacesTheSceneButKeepsPersistentObjects) {
  content.Write("scenes/A.json",
                R"({"objects":[{"name":"FromA","components":[{"type":"Prober","fields":{"label":"a"}}]}]})");
  content.Write("scenes/B.json", R"({"objects":[{"name":"FromB"}]})");
  ASSERT_TRUE(SceneManager::LoadScene("A"));
  auto& keeper = GameObject::Create("Keeper");
  auto& keptChild = GameObject::Create("KeptChild", &keeper.GetTransform());
  keptChild.DontDestroyOnLoad();  // keeps its root, and so itself
  auto& loose = GameObject::Create("Loose");
  EXPECT_TRUE(keeper.IsPersistent());
  EXPECT_FALSE(loose.IsPersistent());
  Step();

  // The checks that follow come before any Step, so the old scene has to be gone by the time
  // LoadScene returns.
  ASSERT_TRUE(SceneManager::LoadScene("B"));
  EXPECT_EQ(FindByName("FromA"), nullptr);
  EXPECT_EQ(FindByName("Loose"), nullptr);
  EXPECT_EQ(FindByName("Keeper"), &keeper);
  EXPECT_NE(FindByName("FromB"), nullptr);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "B");
  EXPECT_EQ(Only(CallLog(), {"OnDestroy"}), (Calls{"a.OnDestroy"}));

  GameObject* fromB = FindByName("FromB");
  // The reload destroys this object, after which the raw pointer must not be used; the Ref turns
  // empty instead and can still be asked.
  Ref<GameObject> oldB = fromB;
  Step();
  ASSERT_TRUE(SceneManager::ReloadScene());
  EXPECT_FALSE(oldB);  // a fresh copy of the scene
  EXPECT_NE(FindByName("FromB"), nullptr);
  EXPECT_EQ(FindByName("Keeper"), &keeper);
  Step();
  EXPECT_EQ(FindByName("KeptChild"), &keptChild);
  EXPECT_EQ(detail::AllObjects().size(), 3u);  // Keeper, KeptChild, FromB
}

// One row of the failure table. Every fragment in mentions has to occur in the single error that
// the load logs.
struct BadFile {
  const char* what;
  const char* text;  // nullptr: no file at all
  std::vector<std::string> mentions;
};

// An object whose "children" nest `depth` levels, the innermost named "deepest".
std::string NestedObjects(int depth) {
  std::string text = R"({"objects":[)";
  // Opens depth - 1 parents named n1, n2 and so on, and the second loop closes as many. A depth of
  // 3 gives n1 holding n2 holding "deepest".
  for (int i = 1; i < depth; ++i) text += R"({"name":"n)" + std::to_string(i) + R"(","children":[)";
  text += R"({"name":"deepest"})";
  for (int i = 1; i < depth; ++i) text += "]}";
  return text + "]}";
}

// A value of `depth` nested lists where a field expects a name.
std::string NestedListField(int depth) {
  // A depth of 2 gives "layer":[[]]. The brackets are balanced, so the text is valid JSON and only
  // its depth can be the reason for refusing it.
  return R"({"objects":[{"id":"ball","layer":)" + std::string(depth, '[') + std::string(depth, ']') + "}]}";
}

// Keeps a generated text alive for the table of cases below.
const char* Keep(std::string text) {
  // Each string sits in its own allocation, so the pointers handed out stay valid when the vector
  // grows and moves its elements. Being static, the list outlives the table that points into it.
  static std::vector<std::unique_ptr<std::string>> kept;
  kept.push_back(std::make_unique<std::string>(std::move(text)));
  return kept.back()->c_str();
}

TEST_F(SceneFiles, ABadFileFailsTheLoadWithOneErrorNamingFileObjectAndField) {
  // Two depth limits are covered. 300 nested objects make about 600 levels of brackets, under the
  // JSON limit of 1024, so the object limit answers and names n257, the first one past 256. 5000
  // objects make about 10000 levels and meet the JSON limit first, where no object can be named
  // yet.
  const BadFile cases[] = {
      {"missing file", nullptr, {"Bad.json", "cannot be read (No such file or directory)"}},
      // Each level of children used to take a stack frame, so a deep enough file ended the process.
      {"objects nested too deep",
       Keep(NestedObjects(300)),
       {"Bad.json", "\"n257\"", "nested deeper than 256"}},
      {"objects nested far too deep", Keep(NestedObjects(5000)), {"Bad.json", "nested deeper than 1024"}},
      {"JSON nested too deep", Keep(NestedListField(100000)), {"Bad.json", "nested deeper than 1024"}},
      {"bad JSON", R"({"objects":[{"name":"x",]})", {"Bad.json", "bad JSON"}},
      {"no objects array", R"({"things":[]})", {"Bad.json", "objects"}},
      {"unknown component type",
       R"({"objects":[{"id":"ball","components":[{"type":"NoSuchType"}]}]})",
       {"Bad.json", "\"ball\"", "NoSuchType", "unknown component type"}},
      {"wrong field type",
       R"({"objects":[{"id":"ball","components":[{"type":"Mover","fields":{"speed":"fast"}}]}]})",
       {"Bad.json", "\"ball\"", "Mover", "\"speed\"", "expected a number"}},
      {"fraction for an integer",
       R"({"objects":[{"id":"ball","components":[{"type":"Mover","fields":{"count":1.5}}]}]})",
       {"\"count\"", "expected an integer"}},
      {"integer out of range",
       R"({"objects":[{"id":"ball","components":[{"type":"Mover","fields":{"count":99999999999}}]}]})",
       {"\"count\"", "out of range"}},
      {"unknown field",
       R"({"objects":[{"id":"ball","components":[{"type":"Mover","fields":{"sped":1}}]}]})",
       {"Bad.json", "\"ball\"", "\"sped\"", "unknown field"}},
      {"bad element of a vector",
       R"({"objects":[{"id":"ball","components":[{"type":"Mover","fields":{"waypoints":[[0,0,0],[1,2]]}}]}]})",
       {"Bad.json", "\"ball\"", "\"waypoints\"", "element 1"}},
      {"bad field of a record",
       R"({"objects":[{"id":"ball","components":[{"type":"Mover","fields":{"settings":{"delay":true}}}]}]})",
       {"Bad.json", "\"settings.delay\"", "expected a number"}},
      {"dangling reference",
       R"({"objects":[{"id":"ball","components":[{"type":"Mover","fields":{"target":"nowhere"}}]}]})",
       {"Bad.json", "\"ball\"", "\"target\"", "nowhere"}},
      {"dangling reference in a record",
       R"({"objects":[{"id":"ball","components":[{"type":"Mover","fields":{"stages":[{"anchor":"nowhere"}]}}]}]})",
       {"Bad.json", "\"ball\"", "\"stages.anchor\"", "nowhere"}},
      {"reference of the wrong type",
       R"({"objects":[{"id":"ball","components":[{"type":"Mover","fields":{"partner":"ball"}}]}]})",
       {"Bad.json", "\"ball\"", "\"partner\"", "another type"}},
      {"duplicate id", R"({"objects":[{"id":"ball"},{"id":"ball"}]})", {"Bad.json", "duplicate id"}},
      {"unknown layer",
       R"({"objects":[{"id":"ball","layer":"Sky"}]})",
       {"Bad.json", "\"ball\"", "\"layer\"", "Sky"}},
      {"layer number beyond an int",
       R"({"objects":[{"id":"ball","layer":4294967296}]})",
       {"Bad.json", "\"ball\"", "\"layer\"", "unknown layer 4294967296"}},
      {"bad position",
       R"({"objects":[{"id":"ball","children":[{"name":"kid","position":[1]}]}]})",
       {"Bad.json", "\"kid\"", "\"position\""}},
      {"unknown object field",
       R"({"objects":[{"id":"ball","colour":"red"}]})",
       {"Bad.json", "\"ball\"", "\"colour\""}},
  };
  // A good scene is running before the bad loads, so that each of them has something it could
  // damage.
  content.Write("scenes/Good.json", R"({"objects":[{"name":"Survivor","components":[{"type":"Prober"}]}]})");
  ASSERT_TRUE(SceneManager::LoadScene("Good"));
  Step();
  size_t objectsBefore = detail::AllObjects().size();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's text, so the case without a file finds none wherever it stands in
    // the table.
    std::filesystem::remove(content / "scenes/Bad.json");
    if (c.text) content.Write("scenes/Bad.json", c.text);
    // Forgets the calls made by the good scene, so anything in the log afterwards comes from the
    // failed load.
    CallLog().clear();
    LogCapture capture;
    EXPECT_FALSE(SceneManager::LoadScene("Bad"));
    auto errors = capture.Texts(LogChannel::Error);
    // Exactly one error is allowed: a bad file must not set off a chain of follow-up messages. As
    // an ASSERT it also guards the errors[0] below.
    ASSERT_EQ(errors.size(), 1u);
    for (const auto& fragment : c.mentions)
      EXPECT_NE(errors[0].find(fragment), std::string::npos) << errors[0];
    // Nothing of the bad file is kept and the current scene is untouched.
    EXPECT_TRUE(CallLog().empty());
    // An unchanged count shows that objects built before the fault was found have been taken away
    // again.
    EXPECT_EQ(detail::AllObjects().size(), objectsBefore);
    EXPECT_NE(FindByName("Survivor"), nullptr);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Good");
  }
  // A frame still has to run after all the failed loads.
  Step();
}

// Ids belong to one instantiation: both copies contain a "kid", and each root must point at its
// own. Two equal ids within one file, by contrast, are an error.
TEST_F(SceneFiles, InstantiatesTemplatesUnderAParentWithTheirOwnReferences) {
  content.Write("Levels/Level_1.json", R"({"objects":[{"id":"root","name":"Level","position":[0,0,5],
    "components":[{"type":"Mover","fields":{"target":"kid"}}],
    "children":[{"id":"kid","name":"Kid","position":[1,0,0]}]}]})");
  auto& holder = GameObject::Create("Holder");
  holder.GetTransform().SetPosition({10, 0, 0});

  GameObject* first = Instantiate("Levels/Level_1", &holder.GetTransform());
  GameObject* second = Instantiate("Levels/Level_1");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetTransform().Parent(), &holder.GetTransform());
  // The holder at (10,0,0) plus the file's local (0,0,5) gives (10,0,5); the copy without a parent
  // stays at (0,0,5).
  EXPECT_EQ(first->GetTransform().Position(), Vec3(10, 0, 5));  // the file's pose is local
  EXPECT_EQ(second->GetTransform().Position(), Vec3(0, 0, 5));
  Transform* firstKid = first->GetTransform().Find("Kid");
  ASSERT_TRUE(firstKid);
  EXPECT_EQ(first->GetComponent<Mover>()->target.Get(), &firstKid->GetGameObject());
  EXPECT_EQ(second->GetComponent<Mover>()->target.Get(),
            &second->GetTransform().Find("Kid")->GetGameObject());

  LogCapture capture;
  EXPECT_EQ(Instantiate("Levels/Level_404"), nullptr);
  EXPECT_EQ(capture.Count(LogChannel::Error), 1u);
  EXPECT_TRUE(capture.Contains("Level_404.json"));

  // Taken before the Destroy, because afterwards the raw pointer can no longer be asked whether
  // its object lives.
  Ref<GameObject> firstRef = first;
  Destroy(holder);  // takes the instance under it along
  EXPECT_FALSE(firstRef);
  Step();
  EXPECT_EQ(detail::AllObjects().size(), 2u);  // the second copy and its child
}

// The target file really exists, so the null result is due to the path and not to a missing file.
// The three spellings are a relative climb, an absolute path, and a climb hidden behind a folder
// inside the root.
TEST_F(SceneFiles, TemplatePathsStayInsideTheContentRoot) {
  ck::test::TempDir outside;
  const auto secret = outside.Write("Secret.json", R"({"objects":[{"name":"Outsider"}]})");
  const std::string escaping =
      (std::filesystem::relative(outside.Path(), content.Path()) / "Secret").string();  // "../…/Secret"
  const std::string cases[] = {escaping, (outside / "Secret").string(), "Levels/../" + escaping};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    LogCapture capture;
    EXPECT_EQ(Instantiate(path), nullptr);
    EXPECT_EQ(capture.Count(LogChannel::Error), 1u);
    EXPECT_TRUE(capture.Contains(LogChannel::Error, "leaves the content folder"));
  }
  EXPECT_EQ(FindByName("Outsider"), nullptr);
  LogCapture capture;
  // Scenes are looked up under scenes/, so the first ".." only returns to the content root and the
  // second one leaves it.
  EXPECT_FALSE(SceneManager::LoadScene("../../" + escaping));
  EXPECT_TRUE(capture.Contains(LogChannel::Error, "leaves the content folder"));
}

// The second argument of InstantiateText is just a label that stands in for the file name in
// errors, as "pasted template" does below.
TEST_F(SceneFiles, TemplatesBuildFromTextInMemoryAndUnreadableFilesAreNamed) {
  GameObject* built =
      InstantiateText(R"({"objects":[{"name":"FromText","children":[{"name":"Kid"}]}]})", "memory");
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->Name(), "FromText");
  EXPECT_NE(built->GetTransform().Find("Kid"), nullptr);
  // 3000 is well above the depth limit of 1024, so counting brackets without regard to quotes
  // would refuse this name.
  const std::string brackets(3000, '[');  // inside a text they are no nesting
  // The escaped quote must not end the text for the depth count either, or the brace after it
  // would be taken for a real one.
  GameObject* named = InstantiateText(R"({"objects":[{"name":")" + brackets + R"(\"{"}]})", "memory");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Name(), brackets + "\"{");
  {
    LogCapture capture;
    EXPECT_EQ(InstantiateText(R"({"objects":[{"colour":"red"}]})", "pasted template"), nullptr);
    EXPECT_TRUE(capture.Contains(LogChannel::Error, "Cannot load \"pasted template\""));
  }
  // A folder with the file's name exists but cannot be read as text, so the error has to carry the
  // system's own reason, unlike that for a missing file.
  std::filesystem::create_directories(content / "Levels/Folder.json");
  LogCapture capture;
  EXPECT_EQ(Instantiate("Levels/Folder"), nullptr);
  EXPECT_EQ(capture.Count(LogChannel::Error), 1u);
  EXPECT_TRUE(capture.Contains(LogChannel::Error, "Folder.json\": cannot be read (Is a directory)"));
}

// Nothing has been loaded in this test, so there is no scene to repeat; the call reports that with
// false and one error.
TEST_F(SceneFiles, ReloadWithoutASceneFails) {
  LogCapture capture;
  EXPECT_FALSE(SceneManager::ReloadScene());
  EXPECT_EQ(capture.Count(LogChannel::Error), 1u);
}

}  // namespace
