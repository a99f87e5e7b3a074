/*
 * Picks the folder for the application's data: a path from the command line wins, then
 * XDG_DATA_HOME, then the home directory, then the working directory. It only builds a path and
 * creates nothing on disk.
 */
#include "platform/prefs/DataDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/host/HostIdentity.h"

namespace platform {
namespace {

// Relative values are ignored, as the base-directory convention asks.
std::filesystem::path AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty both give an empty path, which callers take as a cue to try the next source.
  if (!value || !*value) return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

std::filesystem::path HomeDirectory() {
  if (auto home = AbsoluteFromEnvironment("HOME"); !home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may return -1 when there is no fixed limit, hence the fallback size.
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* result = nullptr;
  // A user without an entry gives return code 0 with a null result, so both are tested. pw_dir
  // points into buffer and is copied into the returned path before buffer goes away.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
    return result->pw_dir;
  return {};
}

}  // namespace

std::filesystem::path DataDirectory::Resolve(const std::filesystem::path& fromCommandLine) {
  return fromCommandLine.empty() ? Default() : fromCommandLine;
}

std::filesystem::path DataDirectory::Default() {
  const std::string& kApplicationFolder = HostIdentity::Get().dataFolderName;
  if (auto dataHome = AbsoluteFromEnvironment("XDG_DATA_HOME"); !dataHome.empty())
    return dataHome / kApplicationFolder;
  if (auto home = HomeDirectory(); !home.empty()) return home / ".local" / "share" / kApplicationFolder;
  // No home at all (a bare service account): fall back to the working directory.
  return std::filesystem::path(kApplicationFolder);
}

}  // namespace platform
