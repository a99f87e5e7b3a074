#include "platform/core/FileContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Reads until the end of the file into `contents` from `filled` on, growing it when the file turns
// out longer than it was sized for; false with errno set on a failed read.
bool ReadRest(int fd, std::string& contents, size_t filled) {
  for (;;) {
    if (filled == contents.size()) contents.resize(contents.size() + 64 * 1024);
    const ssize_t got = ::read(fd, contents.data() + filled, contents.size() - filled);
    if (got > 0) {
      filled += static_cast<size_t>(got);
      continue;
    }
    if (got == 0) break;
    if (errno == EINTR) continue;
    return false;
  }
  contents.resize(filled);
  return true;
}

}  // namespace

std::optional<std::string> ReadFileContents(const std::filesystem::path& path, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  // Sized from the file at once: a buffer grown while reading copies (and first touches) the
  // text several times over, which for a template of half a megabyte was most of its load's page
  // faults. A file that is not regular (or changes meanwhile) is still read to its end.
  struct stat status {};
  std::string contents;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
    contents.resize(static_cast<size_t>(status.st_size) + 1);  // one more byte sees the end at once
  if (!ReadRest(fd, contents, 0)) {
    reason = std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  ::close(fd);
  return contents;
}

}  // namespace platform
