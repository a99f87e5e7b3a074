/*
 * Reads a whole file into a string through POSIX calls, giving the system's error text on failure.
 */
#include "platform/core/FileContents.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::optional<std::string> ReadFileContents(const std::filesystem::path& path, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  std::string contents;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got > 0) {
      contents.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got == 0) break;
    // A signal interrupted the read before any data came, so it is tried again.
    if (errno == EINTR) continue;
    // Taken before close, which may change errno.
    reason = std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  ::close(fd);
  return contents;
}

}  // namespace platform
