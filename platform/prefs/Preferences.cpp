/*
 * Routes static preference calls to one process-wide PreferenceStore. A store is installed through
 * OpenInDirectory or SetStore, or else created in memory by the first access; the getters and
 * setters fetch the shared pointer through Store() and forward to it. The mutex guards only the
 * installed pointer, not the work done on the store afterwards.
 */
#include "platform/prefs/Preferences.h"

#include <mutex>
#include <utility>

#include "platform/log/Log.h"

namespace platform {
namespace {

struct Installed {
  std::mutex mutex;
  std::shared_ptr<PreferenceStore> store;
};

// Built on first use, so a call made during static initialization still finds a constructed mutex.
Installed& Current() {
  static Installed installed;
  return installed;
}

}  // namespace

std::shared_ptr<PreferenceStore> Preferences::OpenInDirectory(const std::filesystem::path& dataDirectory,
                                                              PreferenceStore::Sync sync) {
  auto store = std::make_shared<PreferenceStore>(dataDirectory / kFileName, sync);
  if (!store->IsInMemory()) Log::Info("Preferences are kept in \"" + store->Path().string() + "\"");
  SetStore(store);
  return store;
}

std::shared_ptr<PreferenceStore> Preferences::SetStore(std::shared_ptr<PreferenceStore> store) {
  // Null asks for a fresh default store, so once a store is installed the pointer does not become
  // null again.
  if (!store) store = std::make_shared<PreferenceStore>();
  std::lock_guard lock(Current().mutex);
  // The caller gets the replaced store, or null when none was installed before.
  return std::exchange(Current().store, std::move(store));
}

std::shared_ptr<PreferenceStore> Preferences::Store() {
  auto& installed = Current();
  std::lock_guard lock(installed.mutex);
  if (!installed.store) {
    Log::Warning("No preference store file is installed; preferences are kept in memory only");
    installed.store = std::make_shared<PreferenceStore>();
  }
  // Returned by value: the copy keeps the store alive for a caller even if SetStore replaces it
  // meanwhile.
  return installed.store;
}

bool Preferences::HasKey(std::string_view key) {
  return Store()->HasKey(key);
}
int Preferences::GetInt(std::string_view key, int defaultValue) {
  return Store()->GetInt(key, defaultValue);
}
float Preferences::GetFloat(std::string_view key, float defaultValue) {
  return Store()->GetFloat(key, defaultValue);
}
std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
  return Store()->GetString(key, defaultValue);
}
bool Preferences::SetInt(std::string_view key, int value) {
  return Store()->SetInt(key, value);
}
bool Preferences::SetFloat(std::string_view key, float value) {
  return Store()->SetFloat(key, value);
}
bool Preferences::SetString(std::string_view key, std::string_view value) {
  return Store()->SetString(key, value);
}
bool Preferences::DeleteKey(std::string_view key) {
  return Store()->DeleteKey(key);
}
bool Preferences::DeleteAll() {
  return Store()->DeleteAll();
}

}  // namespace platform
