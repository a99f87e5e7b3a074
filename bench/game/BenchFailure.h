// A benchmark that cannot time what it promises fails the whole program (exit status 1), so that a
// scripted run notices instead of printing an empty row.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

void FailBenchmark(benchmark::State& state, const std::string& message);

}  // namespace bench
