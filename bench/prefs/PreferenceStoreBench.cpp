// Cost of one preference write and read on a real file (WAL, normal sync) in the temporary directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/prefs/PreferenceStore.h"

namespace {

// Measures single integer and string writes and reads against a store on disk. Each benchmark
// function opens its own store through a scoped holder, so the timed loop excludes opening and
// cleanup, and cycles through 64 keys. The read benchmarks fill those keys before timing starts.
class StoreFile {
 public:
  explicit StoreFile(platform::PreferenceStore::Sync sync) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ck-prefs-bench-XXXXXX").string();
    _dir = mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::temp_directory_path();
    _store.emplace(_dir / "preferences.sqlite", sync);
  }
  ~StoreFile() {
    // Closes the store before its directory is removed; left to member destruction, it would still
    // be open at that point.
    _store.reset();
    std::error_code ignored;
    std::filesystem::remove_all(_dir, ignored);
  }
  platform::PreferenceStore& Store() { return *_store; }

 private:
  std::filesystem::path _dir;
  std::optional<platform::PreferenceStore> _store;
};

std::string KeyOf(int i) {
  // Wraps after 64 keys, so 64 maps to gmKey0 again and 70 to gmKey6; longer write runs mostly
  // overwrite existing entries.
  return "gmKey" + std::to_string(i % 64);
}

void BM_SetInt(benchmark::State& state) {
  StoreFile file(platform::PreferenceStore::Sync::Normal);
  int i = 0;
  for (auto _ : state) {
    // The running counter is the value, so rewriting a key changes it: gmKey0 gets 0, then 64.
    benchmark::DoNotOptimize(file.Store().SetInt(KeyOf(i), i));
    ++i;
  }
}
BENCHMARK(BM_SetInt);

void BM_SetString(benchmark::State& state) {
  StoreFile file(platform::PreferenceStore::Sync::Normal);
  const std::string value(static_cast<size_t>(state.range(0)), 'v');
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(file.Store().SetString(KeyOf(i++), value));
}
BENCHMARK(BM_SetString)->Arg(32)->Arg(4096);

void BM_SetIntFullSync(benchmark::State& state) {
  // Differs from BM_SetInt only in the sync mode, so the gap between the two is the price of full
  // sync.
  StoreFile file(platform::PreferenceStore::Sync::Full);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(file.Store().SetInt(KeyOf(i), i));
    ++i;
  }
}
BENCHMARK(BM_SetIntFullSync);

void BM_GetInt(benchmark::State& state) {
  StoreFile file(platform::PreferenceStore::Sync::Normal);
  for (int i = 0; i < 64; ++i) file.Store().SetInt(KeyOf(i), i);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(file.Store().GetInt(KeyOf(i++)));
}
BENCHMARK(BM_GetInt);

void BM_GetString(benchmark::State& state) {
  StoreFile file(platform::PreferenceStore::Sync::Normal);
  for (int i = 0; i < 64; ++i) file.Store().SetString(KeyOf(i), std::string(256, 'v'));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(file.Store().GetString(KeyOf(i++)));
}
BENCHMARK(BM_GetString);

}  // namespace
