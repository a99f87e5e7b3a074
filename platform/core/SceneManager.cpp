// Scene and template files: the loader builds a whole file into staged objects (not yet in the
// scene, no life cycle), resolves its references, and only then hands the objects to the scene, where
// they awake in file order. Any error discards the staged objects without a single notification, so a
// bad file changes nothing.
#include "platform/core/SceneManager.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "ComponentAccess.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/FileContents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/host/HostIdentity.h"
#include "platform/log/Log.h"
#include "platform/serial/JsonDocument.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

namespace platform {

namespace {

using detail::ComponentAccess;

// Bookkeeping shared by the whole process and reached through State(). The objects of the scene
// are not held here, so Reset leaves them alone.
struct SceneState {
  std::optional<std::filesystem::path> contentRoot;  // none: the host identity's
  std::string activeScene;
  int contentErrors = 0;
};

SceneState& State() {
  // The initialiser runs once, at the first use of the state, so Reset is registered a single
  // time.
  static SceneState state = [] {
    ProcessState::Register({"platform.scenes", kSceneStateOrder, [] { SceneManager::Reset(); }});
    return SceneState{};
  }();
  return state;
}

// Content files are ours, but their depth is still bounded: the build recurses once per level of
// "children", and the parser once per level of nesting.
constexpr int kMaxObjectDepth = 256;
// An object takes two JSON levels, itself and its "children" array. Counting the outermost object
// as level 1, an object at depth 256 sits at level 513. A limit of 1024 leaves room for component
// fields below that and lets BuildObject report objects that are nested too deep by their label.
constexpr int kMaxJsonDepth = 4 * kMaxObjectDepth;

// Builds the objects of one file. The first error is kept and ends the build.
class FileBuilder {
 public:
  explicit FileBuilder(std::string file) : _file(std::move(file)) {}

  // Builds from the file's text; `readError` instead says why the file could not be read.
  bool Build(std::optional<std::string> text, const std::string& readError) {
    // Read failures enter here too, so their messages have the same form as those about the
    // content.
    if (!text) return Fail("", "", "", readError);
    std::string parseError;
    if (!_document.ParseOwned(std::move(*text), parseError, kMaxJsonDepth))
      return Fail("", "", "", "bad JSON: " + parseError);
    const JsonView document = _document.Root();
    const JsonView objects = document.Find("objects");
    if (!document.IsObject() || !objects.IsArray()) {
      return Fail("", "", "", "expected an object with an \"objects\" array");
    }
    // Unknown fields are errors at every level the builder reads itself, so a misspelt key is
    // reported instead of being ignored.
    for (const JsonMember& member : document.Members()) {
      if (member.key != "objects") return Fail("", "", member.key, "unknown field");
    }
    // Only saves regrowing the list. This walk runs before BuildObject checks the depth, so its
    // recursion is bounded by the parser's limit alone.
    _staged.reserve(CountObjects(objects));
    size_t index = 0;
    for (JsonView object : objects.Elements()) {
      if (!BuildObject(object, nullptr, {}, index++, 1)) return false;
    }
    // Waits until the whole tree is built, because a field may name an id that appears further
    // down the file.
    return ResolveReferences();
  }

  // Leaves the builder without objects, so FirstRoot has to be asked before this.
  std::vector<std::unique_ptr<GameObject>> TakeObjects() { return std::move(_staged); }
  GameObject* FirstRoot() const { return _staged.empty() ? nullptr : _staged.front().get(); }
  const std::string& Error() const { return _error; }

 private:
  // The objects a list of descriptions makes, children included (a bad entry counts as none).
  static size_t CountObjects(JsonView list) {
    size_t count = 0;
    for (JsonView each : list.Elements()) {
      ++count;
      const JsonView children = each.Find("children");
      if (children.IsArray()) count += CountObjects(children);
    }
    return count;
  }

