// Where the game's content (scenes/, Levels/, sprites/, ...) is found at run time, so that a built or
// installed curvekick runs from any working directory:
//   1. the folder given with --content-dir;
//   2. share/curvekick/content under the installed program's prefix (PREFIX/bin/curvekick);
//   3. the source tree's content/ for a program run from the build folder it was built in.
// A folder counts only when it holds a scenes/ folder. The first that counts wins; --content-dir,
// when given, is the only place looked at.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace curvekick {

struct ContentRootSearch {
  std::optional<std::filesystem::path> found;
  std::vector<std::filesystem::path> lookedAt;  // in order, the found one last

  // "no game content (a folder with scenes/) in: A, B, C".
  std::string FailureText() const;
};

class ContentRoot {
 public:
  static constexpr const char* kInstalledRelative = "share/curvekick/content";

  // `executable`: the running program's own path (see ExecutablePath).
  static ContentRootSearch Find(const std::filesystem::path& fromCommandLine,
                                const std::filesystem::path& executable);
  // The running program's path, from /proc/self/exe; empty when it cannot be read.
  static std::filesystem::path ExecutablePath();
};

}  // namespace curvekick
