// What the fuzz targets share: a property that does not hold is a finding, reported with what was
// expected and the process aborted, so that libFuzzer keeps the input that shows it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/log/Log.h"

namespace ck::fuzz {

[[noreturn]] inline void Fail(std::string_view what) {
  std::fprintf(stderr, "fuzz property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void Check(bool holds, std::string_view what) {
  if (!holds) Fail(what);
}

// The log would print every rejected input; the targets look at results, not at log lines.
inline void SilenceLog() {
  platform::Log::SetSink([](const platform::LogLine&) {});
}

}  // namespace ck::fuzz