  // What names an object in messages (and is its name when it has none): its id, its name, or where
  // it is in the file ("objects[2]", "Stand.children[4]").
  static std::string_view Label(JsonView object, const GameObject* parent, std::string_view parentLabel,
                                size_t index, std::string& fallback) {
    // The id comes first because it is unique within the file, which a name need not be. Only the
    // positional form below is stored in `fallback`, so the caller must keep that string alive as
    // long as it uses the label.
    if (object.IsObject()) {
      const JsonView id = object.Find("id");
      if (id.IsString()) return id.AsString();
      const JsonView name = object.Find("name");
      if (name.IsString()) return name.AsString();
    }
    if (!parent) {
      fallback = "objects[" + std::to_string(index) + "]";
    } else {
      fallback.assign(parentLabel).append(".children[").append(std::to_string(index)).append("]");
    }
    return fallback;
  }

  // Builds one object and, by recursion, those below it. On failure the half-built object stays in
  // _staged and is freed with the builder, so the error paths need no cleanup of their own.
  bool BuildObject(JsonView description, GameObject* parent, std::string_view parentLabel, size_t index,
                   int depth) {
    // Has to outlive the recursion below, since children build their labels from this one: the
    // first child of an unnamed third root, itself without id or name, is
    // "objects[2].children[0]".
    std::string fallback;
    const std::string_view label = Label(description, parent, parentLabel, index, fallback);
    if (!description.IsObject()) return Fail(label, "", "", "expected an object");
    if (depth > kMaxObjectDepth) {
      return Fail(label, "", "", "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    }

    // Starts as the label, so an object with the id "door" and no "name" field is called "door".
    std::string name(label);
    const JsonView nameField = description.Find("name");
    if (nameField && !FieldCodec<std::string>::Read(nameField, name, _scratch, _reason)) {
      return Fail(label, "", "name", _reason);
    }
    auto owned = ComponentAccess::NewStagedObject(std::move(name));
    GameObject& object = *owned;
    // Staged before its children are built, which gives the parents-first order that Commit needs.
    // `object` stays valid when the list grows, because the list holds pointers and the object
    // itself does not move.
    _staged.push_back(std::move(owned));
    if (parent) ComponentAccess::StageChild(*parent, object);

    // Set aside in the loop and handled after it, so the order of keys in the file does not
    // matter: the object's own fields are applied first, then its id, its components and last its
    // children.
    JsonView id, components, children;
    for (const JsonMember& member : description.Members()) {
      if (member.key == "id") {
        id = member.value;
      } else if (member.key == "components") {
        components = member.value;
      } else if (member.key == "children") {
        children = member.value;
      } else if (member.key != "name" && !ReadObjectField(object, label, member.key, member.value)) {
        return false;
      }
    }
    if (id && !RegisterId(id, object, label, "", "id")) return false;
    if (components) {
      if (!components.IsArray()) return Fail(label, "", "components", "expected an array");
      for (JsonView component : components.Elements()) {
        if (!BuildComponent(object, label, component)) return false;
      }
    }
    if (children) {
      if (!children.IsArray()) return Fail(label, "", "children", "expected an array");
      size_t childIndex = 0;
      for (JsonView child : children.Elements()) {
        if (!BuildObject(child, &object, label, childIndex++, depth + 1)) return false;
      }
    }
    return true;
  }

  // Applies one field that belongs to the object or its transform. Each value is read into a local
  // first, so a failed read never reaches the object.
  bool ReadObjectField(GameObject& object, std::string_view label, std::string_view key, JsonView value) {
    Transform& transform = object.GetTransform();
    if (key == "tag") {
      std::string tag;
      if (!FieldCodec<std::string>::Read(value, tag, _scratch, _reason)) return Fail(label, "", key, _reason);
      object.SetTag(std::move(tag));
    } else if (key == "layer") {
      // Stays -1 unless a name or an integer gives a layer, so a value of another kind, such as
      // true, ends in the same error as an unknown name.
      int layer = -1;
      if (value.IsString()) {
        layer = Layers::NameToLayer(value.AsString());
      } else if (value.IsInteger()) {
        layer = FieldCodec<int>::Read(value, layer, _scratch, _reason) ? layer : -1;
      }
      // Integers come straight from the file and may be too large; names that match no layer are
      // caught here as well.
      if (layer < 0 || layer >= Layers::kCount)
        return Fail(label, "", key, "unknown layer " + value.ToText());
      object.SetLayer(layer);
    } else if (key == "active") {
      bool active = true;
      if (!FieldCodec<bool>::Read(value, active, _scratch, _reason)) return Fail(label, "", key, _reason);
      // Set while the object is still staged, so an inactive object is already inactive when
      // Commit wakes its components.
      object.SetActive(active);
    } else if (key == "position") {
      Vec3 position;
      if (!FieldCodec<Vec3>::Read(value, position, _scratch, _reason)) return Fail(label, "", key, _reason);
      transform.SetLocalPosition(position);
    } else if (key == "rotation") {
      Quat rotation;
      if (!FieldCodec<Quat>::Read(value, rotation, _scratch, _reason)) return Fail(label, "", key, _reason);
      transform.SetLocalRotation(rotation);
    } else if (key == "scale") {
      Vec3 scale;
      if (!FieldCodec<Vec3>::Read(value, scale, _scratch, _reason)) return Fail(label, "", key, _reason);
      transform.SetLocalScale(scale);
    } else {
      return Fail(label, "", key, "unknown field");
    }
    return true;
  }

  // Creates a component by its registered type name, attaches it to the object and fills it in.
  // The type is looked up before anything is created, so an unknown one leaves the object as it
  // was.
  bool BuildComponent(GameObject& object, std::string_view label, JsonView description) {
    if (!description.IsObject())
      return Fail(label, "", "components", "expected an object for each component");
    const JsonView typeField = description.Find("type");
    if (!typeField.IsString()) return Fail(label, "", "components", "a component without a \"type\"");
    const std::string_view typeName = typeField.AsString();
    const ComponentRegistry::Type* type = ComponentRegistry::Find(typeName);
    if (!type) return Fail(label, typeName, "type", "unknown component type");

    auto owned = type->create();
    Component& component = *owned;
    // The object owns the component from here on, and the reference taken above remains the way to
    // reach it.
    ComponentAccess::StageComponent(object, std::move(owned));
    JsonView id, fields;
    for (const JsonMember& member : description.Members()) {
      if (member.key == "type") continue;
      if (member.key == "id") {
        id = member.value;
      } else if (member.key == "fields") {
        fields = member.value;
      } else if (member.key == "enabled") {
        bool enabled = true;
        if (!FieldCodec<bool>::Read(member.value, enabled, _context, _reason))
          return Fail(label, typeName, member.key, _reason);
        // Has to happen before Commit: waking sends OnEnable only to a component that is enabled,
        // so one with "enabled": false awakes without it.
        component.SetEnabled(enabled);
      } else {
        return Fail(label, typeName, member.key, "unknown field");
      }
    }
    if (id && !RegisterId(id, component, label, typeName, "id")) return false;
    if (fields) {
      // Reading the fields may queue references, which are resolved long after this call. The
      // owner set here is what lets a later error still name the object and the component.
      _context.SetOwner(label, typeName);
      std::string failedField;
      if (!type->readFields(component, fields, _context, _reason, failedField)) {
        // An empty failedField means that no single field is to blame, so the message points at
        // "fields" as a whole.
        return Fail(label, typeName, failedField.empty() ? "fields" : failedField, _reason);
      }
    }
    return true;
  }

  // Objects and components share one set of ids, so a component cannot reuse the id of an object
  // in the same file. Each builder has its own set, so different files may use the same ids.
  bool RegisterId(JsonView id, Object& target, std::string_view label, std::string_view component,
                  std::string_view field) {
    if (!id.IsString() || id.AsString().empty())
      return Fail(label, component, field, "expected a non-empty string");
    // The key is a view into the parsed document, not a copy, and emplace leaves the first owner
    // in place when the id is taken.
    auto [at, inserted] = _ids.emplace(id.AsString(), &target);
    if (!inserted)
      return Fail(label, component, field, "duplicate id \"" + std::string(id.AsString()) + "\"");
    return true;
  }

  // Runs once all ids are known. Targets may be staged objects or components, and each reference
  // checks for itself whether the target has a type it accepts.
  bool ResolveReferences() {
    for (auto& pending : _context.PendingReferences()) {
      auto found = _ids.find(pending.id);
      if (found == _ids.end()) {
        return Fail(pending.object, pending.component, pending.field, "unknown id \"" + pending.id + "\"");
      }
      std::string wrongType;
      // On a mismatch `assign` fills wrongType with the end of the sentence, which the message
      // puts after the id.
      if (!pending.assign(*found->second, wrongType)) {
        return Fail(pending.object, pending.component, pending.field,
                    "id \"" + pending.id + "\" " + wrongType);
      }
    }
    return true;
  }

  // Returns false so that callers can report and leave in one statement. Empty parts are left out;
  // with all of them given, the message reads: Cannot load "a.json": object "Stand", component
  // "Door", field "speed": reason.
  bool Fail(std::string_view object, std::string_view component, std::string_view field,
            const std::string& reason) {
    std::string message = "Cannot load \"" + _file + "\"";
    if (!object.empty()) message.append(": object \"").append(object).append("\"");
    if (!component.empty()) message.append(", component \"").append(component).append("\"");
    if (!field.empty()) message.append(", field \"").append(field).append("\"");
    message += ": " + reason;
    _error = std::move(message);
    return false;
  }

  std::string _file;
  JsonDocument _document;  // the ids below and the context's field names point into it
  LoadContext _context;
  LoadContext _scratch;  // for the object fields, which hold no references
  // Points at objects owned through _staged, so entries are of use only while the builder still
  // holds them.
  std::unordered_map<std::string_view, Object*> _ids;
  std::vector<std::unique_ptr<GameObject>> _staged;  // parents before children
  std::string _reason;
  std::string _error;
};

// Content paths come from content files and code; like sprite names they may name sub-folders but
// never leave the content root.
bool StaysInContentRoot(std::string_view relative) {
  const std::filesystem::path path{std::string(relative)};
  // Judged on the text of the path alone. "a/../b" is refused although it would end up inside,
  // while "a..b" passes, because only a whole part equal to ".." counts.
  if (relative.empty() || path.is_absolute() || relative.find('\\') != std::string_view::npos) return false;
  return std::none_of(path.begin(), path.end(),
                      [](const std::filesystem::path& part) { return part == ".."; });
}

// Builds content/RELATIVE.json into `builder`; false with the builder's error when it fails.
bool BuildContentFile(std::string_view relative, std::unique_ptr<FileBuilder>& builder) {
  const std::filesystem::path file = SceneManager::ContentRoot() / (std::string(relative) + ".json");
  // The path above has only been put together so far; a refused one is never opened. The builder
  // is still created, because callers take the error text from it.
  if (!StaysInContentRoot(relative)) {
    builder = std::make_unique<FileBuilder>(std::string(relative));
    return builder->Build(std::nullopt,
                          "the path leaves the content folder " + SceneManager::ContentRoot().string());
  }
  builder = std::make_unique<FileBuilder>(file.string());
  std::string reason;
  std::optional<std::string> text = ReadFileContents(file, reason);
  return builder->Build(std::move(text), "cannot be read (" + reason + ")");
}

// Hands the built objects to the scene and returns the first root, or null when the file's
// "objects" array is empty. Further roots are committed too but not returned.
GameObject* CommitTemplate(FileBuilder& builder, Transform* parent) {
  // Asked before TakeObjects empties the builder. The pointer stays good because only ownership
  // moves, not the object.
  GameObject* first = builder.FirstRoot();
  ComponentAccess::Commit(builder.TakeObjects(), parent);
  return first;
}

// A null parent is fine and means the scene's top level. DestroyBegun also catches a parent whose
// destruction has started while it still counts as alive.
bool IsDestroyedParent(Transform* parent) {
  return parent && (!parent->GetGameObject().IsAlive() || parent->GetGameObject().DestroyBegun());
}

}  // namespace

void SceneManager::SetContentRoot(std::filesystem::path root) {
  State().contentRoot = std::move(root);
}

const std::filesystem::path& SceneManager::ContentRoot() {
  const auto& chosen = State().contentRoot;
  return chosen ? *chosen : HostIdentity::Get().contentRoot;
}

// Replaces the scene only after the new file has been built without errors, so a failed load keeps
// the current objects and the active name.
bool SceneManager::LoadScene(std::string_view name) {
  std::unique_ptr<FileBuilder> builder;
  if (!BuildContentFile("scenes/" + std::string(name), builder)) {
    SceneManager::ReportContentError(builder->Error());
    return false;
  }
  // Gathered first and destroyed afterwards, so the registry is not walked while objects are being
  // destroyed. Only roots that are not persistent are listed.
  std::vector<GameObject*> leaving;
  for (GameObject* object : detail::TheWorld().objects) {
    if (object->IsAlive() && !object->GetTransform().Parent() && !object->IsPersistent())
      leaving.push_back(object);
  }
  for (GameObject* object : leaving) Destroy(*object);
  // Set before Commit, so components that ask for the active scene while they awake get the new
  // name.
  State().activeScene = std::string(name);
  ComponentAccess::Commit(builder->TakeObjects(), nullptr);
  return true;
}

bool SceneManager::ReloadScene() {
  if (State().activeScene.empty()) {
    Log::Error("Cannot reload the scene: no scene has been loaded");
    return false;
  }
  // A copy, because LoadScene takes a view and assigns to the very string the name comes from.
  std::string name = State().activeScene;
  return LoadScene(name);
}

const std::string& SceneManager::ActiveSceneName() {
  return State().activeScene;
}

void SceneManager::Reset() {
  State().activeScene.clear();
  State().contentRoot.reset();
  State().contentErrors = 0;
}

void SceneManager::ReportContentError(const std::string& message) {
  // Counts only files or texts that failed to build. A reload without a scene or a destroyed
  // parent is logged without being counted.
  ++State().contentErrors;
  Log::Error(message);
}

int SceneManager::ContentErrorCount() {
  return State().contentErrors;
}

// Null means a destroyed parent, a file that failed to build or a file without objects; the last
// is not reported as an error.
GameObject* Instantiate(std::string_view resourcePath, Transform* parent) {
  if (IsDestroyedParent(parent)) {
    Log::Error("Cannot instantiate \"" + std::string(resourcePath) + "\" under a destroyed object");
    return nullptr;
  }
  std::unique_ptr<FileBuilder> builder;
  if (!BuildContentFile(resourcePath, builder)) {
    SceneManager::ReportContentError(builder->Error());
    return nullptr;
  }
  return CommitTemplate(*builder, parent);
}

GameObject* InstantiateText(std::string_view text, std::string_view sourceName, Transform* parent) {
  if (IsDestroyedParent(parent)) {
    Log::Error("Cannot instantiate \"" + std::string(sourceName) + "\" under a destroyed object");
    return nullptr;
  }
  FileBuilder builder{std::string(sourceName)};
  // The text is copied because the builder's document keeps its own and its ids point into it. The
  // read error can stay empty, as there is always a text.
  if (!builder.Build(std::string(text), {})) {
    SceneManager::ReportContentError(builder.Error());
    return nullptr;
  }
  return CommitTemplate(builder, parent);
}

}  // namespace platform
