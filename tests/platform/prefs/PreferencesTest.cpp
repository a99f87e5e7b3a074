/*
 * Checks that the static preferences facade and the store behind it agree, first through a file on
 * disk and then with stores held in memory. Closing a file store and opening a second one on the
 * same path shows what really reached the disk. The installed store is shared by the whole
 * process, so the fixture takes it out after each test. The last test swaps environment variables
 * to check how the data directory is chosen.
 */
#include "platform/prefs/Preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/prefs/DataDirectory.h"
#include "tests/platform/prefs/TempDirectory.h"

namespace {

using platform::DataDirectory;
using platform::Preferences;
using platform::PreferenceStore;

class PreferencesTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so the facade lets go of its file store while
  // the temporary directory still exists, and the next test doesn't inherit it.
  void TearDown() override { Preferences::SetStore(nullptr); }
  TempDirectory dir;
};

TEST_F(PreferencesTest, FacadeWritesThroughToTheInstalledFile) {
  const auto dataDir = dir / "data";
  auto store = Preferences::OpenInDirectory(dataDir);
  EXPECT_EQ(store->Path(), dataDir / Preferences::kFileName);
  EXPECT_EQ(Preferences::Store(), store);
  EXPECT_TRUE(Preferences::SetInt("playerLevel", 4));
  EXPECT_TRUE(Preferences::SetFloat("f", 0.5f));
  EXPECT_TRUE(Preferences::SetString("gmDeviceId", "abc"));
  EXPECT_TRUE(Preferences::DeleteKey("f"));

  Preferences::SetStore(nullptr);  // a fresh in-memory store replaces the file
  // Drops the test's own reference too, so the values checked below come from a new store that
  // read the file.
  store.reset();
  EXPECT_TRUE(Preferences::Store()->IsInMemory());
  EXPECT_FALSE(Preferences::HasKey("playerLevel"));

  PreferenceStore reopened(dataDir / Preferences::kFileName);
  EXPECT_EQ(reopened.GetInt("playerLevel"), 4);
  EXPECT_EQ(reopened.GetString("gmDeviceId"), "abc");
  EXPECT_FALSE(reopened.HasKey("f"));
}

TEST_F(PreferencesTest, SetStoreReturnsThePreviousStore) {
  auto first = std::make_shared<PreferenceStore>();
  auto second = std::make_shared<PreferenceStore>();
  Preferences::SetStore(first);
  Preferences::SetInt("k", 1);
  EXPECT_EQ(Preferences::SetStore(second), first);
  // The fallback -1 differs from the stored 1, so this fails if the facade still reads the first
  // store.
  EXPECT_EQ(Preferences::GetInt("k", -1), -1);
  EXPECT_TRUE(Preferences::DeleteAll());
  // DeleteAll went to the second store; the first keeps its value although it is no longer
  // installed.
  EXPECT_EQ(first->GetInt("k"), 1);
}

// Sets or clears environment variables for one test and restores them afterwards.
class ScopedEnvironment {
 public:
  void Set(const char* name, std::optional<std::string> value) {
    // The old value is copied into a string before Apply, because setenv may invalidate the
    // pointer getenv returned. The name itself is kept as a pointer, so it must outlive this
    // object, as a literal does.
    const char* old = std::getenv(name);
    _saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    Apply(name, value);
  }
  ~ScopedEnvironment() {
    // Restores newest first, so a variable set twice ends up with the value it had before the
    // first Set.
    for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) Apply(it->first, it->second);
  }

 private:
  static void Apply(const char* name, const std::optional<std::string>& value) {
    // An empty string is still a value: the variable is then set but empty, which differs from
    // unset.
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> _saved;
};

TEST(DataDirectoryTest, CommandLineThenXdgDataHomeThenHome) {
  struct Case {
    const char* commandLine;
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    const char* expected;
  };
  // Each row takes away the source that won before it. The command line path is used as given,
  // while the others get a subdirectory appended.
  const Case cases[] = {
      {"/srv/ck", "/xdg", "/home/p", "/srv/ck"},
      {"", "/xdg", "/home/p", "/xdg/curvekick"},
      {"", "relative/xdg", "/home/p", "/home/p/.local/share/curvekick"},  // relative values are ignored
      {"", "", "/home/p", "/home/p/.local/share/curvekick"},
      {"", std::nullopt, "/home/p", "/home/p/.local/share/curvekick"},
  };
  for (const Case& c : cases) {
    // Lives inside the loop, so each case restores the environment before the next one changes it.
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", c.xdgDataHome);
    environment.Set("HOME", c.home);
    EXPECT_EQ(DataDirectory::Resolve(c.commandLine), std::filesystem::path(c.expected))
        << c.xdgDataHome.value_or("(unset)");
  }
}

}  // namespace
