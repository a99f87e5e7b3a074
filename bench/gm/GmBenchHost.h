// What the GM client benchmarks share: a content folder with a host-only scene ("Host": the client's
// host pointed at a closed port) and an empty one ("Empty"), a tracker-dev on loopback, and the
// percentile of a list of frame times.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tools/tracker-dev/TrackerServer.h"

namespace gmbench {

struct GmBenchHost {
  std::filesystem::path dir;
  std::unique_ptr<trackerdev::TrackerServer> tracker;  // null when it could not start

  explicit GmBenchHost(const std::string& name) {
    dir = std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "content" / "scenes");
    std::ofstream(dir / "content" / "scenes" / "Host.json")
        << R"({"objects":[{"name":"VelGmController","components":[{"type":"VelGmController","fields":)"
        << R"({"_gameId":1,"_secretKey":"bench","_trackerUrl":"https://127.0.0.1:1/tracker"}}]}]})";
    std::ofstream(dir / "content" / "scenes" / "Empty.json") << R"({"objects":[]})";
    trackerdev::TrackerOptions options;
    options.dataDir = dir / "tracker";
    tracker = std::make_unique<trackerdev::TrackerServer>(options);
    if (!tracker->Start()) tracker.reset();
  }
  ~GmBenchHost() {
    if (tracker) tracker->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  GmBenchHost(const GmBenchHost&) = delete;
  GmBenchHost& operator=(const GmBenchHost&) = delete;
};

inline double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0.0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
  return samples[index];
}

}  // namespace gmbench
