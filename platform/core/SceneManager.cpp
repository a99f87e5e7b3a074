// Scene and template files: the loader builds a whole file into staged objects (not yet in the
// scene, no life cycle), resolves its references, and only then hands the objects to the scene, where
// they awake in file order. Any error discards the staged objects without a single notification, so a
// bad file changes nothing.
#include "platform/core/SceneManager.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "ComponentAccess.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/FileContents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/host/HostIdentity.h"
#include "platform/log/Log.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

namespace platform {

namespace {

using detail::ComponentAccess;
using nlohmann::json;

struct SceneState {
  std::optional<std::filesystem::path> contentRoot;  // none: the host identity's
  std::string activeScene;
  int contentErrors = 0;
};

SceneState& State() {
  static SceneState state = [] {
    // The first use registers the reset, so that ProcessState::ResetAll clears this state along
    // with the rest.
    ProcessState::Register({"platform.scenes", kSceneStateOrder, [] { SceneManager::Reset(); }});
    return SceneState{};
  }();
  return state;
}

// Content files are ours, but their depth is still bounded: the build recurses once per level of
// "children", and the JSON library once per level of nesting when it copies or writes a value.
constexpr int kMaxObjectDepth = 256;
// 4 * 256 = 1024 brackets. Objects at the full depth of 256 use 513 of them: 3 down to a top-level
// object (document, "objects" array, object), then 2 for each of the 255 levels below. The rest is
// left for field values.
constexpr int kMaxJsonDepth = 4 * kMaxObjectDepth;

// Builds the objects of one file. The first error is kept and ends the build.
class FileBuilder {
 public:
  // One builder serves one file: call Build once, then either read Error or take the objects. If
  // it is dropped before TakeObjects, _staged frees whatever was built so far. The file name is
  // used only in messages.
  explicit FileBuilder(std::string file) : _file(std::move(file)) {}

  // Builds from the file's text; `readError` instead says why the file could not be read.
  bool Build(const std::optional<std::string_view>& text, const std::string& readError) {
    if (!text) return Fail("", "", "", readError);
    json document;
    if (!Parse(*text, document)) return false;
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) {
      return Fail("", "", "", "expected an object with an \"objects\" array");
    }
    // Unknown keys are errors here, in objects and in components alike, so a misspelt field does
    // not pass unnoticed.
    for (const auto& [key, value] : document.items()) {
      if (key != "objects") return Fail("", "", key, "unknown field");
    }
    const json& objects = document["objects"];
    for (size_t i = 0; i < objects.size(); ++i) {
      if (!BuildObject(objects[i], nullptr, "objects[" + std::to_string(i) + "]", 1)) return false;
    }
    // Ids are looked up only after every object is built, so a reference may point to something
    // further down in the file.
    return ResolveReferences();
  }

  // Empties the builder, so FirstRoot has to be read before this.
  std::vector<std::unique_ptr<GameObject>> TakeObjects() { return std::move(_staged); }
  // The first staged object is objects[0], since BuildObject stages an object before its children.
  // An empty "objects" array gives null although the build succeeded.
  GameObject* FirstRoot() const { return _staged.empty() ? nullptr : _staged.front().get(); }
  const std::string& Error() const { return _error; }

 private:
  bool Parse(std::string_view text, json& document) {
    if (NestsDeeperThan(text, kMaxJsonDepth)) {
      return Fail("", "", "", "bad JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    try {
      document = json::parse(text);
    } catch (const json::exception& error) {
      return Fail("", "", "", std::string("bad JSON: ") + error.what());
    }
    return true;
  }

  // A scan of the brackets outside strings: a fraction of the parse's cost, where a parser callback
  // would slow every load down by a quarter.
  static bool NestsDeeperThan(std::string_view text, int limit) {
    // Both kinds of bracket count towards one depth and are not matched up; unbalanced text is
    // left for the parser to refuse.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (inString) {
        // Steps over the escaped character, so the inner quote in "a\"[" does not end the string
        // and the bracket after it is not counted.
        if (c == '\\') {
          ++i;
        } else if (c == '"') {
          inString = false;
        }
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        // With a limit of 2, [[ passes and [[[ is refused at the third bracket.
        if (++depth > limit) return true;
      } else if (c == ']' || c == '}') {
        --depth;
      }
    }
    return false;
  }

