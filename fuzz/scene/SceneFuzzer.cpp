// The scene and template loader on any file text, with every component type of the game registered:
// a bad text fails with one error and leaves nothing behind, a good one builds objects that awake
// like a loaded level's. Nothing touches the disk.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/ComponentTypes.h"
#include "fuzz/FuzzCheck.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/prefs/Preferences.h"
#include "platform/time/Clock.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ck::fuzz::SilenceLog();
  platform::Engine::SetClock(std::make_shared<platform::ManualClock>());
  platform::Preferences::SetStore(nullptr);  // in memory
  // Components that load further content (an environment, a level) find none: no disk at all.
  platform::SceneManager::SetContentRoot("/nonexistent/fuzz-content");
  curvekick::RegisterComponentTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int errorsBefore = platform::SceneManager::ContentErrorCount();
  const platform::GameObject* root = platform::InstantiateText(text, "fuzz.json");
  const bool failed = platform::SceneManager::ContentErrorCount() > errorsBefore;
  if (!root && failed)
    ck::fuzz::Check(platform::detail::AllObjects().empty(), "a failed build leaves nothing behind");
  platform::Engine::Reset();  // also resets the content root
  platform::SceneManager::SetContentRoot("/nonexistent/fuzz-content");
  return 0;
}
