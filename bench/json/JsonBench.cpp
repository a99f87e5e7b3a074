// Json::Deserialize against nlohmann-json and simdjson (DOM) on the reference documents. Each
// benchmark reports bytes_per_second; compare the three readers file by file.
//
//   bench_json [--data=DIR] [benchmark options, e.g. --benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gm/utils/Json.h"

#ifdef CK_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace {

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
    if (!value.IsObject()) state.SkipWithError("not read");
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

#ifdef CK_HAVE_SIMDJSON
void ReadSimdjson(benchmark::State& state, const std::string* text) {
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
    benchmark::RegisterBenchmark(("nlohmann::json::parse/" + name).c_str(), ReadNlohmann, &texts[i]);
#ifdef CK_HAVE_SIMDJSON
    benchmark::RegisterBenchmark(("simdjson::dom/" + name).c_str(), ReadSimdjson, &texts[i]);
#endif
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