  // Prefers the id, then the name, then the place in the file, such as objects[0], or
  // ball.children[2] below an object labelled ball. It accepts a description that is not an
  // object, so that the error about it can still say where it is.
  static std::string Label(const json& object, const std::string& fallback) {
    if (object.is_object()) {
      if (object.contains("id") && object["id"].is_string()) return object["id"].get<std::string>();
      if (object.contains("name") && object["name"].is_string()) return object["name"].get<std::string>();
    }
    return fallback;
  }

  bool BuildObject(const json& description, GameObject* parent, const std::string& where, int depth) {
    std::string label = Label(description, where);
    if (!description.is_object()) return Fail(label, "", "", "expected an object");
    if (depth > kMaxObjectDepth) {
      return Fail(label, "", "", "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    }

    std::string name = label;
    // ResolveReferences looks only at _context, so nothing recorded in this throw-away context
    // would be resolved.
    LoadContext scratch;
    if (description.contains("name") &&
        !FieldCodec<std::string>::Read(description["name"], name, scratch, _reason)) {
      return Fail(label, "", "name", _reason);
    }
    auto owned = ComponentAccess::NewStagedObject(name);
    GameObject& object = *owned;
    // Staged before the children are built: this keeps parents ahead of children, the order Commit
    // relies on to settle activity in one pass.
    _staged.push_back(std::move(owned));
    if (parent) ComponentAccess::StageChild(*parent, object);

    for (const auto& [key, value] : description.items()) {
      if (!ReadObjectField(object, label, key, value)) return false;
    }
    if (description.contains("id") && !RegisterId(description["id"], object, label, "", "id")) return false;
    if (description.contains("components")) {
      const json& components = description["components"];
      if (!components.is_array()) return Fail(label, "", "components", "expected an array");
      for (const auto& component : components) {
        if (!BuildComponent(object, label, component)) return false;
      }
    }
    if (description.contains("children")) {
      const json& children = description["children"];
      if (!children.is_array()) return Fail(label, "", "children", "expected an array");
      for (size_t i = 0; i < children.size(); ++i) {
        if (!BuildObject(children[i], &object, label + ".children[" + std::to_string(i) + "]", depth + 1))
          return false;
      }
    }
    return true;
  }

  bool ReadObjectField(GameObject& object, const std::string& label, const std::string& key,
                       const json& value) {
    LoadContext scratch;
    Transform& transform = object.GetTransform();
    // These four are dealt with by BuildObject; accepting them here keeps them from being reported
    // as unknown.
    if (key == "id" || key == "name" || key == "components" || key == "children") return true;
    if (key == "tag") {
      std::string tag;
      if (!FieldCodec<std::string>::Read(value, tag, scratch, _reason)) return Fail(label, "", key, _reason);
      object.SetTag(std::move(tag));
    } else if (key == "layer") {
      // Stays -1 for an unknown name or a value that is neither string nor integer, so the range
      // check below catches those too.
      int layer = -1;
      if (value.is_string()) {
        layer = Layers::NameToLayer(value.get<std::string>());
      } else if (value.is_number_integer()) {
        layer = value.get<int>();
      }
      if (layer < 0 || layer >= Layers::kCount) return Fail(label, "", key, "unknown layer " + value.dump());
      object.SetLayer(layer);
    } else if (key == "active") {
      bool active = true;
      if (!FieldCodec<bool>::Read(value, active, scratch, _reason)) return Fail(label, "", key, _reason);
      // Only recorded while the object is staged; Commit works out the resulting activity.
      object.SetActive(active);
    } else if (key == "position") {
      Vec3 position;
      if (!FieldCodec<Vec3>::Read(value, position, scratch, _reason)) return Fail(label, "", key, _reason);
      transform.SetLocalPosition(position);
    } else if (key == "rotation") {
      Quat rotation;
      if (!FieldCodec<Quat>::Read(value, rotation, scratch, _reason)) return Fail(label, "", key, _reason);
      transform.SetLocalRotation(rotation);
    } else if (key == "scale") {
      Vec3 scale;
      if (!FieldCodec<Vec3>::Read(value, scale, scratch, _reason)) return Fail(label, "", key, _reason);
      transform.SetLocalScale(scale);
    } else {
      return Fail(label, "", key, "unknown field");
    }
    return true;
  }

  bool BuildComponent(GameObject& object, const std::string& label, const json& description) {
    if (!description.is_object())
      return Fail(label, "", "components", "expected an object for each component");
    if (!description.contains("type") || !description["type"].is_string()) {
      return Fail(label, "", "components", "a component without a \"type\"");
    }
    std::string typeName = description["type"].get<std::string>();
    const ComponentRegistry::Type* type = ComponentRegistry::Find(typeName);
    if (!type) return Fail(label, typeName, "type", "unknown component type");

    auto owned = type->create();
    Component& component = *owned;
    // Attached before any field is read, so the component already has its _gameObject when
    // readFields runs.
    ComponentAccess::StageComponent(object, std::move(owned));
    for (const auto& [key, value] : description.items()) {
      if (key == "type" || key == "id" || key == "fields") continue;
      if (key == "enabled") {
        bool enabled = true;
        if (!FieldCodec<bool>::Read(value, enabled, _context, _reason))
          return Fail(label, typeName, key, _reason);
        component.SetEnabled(enabled);
        continue;
      }
      return Fail(label, typeName, key, "unknown field");
    }
    if (description.contains("id") && !RegisterId(description["id"], component, label, typeName, "id"))
      return false;
    if (description.contains("fields")) {
      // Names the owner for references that wait until ResolveReferences, where this description
      // is no longer at hand for an error message.
      _context.SetOwner(label, typeName);
      std::string failedField;
      if (!type->readFields(component, description["fields"], _context, _reason, failedField)) {
        return Fail(label, typeName, failedField.empty() ? "fields" : failedField, _reason);
      }
    }
    return true;
  }

  bool RegisterId(const json& id, Object& target, const std::string& label, const std::string& component,
                  const std::string& field) {
    if (!id.is_string() || id.get<std::string>().empty())
      return Fail(label, component, field, "expected a non-empty string");
    // Objects and components share one set of ids: an object "door" and a component "door" in the
    // same file clash. On a clash emplace leaves the first entry in place.
    auto [at, inserted] = _ids.emplace(id.get<std::string>(), &target);
    if (!inserted) return Fail(label, component, field, "duplicate id \"" + id.get<std::string>() + "\"");
    return true;
  }

  // Second half of the build: each reference recorded while reading fields is matched with its
  // target by id. The assign call judges whether the target's type fits and says in wrongType what
  // is wrong.
  bool ResolveReferences() {
    for (auto& pending : _context.PendingReferences()) {
      auto found = _ids.find(pending.id);
      if (found == _ids.end()) {
        return Fail(pending.object, pending.component, pending.field, "unknown id \"" + pending.id + "\"");
      }
      std::string wrongType;
      if (!pending.assign(*found->second, wrongType)) {
        return Fail(pending.object, pending.component, pending.field,
                    "id \"" + pending.id + "\" " + wrongType);
      }
    }
    return true;
  }

  // Returns false so that callers can report and leave in one statement. Empty parts are left out:
  // with only the field "extra" given, the message reads: Cannot load "a.json", field "extra":
  // unknown field.
  bool Fail(const std::string& object, const std::string& component, const std::string& field,
            const std::string& reason) {
    std::string message = "Cannot load \"" + _file + "\"";
    if (!object.empty()) message += ": object \"" + object + "\"";
    if (!component.empty()) message += ", component \"" + component + "\"";
    if (!field.empty()) message += ", field \"" + field + "\"";
    message += ": " + reason;
    _error = std::move(message);
    return false;
  }

  std::string _file;
  LoadContext _context;
  // Points at objects and components owned through _staged; they stay where they are on the heap
  // when that vector grows.
  std::map<std::string, Object*> _ids;
  std::vector<std::unique_ptr<GameObject>> _staged;  // parents before children
  std::string _reason;
  std::string _error;
};

// Content paths come from content files and code; like sprite names they may name sub-folders but
// never leave the content root.
bool StaysInContentRoot(std::string_view relative) {
  // "ui/panel" passes, and so does "a..b"; "a/../b" is refused although it would end up inside,
  // because each part is compared with "..".
  const std::filesystem::path path{std::string(relative)};
  if (relative.empty() || path.is_absolute() || relative.find('\\') != std::string_view::npos) return false;
  return std::none_of(path.begin(), path.end(),
                      [](const std::filesystem::path& part) { return part == ".."; });
}

// Builds content/RELATIVE.json into `builder`; false with the builder's error when it fails.
bool BuildContentFile(std::string_view relative, std::unique_ptr<FileBuilder>& builder) {
  const std::filesystem::path file = SceneManager::ContentRoot() / (std::string(relative) + ".json");
  // Must come before the file is read: an absolute path would replace the root when joined to it
  // above.
  if (!StaysInContentRoot(relative)) {
    builder = std::make_unique<FileBuilder>(std::string(relative));
    return builder->Build(std::nullopt,
                          "the path leaves the content folder " + SceneManager::ContentRoot().string());
  }
  builder = std::make_unique<FileBuilder>(file.string());
  std::string reason;
  const std::optional<std::string> text = ReadFileContents(file, reason);
  return builder->Build(text, "cannot be read (" + reason + ")");
}

GameObject* CommitTemplate(FileBuilder& builder, Transform* parent) {
  // Read first, since TakeObjects empties the builder. The pointer stays valid after Commit even
  // if an Awake destroys the object, because freeing is left to ReleaseDestroyed.
  GameObject* first = builder.FirstRoot();
  ComponentAccess::Commit(builder.TakeObjects(), parent);
  return first;
}

bool IsDestroyedParent(Transform* parent) {
  return parent && (!parent->GetGameObject().IsAlive() || parent->GetGameObject().DestroyBegun());
}

}  // namespace

void SceneManager::SetContentRoot(std::filesystem::path root) {
  State().contentRoot = std::move(root);
}

// Gives the host identity's folder until SetContentRoot is called, and again after Reset.
const std::filesystem::path& SceneManager::ContentRoot() {
  const auto& chosen = State().contentRoot;
  return chosen ? *chosen : HostIdentity::Get().contentRoot;
}

bool SceneManager::LoadScene(std::string_view name) {
  std::unique_ptr<FileBuilder> builder;
  if (!BuildContentFile("scenes/" + std::string(name), builder)) {
    SceneManager::ReportContentError(builder->Error());
    return false;
  }
  // Collected first, because handlers run by Destroy may add objects to the registry and disturb
  // the loop. Children go with their roots, so only roots that are not persistent are listed.
  std::vector<GameObject*> leaving;
  for (GameObject* object : detail::TheWorld().objects) {
    if (object->IsAlive() && !object->GetTransform().Parent() && !object->IsPersistent())
      leaving.push_back(object);
  }
  for (GameObject* object : leaving) Destroy(*object);
  // Set before Commit, so an Awake in the new scene already sees its name.
  State().activeScene = std::string(name);
  ComponentAccess::Commit(builder->TakeObjects(), nullptr);
  return true;
}

bool SceneManager::ReloadScene() {
  if (State().activeScene.empty()) {
    Log::Error("Cannot reload the scene: no scene has been loaded");
    return false;
  }
  // A copy, because LoadScene takes a view and activeScene changes while it runs.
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
  // Counts failed builds; a refused parent or a reload without a scene is logged but not counted.
  ++State().contentErrors;
  Log::Error(message);
}

int SceneManager::ContentErrorCount() {
  return State().contentErrors;
}

GameObject* Instantiate(std::string_view resourcePath, Transform* parent) {
  // Objects placed under a dying parent would be cut loose from it by the next release step, so
  // the call is refused up front.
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

// Works like Instantiate, on text already in memory. The source name appears only in messages and
// opens no file, so it is not checked against the content root.
GameObject* InstantiateText(std::string_view text, std::string_view sourceName, Transform* parent) {
  if (IsDestroyedParent(parent)) {
    Log::Error("Cannot instantiate \"" + std::string(sourceName) + "\" under a destroyed object");
    return nullptr;
  }
  FileBuilder builder{std::string(sourceName)};
  if (!builder.Build(text, {})) {
    SceneManager::ReportContentError(builder.Error());
    return nullptr;
  }
  return CommitTemplate(builder, parent);
}

}  // namespace platform
