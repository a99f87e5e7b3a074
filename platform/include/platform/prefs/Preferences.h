// The process-wide preference store that the game and the client library share, behind a static
// facade. The application installs the file store at start-up (OpenInDirectory); tests install a
// store on a temporary file, or a fresh one in memory, with SetStore. Until a store is installed the
// facade uses one in memory and says so once in the log.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/prefs/PreferenceStore.h"

namespace platform {

class Preferences {
 public:
  static constexpr const char* kFileName = "preferences.sqlite";

  // Opens (creating what is missing) `dataDirectory`/preferences.sqlite and installs it.
  static std::shared_ptr<PreferenceStore> OpenInDirectory(
      const std::filesystem::path& dataDirectory, PreferenceStore::Sync sync = PreferenceStore::Sync::Normal);
  // Installs `store`; an empty pointer installs a fresh store in memory. Returns the previous one.
  static std::shared_ptr<PreferenceStore> SetStore(std::shared_ptr<PreferenceStore> store);
  static std::shared_ptr<PreferenceStore> Store();

  static bool HasKey(std::string_view key);
  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static bool SetInt(std::string_view key, int value);
  static bool SetFloat(std::string_view key, float value);
  static bool SetString(std::string_view key, std::string_view value);
  static bool DeleteKey(std::string_view key);
  static bool DeleteAll();
  // Every write is already durable when it returns; kept so that a caller that saves on pause or
  // quit needs no special case.
  static void Save() {}
};

}  // namespace platform
