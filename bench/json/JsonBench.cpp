// Json::Deserialize against nlohmann-json and simdjson (DOM) on the reference documents. Each
// benchmark reports bytes_per_second; compare the three readers file by file.
//
// A document nothing was reached for change in goes in one step when released; one reached through a
// non-const accessor is released node by node. JsonTouched/<file> reads each document, takes its map
// non-const and releases it: the cost of that walk, beside Json.Deserialize.
//
// Keys chosen to collide: one map of 65,536 eight-byte keys, read with ordinary keys
// (JsonKeys/ordinary), with keys built to collide under the reader's unkeyed hash and this process's
// seed (JsonKeys/colliding_seeded: the keyed index takes over) and with keys that flooded the fixed
// hash the reader once had (JsonKeys/colliding_old_hash). All three should read in about the same time.
//
//   bench_json [--data=DIR] [benchmark options, e.g. --benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gm/utils/Json.h"
#include "tests/gm/utils/CollidingKeys.h"

#ifdef CK_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace {

// Times the parsing of whole JSON texts that are loaded or generated before the first timed run.
// main reads the documents, registers a benchmark for each pair of reader and document, adds the
// generated key objects and only then lets the library run them. Registered benchmarks keep
// pointers into the text vectors, so those vectors are static and must not grow once an address
// has been taken.
const char* const kDocuments[] = {"twitter.json", "citm_catalog.json", "canada.json"};

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream buffer;
  buffer << file.rdbuf();
  text = buffer.str();
  return true;
}

void ReadOurs(benchmark::State& state, const std::string* text) {
  for (auto _ : state) {
    ZintarUtils::JsonValue value = ZintarUtils::Json::Deserialize(*text);
    benchmark::DoNotOptimize(value);
    // Any top-level value but an object counts as a failed read, so the benchmark reports an error
    // instead of a speed.
    if (!value.IsObject()) state.SkipWithError("not read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text->size()));
}

void ReadOursTouched(benchmark::State& state, const std::string* text) {
  for (auto _ : state) {
    ZintarUtils::JsonValue value = ZintarUtils::Json::Deserialize(*text);
    if (!value.IsObject()) state.SkipWithError("not read");
    benchmark::DoNotOptimize(value.AsObject());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text->size()));
}

void ReadNlohmann(benchmark::State& state, const std::string* text) {
  for (auto _ : state) {
    nlohmann::json value = nlohmann::json::parse(*text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text->size()));
}

void ReadKeys(benchmark::State& state, const std::string* text) {
  std::size_t members = 0;
  for (auto _ : state) {
    ZintarUtils::JsonValue value = ZintarUtils::Json::Deserialize(*text);
    if (!value.IsObject()) state.SkipWithError("not read");
    // SkipWithError does not leave the loop body, so the size is taken only from an object; a
    // failed read counts 0 members.
    members = value.IsObject() ? value.AsObject().size() : 0;
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text->size()));
  state.counters["members"] = static_cast<double>(members);
}

void RegisterKeyBenchmarks() {
  constexpr std::size_t kKeys = 65536;
  static std::vector<std::string> texts;
  std::vector<std::string> ordinary;
  for (std::size_t i = 0; i < kKeys; ++i) {
    char key[16];
    // Zero padding gives each key eight bytes: 42 becomes k0000042 and the last, 65535, becomes
    // k0065535.
    std::snprintf(key, sizeof key, "k%07zu", i);
    ordinary.emplace_back(key);
  }
  texts.push_back(colliding_keys::ObjectText(ordinary));
  texts.push_back(colliding_keys::ObjectText(
      colliding_keys::Build(kKeys, colliding_keys::Hash::Seeded, ZintarUtils::JsonObject::HashSeed())));
  texts.push_back(
      colliding_keys::ObjectText(colliding_keys::Build(kKeys, colliding_keys::Hash::OldUnseeded, 0)));
  const char* names[] = {"JsonKeys/ordinary", "JsonKeys/colliding_seeded", "JsonKeys/colliding_old_hash"};
  // Addresses are taken only after the last push_back, which could move the strings. Names pair
  // with texts by position, so both must keep the same order.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    benchmark::RegisterBenchmark(names[i], ReadKeys, &texts[i])->Unit(benchmark::kMillisecond);
  }
}

#ifdef CK_HAVE_SIMDJSON
void ReadSimdjson(benchmark::State& state, const std::string* text) {
  // simdjson needs padding past the end of its input, so the text is copied once, outside the
  // timed loop. The parser is kept across iterations to reuse its buffers; an element points into
  // it and is valid only until the next parse.
  simdjson::padded_string padded(*text);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element value;
    if (parser.parse(padded).get(value) != simdjson::SUCCESS) state.SkipWithError("not read");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text->size()));
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string dir = CK_JSON_BENCH_DATA;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--data=", 7) == 0) {
      dir = argv[i] + 7;
    } else {
      args.push_back(argv[i]);
    }
  }
  static std::vector<std::string> texts(std::size(kDocuments));
  for (std::size_t i = 0; i < std::size(kDocuments); ++i) {
    const std::string path = dir + "/" + kDocuments[i];
    if (!ReadFile(path, texts[i])) {
      std::cerr << "bench_json: cannot read " << path << "\n";
      return 2;
    }
    const std::string name = kDocuments[i];
    benchmark::RegisterBenchmark(("Json.Deserialize/" + name).c_str(), ReadOurs, &texts[i]);
    benchmark::RegisterBenchmark(("JsonTouched/" + name).c_str(), ReadOursTouched, &texts[i]);
    benchmark::RegisterBenchmark(("nlohmann::json::parse/" + name).c_str(), ReadNlohmann, &texts[i]);
#ifdef CK_HAVE_SIMDJSON
    benchmark::RegisterBenchmark(("simdjson::dom/" + name).c_str(), ReadSimdjson, &texts[i]);
#endif
  }
  RegisterKeyBenchmarks();
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
