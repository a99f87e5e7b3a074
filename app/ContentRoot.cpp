/*
 * Finds the folder with the game's content and records each place tried for the failure message. A
 * folder from the command line is the only candidate when given; otherwise the installed layout
 * comes first, then the source tree for a program run from its build tree.
 */
#include "app/ContentRoot.h"

#include <algorithm>
#include <system_error>

namespace curvekick {
namespace {

bool HoldsContent(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder / "scenes", error);
}

// Whether `path` lies inside `folder` (both made absolute and normal first).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::error_code error;
  const auto p = std::filesystem::weakly_canonical(path, error);
  const auto f = std::filesystem::weakly_canonical(folder, error);
  if (f.empty()) return false;
  // Compares whole path components, so /a/bc is not inside /a/b. Reaching the folder's end means
  // every component matched.
  auto [folderEnd, pathAt] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  return folderEnd == f.end();
}

}  // namespace

std::string ContentRootSearch::FailureText() const {
  std::string text = "no game content (a folder with scenes/) in: ";
  for (size_t i = 0; i < lookedAt.size(); ++i) text += (i ? ", " : "") + lookedAt[i].string();
  if (lookedAt.empty()) text += "(nowhere: the program's own path is unknown; use --content-dir)";
  return text;
}

ContentRootSearch ContentRoot::Find(const std::filesystem::path& fromCommandLine,
                                    const std::filesystem::path& executable) {
  ContentRootSearch search;
  auto consider = [&search](const std::filesystem::path& folder) {
    search.lookedAt.push_back(folder);
    if (HoldsContent(folder)) search.found = folder;
    return search.found.has_value();
  };
  // Returns even when the folder holds no content, so a mistyped one is reported, not replaced by
  // a default.
  if (!fromCommandLine.empty()) {
    consider(fromCommandLine);
    return search;
  }
  if (!executable.empty()) {
    // Two levels up from the program: /usr/bin/curvekick gives /usr.
    const auto prefix = executable.parent_path().parent_path();
    if (consider(prefix / kInstalledRelative)) return search;
  }
#if defined(CK_SOURCE_DIR) && defined(CK_BINARY_DIR)
  if (!executable.empty() && IsInside(executable, CK_BINARY_DIR)) {
    consider(std::filesystem::path(CK_SOURCE_DIR) / "content");
  }
#endif
  return search;
}

std::filesystem::path ContentRoot::ExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace curvekick
