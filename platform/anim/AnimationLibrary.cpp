/*
 * Reads animator controllers from JSON files under the content root and shares each one among all
 * who ask for it. Load looks in the cache first and reads the file only on a miss; a failure is
 * logged and becomes a null result.
 */
#include "platform/anim/AnimationLibrary.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/anim/AnimatorControllerReader.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

namespace platform {

namespace {

// A failed read is remembered too (as null), so a broken file is reported once, not every frame.
// Forgotten on an engine reset, which may come with other content (tests).
std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> cache;
  ProcessState::Register({"platform.animations", kAnimationStateOrder, [] { AnimationLibrary::Clear(); }});
  return cache;
}

std::shared_ptr<const AnimatorController> ReadFile(const std::string& resourcePath) {
  const std::filesystem::path file = SceneManager::ContentRoot() / (resourcePath + ".json");
  const std::string prefix = "Cannot load the animations \"" + file.string() + "\": ";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Error(prefix + "file not found or unreadable");
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json document;
  // A parse error throws; caught here, it ends as a log line and null like the other failures.
  try {
    document = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& error) {
    Log::Error(prefix + "bad JSON: " + error.what());
    return nullptr;
  }
  // Filled in while still mutable, then handed out as const because several animators may share
  // it.
  auto controller = std::make_shared<AnimatorController>();
  controller->source = resourcePath;
  std::string error;
  if (!AnimatorControllerReader::Read(document, *controller, error)) {
    Log::Error(prefix + error);
    return nullptr;
  }
  return controller;
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimationLibrary::Load(std::string_view resourcePath) {
  auto& cache = Cache();
  // The content root is part of the key, so the same resource path under another root is a
  // separate entry.
  const std::string key = (SceneManager::ContentRoot() / std::string(resourcePath)).string();
  // Tests whether an entry exists, not whether it is null: a remembered failure counts as a hit.
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  auto controller = ReadFile(std::string(resourcePath));
  cache.emplace(key, controller);
  return controller;
}

void AnimationLibrary::Clear() {
  // Controllers still in use live on through their shared pointers.
  Cache().clear();
}

}  // namespace platform
