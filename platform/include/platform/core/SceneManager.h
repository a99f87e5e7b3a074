// Scenes and templates: JSON files of objects with their components, under the content root.
//
// File format:
//   {"objects":[{"id":"ball","name":"Ball","tag":"Ball","layer":"Default","active":true,
//     "position":[x,y,z],"rotation":[ex,ey,ez],"scale":[x,y,z],
//     "components":[{"type":"BallBehavior","id":"ballBehavior","enabled":true,"fields":{...}}],
//     "children":[ ...same shape... ]}]}
// Poses are local (relative to the parent object). A reference field holds the id of an object or
// component of the same file, or null. A whole file is built (objects, components, fields, references)
// before any of its components awakes; a bad file is reported by one Error line naming the file, the
// object and the field, and nothing of it is kept (a failed scene load leaves the current scene as it is).
// Objects nest at most 256 levels deep through "children".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class GameObject;
class Transform;

class SceneManager {
 public:
  // Folder holding scenes/ and the templates (by default the host identity's content root).
  static void SetContentRoot(std::filesystem::path root);
  static const std::filesystem::path& ContentRoot();
  // Loads content/scenes/NAME.json: destroys every object not kept across loads, then creates the
  // scene's objects. False (with an Error line) when the file is missing or bad.
  static bool LoadScene(std::string_view name);
  static bool ReloadScene();
  static const std::string& ActiveSceneName();
  static void Reset();  // tests: no active scene, default content root, no content errors

  // Content that failed to load or decode (a scene, a template, an image) is logged as one Error and
  // counted here, so that a run driven by a bot or CI can end as a failure when it met any.
  static void ReportContentError(const std::string& message);
  static int ContentErrorCount();
};

// Creates the objects of content/PATH.json (PATH without ".json") under parent; returns the first root
// object of the file, or nullptr (with an Error line) when the file is missing or bad.
// The path stays inside the content root: an absolute one, or one with a ".." part, is refused.
GameObject* Instantiate(std::string_view resourcePath, Transform* parent = nullptr);
// As Instantiate, from a template's file text already in memory; `sourceName` names it in errors.
GameObject* InstantiateText(std::string_view text, std::string_view sourceName, Transform* parent = nullptr);

}  // namespace platform
